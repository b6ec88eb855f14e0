// The check clauses over the candidate set X: a variable is true when its
// atom belongs to the unfounded set U sought. The covering clause demands an
// atom of U that a choice or a must-be-true resolution made true; each rule
// whose true head atoms all lie in X and whose body is not false demands that
// if all those head atoms are in U, a positive body atom is in U as well.
#include "checking/model_checker.hpp"

#include <algorithm>

namespace qor {

bool MODEL_CHECKER::clauseOf(const GROUND_RULE& rule) {
    bodyInX_.clear();
    if (rule.body) {
        for (const GROUND_LITERAL& literal : rule.body->literals) {
            const TruthValue value = values_[literal.atom];
            if (literal.negative) {
                if (isTrueOrMustBeTrue(value)) return false;
                continue;
            }
            // A rule with a body atom in its own head never supports it.
            if (value == FALSE ||
                std::find(rule.head.begin(), rule.head.end(), literal.atom) != rule.head.end())
                return false;
            if (inX_[literal.atom]) bodyInX_.push_back(literal.atom);
        }
    }
    bool trueHead = false;
    for (GROUND_ATOM atom : rule.head) {
        if (!isTrueOrMustBeTrue(values_[atom])) continue;
        if (!inX_[atom]) return false; // founded, so never in U: the rule holds
        trueHead = true;
    }
    return trueHead;
}

bool MODEL_CHECKER::unfoundedSetExists(std::span<const GROUND_RULE* const> rules) {
    statistics_.maxInnerAtoms = std::max(statistics_.maxInnerAtoms, xCount_);
    ruleClauses_.clear();
    constraintClauses_.clear();
    for (GROUND_ATOM atom : xAtoms_) {
        if (inX_[atom] && (supportedTrueAtoms_[atom] || values_[atom] == MUST_BE_TRUE))
            ruleClauses_.addPositive(atom);
    }
    ruleClauses_.closeClause();

    bool ruleClause = false;
    for (const GROUND_RULE* rule : rules) {
        if (!clauseOf(*rule)) continue;
        ruleClause = true;
        CLAUSE_SET& clauses = bodyInX_.empty() ? constraintClauses_ : ruleClauses_;
        for (GROUND_ATOM atom : bodyInX_)
            clauses.addPositive(atom);
        for (GROUND_ATOM atom : rule->head) {
            if (isTrueOrMustBeTrue(values_[atom])) clauses.addNegative(atom);
        }
        clauses.closeClause();
    }
    // Without any rule clause nothing supports X: X itself is unfounded.
    if (!ruleClause) return true;
    return runSatisfiabilityTest();
}

} // namespace qor
