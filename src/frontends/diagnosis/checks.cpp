/*
 * Decides whether a diagnosis problem can be translated and answers with the message of the first
 * obstacle found. A query is refused before anything else, then a Reiter problem goes through its
 * own checks, and the single-error and subset-minimal abductive conditions come last. The global
 * program and diagnosisProblem must be completely filled before the call. The returned views point
 * at string literals, so they stay valid for the whole run.
 */
#include "frontends/diagnosis/checks.hpp"

#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>

namespace qor {

namespace {

bool isAb(const ATOM& atom) {
    return predicateTable.name(atom.predicate()) == "ab";
}

// A body without negative literals passes, because all_of is true on an empty range.
bool negatedLiteralsAreAb(const BODY& body) {
    return std::ranges::all_of(body.negative(), [](const LITERAL& l) { return isAb(l.atom); });
}

bool hasNegation(const RULE& rule) {
    return rule.body() && !rule.body()->negative().empty();
}

std::optional<std::string_view> reiterRefusal(const DIAGNOSIS_CONFIGURATION& configuration) {
    for (const HYPOTHESIS& hypothesis : diagnosisProblem.hypotheses) {
        if (!isAb(hypothesis.atom))
            return "Cannot perform Reiter diagnostic reasoning for hypotheses with predicate "
                   "different from \"ab\".";
    }
    // These limits hold for the subset-minimal variant alone; a disjunctive rule gets past this
    // point under the other variants.
    if (configuration.variant == DIAGNOSIS_SUBSET_MINIMAL) {
        for (const RULE& rule : program.rules) {
            if (rule.head().size() > 1)
                return "Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive "
                       "theories.";
            // Larger heads were refused just above, so front() stands for the whole head.
            if (isAb(rule.head().front()))
                return "\"ab\" may not be used as a head literal for Reiter subset minimal "
                       "diagnostic reasoning.";
            if (rule.body() && std::ranges::any_of(rule.body()->positive(), [](const LITERAL& l) {
                    return isAb(l.atom);
                }))
                return "\"ab\" may not be used in the positive body for Reiter subset minimal "
                       "diagnostic reasoning.";
        }
    }
    for (const RULE& rule : program.rules) {
        if (rule.body() && !negatedLiteralsAreAb(*rule.body()))
            return "Cannot perform Reiter diagnostic reasoning for theories with negative body "
                   "literals different from \"ab\".";
    }
    for (const CONSTRAINT& constraint : program.constraints) {
        if (!negatedLiteralsAreAb(constraint.body))
            return "Cannot perform Reiter diagnostic reasoning for theories with constraints "
                   "with negative body literals different from \"ab\".";
    }
    return std::nullopt;
}

std::optional<std::string_view> minimalAbductiveRefusal() {
    if (std::ranges::any_of(program.rules, [](const RULE& r) { return r.head().size() > 1; }))
        return "Cannot perform minimal diagnostic reasoning for disjunctive theories -- that "
               "task is $Sigma^P_3$ hard!";
    // The sign of an observation matters as much as negation in a rule: the abductive minimality
    // rules derive _notobs from the absence of the observation's world copy and do not look at its
    // sign.
    if (std::ranges::any_of(program.rules, hasNegation) ||
        std::ranges::any_of(diagnosisProblem.observations,
                            [](const LITERAL& observation) { return observation.negative; }))
        return "Minimal diagnostic reasoning not yet implemented for theories with negation or "
               "negative observations.";
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> refusalOf(const DIAGNOSIS_CONFIGURATION& configuration) {
    if (program.query) return "Cannot perform diagnostic reasoning in the presence of a query.";
    if (configuration.kind == DIAGNOSIS_REITER) {
        if (auto refusal = reiterRefusal(configuration)) return refusal;
    }
    // The single-error guess puts one _sol atom per hypothesis into one disjunctive head, which
    // would be empty without hypotheses.
    if (configuration.variant == DIAGNOSIS_SINGLE_ERROR && diagnosisProblem.hypotheses.empty())
        return "Cannot perform single error diagnostic reasoning without hypotheses.";
    if (configuration.kind == DIAGNOSIS_ABDUCTIVE &&
        configuration.variant == DIAGNOSIS_SUBSET_MINIMAL)
        return minimalAbductiveRefusal();
    return std::nullopt;
}

} // namespace qor
