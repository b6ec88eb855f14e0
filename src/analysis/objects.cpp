#include "analysis/objects.hpp"

#include "input/checks.hpp"
#include "program/aggregate.hpp"
#include "program/predicate.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace qor {

namespace {

constexpr uint32_t NONE = UINT32_MAX;

// The recorded arity of a predicate grows when an object argument is added
// to its atoms; it never shrinks.
void coverArity(uint32_t predicate, size_t arguments) {
    if (arguments > predicateTable.arity(predicate))
        predicateTable.setArity(predicate, static_cast<uint32_t>(arguments));
}

// `first` followed by `rest`.
std::vector<TERM> prepend(TERM first, std::span<const TERM> rest) {
    std::vector<TERM> arguments;
    arguments.reserve(rest.size() + 1);
    arguments.push_back(first);
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return arguments;
}

// The variables numbered 0 to count - 1.
std::vector<TERM> variablesBelow(uint32_t count) {
    std::vector<TERM> variables;
    variables.reserve(count);
    for (uint32_t number = 0; number < count; ++number)
        variables.push_back(TERM::variable(number));
    return variables;
}

// `atom` with `object` as its new first argument.
ATOM withObject(const ATOM& atom, TERM object) {
    const std::vector<TERM> arguments = prepend(object, atom.arguments());
    coverArity(atom.predicate(), arguments.size());
    return ATOM(atom.predicate(), arguments);
}

// One above the highest variable number of the statement, 0 without
// variables. Fresh object variables start here: a variable that occurs only
// in a built-in, an aggregate or a weight must not be taken for one.
class FRESH_VARIABLES {
  public:
    void cover(const ATOM& atom) { appendVariables(atom, seen_); }
    void cover(const BODY& body) {
        for (const LITERAL& literal : body)
            cover(literal.atom);
    }
    void cover(TERM term) {
        if (term.isVariable()) seen_.push_back(term.value);
    }
    uint32_t first() const {
        return seen_.empty() ? 0 : *std::max_element(seen_.begin(), seen_.end()) + 1;
    }

  private:
    std::vector<uint32_t> seen_;
};

class OBJECT_FLATTENING {
  public:
    OBJECT_FLATTENING(PROGRAM& program, std::ostream& messages)
        : program_(program), messages_(messages), objectified_(predicateTable.size()),
          projections_(predicateTable.size(), NONE) {
        // Predicates made up below never have a complementary predicate.
        for (uint32_t p = 0; p < objectified_.size(); ++p)
            objectified_[p] = predicateTable.complementOf(p) != NONE;
    }

    void run() {
        for (uint32_t object = 0; object < program_.objects.size(); ++object) {
            addPrecedenceFacts(program_.objects[object].identifier,
                               program_.objects[object].parents);
            addOverridingRules(program_.objects[object]);
            flattenFacts(object);
            flattenRules(object);
        }
        for (CONSTRAINT& constraint : program_.constraints) {
            FRESH_VARIABLES fresh;
            fresh.cover(constraint.body);
            objectifyBody(constraint.body, fresh.first());
        }
        for (WEAKCONSTRAINT& weak : program_.weakConstraints) {
            FRESH_VARIABLES fresh;
            fresh.cover(weak.body);
            fresh.cover(weak.weight);
            fresh.cover(weak.level);
            objectifyBody(weak.body, fresh.first());
        }
    }

  private:
    bool objectified(uint32_t predicate) const {
        return predicate < objectified_.size() && objectified_[predicate] != 0;
    }

    void insertFact(ATOM fact) {
        if (program_.facts.size() < predicateTable.size())
            program_.facts.resize(predicateTable.size());
        program_.facts[fact.predicate()].insert(std::move(fact));
    }

    // __prec(O, A) for every ancestor A of O, walking up from its parents;
    // the fact set keeps an ancestor reached twice once.
    void addPrecedenceFacts(TERM descendant, const std::vector<uint32_t>& parents) {
        for (const uint32_t parent : parents) {
            insertFact(
                ATOM("__prec", {descendant, program_.objects[parent].identifier}, PREDICATE_EDB));
            addPrecedenceFacts(descendant, program_.objects[parent].parents);
        }
    }

    // For each overridden atom p(t1,...,tk) of O:
    //   __ovrp(O, X0,...,Xk-1) :- q(Xk, X0,...,Xk-1), __prec(Xk, O).
    // with q the complement of p: p is overridden in O when its complement
    // holds in an object below O. The rule does not depend on t, so an
    // object with several overridden atoms of p repeats it.
    void addOverridingRules(const PROGRAM_OBJECT& object) {
        for (const ATOM& atom : object.overridden) {
            const uint32_t complement = predicateTable.complementOf(atom.predicate());
            const auto arity = static_cast<uint32_t>(atom.arguments().size());
            const std::vector<TERM> variables = variablesBelow(arity);
            const TERM below = TERM::variable(arity);
            std::vector<ATOM> head;
            head.emplace_back("__ovr" + predicateTable.name(atom.predicate()),
                              prepend(object.identifier, variables), PREDICATE_IDB);
            const std::vector<TERM> complementArguments = prepend(below, variables);
            coverArity(complement, complementArguments.size());
            BODY body;
            body.add(LITERAL{ATOM(complement, complementArguments)});
            body.add(LITERAL{ATOM("__prec", {below, object.identifier}, PREDICATE_EDB)});
            program_.rules.emplace_back(std::move(head), std::move(body));
        }
    }

    // O's facts with O as object argument, into the global store. An
    // overridden fact cannot take a blocking literal and is dropped with a
    // message. A fact that an object holds for a predicate that became
    // intensional after it was read joins the global rules, where the
    // grounder looks for that predicate's facts.
    void flattenFacts(uint32_t objectIndex) {
        const PROGRAM_OBJECT& object = program_.objects[objectIndex];
        const bool global = objectIndex == 0;
        for (uint32_t p = 0; p < program_.factsOf(objectIndex).size(); ++p) {
            FACT_SET& set = program_.factsOf(objectIndex)[p];
            if (set.empty() || (global && !objectified(p) && object.overridden.empty())) continue;
            for (ATOM& fact : set.takeOrdered()) {
                if (object.overridden.count(fact) != 0) {
                    messages_ << "An EDB fact (" << fact
                              << ") would have to be rewritten. Currently, we do not handle this "
                                 "automatically. Please rewrite your program, such that "
                              << fact << " belongs to the IDB.\n";
                    continue;
                }
                ATOM flat = objectified(p) ? withObject(fact, object.identifier) : std::move(fact);
                if (!global && predicateTable.kind(p) == PREDICATE_IDB) {
                    std::vector<ATOM> head;
                    head.push_back(std::move(flat));
                    program_.rules.emplace_back(std::move(head), std::nullopt);
                } else {
                    insertFact(std::move(flat));
                }
            }
        }
    }

    // The default object's rules are the global rules and stay where they
    // are; another object's rules are appended to them, each after the
    // auxiliary rules it gave rise to.
    void flattenRules(uint32_t objectIndex) {
        if (objectIndex == 0) {
            const size_t count = program_.rules.size();
            for (size_t i = 0; i < count; ++i) {
                RULE rule = std::move(program_.rules[i]);
                flattenRule(program_.objects[0], rule);
                program_.rules[i] = std::move(rule);
            }
            return;
        }
        std::vector<RULE> rules = std::move(program_.objects[objectIndex].ownRules);
        for (RULE& rule : rules) {
            flattenRule(program_.objects[objectIndex], rule);
            program_.rules.push_back(std::move(rule));
        }
    }

    void flattenRule(const PROGRAM_OBJECT& object, RULE& rule) {
        const bool defeasible =
            !object.overridden.empty() &&
            std::all_of(rule.head().begin(), rule.head().end(),
                        [&](const ATOM& atom) { return object.overridden.count(atom) != 0; });
        const std::vector<ATOM> written = defeasible ? rule.head() : std::vector<ATOM>();
        FRESH_VARIABLES fresh;
        for (const ATOM& atom : rule.head())
            fresh.cover(atom);
        if (rule.body()) fresh.cover(*rule.body());
        for (ATOM& atom : rule.head()) {
            if (objectified(atom.predicate())) atom = withObject(atom, object.identifier);
        }
        if (rule.body()) objectifyBody(*rule.body(), fresh.first());
        if (defeasible) makeDefeasible(object, rule, written);
    }

    // A rule whose head atoms are all overridden in O gets number n and the
    // literal "not __ovrn(O, h)", h the written head arguments, together
    // with the rule
    //   __ovrn(O, h) :- __ovrp1(O, t1), ..., __ovrpm(O, tm).
    // so that it is blocked where all its head atoms are overridden.
    void makeDefeasible(const PROGRAM_OBJECT& object, RULE& rule,
                        const std::vector<ATOM>& written) {
        std::vector<TERM> arguments{object.identifier};
        for (const ATOM& atom : written)
            arguments.insert(arguments.end(), atom.arguments().begin(), atom.arguments().end());
        ATOM blocker("__ovr" + std::to_string(defeasibleRules_++), arguments, PREDICATE_IDB);
        BODY overridden;
        for (const ATOM& atom : rule.head()) {
            overridden.add(LITERAL{ATOM("__ovr" + predicateTable.name(atom.predicate()),
                                        atom.arguments(), PREDICATE_IDB)});
        }
        program_.rules.emplace_back(std::vector<ATOM>{blocker}, std::move(overridden));
        if (!rule.body()) rule = RULE(std::move(rule.head()), BODY());
        rule.body()->add(LITERAL{std::move(blocker), true});
    }

    // A positive literal of an objectified predicate holds in some object:
    // it takes the next fresh variable as object argument. Past the
    // grounder's variable limit, and for a negated literal, whose variable
    // would be unbound, it becomes the projection over all objects. So does
    // the conjunction of an aggregate, whose variables are all aggregated
    // or shared with the rule, so that an element counts once whatever
    // object holds it.
    void objectifyBody(BODY& body, uint32_t nextFresh) {
        for (LITERAL& literal : body.literals()) {
            ATOM& atom = literal.atom;
            if (atom.isAggregate()) {
                for (LITERAL& element : atom.aggregate().fn().conjunction.literals()) {
                    if (objectified(element.atom.predicate()))
                        element.atom = projection(element.atom);
                }
            } else if (objectified(atom.predicate())) {
                if (literal.negative || nextFresh >= MAX_RULE_VARIABLES) {
                    atom = projection(atom);
                } else {
                    atom = withObject(atom, TERM::variable(nextFresh++));
                }
            }
        }
    }

    // __projp(t) for p(t); the first use of __projp adds its rule
    //   __projp(X0,...,Xn-1) :- p(Xn, X0,...,Xn-1).
    ATOM projection(const ATOM& atom) {
        const uint32_t p = atom.predicate();
        if (projections_[p] == NONE) {
            const auto arity = static_cast<uint32_t>(atom.arguments().size());
            const std::vector<TERM> variables = variablesBelow(arity);
            std::vector<ATOM> head;
            head.emplace_back("__proj" + predicateTable.name(p), variables, PREDICATE_IDB);
            projections_[p] = head.front().predicate();
            BODY body;
            body.add(LITERAL{withObject(ATOM(p, variables), TERM::variable(arity))});
            program_.rules.emplace_back(std::move(head), std::move(body));
        }
        return ATOM(projections_[p], atom.arguments());
    }

    PROGRAM& program_;
    std::ostream& messages_;
    std::vector<uint8_t> objectified_;  // per predicate that existed before flattening
    std::vector<uint32_t> projections_; // per such predicate: its __proj predicate, or NONE
    uint32_t defeasibleRules_ = 0;      // numbers n of the __ovrn predicates handed out
};

} // namespace

void flattenObjects(PROGRAM& program, std::ostream& messages) {
    OBJECT_FLATTENING(program, messages).run();
}

void printInObjectForm(std::ostream& out, const ATOM& atom) {
    if (atom.isAggregate() || predicateTable.complementOf(atom.predicate()) == NONE) {
        atom.print(out);
        return;
    }
    out << predicateTable.name(atom.predicate());
    const std::span<const TERM> arguments = atom.arguments();
    if (arguments.size() <= 1) return;
    out << '(';
    print(out, arguments.subspan(1));
    out << ')';
}

} // namespace qor
