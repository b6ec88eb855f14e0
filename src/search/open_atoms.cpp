// The open atoms of the current level: what the selection and the
// completion to a candidate walk instead of every atom. Deep in the search
// only a few atoms are still open, so the list of an ancestor level is
// filtered into a new, shorter one. A new list is made only when it keeps
// at most half of the one it is filtered from (or in place, at the level
// that made it), so that all lists together hold at most twice the atoms.
#include "search/model_generator.hpp"

namespace qor {

namespace {

bool open(TruthValue value) {
    return value == UNDEFINED || value == MUST_BE_TRUE;
}

} // namespace

std::span<const GROUND_ATOM> MODEL_GENERATOR::openAtoms() {
    if (openLists_.empty()) {
        for (GROUND_ATOM atom = 0; atom < atomCount_; ++atom) {
            if (open(value(atom))) openAtoms_.push_back(atom);
        }
        // Room for every list to come: none reallocates the others.
        openAtoms_.reserve(2 * openAtoms_.size());
        openLists_.push_back({level_, 0});
        return openAtoms_;
    }
    const OPEN_LIST top = openLists_.back();
    const size_t end = openAtoms_.size();
    if (top.level == level_) {
        size_t kept = top.start;
        for (size_t i = top.start; i < end; ++i) {
            const GROUND_ATOM atom = openAtoms_[i];
            if (open(value(atom))) openAtoms_[kept++] = atom;
        }
        openAtoms_.resize(kept);
        return std::span<const GROUND_ATOM>(openAtoms_).subspan(top.start);
    }
    size_t count = 0;
    for (size_t i = top.start; i < end; ++i)
        count += open(value(openAtoms_[i]));
    if (2 * count > end - top.start)
        return std::span<const GROUND_ATOM>(openAtoms_).subspan(top.start);
    openAtoms_.reserve(end + count);
    for (size_t i = top.start; i < end; ++i) {
        const GROUND_ATOM atom = openAtoms_[i];
        if (open(value(atom))) openAtoms_.push_back(atom);
    }
    openLists_.push_back({level_, static_cast<uint32_t>(end)});
    return std::span<const GROUND_ATOM>(openAtoms_).subspan(end);
}

// The completion to a candidate walks the list once: filtering it first
// would cost as much as the walk.
std::span<const GROUND_ATOM> MODEL_GENERATOR::innermostOpenAtoms() {
    if (openLists_.empty()) return openAtoms();
    return std::span<const GROUND_ATOM>(openAtoms_).subspan(openLists_.back().start);
}

// Called whenever the level drops: the lists of the closed levels go.
void MODEL_GENERATOR::dropClosedOpenLists() {
    while (!openLists_.empty() && openLists_.back().level > level_) {
        openAtoms_.resize(openLists_.back().start);
        openLists_.pop_back();
    }
}

} // namespace qor
