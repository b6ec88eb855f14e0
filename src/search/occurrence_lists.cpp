/*
 * Turns per-atom counts into running offsets, so that the filling pass can write each entry
 * straight into its final slot.
 */
#include "search/occurrence_lists.hpp"

namespace qor {

void OCCURRENCE_LISTS::startCounting(uint32_t atomCount) {
    size_.assign(atomCount, 0);
    prefix_.assign(atomCount, 0);
    start_.clear();
    entries_.clear();
}

void OCCURRENCE_LISTS::startFilling() {
    const size_t atomCount = size_.size();
    start_.resize(atomCount + 1);
    prefixCursor_.resize(atomCount);
    restCursor_.resize(atomCount);
    uint32_t next = 0;
    // Sizes 3, 2 with prefixes 1, 0 give starts 0, 3, 5 and rest cursors 1, 3.
    for (size_t atom = 0; atom < atomCount; ++atom) {
        start_[atom] = next;
        prefixCursor_[atom] = next;
        restCursor_[atom] = next + prefix_[atom];
        next += size_[atom];
    }
    start_[atomCount] = next;
    entries_.resize(next);
    // The lengths now follow from start_; prefix_ stays, as prefixOf() reads it.
    size_.clear();
    size_.shrink_to_fit();
}

void OCCURRENCE_LISTS::clear() {
    *this = OCCURRENCE_LISTS();
}

} // namespace qor
