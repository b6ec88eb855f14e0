// The greatest unfounded set of a cyclic head-cycle-free component: the
// atoms of the component that no rule can found from outside the component
// or from founded atoms inside it. Founded atoms spread like a
// forward-chaining pass over the rules' in-component positive bodies; what
// stays unfounded must be false. A component is checked when one of its
// atoms lost a support.
//
// Each founded atom remembers the rule that founded it (its source). A
// check starts only from the atoms whose source can no longer found them
// and from the atoms founded through those; every other atom that is not
// false is still founded by its source, so the result equals a check of
// the whole component at a cost proportional to what changed.
#include "search/model_generator.hpp"

namespace qor {

namespace {

enum GusMark : uint8_t { GUS_KEPT = 0, GUS_UNFOUNDED = 2, GUS_FOUNDED = 3 };

constexpr uint32_t NO_SOURCE = UINT32_MAX;

std::span<const GROUND_LITERAL> bodyOf(const GROUND_RULE& rule) {
    return rule.body ? std::span<const GROUND_LITERAL>(rule.body->literals)
                     : std::span<const GROUND_LITERAL>();
}

} // namespace

// What a check needs to know of a rule, fixed with the components: for a
// rule with exactly one head atom in a checked component, that atom, how
// many positive body atoms (not aggregate atoms) lie in its component, the
// body atom when there is one, and whether other head atoms can block it.
void MODEL_GENERATOR::describeGusRules() {
    gusRules_.assign(config_.rules.size(), GUS_RULE{});
    for (uint32_t r = 0; r < config_.rules.size(); ++r) {
        const GROUND_RULE& rule = config_.rules[r];
        int32_t component = -1;
        uint32_t checkedHeads = 0;
        GROUND_ATOM checkedHead = NO_GROUND_ATOM;
        for (GROUND_ATOM head : rule.head) {
            const int32_t c = componentOf(head);
            if (c >= 0 && gusComponent_[c]) {
                component = c;
                checkedHead = head;
                ++checkedHeads;
            }
        }
        GUS_RULE& described = gusRules_[r];
        described.otherHeads = rule.head.size() > 1;
        gusWatching_ |= described.otherHeads && checkedHeads != 0;
        if (checkedHeads != 1) continue;
        uint32_t inComponent = 0;
        for (GROUND_LITERAL literal : bodyOf(rule)) {
            if (!literal.negative && componentOf(literal.atom) == component &&
                !isAggregate(literal.atom)) {
                ++inComponent;
                described.bodyAtom = literal.atom;
            }
        }
        described.head = checkedHead;
        if (inComponent < GUS_RULE::UNKNOWN)
            described.inComponent = static_cast<uint16_t>(inComponent);
    }
}

// Every cyclic head-cycle-free component waits for a check of all its atoms
// at the start of a run; the sources of earlier runs are forgotten then.
void MODEL_GENERATOR::queueCyclicHcfComponents() {
    if (!gusActive_) return;
    if (gusSlot_.empty()) {
        gusSlot_.assign(gusComponent_.size(), 0);
        uint32_t slots = 0;
        for (uint32_t c = 0; c < gusComponent_.size(); ++c) {
            if (gusComponent_[c]) gusSlot_[c] = slots++;
        }
        gusSeeds_.resize(slots);
        gusWatched_.resize(slots);
        gusFullCheck_.resize(slots);
        gusSource_.assign(atomCount_, NO_SOURCE);
        gusSourceCount_.assign(config_.rules.size(), 0);
        gusComponentOf_.assign(atomCount_, -1);
        for (GROUND_ATOM atom = 0; atom < atomCount_; ++atom) {
            const int32_t c = componentOf(atom);
            if (c >= 0 && gusComponent_[c]) gusComponentOf_[atom] = c;
        }
        gusSeeded_.assign(atomCount_, 0);
        gusWatchMarked_.assign(atomCount_, 0);
        gusMark_.assign(atomCount_, GUS_KEPT);
        describeGusRules();
    }
    for (uint32_t c = 0; c < gusComponent_.size(); ++c) {
        if (!gusComponent_[c]) continue;
        const uint32_t slot = gusSlot_[c];
        gusFullCheck_[slot] = 1;
        for (GROUND_ATOM atom : gusSeeds_[slot])
            gusSeeded_[atom] = 0;
        for (GROUND_ATOM atom : gusWatched_[slot])
            gusWatchMarked_[atom] = 0;
        gusSeeds_[slot].clear();
        gusWatched_[slot].clear();
        if (!componentQueued_[c]) {
            componentQueued_[c] = 1;
            componentQueue_.push_back(c);
        }
    }
}

// The slow part of gusSourceBlocked(): a rule with several head atoms,
// one of them true or must-be-true, blocks when that one lies outside
// `component`.
bool MODEL_GENERATOR::gusOtherHeadBlocks(uint32_t r, int32_t component) const {
    for (GROUND_ATOM head : headOf(r)) {
        if (componentOf(head) != component && isTrueOrMustBeTrue(value(head))) return true;
    }
    return false;
}

// A head atom that becomes must-be-true blocks the rules it shares with an
// atom of another component without taking their support away: the atoms
// those rules founded are watched until a check sees them.
void MODEL_GENERATOR::gusWatchSourcesBlockedBy(GROUND_ATOM mustBeTrue) {
    for (uint32_t r : headOccurrences_.of(mustBeTrue)) {
        const std::span<const GROUND_ATOM> heads = headOf(r);
        if (heads.size() < 2 || (ruleCounters_[r].ruleState & 1)) continue;
        for (GROUND_ATOM head : heads) {
            if (gusSource_[head] != r || gusWatchMarked_[head] ||
                componentOf(head) == componentOf(mustBeTrue))
                continue;
            gusWatchMarked_[head] = 1;
            gusWatched_[gusSlot_[componentOf(head)]].push_back(head);
        }
    }
}

bool MODEL_GENERATOR::unfoundedSetCheck(uint32_t component) {
    const int32_t checked = static_cast<int32_t>(component);
    const uint32_t slot = gusSlot_[component];
    gusAffected_.clear();
    gusFounded_.clear();
    gusPendingRules_.clear();
    auto affect = [&](GROUND_ATOM atom) {
        if (gusMark_[atom] != GUS_KEPT || value(atom) == FALSE) return;
        gusMark_[atom] = GUS_UNFOUNDED;
        gusAffected_.push_back(atom);
    };

    // The atoms to found anew: all of them at the first check of a run,
    // otherwise those whose source lost its support or is blocked.
    if (gusFullCheck_[slot]) {
        gusFullCheck_[slot] = 0;
        for (GROUND_ATOM atom : depgraph_->members(component)) {
            if (!isAggregate(atom)) affect(atom);
        }
    }
    for (GROUND_ATOM atom : gusSeeds_[slot]) {
        gusSeeded_[atom] = 0;
        affect(atom);
    }
    gusSeeds_[slot].clear();
    std::vector<GROUND_ATOM>& watched = gusWatched_[slot];
    size_t kept = 0;
    for (GROUND_ATOM atom : watched) {
        const uint32_t source = gusSource_[atom];
        if (source != NO_SOURCE && gusSourceBlocked(source, checked)) {
            watched[kept++] = atom;
            affect(atom);
        } else {
            gusWatchMarked_[atom] = 0;
        }
    }
    watched.resize(kept);
    if (gusAffected_.empty()) return true;

    // Atoms whose source needs an atom to be founded anew must be founded
    // anew as well.
    for (size_t next = 0; next < gusAffected_.size(); ++next) {
        for (uint32_t r : posBodyOccurrences_.prefixOf(gusAffected_[next])) {
            if (gusSourceCount_[r] == 0) continue;
            const GROUND_ATOM head = gusRules_[r].head;
            if (head != NO_GROUND_ATOM) {
                if (gusSource_[head] == r) affect(head);
                continue;
            }
            for (GROUND_ATOM other : headOf(r)) {
                if (gusSource_[other] == r && componentOf(other) == checked) affect(other);
            }
        }
    }

    auto found = [&](GROUND_ATOM atom, uint32_t r) {
        if (gusMark_[atom] != GUS_UNFOUNDED) return;
        gusMark_[atom] = GUS_FOUNDED;
        if (gusSource_[atom] != NO_SOURCE) --gusSourceCount_[gusSource_[atom]];
        ++gusSourceCount_[r];
        gusSource_[atom] = r;
        gusFounded_.push_back(atom);
    };
    // Rules that can found an affected atom: a rule whose positive body
    // atoms in the component all keep their sources founds it at once;
    // otherwise the counter holds the body atoms still to be founded.
    for (GROUND_ATOM atom : gusAffected_) {
        for (uint32_t r : headOccurrences_.of(atom)) {
            if (gusSourceBlocked(r, checked)) continue;
            GUS_RULE& described = gusRules_[r];
            uint32_t waiting = 0;
            if (described.inComponent == 1) {
                waiting = gusMark_[described.bodyAtom] != GUS_KEPT;
            } else if (described.inComponent != 0) {
                for (uint32_t literal : bodyLiteralsOf(r)) {
                    const GROUND_ATOM body = literal >> 1;
                    waiting += !(literal & 1) && gusMark_[body] != GUS_KEPT &&
                               componentOf(body) == checked;
                }
            }
            if (waiting == 0) {
                found(atom, r);
                break;
            }
            described.counter = waiting;
            gusPendingRules_.push_back(r);
        }
    }
    for (size_t next = 0; next < gusFounded_.size(); ++next) {
        for (uint32_t r : posBodyOccurrences_.prefixOf(gusFounded_[next])) {
            GUS_RULE& described = gusRules_[r];
            if (described.counter == 0 || --described.counter != 0) continue;
            if (described.head != NO_GROUND_ATOM) {
                found(described.head, r);
                continue;
            }
            for (GROUND_ATOM head : headOf(r)) {
                if (componentOf(head) == checked) {
                    found(head, r);
                    break;
                }
            }
        }
    }

    bool consistent = true;
    for (GROUND_ATOM atom : gusAffected_) {
        if (!consistent || gusMark_[atom] != GUS_UNFOUNDED) continue;
        const TruthValue v = value(atom);
        if (isTrueOrMustBeTrue(v)) {
            consistent = false;
        } else if (v == UNDEFINED) {
            assign(atom, FALSE);
        }
    }

    for (GROUND_ATOM atom : gusAffected_)
        gusMark_[atom] = GUS_KEPT;
    for (uint32_t r : gusPendingRules_)
        gusRules_[r].counter = 0;
    return consistent;
}

} // namespace qor
