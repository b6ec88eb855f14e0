// The last model of the satisfiability engine. The model checker asks about
// clause sets of neighbouring assignments of the search, which often share
// an unfounded set; a kept model that satisfies the new clauses answers the
// test without loading them. Variables the search left free count as false,
// which satisfies every clause the search had already satisfied.
#include "checking/sat_engine.hpp"

namespace qor {

bool SAT_ENGINE::satisfiedByLastModel(const CLAUSE_SET& clauses) const {
    auto isTrue = [this](GROUND_ATOM atom) {
        return atom < inLastModel_.size() && inLastModel_[atom] != 0;
    };
    for (uint32_t c = 0; c < clauses.size(); ++c) {
        bool satisfied = false;
        for (GROUND_ATOM atom : clauses.positive(c)) {
            if (isTrue(atom)) {
                satisfied = true;
                break;
            }
        }
        if (satisfied) continue;
        for (GROUND_ATOM atom : clauses.negative(c)) {
            if (!isTrue(atom)) {
                satisfied = true;
                break;
            }
        }
        if (!satisfied) return false;
    }
    return true;
}

void SAT_ENGINE::keepModel() {
    for (GROUND_ATOM atom : lastModel_)
        inLastModel_[atom] = 0;
    lastModel_.clear();
    if (inLastModel_.size() < variableOfAtom_.size())
        inLastModel_.resize(variableOfAtom_.size(), 0);
    for (uint32_t v = 0; v < variableCount_; ++v) {
        if (value_[v] != 1) continue;
        inLastModel_[atomOfVariable_[v]] = 1;
        lastModel_.push_back(atomOfVariable_[v]);
    }
}

} // namespace qor
