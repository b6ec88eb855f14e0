// The translation of a diagnosis problem into rules: every answer set of the
// extended program is one diagnosis, the set of hypotheses i with _sol(i).
// Subset-minimal modes add copies of the theory into worlds K, one per
// hypothesis: world k is the diagnosis without hypothesis k, and a diagnosis
// is kept only when every such world fails (for theories without negation,
// subset-minimality).

#include "frontends/diagnosis/checks.hpp"
#include "frontends/diagnosis/diagnosis.hpp"

#include "input/checks.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace qor {

namespace {

// Variable numbers of the generated rules.
constexpr uint32_t VARIABLE_K = 27;
constexpr uint32_t VARIABLE_J = 28;
constexpr uint32_t VARIABLE_X = 29;
constexpr uint32_t VARIABLE_Y = 26;

const TERM K = TERM::variable(VARIABLE_K);
const TERM J = TERM::variable(VARIABLE_J);
const TERM X = TERM::variable(VARIABLE_X);
const TERM Y = TERM::variable(VARIABLE_Y);

// Hypothesis numbers and the like are symbolic constants named by their digits.
TERM numberConstant(size_t number) {
    return TERM::constant(std::to_string(number));
}

// An atom of one of the translation's own predicates (created IDB).
ATOM own(std::string_view name, std::initializer_list<TERM> arguments) {
    return ATOM(name, arguments, PREDICATE_IDB);
}

LITERAL positive(ATOM atom) {
    return LITERAL{std::move(atom), false};
}

LITERAL negated(ATOM atom) {
    return LITERAL{std::move(atom), true};
}

void storeRuleOf(ATOM head, std::initializer_list<LITERAL> body) {
    std::vector<ATOM> heads;
    heads.push_back(std::move(head));
    storeRule(RULE(std::move(heads), BODY(std::span<const LITERAL>(body.begin(), body.size()))));
}

void storeFact(ATOM atom) {
    std::vector<ATOM> head;
    head.push_back(std::move(atom));
    storeRule(RULE(std::move(head), std::nullopt));
}

void storeGeneratedConstraint(std::initializer_list<LITERAL> body) {
    storeConstraint(std::span<const LITERAL>(body.begin(), body.size()), true);
}

// The copy of `atom` inside world `world`: the predicate "=p" with `world`
// as added last argument.
ATOM intoWorld(const ATOM& atom, TERM world) {
    std::vector<TERM> arguments(atom.arguments().begin(), atom.arguments().end());
    arguments.push_back(world);
    return ATOM("=" + predicateTable.name(atom.predicate()), arguments, PREDICATE_IDB);
}

bool sharedByAllWorlds(const ATOM& atom) {
    const int32_t kind = predicateTable.kind(atom.predicate());
    return kind == PREDICATE_EDB || kind == PREDICATE_BUILTIN || atom.isBuiltin();
}

// A body literal inside world `world`: EDB and built-in literals are shared
// by all worlds; an aggregate keeps its function and takes its conjunction
// into the world.
LITERAL literalIntoWorld(const LITERAL& literal, TERM world) {
    if (sharedByAllWorlds(literal.atom)) return literal;
    if (literal.atom.isAggregate()) {
        LITERAL copy = literal;
        for (LITERAL& element : copy.atom.aggregate().fn().conjunction.literals())
            element = literalIntoWorld(element, world);
        return copy;
    }
    return LITERAL{intoWorld(literal.atom, world), literal.negative};
}

// The first variable number from K on that the statement does not use, so
// that K never captures one of the statement's own variables.
TERM worldVariableFor(std::span<const ATOM> head, const BODY* body) {
    std::vector<uint32_t> used;
    for (const ATOM& atom : head)
        appendVariables(atom, used);
    if (body) {
        for (const LITERAL& literal : *body)
            appendVariables(literal.atom, used);
    }
    uint32_t number = VARIABLE_K;
    while (std::ranges::find(used, number) != used.end())
        ++number;
    return TERM::variable(number);
}

// The body copied into world `world`, followed by _hyp(world).
BODY bodyIntoWorld(const BODY* body, TERM world) {
    BODY copy;
    if (body) {
        for (const LITERAL& literal : *body)
            copy.add(literalIntoWorld(literal, world));
    }
    copy.add(positive(own("_hyp", {world})));
    return copy;
}

void storeRuleIntoWorld(const RULE& rule) {
    const TERM world = worldVariableFor(rule.head(), rule.body());
    std::vector<ATOM> head;
    for (const ATOM& atom : rule.head())
        head.push_back(intoWorld(atom, world));
    storeRule(RULE(std::move(head), bodyIntoWorld(rule.body(), world)));
}

void storeNotObservedForConstraint(const CONSTRAINT& constraint) {
    const TERM world = worldVariableFor({}, &constraint.body);
    std::vector<ATOM> head;
    head.push_back(own("_notobs", {world}));
    storeRule(RULE(std::move(head), bodyIntoWorld(&constraint.body, world)));
}

// The theory as it was before the translation, for the copies into worlds K.
struct THEORY {
    std::vector<RULE> rules;
    std::vector<CONSTRAINT> constraints;
};

class TRANSLATION {
  public:
    explicit TRANSLATION(const DIAGNOSIS_CONFIGURATION& configuration)
        : configuration_(configuration), problem_(diagnosisProblem),
          minimal_(configuration.variant == DIAGNOSIS_SUBSET_MINIMAL) {
        if (minimal_) theory_ = THEORY{program.rules, program.constraints};
    }

    void run() {
        if (configuration_.kind == DIAGNOSIS_ABDUCTIVE) {
            hypothesisLinks();
            abductiveObservations();
            guess();
            if (configuration_.variant == DIAGNOSIS_MIN_COST) weakConstraints();
        } else {
            reiterObservations();
            hypothesisLinks();
            reiterLinks();
            guess();
        }
        if (minimal_) minimality();
    }

  private:
    ATOM sol(size_t i) const { return own("_sol", {numberConstant(i)}); }

    void abductiveObservations() {
        for (const LITERAL& observation : problem_.observations)
            storeGeneratedConstraint({LITERAL{observation.atom, !observation.negative}});
    }

    void reiterObservations() {
        for (const LITERAL& observation : problem_.observations) {
            if (observation.negative) {
                storeGeneratedConstraint({positive(observation.atom)});
            } else {
                storeFact(observation.atom);
            }
        }
    }

    void hypothesisLinks() {
        for (size_t i = 1; i <= problem_.hypotheses.size(); ++i)
            storeRuleOf(problem_.hypotheses[i - 1].atom, {positive(sol(i))});
    }

    void reiterLinks() {
        for (size_t i = 1; i <= problem_.hypotheses.size(); ++i)
            storeGeneratedConstraint({positive(problem_.hypotheses[i - 1].atom), negated(sol(i))});
    }

    void guess() {
        const size_t n = problem_.hypotheses.size();
        if (configuration_.variant == DIAGNOSIS_SINGLE_ERROR) {
            std::vector<ATOM> head;
            for (size_t i = 1; i <= n; ++i)
                head.push_back(sol(i));
            storeRule(RULE(std::move(head), std::nullopt));
            return;
        }
        for (size_t i = 1; i <= n; ++i) {
            std::vector<ATOM> head;
            head.push_back(sol(i));
            head.push_back(own("_notsol", {numberConstant(i)}));
            storeRule(RULE(std::move(head), std::nullopt));
        }
    }

    // One weak constraint per hypothesis at level 1, weights in thousandths.
    void weakConstraints() {
        for (const HYPOTHESIS& hypothesis : problem_.hypotheses) {
            const LITERAL literal = positive(hypothesis.atom);
            storeWeakConstraint(std::span<const LITERAL>(&literal, 1),
                                TERM::integer(static_cast<int32_t>(hypothesis.weight * 1000)),
                                TERM::integer(1));
        }
    }

    void minimality() {
        const size_t n = problem_.hypotheses.size();
        for (const RULE& rule : theory_.rules)
            storeRuleIntoWorld(rule);
        storeRuleOf(own("_sol1", {J, K}), {positive(own("_sol", {J})), positive(own("_hyp", {K})),
                                           negated(own("_eq", {J, K}))});
        storeRuleOf(own("_eq", {X, X}), {positive(own("_hyp", {X}))});
        storeFact(own("_fact", {numberConstant(0)}));
        storeRuleOf(own("_isntsol", {Y}), {positive(own("_fact", {Y}))});
        storeRuleOf(own("_isntsol", {K}), {positive(own("_isntsol", {J})),
                                           positive(own("_succ", {J, K})),
                                           positive(own("_notobs", {K}))});
        storeRuleOf(own("_isntsol", {K}), {positive(own("_isntsol", {J})),
                                           positive(own("_succ", {J, K})), negated(own("_sol", {K}))});
        storeGeneratedConstraint({negated(own("_isntsol", {numberConstant(n)}))});
        if (configuration_.kind == DIAGNOSIS_REITER) {
            reiterFailures();
        } else {
            for (const LITERAL& observation : problem_.observations)
                storeRuleOf(own("_notobs", {K}), {positive(own("_hyp", {K})),
                                                  negated(intoWorld(observation.atom, K))});
        }
        for (size_t i = 1; i <= n; ++i) {
            storeFact(own("_hyp", {numberConstant(i)}));
            storeFact(own("_succ", {numberConstant(i - 1), numberConstant(i)}));
        }
        for (size_t i = 1; i <= n; ++i)
            storeRuleOf(intoWorld(problem_.hypotheses[i - 1].atom, K),
                        {positive(own("_sol1", {numberConstant(i), K}))});
    }

    // World K fails when it violates an observation, a constraint of the
    // theory, or derives a hypothesis that is not in its candidate.
    void reiterFailures() {
        for (const LITERAL& observation : problem_.observations) {
            if (observation.negative) {
                storeRuleOf(own("_notobs", {K}), {positive(own("_hyp", {K})),
                                                  positive(intoWorld(observation.atom, K))});
            } else {
                storeRuleOf(intoWorld(observation.atom, K), {positive(own("_hyp", {K}))});
            }
        }
        for (const CONSTRAINT& constraint : theory_.constraints)
            storeNotObservedForConstraint(constraint);
        for (size_t i = 1; i <= problem_.hypotheses.size(); ++i)
            storeRuleOf(own("_notobs", {K}),
                        {positive(intoWorld(problem_.hypotheses[i - 1].atom, K)),
                         positive(own("_hyp", {K})),
                         negated(own("_sol1", {numberConstant(i), K}))});
    }

    const DIAGNOSIS_CONFIGURATION configuration_;
    const DIAGNOSIS_PROBLEM& problem_;
    const bool minimal_;
    THEORY theory_;
};

} // namespace

bool translateDiagnosis(const DIAGNOSIS_CONFIGURATION& configuration) {
    if (const std::optional<std::string_view> refusal = refusalOf(configuration)) {
        std::cout.flush();
        std::cerr << *refusal << '\n';
        return false;
    }
    TRANSLATION(configuration).run();
    return true;
}

} // namespace qor
