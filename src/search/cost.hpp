// COST: the cost of an assignment at one weak-constraint level, the sum of
// the weights (in thousandths) of its violated weak constraints. A single
// weight stays below 2^31; the sums are held in 64 bits, so that no sum of
// weights the ground program can hold wraps or saturates.
#pragma once

#include <cstdint>
#include <limits>

namespace qor {

using COST = uint64_t;

// A level without a bound.
inline constexpr COST COST_UNBOUNDED = std::numeric_limits<COST>::max();

} // namespace qor
