// Possibly-true literals and the simple choice selection: a choice is a
// literal that an open rule with a true positive body can still make true,
// its head atom or the atom of a negated literal made false.
#include "search/model_generator.hpp"

#include <bit>

namespace qor {

bool MODEL_GENERATOR::isPtLiteral(CHOICE literal) const {
    if (value(literal.atom) != UNDEFINED) return false;
    if (literal.negative) {
        if (!config_.negPts) return false;
        for (uint32_t r : negBodyOccurrences_.of(literal.atom)) {
            const RULE_COUNTERS& rule = ruleCounters_[r];
            if (rule.ruleState == 0 && rule.undefPos == 0) return true;
        }
        return false;
    }
    for (uint32_t r : headOccurrences_.of(literal.atom)) {
        const RULE_COUNTERS& rule = ruleCounters_[r];
        if (rule.ruleState == 0 && rule.undefPos == 0 && (!config_.negPts || rule.undefNeg == 0))
            return true;
    }
    if (!config_.hasAggregates || !isAggregate(literal.atom)) return false;
    // An aggregate atom in a positive body within its own component.
    const int32_t component = componentOf(literal.atom);
    if (component < 0) return false;
    for (uint32_t r : posBodyOccurrences_.of(literal.atom)) {
        for (GROUND_ATOM head : headOf(r)) {
            if (componentOf(head) == component) return true;
        }
    }
    return false;
}

// With positive choices only, a must-be-true atom whose remaining rules
// wait for negated literals gets its support from no choice: those atoms
// are never chosen false. Once nothing else is left to choose, the first
// such atom is chosen true. It is true in every answer set of this branch,
// so the choice has a single branch; making it true may complete rule
// bodies and open new choices, which the completion to a candidate would
// instead have made false.
bool MODEL_GENERATOR::selectMustBeTrue(CHOICE& choice) const {
    if (config_.negPts || assignment_->pendingMustBeTrue() == 0) return false;
    for (GROUND_ATOM atom = 0; atom < atomCount_; ++atom) {
        if (value(atom) == MUST_BE_TRUE) {
            choice = {atom, false, false};
            return true;
        }
    }
    return false;
}

void MODEL_GENERATOR::markSelectable(uint32_t rule) {
    selectable_[rule / 32] |= uint32_t{1} << (rule % 32);
}

void MODEL_GENERATOR::markSelectableRules() {
    for (uint32_t r = 0; r < ruleCounters_.size(); ++r) {
        const RULE_COUNTERS& rule = ruleCounters_[r];
        if (rule.ruleState == 0 && rule.undefPos == 0) markSelectable(r);
    }
}

// The choice a rule offers: the first undefined negated literal (with
// --negpts), else the first UNDEFINED head atom.
bool MODEL_GENERATOR::choiceOf(uint32_t r, CHOICE& choice) const {
    const RULE_COUNTERS& rule = ruleCounters_[r];
    if (rule.ruleState != 0 || rule.undefPos != 0) return false;
    if (config_.negPts && rule.undefNeg != 0) {
        for (uint32_t literal : bodyLiteralsOf(r)) {
            if ((literal & 1) && value(literal >> 1) == UNDEFINED) {
                choice = {literal >> 1, true};
                return true;
            }
        }
    }
    for (GROUND_ATOM atom : headOf(r)) {
        if (value(atom) == UNDEFINED) {
            choice = {atom, false};
            return true;
        }
    }
    return false;
}

// Visits the marked rules only. A marked rule that offers no choice cannot
// offer one again further down this branch (it is closed, or its literals
// are decided), unless its positive body becomes true, which marks it anew;
// so its mark is dropped, and the trail brings it back on backtracking.
bool MODEL_GENERATOR::selectSimple(CHOICE& choice, uint32_t& resumeRule, bool newChoicePoint) {
    const uint32_t rules = static_cast<uint32_t>(config_.rules.size());
    const uint32_t start = newChoicePoint || resumeRule >= rules ? 0 : resumeRule;
    // The rules from start to the end, then from the first rule to start.
    for (int pass = 0; pass < 2; ++pass) {
        const uint32_t from = pass == 0 ? start : 0;
        const uint32_t to = pass == 0 ? rules : start;
        for (uint32_t word = from / 32; word * 32 < to; ++word) {
            uint32_t bits = selectable_[word];
            if (word == from / 32) bits &= ~uint32_t{0} << (from % 32);
            while (bits != 0) {
                const uint32_t r = word * 32 + static_cast<uint32_t>(std::countr_zero(bits));
                if (r >= to) break;
                bits &= bits - 1;
                if (choiceOf(r, choice)) {
                    resumeRule = r;
                    return true;
                }
                selectionTrail_.save(&selectable_[word], level_);
                selectable_[word] &= ~(uint32_t{1} << (r % 32));
            }
        }
    }
    return false;
}

} // namespace qor
