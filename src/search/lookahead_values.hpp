// LOOKAHEAD_VALUES: what one tentative assumption did to the search state,
// measured while its propagation runs. The model generator owns one live
// record, reset before each look-ahead and incremented by propagation, and
// copies it into the candidates the heuristics rank.
#pragma once

#include "search/cost.hpp"

#include <cstdint>
#include <vector>

namespace qor {

struct LOOKAHEAD_VALUES {
    uint32_t mbtSupported = 0;  // must-be-true atoms that became true
    uint32_t mbtSupported2 = 0; // ... with two supporting rules left
    uint32_t mbtSupported3 = 0; // ... with three
    uint32_t mbtAdded = 0;      // atoms that became must-be-true
    uint32_t mbtAdded2 = 0;
    uint32_t mbtAdded3 = 0;
    uint32_t rulesSatisfied = 0;
    uint32_t criticalSatisfied = 0;
    uint32_t becameCritical = 0;
    uint32_t atomsAssigned = 0;
    uint32_t unsafeHeadsTrue = 0;
    uint32_t cyclicAtomsTrue = 0;
    // Per weak-constraint level (index level - 1), in thousandths: the cost
    // after the look-ahead's propagation, and the weight of the weak
    // constraints it satisfied.
    std::vector<COST> cost;
    std::vector<COST> satisfiedWeight;

    LOOKAHEAD_VALUES() = default;
    LOOKAHEAD_VALUES(const LOOKAHEAD_VALUES&) = default;
    LOOKAHEAD_VALUES(LOOKAHEAD_VALUES&&) = default;
    LOOKAHEAD_VALUES& operator=(LOOKAHEAD_VALUES&&) = default;
    // Every look-ahead copies records into candidates, and most programs
    // have no weak-constraint levels: empty vectors are not touched.
    LOOKAHEAD_VALUES& operator=(const LOOKAHEAD_VALUES& other) {
        mbtSupported = other.mbtSupported;
        mbtSupported2 = other.mbtSupported2;
        mbtSupported3 = other.mbtSupported3;
        mbtAdded = other.mbtAdded;
        mbtAdded2 = other.mbtAdded2;
        mbtAdded3 = other.mbtAdded3;
        rulesSatisfied = other.rulesSatisfied;
        criticalSatisfied = other.criticalSatisfied;
        becameCritical = other.becameCritical;
        atomsAssigned = other.atomsAssigned;
        unsafeHeadsTrue = other.unsafeHeadsTrue;
        cyclicAtomsTrue = other.cyclicAtomsTrue;
        if (!cost.empty() || !other.cost.empty()) cost = other.cost;
        if (!satisfiedWeight.empty() || !other.satisfiedWeight.empty())
            satisfiedWeight = other.satisfiedWeight;
        return *this;
    }

    // Zero counters and vectors of `levels` zero entries; keeps the vectors'
    // storage, since every look-ahead resets the live record.
    void reset(uint32_t levels) {
        mbtSupported = mbtSupported2 = mbtSupported3 = 0;
        mbtAdded = mbtAdded2 = mbtAdded3 = 0;
        rulesSatisfied = criticalSatisfied = becameCritical = 0;
        atomsAssigned = unsafeHeadsTrue = cyclicAtomsTrue = 0;
        if (levels == 0 && cost.empty() && satisfiedWeight.empty()) return;
        cost.assign(levels, 0);
        satisfiedWeight.assign(levels, 0);
    }
};

} // namespace qor
