/*
 * Counts distinct values per predicate and argument position, and caches them. The flag in
 * computed_ decides whether distinct() fills an entry or only reads it, while slots in values_
 * survive a reset and are reused. recent_ and kept_ tell clear() which flags to lower.
 */
#include "grounding/selectivity.hpp"

#include <algorithm>

namespace qor {

double SELECTIVITY_CACHE::distinct(const ATOM& atom, uint32_t position,
                                   const EXTENSION* extension) {
    const uint32_t predicate = atom.predicate();
    const auto arguments = atom.arguments();
    const auto positions = std::min<uint32_t>(static_cast<uint32_t>(arguments.size()), POSITIONS);
    if (!computed_[predicate]) {
        if (offset_[predicate] == NO_OFFSET) {
            offset_[predicate] = static_cast<uint32_t>(values_.size());
            values_.resize(values_.size() + positions);
        }
        // The extension counts distinct value words incrementally as atoms
        // arrive, so computing an entry costs one read per position.
        computed_[predicate] = 1;
        // A predicate reset and computed again is listed twice; lowering its flag twice changes
        // nothing.
        recent_.push_back(predicate);
        for (uint32_t i = 0; i < positions; ++i) {
            values_[offset_[predicate] + i] =
                arguments[i].isVariable() && extension
                    ? static_cast<double>(extension->distinctValues(i))
                    : 0.0;
        }
    }
    // Positions from POSITIONS on have no slot and read as 0.
    return position < positions ? values_[offset_[predicate] + position] : 0.0;
}

void SELECTIVITY_CACHE::clear() {
    for (uint32_t predicate : recent_)
        computed_[predicate] = 0;
    for (uint32_t predicate : kept_)
        computed_[predicate] = 0;
    recent_.clear();
    kept_.clear();
}

} // namespace qor
