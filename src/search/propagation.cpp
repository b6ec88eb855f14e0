// Counter-based propagation: every value change is an event whose handler
// walks only the changed atom's occurrence lists and updates the counters of
// the rules and constraints there, drawing the inferences their counters
// allow. Events are handled in first-in first-out order.
#include "search/model_generator.hpp"

#include <cassert>

namespace qor {

namespace {

int32_t openLiterals(const RULE_COUNTERS& rule) {
    return rule.undefHead + rule.undefPos + rule.undefNeg - rule.mbtPos;
}

// A rule is critical when no head atom is left undefined or no body literal
// is left open: one more step either way decides it.
bool critical(const RULE_COUNTERS& rule) {
    return rule.undefHead == 0 || rule.undefPos + rule.undefNeg == rule.mbtPos;
}

// 1-based position of `atom` in `head`, which holds it once. The scan has
// no early exit: where the atom stands is as good as random, and a
// conditional move costs less than a mispredicted branch.
size_t headPosition(std::span<const GROUND_ATOM> head, GROUND_ATOM atom) {
    size_t position = 0;
    for (size_t i = 0; i < head.size(); ++i)
        position = head[i] == atom ? i + 1 : position;
    return position;
}

// Index of the first head atom with an open value (UNDEFINED, or
// MUST_BE_TRUE when `mustBeTrueOpen`), head.size() for none; scanned from
// the back without early exit, for the reason above.
template <typename VALUE_OF>
size_t firstOpenHead(std::span<const GROUND_ATOM> head, bool mustBeTrueOpen, VALUE_OF&& valueOf) {
    size_t found = head.size();
    for (size_t i = head.size(); i-- > 0;) {
        const TruthValue v = valueOf(head[i]);
        found = v == UNDEFINED || (mustBeTrueOpen && v == MUST_BE_TRUE) ? i : found;
    }
    return found;
}

} // namespace

void MODEL_GENERATOR::clearQueues() {
    queue_.clear();
    for (size_t i = componentQueueNext_; i < componentQueue_.size(); ++i)
        componentQueued_[componentQueue_[i]] = 0;
    componentQueue_.clear();
    componentQueueNext_ = 0;
}

bool MODEL_GENERATOR::propagate() {
    for (;;) {
        weakConstraintsChanged_ = false;
        while (!queue_.empty()) {
            if (!processEvent(queue_.pop())) {
                clearQueues();
                return false;
            }
        }
        queue_.clear();
        while (componentQueueNext_ < componentQueue_.size()) {
            const uint32_t component = componentQueue_[componentQueueNext_++];
            componentQueued_[component] = 0;
            if (!unfoundedSetCheck(component)) {
                clearQueues();
                return false;
            }
        }
        componentQueue_.clear();
        componentQueueNext_ = 0;
        if (weakConstraintsChanged_ && !wfMode_) pruneWeakConstraints();
        if (queue_.empty()) return !queryBranchSettled();
    }
}

inline bool MODEL_GENERATOR::processEvent(PROPAGATION_QUEUE::EVENT event) {
    if (config_.queryPruning != QUERY_PRUNING_OFF) [[unlikely]]
        countQueryEvent(event);
    // Each case marks its own constant value seen: a store of two constants.
    switch (event.value) {
    case FALSE:
        assignment_->markSeen(event.atom, FALSE);
        return onFalse(event.atom);
    case MUST_BE_TRUE:
        assignment_->markSeen(event.atom, MUST_BE_TRUE);
        return onMustBeTrue(event.atom);
    case TRUE_FROM_MBT:
        assignment_->markSeen(event.atom, TRUE_FROM_MBT);
        return onTrueFromMustBeTrue(event.atom);
    case TRUE:
        assignment_->markSeen(event.atom, TRUE);
        return onTrue(event.atom);
    case UNDEFINED:
        break;
    }
    return true;
}

inline bool MODEL_GENERATOR::onFalse(GROUND_ATOM atom) {
    if (config_.hasAggregates) {
        if (isAggregate(atom)) {
            if (!evaluateAggregate(atom)) return false;
        } else if (!updateElements(atom, false)) {
            return false;
        }
    }
    const uint8_t lists = occursIn_[atom];
    if (lists & IN_POS_BODY) {
        for (uint32_t r : posBodyOccurrences_.of(atom)) {
            if (!bodyBecameFalse(r)) return false;
        }
    }
    if (lists & IN_CONSTRAINT_POS) {
        if (lists & ONLY_BINARY_CONSTRAINT_POS) {
            satisfyBinaryConstraints(atom);
        } else {
            satisfyConstraints(constraintPosOccurrences_.of(atom));
        }
    }
    // The rarer lists are tested in pairs first.
    if (lists & (IN_WEAK_POS | IN_NEG_BODY)) {
        if (lists & IN_WEAK_POS) {
            for (uint32_t w : weakPosOccurrences_.of(atom))
                weakConstraintSatisfied(w);
        }
        if (lists & IN_NEG_BODY) {
            for (uint32_t r : negBodyOccurrences_.of(atom)) {
                if (!negatedBodyAtomBecameFalse(r)) return false;
            }
        }
    }
    if (lists & IN_HEAD) {
        for (uint32_t r : headOccurrences_.of(atom)) {
            RULE_COUNTERS& rule = ruleCounters_[r];
            if (rule.ruleState != 0) continue;
            setRuleCounter(rule.undefHead, rule.undefHead - 1);
            lookahead_.becameCritical += rule.undefHead == 0;
            if (openLiterals(rule) < 2 && !ruleInference(r)) return false;
        }
    }
    if (lists & (IN_CONSTRAINT_NEG | IN_WEAK_NEG)) {
        if (lists & IN_CONSTRAINT_NEG) {
            for (uint32_t c : constraintNegOccurrences_.of(atom)) {
                if (!constraintStep(c, false)) return false;
            }
        }
        if (lists & IN_WEAK_NEG) {
            for (uint32_t w : weakNegOccurrences_.of(atom)) {
                if (!weakConstraintStep(w, false)) return false;
            }
        }
    }
    return true;
}

bool MODEL_GENERATOR::onMustBeTrue(GROUND_ATOM atom) {
    if (config_.hasAggregates) {
        if (isAggregate(atom)) {
            if (!evaluateAggregate(atom)) return false;
        } else if (!updateElements(atom, true)) {
            return false;
        }
    }
    const uint8_t lists = occursIn_[atom];
    if (lists & IN_NEG_BODY) {
        for (uint32_t r : negBodyOccurrences_.of(atom)) {
            if (!bodyBecameFalse(r)) return false;
        }
    }
    if (lists & IN_CONSTRAINT_NEG) {
        satisfyConstraints(constraintNegOccurrences_.of(atom));
    }
    if (lists & IN_WEAK_NEG) {
        for (uint32_t w : weakNegOccurrences_.of(atom))
            weakConstraintSatisfied(w);
    }
    if (supportCount_[atom] == 1 && !supportInference(atom)) return false;
    if (gusWatching_) gusWatchSourcesBlockedBy(atom);
    if (lists & IN_HEAD) {
        for (uint32_t r : headOccurrences_.of(atom)) {
            RULE_COUNTERS& rule = ruleCounters_[r];
            if (rule.ruleState != 0) continue;
            setRuleCounter(rule.mbtHead, rule.mbtHead + 1);
            if (rule.undefPos == 0 && rule.undefNeg == 0 && !bodyBecameTrue(r)) return false;
        }
    }
    if (lists & IN_POS_BODY) {
        for (uint32_t r : posBodyOccurrences_.of(atom)) {
            RULE_COUNTERS& rule = ruleCounters_[r];
            if (rule.ruleState != 0) continue;
            setRuleCounter(rule.mbtPos, rule.mbtPos + 1);
            if (openLiterals(rule) < 2 && !ruleInference(r)) return false;
        }
    }
    if (lists & IN_CONSTRAINT_POS) {
        for (uint32_t c : constraintPosOccurrences_.of(atom)) {
            if (!constraintStep(c, true)) return false;
        }
    }
    if (lists & IN_WEAK_POS) {
        for (uint32_t w : weakPosOccurrences_.of(atom)) {
            if (!weakConstraintStep(w, true)) return false;
        }
    }
    return true;
}

// Constraints and negated occurrences saw the atom when it became
// MUST_BE_TRUE; only the rules that count it as open learn that it is true.
bool MODEL_GENERATOR::onTrueFromMustBeTrue(GROUND_ATOM atom) {
    for (uint32_t r : headOccurrences_.of(atom)) {
        if (!headAtomBecameTrue(r, atom)) return false;
    }
    if (supportCount_[atom] == 1 && !supportInference(atom)) return false;
    for (uint32_t r : posBodyOccurrences_.of(atom)) {
        if (!positiveBodyAtomBecameTrue(r, true)) return false;
    }
    return true;
}

inline bool MODEL_GENERATOR::onTrue(GROUND_ATOM atom) {
    if (config_.hasAggregates && !isAggregate(atom) && !updateElements(atom, true)) return false;
    const uint8_t lists = occursIn_[atom];
    if (lists & IN_NEG_BODY) {
        for (uint32_t r : negBodyOccurrences_.of(atom)) {
            if (!bodyBecameFalse(r)) return false;
        }
    }
    unsupportedOtherHeads_ = 0;
    if (lists & IN_HEAD) {
        for (uint32_t r : headOccurrences_.of(atom)) {
            if (!headAtomBecameTrue(r, atom)) return false;
        }
    }
    if (lists & IN_CONSTRAINT_NEG) {
        satisfyConstraints(constraintNegOccurrences_.of(atom));
    }
    if (lists & IN_WEAK_NEG) {
        for (uint32_t w : weakNegOccurrences_.of(atom))
            weakConstraintSatisfied(w);
    }
    if (supportCount_[atom] == 1) {
        const uint32_t support = supportXor_[atom];
        const bool settled =
            unsupportedOtherHeads_ == support + 1 && bodyLiteralsOf(support).empty();
        if (!settled && !supportInference(atom)) return false;
    }
    if (lists & IN_POS_BODY) {
        for (uint32_t r : posBodyOccurrences_.of(atom)) {
            if (!positiveBodyAtomBecameTrue(r, false)) return false;
        }
    }
    if (lists & ONLY_BINARY_CONSTRAINT_POS) {
        // Every entry names the other literal of a binary constraint.
        for (uint32_t c : constraintPosOccurrences_.of(atom)) {
            if (!binaryConstraintStep(c & ~BINARY_CONSTRAINT)) return false;
        }
    } else if (lists & IN_CONSTRAINT_POS) {
        for (uint32_t c : constraintPosOccurrences_.of(atom)) {
            if (!constraintStep(c, true)) return false;
        }
    }
    if (lists & IN_WEAK_POS) {
        for (uint32_t w : weakPosOccurrences_.of(atom)) {
            if (!weakConstraintStep(w, true)) return false;
        }
    }
    return true;
}

// A positive body atom became true (from UNDEFINED, or from MUST_BE_TRUE,
// which the open rule counted separately).
bool MODEL_GENERATOR::positiveBodyAtomBecameTrue(uint32_t r, bool wasMustBeTrue) {
    RULE_COUNTERS& rule = ruleCounters_[r];
    if (rule.ruleState & 1) return true;
    setRuleCounter(rule.undefPos, rule.undefPos - 1);
    if (rule.ruleState != 0) return countUnsafeHeadTrue(rule);
    if (rule.undefPos == 0) markSelectable(r);
    if (wasMustBeTrue) {
        setRuleCounter(rule.mbtPos, rule.mbtPos - 1);
    } else {
        lookahead_.becameCritical += rule.undefPos + rule.undefNeg == rule.mbtPos;
    }
    return openLiterals(rule) < 2 ? ruleInference(r) : bodyBecameTrue(r);
}

// The atom of a negated body literal became FALSE: the literal is true.
bool MODEL_GENERATOR::negatedBodyAtomBecameFalse(uint32_t r) {
    RULE_COUNTERS& rule = ruleCounters_[r];
    if (rule.ruleState & 1) return true;
    setRuleCounter(rule.undefNeg, rule.undefNeg - 1);
    if (rule.ruleState != 0) return countUnsafeHeadTrue(rule);
    lookahead_.becameCritical += rule.undefPos + rule.undefNeg == rule.mbtPos;
    return openLiterals(rule) < 2 ? ruleInference(r) : bodyBecameTrue(r);
}

inline bool MODEL_GENERATOR::headAtomBecameTrue(uint32_t r, GROUND_ATOM atom) {
    RULE_COUNTERS& rule = ruleCounters_[r];
    if (rule.ruleState == 0) return headBecameTrue(r, atom);
    if (rule.ruleState & 2) return secondHeadAtomBecameTrue(r);
    setRuleCounter(rule.ruleState, 3);
    return true;
}

// `atom` lost the support of rule `r`. With `inferFromLastSupport`, a true or
// must-be-true atom left with one support forces that rule to support it,
// and an UNDEFINED atom left without any becomes FALSE; a true or
// must-be-true atom without support is a conflict either way.
inline bool MODEL_GENERATOR::loseSupport(GROUND_ATOM atom, uint32_t r, bool inferFromLastSupport) {
    dropSupport(atom, r);
    const int32_t count = supportCount_[atom];
    const TruthValue v = value(atom);
    if (v == MUST_BE_TRUE) {
        // The atom moves from the class of three supports to two, or from
        // four to three.
        lookahead_.mbtSupported3 += count == 2;
        lookahead_.mbtAdded2 += count == 2;
        lookahead_.mbtAdded3 += count == 3;
    }
    if (gusActive_ && v != FALSE) gusSupportLost(atom, r);
    if (count == 0) {
        if (isTrueOrMustBeTrue(v)) return false;
        if (inferFromLastSupport) assignFalseIfUndefined(atom);
    } else if (count == 1 && inferFromLastSupport && isTrueOrMustBeTrue(v)) {
        return supportInference(atom);
    }
    return true;
}

bool MODEL_GENERATOR::headBecameTrue(uint32_t r, GROUND_ATOM atom) {
    RULE_COUNTERS& rule = ruleCounters_[r];
    ++lookahead_.rulesSatisfied;
    lookahead_.criticalSatisfied += critical(rule);
    setRuleCounter(rule.ruleState, 2);
    countUnsafeHeadTrue(rule);
    const std::span<const GROUND_ATOM> head = headOf(r);
    const size_t position = headPosition(head, atom);
    assert(position != 0);
    setRuleCounter(rule.supportedHead, static_cast<int32_t>(position));
    // The other head atoms in head order: index i skips the atom's own.
    bool othersUnsupported = true;
    for (size_t i = 0; i + 1 < head.size(); ++i) {
        const GROUND_ATOM other = head[i + (i + 1 >= position)];
        if (!loseSupport(other, r, true)) return false;
        othersUnsupported &= supportCount_[other] == 0;
    }
    if (othersUnsupported) unsupportedOtherHeads_ = r + 1;
    return true;
}

bool MODEL_GENERATOR::secondHeadAtomBecameTrue(uint32_t r) {
    RULE_COUNTERS& rule = ruleCounters_[r];
    if (rule.supportedHead == 0) return true;
    const GROUND_ATOM supported = headOf(r)[rule.supportedHead - 1];
    setRuleCounter(rule.supportedHead, 0);
    return loseSupport(supported, r, false);
}

bool MODEL_GENERATOR::bodyBecameFalse(uint32_t r) {
    RULE_COUNTERS& rule = ruleCounters_[r];
    if (rule.ruleState == 2) {
        setRuleCounter(rule.ruleState, 3);
        if (rule.supportedHead == 0) return true;
        const GROUND_ATOM supported = headOf(r)[rule.supportedHead - 1];
        setRuleCounter(rule.supportedHead, 0);
        return loseSupport(supported, r, false);
    }
    if (rule.ruleState != 0) return true;
    ++lookahead_.rulesSatisfied;
    lookahead_.criticalSatisfied += critical(rule);
    setRuleCounter(rule.ruleState, 1);
    for (GROUND_ATOM atom : headOf(r)) {
        if (!loseSupport(atom, r, true)) return false;
    }
    return true;
}

// An open rule whose body is now true and whose head holds must-be-true
// atoms supports the first of them; the other heads are left to the rule's
// further fate.
bool MODEL_GENERATOR::bodyBecameTrue(uint32_t r) {
    const RULE_COUNTERS& rule = ruleCounters_[r];
    if (wfMode_ || rule.undefPos != 0 || rule.undefNeg != 0 || rule.mbtHead == 0) return true;
    const std::span<const GROUND_ATOM> head = headOf(r);
    size_t first = 0;
    while (first < head.size() && value(head[first]) != MUST_BE_TRUE)
        ++first;
    if (first == head.size()) return true;
    const GROUND_ATOM mustBeTrue = head[first];
    if (supportCount_[mustBeTrue] == 1 && rule.mbtHead > 1) return false;
    for (size_t i = first + 1; i < head.size(); ++i) {
        if (isTrue(value(head[i]))) return true;
    }
    assign(mustBeTrue, TRUE_FROM_MBT);
    addSupportedTrueAtom(mustBeTrue);
    return true;
}

// An open rule with fewer than two open literals: the last open literal is
// forced so that the rule is satisfied, or the rule is violated. In
// well-founded mode only a head literal is forced. The common case, the
// last open head atom of a rule without must-be-true body atoms, takes the
// short way.
inline bool MODEL_GENERATOR::ruleInference(uint32_t r) {
    const RULE_COUNTERS& rule = ruleCounters_[r];
    if (rule.mbtPos != 0 || rule.undefHead != 1) return bodyOrMustBeTrueInference(r);
    makeLastHeadTrue(r);
    return true;
}

// The rule's open head atom, UNDEFINED or MUST_BE_TRUE, becomes true.
void MODEL_GENERATOR::makeLastHeadTrue(uint32_t r) {
    const std::span<const GROUND_ATOM> head = headOf(r);
    const size_t open = firstOpenHead(head, true, [this](GROUND_ATOM atom) { return value(atom); });
    if (open != head.size())
        assign(head[open], value(head[open]) == UNDEFINED ? TRUE : TRUE_FROM_MBT);
}

// The other cases of ruleInference().
bool MODEL_GENERATOR::bodyOrMustBeTrueInference(uint32_t r) {
    const RULE_COUNTERS& rule = ruleCounters_[r];
    auto forceBody = [&](bool negative) {
        if (wfMode_) return true;
        const uint32_t sign = negative ? 1 : 0;
        for (uint32_t literal : bodyLiteralsOf(r)) {
            if ((literal & 1) == sign && value(literal >> 1) == UNDEFINED) {
                assign(literal >> 1, negative ? MUST_BE_TRUE : FALSE);
                break;
            }
        }
        return true;
    };
    if (rule.mbtPos > 0) {
        // The must-be-true body atoms will be true.
        if (rule.undefHead == 1) {
            const std::span<const GROUND_ATOM> head = headOf(r);
            const size_t open =
                firstOpenHead(head, false, [this](GROUND_ATOM atom) { return value(atom); });
            if (open != head.size()) assign(head[open], MUST_BE_TRUE);
            return true;
        }
        if (rule.undefPos - rule.mbtPos == 1) return forceBody(false);
        if (rule.undefNeg == 1) return forceBody(true);
        return false;
    }
    if (rule.undefPos == 1) return forceBody(false);
    if (rule.undefNeg == 1) return forceBody(true);
    return false;
}

// A true or must-be-true atom with a single rule left that can support it
// (called only then, so supportXor_ names that rule): the rule must support it, so its body must
// hold and no other head atom may be true.
bool MODEL_GENERATOR::supportInference(GROUND_ATOM atom) {
    const uint32_t found = supportXor_[atom];
    const std::span<const GROUND_ATOM> head = headOf(found);
    // Every conflict is found before anything is assigned. The head of a rule
    // with a single head atom is `atom` itself; another head atom that is
    // true or must-be-true is a conflict (two must-be-true head atoms
    // included).
    bool undefinedHeads = false;
    if (head.size() > 1) {
        for (GROUND_ATOM other : head) {
            const TruthValue v = value(other);
            if (other != atom && isTrueOrMustBeTrue(v)) return false;
            undefinedHeads |= v == UNDEFINED;
        }
    }
    const std::span<const uint32_t> body = bodyLiteralsOf(found);
    for (uint32_t literal : body) {
        const TruthValue v = value(literal >> 1);
        if ((literal & 1) ? isTrueOrMustBeTrue(v) : v == FALSE) return false;
    }
    for (size_t i = 0; undefinedHeads && i < head.size(); ++i) {
        if (value(head[i]) == UNDEFINED) assign(head[i], FALSE);
    }
    for (uint32_t literal : body) {
        if (value(literal >> 1) != UNDEFINED) continue;
        assign(literal >> 1, (literal & 1) ? FALSE : MUST_BE_TRUE);
    }
    return true;
}

// A literal of each constraint of `entries` became false; each counts as
// satisfied once. The count is summed first, so that the loop stores
// nothing into the live record.
inline void MODEL_GENERATOR::satisfyConstraints(std::span<const uint32_t> entries) {
    const uint8_t* const seenFalse = assignment_->seenFalseLiterals();
    uint32_t satisfied = 0;
    for (uint32_t entry : entries) {
        if (entry & BINARY_CONSTRAINT) {
            satisfied += seenFalse[entry & ~BINARY_CONSTRAINT] ^ 1;
        } else {
            CONSTRAINT_COUNTERS& counters = constraintCounters_[entry];
            if (counters.satisfied) continue;
            setConstraintCounter(counters.satisfied, 1);
            ++satisfied;
        }
    }
    lookahead_.rulesSatisfied += satisfied;
    lookahead_.criticalSatisfied += satisfied;
}

// The same when every constraint with the atom as positive literal has two
// literals: each is satisfied now unless its other literal was seen false.
// The padded partner list is walked in whole blocks of a fixed size, each
// padding literal counting as seen false; two running counts let the loads
// of consecutive entries overlap. A block count that hardly varies keeps the
// loop exit predictable, where a count of entries would be mispredicted in
// nearly every call.
inline void MODEL_GENERATOR::satisfyBinaryConstraints(GROUND_ATOM atom) {
    const uint8_t* const seenFalse = assignment_->seenFalseLiterals();
    const std::span<const uint32_t> partners = paddedPartnersOf(atom);
    const uint32_t* partner = partners.data();
    const uint32_t* const end = partner + partners.size();
    uint32_t seenFalseEven = 0;
    uint32_t seenFalseOdd = 0;
    do {
        for (size_t i = 0; i < BINARY_PARTNER_BLOCK; i += 2) {
            seenFalseEven += seenFalse[partner[i]];
            seenFalseOdd += seenFalse[partner[i + 1]];
        }
        partner += BINARY_PARTNER_BLOCK;
    } while (partner != end);
    const auto satisfied = static_cast<uint32_t>(partners.size()) - seenFalseEven - seenFalseOdd;
    lookahead_.rulesSatisfied += satisfied;
    lookahead_.criticalSatisfied += satisfied;
}

// A literal of an unsatisfied constraint became true: with one undefined
// literal left it must become false (not in well-founded mode), with none
// the constraint is violated. The other literal of a binary constraint
// decides by its value even before its own event: a true one would make
// that event the conflict, so the conflict comes a little earlier instead.
inline bool MODEL_GENERATOR::constraintStep(uint32_t entry, bool positiveLiteral) {
    if (entry & BINARY_CONSTRAINT) return binaryConstraintStep(entry & ~BINARY_CONSTRAINT);
    CONSTRAINT_COUNTERS& counters = constraintCounters_[entry];
    if (counters.satisfied) return true;
    if (positiveLiteral) {
        setConstraintCounter(counters.undefPos, counters.undefPos - 1);
    } else {
        setConstraintCounter(counters.undefNeg, counters.undefNeg - 1);
    }
    const int32_t open = counters.undefPos + counters.undefNeg;
    if (open == 0) return false;
    if (open == 1 && !wfMode_) forceLastConstraintLiteral(entry, counters.undefPos == 0);
    return true;
}

// A literal of a binary constraint became true; `other` is its other
// literal.
inline bool MODEL_GENERATOR::binaryConstraintStep(uint32_t other) {
    const GROUND_ATOM otherAtom = other >> 1;
    const TruthValue v = value(otherAtom);
    if (other & 1) {
        if (v == UNDEFINED) {
            if (!wfMode_) assign(otherAtom, MUST_BE_TRUE);
            return true;
        }
        return isTrueOrMustBeTrue(v);
    }
    // A positive other literal: a true or must-be-true atom is the
    // conflict, an undefined one becomes false, a false one stays.
    if (isTrueOrMustBeTrue(v)) return false;
    if (!wfMode_) assignFalseIfUndefined(otherAtom);
    return true;
}

// When the literal's atom has been decided already and waits in the queue,
// nothing happens.
void MODEL_GENERATOR::forceLastLiteral(const GROUND_BODY& body, bool negative) {
    for (GROUND_LITERAL literal : body.literals) {
        if (literal.negative == negative && value(literal.atom) == UNDEFINED) {
            assign(literal.atom, negative ? MUST_BE_TRUE : FALSE);
            return;
        }
    }
}

// The same over the flat literals of a constraint.
void MODEL_GENERATOR::forceLastConstraintLiteral(uint32_t c, bool negative) {
    const uint32_t sign = negative ? 1 : 0;
    for (uint32_t i = constraintStart_[c]; i < constraintStart_[c + 1]; ++i) {
        const uint32_t literal = constraintLiterals_[i];
        if ((literal & 1) == sign && value(literal >> 1) == UNDEFINED) {
            assign(literal >> 1, negative ? MUST_BE_TRUE : FALSE);
            return;
        }
    }
}

bool MODEL_GENERATOR::initialPropagation() {
    setUpBound();
    // Atoms that no rule can support are false. Their event matters only
    // where the atom is read: in a body, a constraint, a weak constraint or
    // an aggregate set.
    for (GROUND_ATOM atom = 0; atom < atomCount_; ++atom) {
        if (value(atom) != UNDEFINED || isAggregate(atom) || supportCount_[atom] != 0) continue;
        // Query pruning counts the query atoms by their events.
        const bool read =
            (!queryOpen_.empty() && queryOpen_[atom]) || !posBodyOccurrences_.of(atom).empty() || !negBodyOccurrences_.of(atom).empty() ||
            !constraintPosOccurrences_.of(atom).empty() ||
            !constraintNegOccurrences_.of(atom).empty() || !weakPosOccurrences_.of(atom).empty() ||
            !weakNegOccurrences_.of(atom).empty() || elementStart_[atom] != elementStart_[atom + 1];
        if (read) {
            assign(atom, FALSE);
        } else {
            assignment_->set(atom, FALSE);
        }
    }
    for (uint32_t r = 0; r < config_.rules.size(); ++r) {
        const RULE_COUNTERS& rule = ruleCounters_[r];
        if (rule.ruleState == 0 && openLiterals(rule) < 2 && !ruleInference(r)) {
            clearQueues();
            return false;
        }
    }
    for (uint32_t c = 0; !wfMode_ && c < constraintCounters_.size(); ++c) {
        const CONSTRAINT_COUNTERS& counters = constraintCounters_[c];
        if (counters.satisfied) continue;
        const int32_t open = counters.undefPos + counters.undefNeg;
        if (open == 0) {
            clearQueues();
            return false;
        }
        if (open == 1) forceLastConstraintLiteral(c, counters.undefPos == 0);
    }
    for (uint32_t w = 0; !wfMode_ && w < config_.weakConstraints.size(); ++w)
        forcingTest(w);
    return propagate();
}

} // namespace qor
