// Possibly-true literals and the simple choice selection: a choice is a
// literal that an open rule with a true positive body can still make true,
// its head atom or the atom of a negated literal made false.
#include "search/model_generator.hpp"

namespace qor {

bool MODEL_GENERATOR::isPtLiteral(CHOICE literal) const {
    if (value(literal.atom) != UNDEFINED) return false;
    if (literal.negative) {
        if (!config_.negPts) return false;
        for (uint32_t r : negBodyOccurrences_.of(literal.atom)) {
            const GROUND_RULE& rule = config_.rules[r];
            if (rule.ruleState == 0 && rule.undefPos == 0) return true;
        }
        return false;
    }
    for (uint32_t r : headOccurrences_.of(literal.atom)) {
        const GROUND_RULE& rule = config_.rules[r];
        if (rule.ruleState == 0 && rule.undefPos == 0 && (!config_.negPts || rule.undefNeg == 0))
            return true;
    }
    if (!config_.hasAggregates || !isAggregate(literal.atom)) return false;
    // An aggregate atom in a positive body within its own component.
    const int32_t component = componentOf(literal.atom);
    if (component < 0) return false;
    for (uint32_t r : posBodyOccurrences_.of(literal.atom)) {
        for (GROUND_ATOM head : config_.rules[r].head) {
            if (componentOf(head) == component) return true;
        }
    }
    return false;
}

bool MODEL_GENERATOR::selectSimple(CHOICE& choice, uint32_t& resumeRule, bool newChoicePoint) {
    const uint32_t rules = static_cast<uint32_t>(config_.rules.size());
    const uint32_t start = newChoicePoint || resumeRule >= rules ? 0 : resumeRule;
    for (uint32_t step = 0; step < rules; ++step) {
        const uint32_t r = start + step < rules ? start + step : start + step - rules;
        const GROUND_RULE& rule = config_.rules[r];
        if (rule.ruleState != 0 || rule.undefPos != 0) continue;
        if (config_.negPts && rule.undefNeg != 0) {
            for (GROUND_LITERAL literal : rule.body->literals) {
                if (literal.negative && value(literal.atom) == UNDEFINED) {
                    choice = {literal.atom, true};
                    resumeRule = r;
                    return true;
                }
            }
        }
        for (GROUND_ATOM atom : rule.head) {
            if (value(atom) == UNDEFINED) {
                choice = {atom, false};
                resumeRule = r;
                return true;
            }
        }
    }
    return false;
}

} // namespace qor
