// The selectivity cache: per predicate, the number of distinct values d(p,i)
// at each argument position, from which the body order and the index
// positions are chosen. Owned by the instantiator for one grounding run. An
// entry is computed for the literal that first needs it (positions where that
// literal has a constant stay 0) and stays until it is reset; entries of
// predicates that are still growing are reset per ordering and per iteration.
#pragma once

#include "grounding/extension.hpp"
#include "program/atom.hpp"

#include <cstdint>
#include <vector>

namespace qor {

class SELECTIVITY_CACHE {
  public:
    static constexpr uint32_t POSITIONS = 60;

    explicit SELECTIVITY_CACHE(uint32_t predicates)
        : computed_(predicates, 0), offset_(predicates, NO_OFFSET) {}

    // d(p,i) for the predicate p of `atom`; computes p's entry from
    // `extension` (null: p has no atoms) when it is not computed.
    double distinct(const ATOM& atom, uint32_t position, const EXTENSION* extension);
    bool computed(uint32_t predicate) const { return computed_[predicate] != 0; }
    void reset(uint32_t predicate) { computed_[predicate] = 0; }
    // Resets the entries of the predicates for which `keep` is false. Once
    // `keep` holds for a predicate it must go on holding (as completeness
    // does): its entry is not looked at again until clear().
    template <class Keep> void resetUnless(Keep&& keep);
    void clear();

  private:
    static constexpr uint32_t NO_OFFSET = UINT32_MAX;

    std::vector<uint8_t> computed_; // per predicate
    // Per predicate, where its d(p,i) start in values_; space is taken when
    // an entry is first computed, so predicates never used cost nothing.
    std::vector<uint32_t> offset_;
    std::vector<double> values_;
    // Predicates whose entry was computed since the last resetUnless(), and
    // those whose entries that call kept, so that resetting and clearing
    // touch no other entry.
    std::vector<uint32_t> recent_;
    std::vector<uint32_t> kept_;
};

template <class Keep> void SELECTIVITY_CACHE::resetUnless(Keep&& keep) {
    for (uint32_t predicate : recent_) {
        if (!computed_[predicate]) continue;
        if (keep(predicate)) {
            kept_.push_back(predicate);
        } else {
            computed_[predicate] = 0;
        }
    }
    recent_.clear();
}

} // namespace qor
