// The founded pass of the model checker: removes from the candidate set X
// every atom that some rule founds, that is, a rule whose body is not false,
// whose positive body atoms are all outside X, and whose only true (or
// must-be-true) head atom is the atom. Removing an atom can found further
// atoms; the pass stops at the fixpoint, which is unique, so instead of
// repeated sweeps over the rules each rule counts its positive body
// occurrences still in X and fires when the count reaches zero.
#include "checking/model_checker.hpp"

namespace qor {

namespace {

constexpr uint32_t NO_LINK = UINT32_MAX;

} // namespace

void MODEL_CHECKER::foundedPass(std::span<const GROUND_RULE* const> rules) {
    if (firstWaiting_.size() < values_.size()) firstWaiting_.resize(values_.size(), NO_LINK);
    waitingCount_.resize(rules.size());
    waitingLinks_.clear();
    founded_.clear();

    // The head atom a rule can found, or NO_GROUND_ATOM.
    auto foundableHead = [this](const GROUND_RULE& rule) {
        GROUND_ATOM found = NO_GROUND_ATOM;
        for (GROUND_ATOM atom : rule.head) {
            if (!isTrueOrMustBeTrue(values_[atom])) continue;
            if (found != NO_GROUND_ATOM) return NO_GROUND_ATOM; // a second true head atom
            found = atom;
        }
        return found != NO_GROUND_ATOM && inX_[found] ? found : NO_GROUND_ATOM;
    };
    auto found = [this](GROUND_ATOM atom) {
        inX_[atom] = 0;
        --xCount_;
        founded_.push_back(atom);
    };

    for (uint32_t position = 0; position < rules.size(); ++position) {
        const GROUND_RULE& rule = *rules[position];
        const GROUND_ATOM head = foundableHead(rule);
        if (head == NO_GROUND_ATOM) continue;
        bool bodyFalse = false;
        if (rule.body) {
            for (const GROUND_LITERAL& literal : rule.body->literals) {
                const TruthValue value = values_[literal.atom];
                if (literal.negative ? isTrueOrMustBeTrue(value) : value == FALSE) {
                    bodyFalse = true;
                    break;
                }
            }
        }
        if (bodyFalse) continue;
        uint32_t waiting = 0;
        if (rule.body) {
            for (const GROUND_LITERAL& literal : rule.body->literals) {
                if (literal.negative || !inX_[literal.atom]) continue;
                waitingLinks_.push_back(position);
                waitingLinks_.push_back(firstWaiting_[literal.atom]);
                firstWaiting_[literal.atom] = static_cast<uint32_t>(waitingLinks_.size() - 2);
                ++waiting;
            }
        }
        waitingCount_[position] = waiting;
        if (waiting == 0) found(head);
    }

    while (!founded_.empty()) {
        const GROUND_ATOM atom = founded_.back();
        founded_.pop_back();
        for (uint32_t link = firstWaiting_[atom]; link != NO_LINK; link = waitingLinks_[link + 1]) {
            const uint32_t position = waitingLinks_[link];
            if (--waitingCount_[position] > 0) continue;
            // The rule's only true head atom may have been founded meanwhile.
            const GROUND_ATOM head = foundableHead(*rules[position]);
            if (head != NO_GROUND_ATOM) found(head);
        }
    }
    for (GROUND_ATOM atom : xAtoms_)
        firstWaiting_[atom] = NO_LINK;
}

} // namespace qor
