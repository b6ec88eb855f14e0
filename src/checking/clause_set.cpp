#include "checking/sat_engine.hpp"

namespace qor {

void CLAUSE_SET::clear() {
    atoms_.clear();
    start_.assign(1, 0);
    firstNegative_.clear();
    openFirstNegative_ = UINT32_MAX;
}

void CLAUSE_SET::addPositive(GROUND_ATOM atom) {
    atoms_.push_back(atom);
}

void CLAUSE_SET::addNegative(GROUND_ATOM atom) {
    if (openFirstNegative_ == UINT32_MAX) openFirstNegative_ = static_cast<uint32_t>(atoms_.size());
    atoms_.push_back(atom);
}

void CLAUSE_SET::closeClause() {
    const auto end = static_cast<uint32_t>(atoms_.size());
    firstNegative_.push_back(openFirstNegative_ == UINT32_MAX ? end : openFirstNegative_);
    start_.push_back(end);
    openFirstNegative_ = UINT32_MAX;
}

} // namespace qor
