// The greatest unfounded set of a cyclic head-cycle-free component: the
// atoms of the component that no rule can found from outside the component
// or from founded atoms inside it. Founded atoms spread like a
// forward-chaining pass over the rules' in-component positive bodies; what
// stays unfounded must be false. A component is checked when one of its
// atoms lost a support.
#include "search/model_generator.hpp"

namespace qor {

namespace {

enum GusMark : uint8_t { GUS_OUTSIDE = 0, GUS_EXCLUDED = 1, GUS_UNFOUNDED = 2, GUS_FOUNDED = 3 };

std::span<const GROUND_LITERAL> bodyOf(const GROUND_RULE& rule) {
    return rule.body ? std::span<const GROUND_LITERAL>(rule.body->literals)
                     : std::span<const GROUND_LITERAL>();
}

} // namespace

void MODEL_GENERATOR::queueComponentOf(GROUND_ATOM atom) {
    const int32_t component = componentOf(atom);
    if (component < 0 || !gusComponent_[component] || componentQueued_[component]) return;
    componentQueued_[component] = 1;
    componentQueue_.push_back(static_cast<uint32_t>(component));
}

// Per rule, the positive body atoms (not aggregate atoms) in the component
// of its head atom, when exactly one head atom lies in a checked component:
// the check then need not walk the body. The components are fixed, so this
// is computed once.
void MODEL_GENERATOR::countGusBodies() {
    gusBodyCount_.assign(config_.rules.size(), GUS_COUNT_UNKNOWN);
    for (uint32_t r = 0; r < config_.rules.size(); ++r) {
        const GROUND_RULE& rule = config_.rules[r];
        int32_t component = -1;
        uint32_t checkedHeads = 0;
        for (GROUND_ATOM head : rule.head) {
            const int32_t c = componentOf(head);
            if (c >= 0 && gusComponent_[c]) {
                component = c;
                ++checkedHeads;
            }
        }
        if (checkedHeads != 1) continue;
        uint32_t inComponent = 0;
        if (rule.body) {
            for (GROUND_LITERAL literal : rule.body->literals) {
                if (!literal.negative && componentOf(literal.atom) == component &&
                    !isAggregate(literal.atom))
                    ++inComponent;
            }
        }
        gusBodyCount_[r] = inComponent;
    }
}

bool MODEL_GENERATOR::unfoundedSetCheck(uint32_t component) {
    const std::span<const uint32_t> members = depgraph_->members(component);
    if (gusMark_.size() != atomCount_) gusMark_.assign(atomCount_, GUS_OUTSIDE);
    if (gusBodyCount_.size() != config_.rules.size()) countGusBodies();
    gusFounded_.clear();
    gusPendingRules_.clear();
    auto found = [&](GROUND_ATOM atom) {
        if (gusMark_[atom] != GUS_UNFOUNDED) return;
        gusMark_[atom] = GUS_FOUNDED;
        gusFounded_.push_back(atom);
    };
    for (GROUND_ATOM atom : members)
        gusMark_[atom] = value(atom) == FALSE ? GUS_EXCLUDED : GUS_UNFOUNDED;

    // Rules that can found their head atom in the component: body not false,
    // no head atom outside the component true or must-be-true. A rule has at
    // most one head atom in a head-cycle-free component.
    for (GROUND_ATOM atom : members) {
        if (gusMark_[atom] == GUS_EXCLUDED) continue;
        for (uint32_t r : headOccurrences_.of(atom)) {
            GROUND_RULE& rule = config_.rules[r];
            if (rule.ruleState & 1) continue;
            bool blocked = false;
            if (rule.ruleState != 0 || rule.mbtHead != 0) {
                for (GROUND_ATOM head : rule.head) {
                    if (gusMark_[head] == GUS_OUTSIDE && isTrueOrMustBeTrue(value(head))) {
                        blocked = true;
                        break;
                    }
                }
            }
            if (blocked) continue;
            uint32_t inComponent = gusBodyCount_[r];
            if (inComponent == GUS_COUNT_UNKNOWN) {
                inComponent = 0;
                for (GROUND_LITERAL literal : bodyOf(rule)) {
                    if (!literal.negative && gusMark_[literal.atom] != GUS_OUTSIDE &&
                        !isAggregate(literal.atom))
                        ++inComponent;
                }
            }
            if (inComponent == 0) {
                found(atom);
            } else {
                rule.gusCounter = inComponent;
                rule.gusPending = 1;
                gusPendingRules_.push_back(r);
            }
        }
    }

    for (size_t next = 0; next < gusFounded_.size(); ++next) {
        for (uint32_t r : posBodyOccurrences_.prefixOf(gusFounded_[next])) {
            GROUND_RULE& rule = config_.rules[r];
            if (!rule.gusPending || --rule.gusCounter != 0) continue;
            rule.gusPending = 0;
            for (GROUND_ATOM head : rule.head) {
                if (gusMark_[head] != GUS_OUTSIDE) {
                    found(head);
                    break;
                }
            }
        }
    }

    bool consistent = true;
    for (GROUND_ATOM atom : members) {
        if (!consistent || gusMark_[atom] != GUS_UNFOUNDED || isAggregate(atom)) continue;
        const TruthValue v = value(atom);
        if (isTrueOrMustBeTrue(v)) {
            consistent = false;
        } else if (v == UNDEFINED) {
            assign(atom, FALSE);
        }
    }

    for (GROUND_ATOM atom : members)
        gusMark_[atom] = GUS_OUTSIDE;
    for (uint32_t r : gusPendingRules_) {
        config_.rules[r].gusPending = 0;
        config_.rules[r].gusCounter = 0;
    }
    return consistent;
}

} // namespace qor
