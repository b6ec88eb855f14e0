// The check clauses over the candidate set X: a variable is true when its
// atom belongs to the unfounded set U sought. The covering clause demands an
// atom of U that a choice or a must-be-true resolution made true; each rule
// whose true head atoms all lie in X and whose body is not false demands that
// if all those head atoms are in U, a positive body atom is in U as well.
#include "checking/model_checker.hpp"

#include <algorithm>

namespace qor {

bool MODEL_CHECKER::yieldsClause(const CHECK_RULES& rules, uint32_t entry) const {
    const uint32_t id = entry & ~BODY_UNCHECKED;
    // The founded pass checked the head atoms, and the body unless the
    // entry says otherwise; of the head atoms only their membership in X
    // may have changed since.
    for (GROUND_ATOM atom : rules.head(id)) {
        if (isTrueOrMustBeTrue(values_[atom]) && !inX_[atom])
            return false; // founded, so never in U: the rule holds
    }
    if (!(entry & BODY_UNCHECKED)) return true;
    for (GROUND_ATOM atom : rules.negativeBody(id)) {
        if (isTrueOrMustBeTrue(values_[atom])) return false;
    }
    for (GROUND_ATOM atom : rules.positiveBody(id)) {
        if (values_[atom] == FALSE) return false;
    }
    return true;
}

bool MODEL_CHECKER::unfoundedSetExists(const CHECK_RULES& rules) {
    statistics_.maxInnerAtoms = std::max(statistics_.maxInnerAtoms, xCount_);
    ruleClauses_.clear();
    constraintClauses_.clear();
    for (GROUND_ATOM atom : xAtoms_) {
        if (inX_[atom] && (supportedTrueAtoms_[atom] || values_[atom] == MUST_BE_TRUE))
            ruleClauses_.addPositive(atom);
    }
    ruleClauses_.closeClause();

    bool ruleClause = false;
    for (uint32_t entry : clauseRules_) {
        if (!yieldsClause(rules, entry)) continue;
        const uint32_t id = entry & ~BODY_UNCHECKED;
        ruleClause = true;
        // The positive body atoms in X go straight into the rule-like set;
        // a rule without any yields a constraint-like clause instead.
        uint32_t positives = 0;
        for (GROUND_ATOM atom : rules.positiveBody(id)) {
            if (!inX_[atom]) continue;
            ruleClauses_.addPositive(atom);
            ++positives;
        }
        CLAUSE_SET& clauses = positives == 0 ? constraintClauses_ : ruleClauses_;
        for (GROUND_ATOM atom : rules.head(id)) {
            if (isTrueOrMustBeTrue(values_[atom])) clauses.addNegative(atom);
        }
        clauses.closeClause();
    }
    // Without any rule clause nothing supports X: X itself is unfounded.
    if (!ruleClause) return true;
    return runSatisfiabilityTest();
}

} // namespace qor
