/*
 * Empties the clause set, leaving a single zero as first offset.
 */
#include "checking/sat_engine.hpp"

namespace qor {

void CLAUSE_SET::clear() {
    atoms_.clear();
    start_.assign(1, 0);
    firstNegative_.clear();
    hashes_.clear();
    openFirstNegative_ = UINT32_MAX;
    openHash_ = 0;
}

} // namespace qor
