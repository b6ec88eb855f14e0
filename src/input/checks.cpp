#include "input/checks.hpp"

#include "driver/report.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <span>
#include <string>

namespace qor {

namespace {

using VariableList = std::vector<uint32_t>;

void addUnique(VariableList& list, uint32_t variable) {
    if (std::find(list.begin(), list.end(), variable) == list.end()) list.push_back(variable);
}

bool isConstantTerm(TERM term) {
    return term.isConstant() || term.isInteger();
}

bool hasArgument(const ATOM& atom, TERM variable) {
    const auto arguments = atom.arguments();
    return std::find(arguments.begin(), arguments.end(), variable) != arguments.end();
}

// Calls `visit` for every variable occurrence of `atom`: its arguments, or the
// guards, aggregated terms and conjunction of an aggregate atom.
template <class Visit> void forEachVariable(const ATOM& atom, Visit&& visit) {
    if (!atom.isAggregate()) {
        for (TERM term : atom.arguments()) {
            if (term.isVariable()) visit(term.value);
        }
        return;
    }
    const AGGREGATE_ATOM& aggregate = atom.aggregate();
    if (aggregate.lowerGuard.isVariable()) visit(aggregate.lowerGuard.value);
    if (aggregate.upperGuard.isVariable()) visit(aggregate.upperGuard.value);
    const AGGREGATEFUNCTION& function = aggregate.fn();
    for (TERM term : function.variables) {
        if (term.isVariable()) visit(term.value);
    }
    for (const LITERAL& literal : function.conjunction)
        forEachVariable(literal.atom, visit);
}

bool occursIn(const ATOM& atom, uint32_t variable) {
    bool found = false;
    forEachVariable(atom, [&](uint32_t v) { found = found || v == variable; });
    return found;
}

bool occursInConjunction(const AGGREGATEFUNCTION& function, uint32_t variable) {
    return std::any_of(function.conjunction.begin(), function.conjunction.end(),
                       [&](const LITERAL& literal) { return occursIn(literal.atom, variable); });
}

// A positive literal binds a variable when it is an ordinary atom or an
// arithmetic built-in with the variable among its arguments (integers range
// over 0..maxint), an assignment aggregate with the variable as guard, or
// the equality of the variable with a constant.
bool binds(const LITERAL& literal, uint32_t variable) {
    if (literal.negative) return false;
    const ATOM& atom = literal.atom;
    const TERM term = TERM::variable(variable);
    if (atom.isAggregate())
        return atom.aggregate().assignment && atom.aggregate().lowerGuard == term;
    if (isComparisonBuiltin(atom.predicate())) {
        if (atom.predicate() != BUILTIN_EQUAL) return false;
        const auto arguments = atom.arguments();
        return (arguments[0] == term && isConstantTerm(arguments[1])) ||
               (arguments[1] == term && isConstantTerm(arguments[0]));
    }
    return hasArgument(atom, term);
}

bool boundIn(std::span<const LITERAL> literals, uint32_t variable) {
    return std::any_of(literals.begin(), literals.end(),
                       [&](const LITERAL& literal) { return binds(literal, variable); });
}

// Restricted literals need all their variables bound elsewhere.
bool isRestricted(const LITERAL& literal) {
    if (literal.negative) return true;
    if (literal.atom.isAggregate()) return !literal.atom.aggregate().assignment;
    return isComparisonBuiltin(literal.atom.predicate());
}

// The literals that may bind a variable, innermost first: the conjunction of
// an aggregate can bind the variables of its own restricted literals, and the
// enclosing bodies can too.
struct SCOPE {
    std::span<const LITERAL> literals;
    const SCOPE* enclosing;
};

bool boundInScope(uint32_t variable, const SCOPE* scope) {
    for (; scope; scope = scope->enclosing) {
        if (boundIn(scope->literals, variable)) return true;
    }
    return false;
}

// Calls `visit` for every variable that the restricted literal `literal`
// needs and that no literal of `scope` binds: its arguments, or for an
// aggregate its variable guards and the variables of the restricted literals
// of its conjunction that neither the conjunction nor `scope` binds.
template <class Visit>
void forEachUnboundVariable(const LITERAL& literal, const SCOPE& scope, Visit&& visit) {
    if (!literal.atom.isAggregate()) {
        for (TERM term : literal.atom.arguments()) {
            if (term.isVariable() && !boundInScope(term.value, &scope)) visit(term.value);
        }
        return;
    }
    const AGGREGATE_ATOM& aggregate = literal.atom.aggregate();
    for (TERM guard : {aggregate.lowerGuard, aggregate.upperGuard}) {
        if (guard.isVariable() && !boundInScope(guard.value, &scope)) visit(guard.value);
    }
    const BODY& conjunction = aggregate.fn().conjunction;
    const SCOPE inner{conjunction.literals(), &scope};
    for (const LITERAL& nested : conjunction) {
        if (isRestricted(nested)) forEachUnboundVariable(nested, inner, visit);
    }
}

bool isBodySafe(std::span<const LITERAL> body) {
    const SCOPE scope{body, nullptr};
    bool safe = true;
    for (const LITERAL& literal : body) {
        if (isRestricted(literal))
            forEachUnboundVariable(literal, scope, [&](uint32_t) { safe = false; });
        if (!safe) return false;
    }
    return true;
}

bool isRuleSafe(const std::vector<ATOM>& head, const std::optional<BODY>& body) {
    for (const ATOM& atom : head) {
        for (TERM term : atom.arguments()) {
            if (term.isVariable() && (!body || !boundIn(body->literals(), term.value)))
                return false;
        }
    }
    return !body || isBodySafe(body->literals());
}

// Equality propagation: every positive X == c (or c == X) of the body, taken
// in body order, replaces X by c in the head, in the arguments of every
// non-aggregate body literal, and in the guards and the first conjunction
// literal of every aggregate. The equality itself becomes c == c and stays.
void replaceInTerms(std::span<TERM> terms, TERM variable, TERM value) {
    std::replace(terms.begin(), terms.end(), variable, value);
}

void replaceInAtom(ATOM& atom, TERM variable, TERM value) {
    if (!atom.isAggregate()) {
        replaceInTerms(atom.arguments(), variable, value);
        return;
    }
    AGGREGATE_ATOM& aggregate = atom.aggregate();
    if (aggregate.lowerGuard == variable || aggregate.upperGuard == variable) {
        if (aggregate.lowerGuard == variable) aggregate.lowerGuard = value;
        if (aggregate.upperGuard == variable) aggregate.upperGuard = value;
        // An assignment needs a variable guard; with a constant guard the
        // aggregate is an ordinary comparison of its value.
        aggregate.assignment = false;
    }
    std::vector<LITERAL>& conjunction = aggregate.fn().conjunction.literals();
    if (!conjunction.empty()) replaceInTerms(conjunction.front().atom.arguments(), variable, value);
}

void propagateEqualities(std::vector<ATOM>* head, BODY& body) {
    std::vector<LITERAL>& literals = body.literals();
    for (size_t i = 0; i < literals.size(); ++i) {
        const LITERAL& equality = literals[i];
        if (equality.negative || equality.atom.predicate() != BUILTIN_EQUAL) continue;
        const TERM left = equality.atom.arguments()[0];
        const TERM right = equality.atom.arguments()[1];
        TERM variable, value;
        if (left.isVariable() && isConstantTerm(right)) {
            variable = left;
            value = right;
        } else if (right.isVariable() && isConstantTerm(left)) {
            variable = right;
            value = left;
        } else {
            continue;
        }
        if (head) {
            for (ATOM& atom : *head)
                replaceInAtom(atom, variable, value);
        }
        for (LITERAL& literal : literals)
            replaceInAtom(literal.atom, variable, value);
    }
}

// --- Aggregate checks and normalisation ---

// A local-set variable is passed to the auxiliary atom when the outer body
// also uses it: in a non-aggregate literal or as guard of an assignment.
bool isLinked(uint32_t variable, const BODY& outer) {
    const TERM term = TERM::variable(variable);
    return std::any_of(outer.begin(), outer.end(), [&](const LITERAL& literal) {
        if (!literal.atom.isAggregate()) return hasArgument(literal.atom, term);
        return literal.atom.aggregate().assignment && literal.atom.aggregate().lowerGuard == term;
    });
}

void appendLiteralKey(std::string& name, const LITERAL& literal, VariableList& variableOrder);

// The spelled-out key has no item for an aggregate atom's contents, so a
// local set holding one (a nested aggregate, or an assignment aggregate
// pulled in from the outer body) would share its name with any other
// aggregate of the same function. Its guards and conjunction are therefore
// appended in brackets.
void appendAggregateKey(std::string& name, const AGGREGATE_ATOM& aggregate,
                        VariableList& variableOrder) {
    name += '[';
    printTermKey(name, aggregate.lowerGuard, variableOrder);
    name += aggregate.lowerInclusive ? "<=" : "<";
    for (TERM term : aggregate.fn().variables)
        printTermKey(name, term, variableOrder);
    name += ':';
    for (const LITERAL& literal : aggregate.fn().conjunction) {
        appendLiteralKey(name, literal, variableOrder);
    }
    name += aggregate.upperInclusive ? "<=" : "<";
    printTermKey(name, aggregate.upperGuard, variableOrder);
    name += ']';
}

void appendLiteralKey(std::string& name, const LITERAL& literal, VariableList& variableOrder) {
    if (literal.negative) name += '!';
    name += '~';
    name += std::to_string(literal.atom.predicate());
    if (literal.atom.isAggregate()) {
        appendAggregateKey(name, literal.atom.aggregate(), variableOrder);
        return;
    }
    for (TERM term : literal.atom.arguments())
        printTermKey(name, term, variableOrder);
}

// "aux#", one key per literal with variables numbered by first occurrence,
// "|" and the arity: equal local sets up to renaming share one predicate.
// `pattern` receives the arguments in the same numbering ("_1_0"), which
// tells apart local sets that are equal but pass their variables in another
// order.
std::string auxiliaryName(const BODY& localSet, std::span<const TERM> arguments,
                          std::string& pattern) {
    std::string name = "aux#";
    VariableList variableOrder;
    for (const LITERAL& literal : localSet)
        appendLiteralKey(name, literal, variableOrder);
    name += '|';
    name += std::to_string(arguments.size());
    pattern.clear();
    for (TERM term : arguments)
        printTermKey(pattern, term, variableOrder);
    return name;
}

// Argument pattern of every auxiliary predicate made here, by predicate
// index; written when the predicate is created, so an entry is read only for
// a predicate of the current table.
std::vector<std::string> auxiliaryPatterns;

// The auxiliary predicate of `name` whose arguments follow `pattern`: the
// plain name for the first pattern met, the name followed by "@" and the
// pattern for any other (two aggregates over one local set that aggregate
// or share different variables must not read each other's atoms). Creates
// the predicate when it is new and sets `created`.
uint32_t auxiliaryPredicate(const std::string& name, const std::string& pattern, size_t arity,
                            bool& created) {
    uint32_t predicate = predicateTable.lookup(name);
    std::string chosen = name;
    if (predicate != UINT32_MAX && predicate < auxiliaryPatterns.size() &&
        auxiliaryPatterns[predicate] != pattern) {
        chosen += '@';
        chosen += pattern;
        predicate = predicateTable.lookup(chosen);
    }
    created = predicate == UINT32_MAX;
    if (!created) return predicate;
    predicate = predicateTable.intern(chosen, static_cast<uint32_t>(arity), PREDICATE_IDB).index;
    if (auxiliaryPatterns.size() <= predicate) auxiliaryPatterns.resize(predicate + 1);
    auxiliaryPatterns[predicate] = pattern;
    return predicate;
}

unsigned variableSpan(const std::vector<ATOM>& head, const BODY& body) {
    unsigned span = 0;
    const auto widen = [&](uint32_t variable) { span = std::max(span, variable + 1); };
    for (const ATOM& atom : head)
        forEachVariable(atom, widen);
    for (const LITERAL& literal : body)
        forEachVariable(literal.atom, widen);
    return span;
}

// The local set of the aggregate `self`: its conjunction plus, for each
// variable of a restricted conjunction literal that the conjunction does not
// bind, the first outer literal that binds it. Empty when some such variable
// is bound nowhere.
std::optional<BODY> localSetOf(const LITERAL& self, const BODY& outer) {
    const BODY& conjunction = self.atom.aggregate().fn().conjunction;
    const SCOPE scope{conjunction.literals(), nullptr};
    VariableList unbound;
    for (const LITERAL& literal : conjunction) {
        if (isRestricted(literal)) {
            forEachUnboundVariable(literal, scope, [&](uint32_t v) { addUnique(unbound, v); });
        }
    }
    BODY localSet = conjunction;
    for (uint32_t variable : unbound) {
        const auto binder = std::find_if(outer.begin(), outer.end(), [&](const LITERAL& literal) {
            return &literal != &self && binds(literal, variable);
        });
        if (binder == outer.end()) return std::nullopt;
        if (!localSet.contains(*binder)) localSet.add(*binder);
    }
    return localSet;
}

// Replaces the conjunction of `aggregate` by one atom of the auxiliary
// predicate for `localSet`, creating the predicate and its defining rule on
// first use. Returns false when the auxiliary rule failed its checks.
bool normalise(AGGREGATE_ATOM& aggregate, BODY localSet, const BODY& outer) {
    AGGREGATEFUNCTION& function = aggregate.fn();
    VariableList localVariables;
    for (const LITERAL& literal : localSet)
        appendVariables(literal.atom, localVariables);
    const auto isAggregated = [&](uint32_t variable) {
        return std::find(function.variables.begin(), function.variables.end(),
                         TERM::variable(variable)) != function.variables.end();
    };
    if (localSet.size() == 1 &&
        std::all_of(localVariables.begin(), localVariables.end(), isAggregated)) {
        return true;
    }

    std::vector<TERM> arguments;
    for (uint32_t variable : localVariables) {
        if (isLinked(variable, outer)) arguments.push_back(TERM::variable(variable));
    }
    for (TERM term : function.variables) {
        if (term.isVariable()) arguments.push_back(term);
    }

    std::string pattern;
    const std::string name = auxiliaryName(localSet, arguments, pattern);
    bool passed = true;
    bool created = false;
    const uint32_t predicate = auxiliaryPredicate(name, pattern, arguments.size(), created);
    if (created) {
        std::vector<ATOM> head;
        head.emplace_back(predicate, arguments);
        std::optional<BODY> body(std::move(localSet));
        // The auxiliary rule keeps the statement's variable numbers; its own
        // count is the span of the numbers it uses.
        if (checkRule(head, body, variableSpan(head, *body))) {
            storeRule(RULE(std::move(head), std::move(body)));
        } else {
            passed = false;
        }
    }
    BODY conjunction;
    conjunction.add(LITERAL{ATOM(predicate, arguments), false});
    function.conjunction = std::move(conjunction);
    return passed;
}

// Checks the aggregated terms of every aggregate atom of `body` (distinct
// across the body, free), then builds each aggregate's local set and
// normalises it. An aggregate that fails a check is left as written.
bool checkAggregates(BODY& body) {
    std::vector<LITERAL>& literals = body.literals();
    std::vector<size_t> positions;
    for (size_t i = 0; i < literals.size(); ++i) {
        if (literals[i].atom.isAggregate()) positions.push_back(i);
    }
    if (positions.empty()) return true;

    const auto functionAt = [&](size_t k) -> const AGGREGATEFUNCTION& {
        return literals[positions[k]].atom.aggregate().fn();
    };
    std::vector<bool> failed(positions.size(), false);
    // Both term checks look at the conjunctions as written, before any of
    // them is replaced by an auxiliary atom. Distinctness is a property of
    // the whole body and is reported once; freedom once per aggregate.
    bool shared = false;
    for (size_t k = 0; k < positions.size(); ++k) {
        const std::vector<TERM>& terms = functionAt(k).variables;
        for (size_t p = 0; p < terms.size(); ++p) {
            const TERM term = terms[p];
            bool repeated = std::find(terms.begin(), terms.begin() + p, term) != terms.begin() + p;
            for (size_t j = 0; j < positions.size(); ++j) {
                if (j == k) continue;
                const std::vector<TERM>& others = functionAt(j).variables;
                repeated =
                    repeated || std::find(others.begin(), others.end(), term) != others.end();
                if (term.isVariable()) {
                    repeated = repeated || occursInConjunction(functionAt(j), term.value);
                }
            }
            if (repeated) {
                shared = true;
                failed[k] = true;
            }
        }
    }
    if (shared) {
        reportParserError(
            "Variables to be aggregated over can not be used in a different aggregate atom");
    }
    for (size_t k = 0; k < positions.size(); ++k) {
        bool free = true;
        for (TERM term : functionAt(k).variables) {
            if (!term.isVariable()) continue;
            free = free && occursInConjunction(functionAt(k), term.value);
            for (const LITERAL& literal : literals) {
                if (literal.atom.isAggregate()) {
                    const AGGREGATE_ATOM& other = literal.atom.aggregate();
                    free = free && other.lowerGuard != term && other.upperGuard != term;
                } else {
                    free = free && !hasArgument(literal.atom, term);
                }
            }
        }
        if (!free) {
            reportParserError("Variables to be aggregated over must be free");
            failed[k] = true;
        }
    }
    bool passed = std::find(failed.begin(), failed.end(), true) == failed.end();

    for (size_t k = 0; k < positions.size(); ++k) {
        if (failed[k]) continue;
        LITERAL& literal = literals[positions[k]];
        std::optional<BODY> localSet = localSetOf(literal, body);
        if (!localSet) {
            reportParserError("Aggregate conjunction is not safe");
            passed = false;
            continue;
        }
        passed = normalise(literal.atom.aggregate(), std::move(*localSet), body) && passed;
    }
    return passed;
}

bool withinVariableLimit(unsigned variableCount, const char* message) {
    if (variableCount <= MAX_VARIABLES) return true;
    reportParserError(message);
    return false;
}

} // namespace

void appendVariables(const ATOM& atom, std::vector<uint32_t>& variables) {
    forEachVariable(atom, [&](uint32_t variable) { addUnique(variables, variable); });
}

void appendGlobalVariables(const ATOM& atom, std::vector<uint32_t>& variables) {
    if (!atom.isAggregate()) {
        appendVariables(atom, variables);
        return;
    }
    const AGGREGATE_ATOM& aggregate = atom.aggregate();
    if (aggregate.lowerGuard.isVariable()) addUnique(variables, aggregate.lowerGuard.value);
    if (aggregate.upperGuard.isVariable()) addUnique(variables, aggregate.upperGuard.value);
}

bool checkRule(std::vector<ATOM>& head, std::optional<BODY>& body, unsigned variableCount) {
    if (body) {
        if (!checkAggregates(*body)) return false;
        propagateEqualities(&head, *body);
    }
    if (!isRuleSafe(head, body)) {
        reportParserError("Rule is not safe");
        return false;
    }
    return withinVariableLimit(variableCount, "Rule contains too many variables");
}

bool checkConstraint(BODY& body, unsigned variableCount) {
    if (!checkAggregates(body)) return false;
    propagateEqualities(nullptr, body);
    if (!isBodySafe(body.literals())) {
        reportParserError("Constraint is not safe");
        return false;
    }
    return withinVariableLimit(variableCount, "Constraint contains too many variables");
}

bool checkWeakConstraint(BODY& body, TERM weight, TERM level, unsigned variableCount) {
    if (!checkAggregates(body)) return false;
    propagateEqualities(nullptr, body);
    const auto bound = [&](TERM term) {
        return !term.isVariable() || boundIn(body.literals(), term.value);
    };
    if (!isBodySafe(body.literals()) || !bound(weight) || !bound(level)) {
        reportParserError("Weak constraint is not safe");
        return false;
    }
    if (!withinVariableLimit(variableCount, "Weak constraint contains too many variables")) {
        return false;
    }
    if (!weight.isVariable() && !weight.isInteger()) {
        reportParserError("A weight should be a number or a variable");
        return false;
    }
    if (!level.isVariable() && !level.isInteger()) {
        reportParserError("A level should be a number or a variable");
        return false;
    }
    // Both texts end in a full stop of their own; the reporter adds another.
    if (weight.isInteger() && weight.integerValue() < 0) {
        reportParserError("Weight must be a non-negative integer.");
        return false;
    }
    if (level.isInteger() && level.integerValue() < 1) {
        reportParserError("Level must be a positive integer.");
        return false;
    }
    return true;
}

// A query is checked and normalised as the body of a constraint is, so that
// the constraints or the rule made of it are ordinary statements.
bool checkQuery(BODY& query, unsigned variableCount) {
    if (!checkAggregates(query)) return false;
    if (!isBodySafe(query.literals())) {
        reportParserError("Query is not safe");
        return false;
    }
    return withinVariableLimit(variableCount, "Query contains too many variables");
}

bool normaliseGuards(AGGREGATE_ATOM& aggregate) {
    bool passed = true;
    const auto normalise = [&](TERM& guard, bool& inclusive, bool lower) {
        if (!guard.isVariable() && !guard.isInteger()) {
            reportParserError("A guard should be a number or a variable");
            guard = TERM::constant("#invalid_guard#");
            inclusive = true;
            passed = false;
            return;
        }
        if (!guard.isInteger()) return;
        const int32_t value = guard.integerValue();
        if (value < 0) {
            reportParserError(lower ? "Lower guard should be greater-or-equal than 0"
                                    : "Upper guard should be greater-or-equal than 0");
            passed = false;
            return;
        }
        if (inclusive) return;
        if (lower && value == AGGREGATE_GUARD_MAX) {
            reportParserError("Lower guard should be less than MAXINT");
            passed = false;
        } else if (!lower && value == 0) {
            reportParserError("Upper guard should be greater than 0");
            passed = false;
        } else {
            guard = TERM::integer(lower ? value + 1 : value - 1);
            inclusive = true;
        }
    };
    normalise(aggregate.lowerGuard, aggregate.lowerInclusive, true);
    normalise(aggregate.upperGuard, aggregate.upperInclusive, false);
    return passed;
}

} // namespace qor
