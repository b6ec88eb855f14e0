// The reduct-first check: after the founded pre-pass over all rules, every
// rule that would yield a check clause becomes a rule of a small positive
// program over the remaining candidate atoms (head: its true head atoms;
// body: its positive body atoms still in X). The dependency graph of that
// program isolates the head cycles, and each of its components is checked on
// its own, as in the per-component check: the founded pass, then, where the
// component has a head cycle, the satisfiability test on what is left.
#include "checking/model_checker.hpp"

#include <memory>

namespace qor {

bool MODEL_CHECKER::checkReduct() {
    foundedPassOverAll(true);
    const uint32_t remaining = xCount_;
    clauseRules_.clear();
    if (remaining > 0) listYieldingRules();

    reductRules_.clear();
    for (uint32_t entry : clauseRules_) {
        if (!yieldsClause(checkRules_, entry)) continue;
        const uint32_t id = entry & ~BODY_UNCHECKED;
        GROUND_RULE& reduced = reductRules_.emplace_back();
        for (GROUND_ATOM atom : checkRules_.head(id)) {
            if (isTrueOrMustBeTrue(values_[atom])) reduced.head.push_back(atom);
        }
        GROUND_BODY body;
        for (GROUND_ATOM atom : checkRules_.positiveBody(id)) {
            if (inX_[atom]) body.literals.push_back(GROUND_LITERAL{atom, false});
        }
        if (body.literals.empty()) continue;
        body.computeFirstNegative();
        reduced.body = std::make_unique<GROUND_BODY>(std::move(body));
    }
    clearX();
    if (reductRules_.empty()) return remaining == 0;

    std::vector<const GROUND_RULE*> pointers;
    pointers.reserve(reductRules_.size());
    reductCheckRules_.clear();
    for (const GROUND_RULE& rule : reductRules_) {
        pointers.push_back(&rule);
        reductCheckRules_.add(rule);
    }
    reductCheckRules_.index();
    const DEPGRAPH reduct(std::move(pointers), {}, 0);
    // Without a head cycle, the atoms left by the pre-pass are unfounded.
    if (reduct.isHCF()) return false;

    uint32_t covered = 0;
    for (uint32_t c = 0; c < reduct.componentCount(); ++c) {
        for (GROUND_ATOM atom : reduct.members(c))
            addToX(atom);
        covered += xCount_;
        foundedPass(reductCheckRules_, reduct.rules(c), true);
        bool passed = xCount_ == 0;
        if (!passed && !reduct.hcf(c)) passed = !unfoundedSetExists(reductCheckRules_);
        clearX();
        if (!passed) return false;
    }
    // An atom of X in no rule of the reduced program has no support at all.
    return covered >= remaining;
}

} // namespace qor
