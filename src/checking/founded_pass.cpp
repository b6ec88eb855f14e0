// The founded pass of the model checker: removes from the candidate set X
// every atom that some rule founds, that is, a rule whose body is not false,
// whose positive body atoms are all outside X, and whose only true (or
// must-be-true) head atom is the atom. Removing an atom can found further
// atoms; the pass stops at the fixpoint, which is unique, so instead of
// repeated sweeps over the rules each rule counts its positive body
// occurrences still in X and fires when the count reaches zero; a founded
// atom finds the rules to count down through the occurrence lists of the
// rules, which the check does not have to build. The same sweep picks out
// the rules that may yield a check clause, so that building the clauses
// afterwards visits only those.
#include "checking/model_checker.hpp"

#include <algorithm>

namespace qor {

void MODEL_CHECKER::startWaitingPass(size_t ruleCount) {
    if (waitingCount_.size() < ruleCount) {
        waitingCount_.resize(ruleCount);
        waitingHead_.resize(ruleCount);
        waitingStamp_.resize(ruleCount, 0);
    }
    // A fresh stamp marks the rules waiting in this pass; on wrap-around
    // the old stamps must not match by accident.
    if (++stamp_ == 0) {
        std::fill(waitingStamp_.begin(), waitingStamp_.end(), 0);
        stamp_ = 1;
    }
}

void MODEL_CHECKER::foundedPass(const CHECK_RULES& rules, std::span<const uint32_t> ids,
                                bool found) {
    startWaitingPass(rules.size());
    founded_.clear();
    clauseRules_.clear();
    const TruthValue* values = values_.data();
    const uint8_t* inX = inX_.data();
    // Founds `atom` and, at once, everything that follows: a rule swept
    // later counts only the atoms still in X, so it must not be counted
    // down for an atom founded before it was swept.
    auto foundAtom = [&](GROUND_ATOM atom) {
        inX_[atom] = 0;
        --xCount_;
        founded_.push_back(atom);
        while (!founded_.empty()) {
            const GROUND_ATOM next = founded_.back();
            founded_.pop_back();
            for (uint32_t id : rules.positiveOccurrences(next)) {
                if (waitingStamp_[id] != stamp_ || --waitingCount_[id] > 0) continue;
                // The rule's head atom may have been founded meanwhile.
                const GROUND_ATOM head = waitingHead_[id];
                if (!inX_[head]) continue;
                inX_[head] = 0;
                --xCount_;
                founded_.push_back(head);
            }
        }
    };

    for (uint32_t id : ids) {
        // A rule matters only when it has a true head atom and all its true
        // head atoms are in X: otherwise it neither founds an atom of X (it
        // has two true head atoms, or its one is founded already) nor
        // yields a clause. The scan stops at a second true head atom: such
        // a rule founds nothing, and whether it yields a clause is only
        // asked if clauses are built after all, which then looks at all its
        // atoms.
        GROUND_ATOM trueHead = NO_GROUND_ATOM;
        bool skip = false;
        bool severalTrueHeads = false;
        for (GROUND_ATOM atom : rules.head(id)) {
            if (!isTrueOrMustBeTrue(values[atom])) continue;
            if (!inX[atom]) {
                skip = true;
                break;
            }
            if (trueHead != NO_GROUND_ATOM) {
                severalTrueHeads = true;
                break;
            }
            trueHead = atom;
        }
        if (skip || trueHead == NO_GROUND_ATOM) continue;
        if (severalTrueHeads || !found) {
            if (!rules.bodyMeetsHead(id)) clauseRules_.push_back(id | BODY_UNCHECKED);
            continue;
        }
        bool bodyFalse = false;
        for (GROUND_ATOM atom : rules.negativeBody(id)) {
            if (isTrueOrMustBeTrue(values[atom])) {
                bodyFalse = true;
                break;
            }
        }
        if (bodyFalse) continue;
        uint32_t waiting = 0;
        for (GROUND_ATOM atom : rules.positiveBody(id)) {
            if (values[atom] == FALSE) {
                bodyFalse = true;
                break;
            }
            waiting += inX[atom];
        }
        if (bodyFalse) continue;
        if (!rules.bodyMeetsHead(id)) clauseRules_.push_back(id);
        if (waiting == 0) {
            // Its head atom is still in X: a rule founds it only from here on.
            foundAtom(trueHead);
        } else {
            waitingCount_[id] = waiting;
            waitingHead_[id] = trueHead;
            waitingStamp_[id] = stamp_;
        }
    }
}

} // namespace qor
