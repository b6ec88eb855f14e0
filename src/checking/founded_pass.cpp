// The founded pass of the model checker: removes from the candidate set X
// every atom that some rule founds, that is, a rule whose body is not false,
// whose positive body atoms are all outside X, and whose only true (or
// must-be-true) head atom is the atom. Removing an atom can found further
// atoms; the pass stops at the fixpoint, which is unique, so instead of
// repeated sweeps over the rules each rule counts its positive body
// occurrences still in X and fires when the count reaches zero. The same
// sweep picks out the rules that may yield a check clause, so that building
// the clauses afterwards visits only those.
#include "checking/model_checker.hpp"

namespace qor {

namespace {

constexpr uint32_t NO_LINK = UINT32_MAX;

} // namespace

void MODEL_CHECKER::foundedPass(const CHECK_RULES& rules, std::span<const uint32_t> ids,
                                bool found) {
    if (firstWaiting_.size() < values_.size()) firstWaiting_.resize(values_.size(), NO_LINK);
    if (waitingCount_.size() < rules.size()) {
        waitingCount_.resize(rules.size());
        waitingHead_.resize(rules.size());
    }
    waitingLinks_.clear();
    founded_.clear();
    clauseRules_.clear();
    const TruthValue* values = values_.data();
    const uint8_t* inX = inX_.data();

    for (uint32_t id : ids) {
        // A rule matters only when it has a true head atom and all its true
        // head atoms are in X: otherwise it neither founds an atom of X (it
        // has two true head atoms, or its one is founded already) nor
        // yields a clause.
        uint32_t trueHeads = 0;
        GROUND_ATOM trueHead = NO_GROUND_ATOM;
        bool headsInX = true;
        for (GROUND_ATOM atom : rules.head(id)) {
            if (!isTrueOrMustBeTrue(values[atom])) continue;
            ++trueHeads;
            trueHead = atom;
            headsInX = headsInX && inX[atom];
        }
        if (trueHeads == 0 || !headsInX) continue;
        bool bodyFalse = false;
        for (GROUND_ATOM atom : rules.negativeBody(id)) {
            if (isTrueOrMustBeTrue(values[atom])) {
                bodyFalse = true;
                break;
            }
        }
        if (bodyFalse) continue;
        for (GROUND_ATOM atom : rules.positiveBody(id)) {
            if (values[atom] == FALSE) {
                bodyFalse = true;
                break;
            }
        }
        if (bodyFalse) continue;
        if (!rules.bodyMeetsHead(id)) clauseRules_.push_back(id);
        if (!found || trueHeads > 1) continue;
        uint32_t waiting = 0;
        for (GROUND_ATOM atom : rules.positiveBody(id)) {
            if (!inX[atom]) continue;
            waitingLinks_.push_back(id);
            waitingLinks_.push_back(firstWaiting_[atom]);
            firstWaiting_[atom] = static_cast<uint32_t>(waitingLinks_.size() - 2);
            ++waiting;
        }
        if (waiting == 0) {
            // Its head atom is still in X: a rule founds it only from here on.
            inX_[trueHead] = 0;
            --xCount_;
            founded_.push_back(trueHead);
        } else {
            waitingCount_[id] = waiting;
            waitingHead_[id] = trueHead;
        }
    }

    while (!founded_.empty()) {
        const GROUND_ATOM atom = founded_.back();
        founded_.pop_back();
        for (uint32_t link = firstWaiting_[atom]; link != NO_LINK; link = waitingLinks_[link + 1]) {
            const uint32_t id = waitingLinks_[link];
            if (--waitingCount_[id] > 0) continue;
            // The rule's head atom may have been founded meanwhile.
            const GROUND_ATOM head = waitingHead_[id];
            if (!inX_[head]) continue;
            inX_[head] = 0;
            --xCount_;
            founded_.push_back(head);
        }
    }
    for (GROUND_ATOM atom : xAtoms_)
        firstWaiting_[atom] = NO_LINK;
}

} // namespace qor
