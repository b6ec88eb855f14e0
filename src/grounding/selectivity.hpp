// The selectivity cache: per predicate, the number of distinct values d(p,i)
// at each argument position, from which the body order and the index
// positions are chosen. Owned by the instantiator for one grounding run. An
// entry is computed for the literal that first needs it (positions where that
// literal has a constant stay 0) and stays until it is reset; entries of
// predicates that are still growing are reset per ordering and per iteration.
#pragma once

#include "grounding/extension.hpp"
#include "program/atom.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace qor {

class SELECTIVITY_CACHE {
  public:
    static constexpr uint32_t POSITIONS = 60;

    explicit SELECTIVITY_CACHE(uint32_t predicates) : entries_(predicates) {}

    // d(p,i) for the predicate p of `atom`; computes p's entry from
    // `extension` (null: p has no atoms) when it is not computed.
    double distinct(const ATOM& atom, uint32_t position, const EXTENSION* extension);
    bool computed(uint32_t predicate) const { return entries_[predicate].computed; }
    void reset(uint32_t predicate);
    void clear();

  private:
    struct ENTRY {
        std::array<double, POSITIONS> values{}; // d(p,i)
        bool computed = false;
    };
    std::vector<ENTRY> entries_;
};

} // namespace qor
