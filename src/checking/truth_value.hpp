// The five truth values of a ground atom during model generation, shared by
// the search (which owns the assignment) and the model checker (which reads
// it). The values are bit-like so that a propagation event can carry the
// value just received; 3 is never used.
#pragma once

#include <cstdint>

namespace qor {

enum TruthValue : uint32_t {
    UNDEFINED = 0,
    FALSE = 1,
    MUST_BE_TRUE = 2,  // must become true, no rule supports it yet
    TRUE_FROM_MBT = 4, // was MUST_BE_TRUE, then a rule with a true body supported it
    TRUE = 8,          // true and supported, or chosen
};

// TRUE_FROM_MBT or TRUE.
inline constexpr bool isTrue(TruthValue value) {
    return value > 3;
}
// True, or MUST_BE_TRUE: what a negated literal, a constraint and the model
// checker count as true.
inline constexpr bool isTrueOrMustBeTrue(TruthValue value) {
    return value >= MUST_BE_TRUE;
}

} // namespace qor
