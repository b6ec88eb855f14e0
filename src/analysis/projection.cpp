// Projection rewriting and the renaming of internal predicates that follows
// it. A variable that occurs in a single ordinary body literal and nowhere
// else in the statement is existentially quantified inside that literal, so
// the literal can be replaced by an auxiliary atom over its other arguments;
// the grounder then joins over fewer, duplicate-free tuples. Built-ins over
// one literal's variables are filters of that literal and move with it.
//
// The auxiliary name encodes everything that distinguishes the projection
// (constants, local and repeated positions, absorbed built-ins), so equal
// projections in different statements share one predicate and one rule.
#include "analysis/rewriting.hpp"

#include "program/aggregate.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor {

namespace {

// Every auxiliary name starts with a double quote and "_", which makes the
// predicate internal, then the projected literal's predicate name.
std::string auxiliaryPrefix(const ATOM& atom) {
    std::string name = "\"_";
    name += predicateTable.name(atom.predicate());
    return name;
}

bool isOrdinary(const ATOM& atom) {
    return !atom.isBuiltin() && !atom.isAggregate();
}

// Appends `separator` and the decimal `number`. (Appending piece by piece
// also keeps g++ 12 from a false -Wrestrict report on "," + to_string.)
void appendNumber(std::string& name, const char* separator, size_t number) {
    name += separator;
    name += std::to_string(number);
}

// ",[k=j]": position k repeats the variable last seen at position j.
void appendRepeatItem(std::string& name, size_t position, size_t previous) {
    appendNumber(name, ",[", position);
    appendNumber(name, "=", previous);
    name += "]";
}

// Text of a non-variable term inside an auxiliary name.
void appendConstantText(std::string& name, TERM term) {
    if (term.isInteger()) {
        name += "int[";
        name += std::to_string(term.integerValue());
        name += "]";
    } else if (term.isConstant()) {
        name += constantTable.name(term.value);
    } else {
        name += "NullConst";
    }
}

// ",[k=text]" for the constant `term` at position k.
void appendConstantItem(std::string& name, size_t position, TERM term) {
    appendNumber(name, ",[", position);
    name += "=";
    appendConstantText(name, term);
    name += "]";
}

// 1-based position of the last occurrence of variable `term` among
// args[0, end), or 0 when it does not occur there.
size_t lastPosition(std::span<const TERM> args, size_t end, TERM term) {
    for (size_t k = end; k > 0; --k) {
        if (args[k - 1] == term) return k;
    }
    return 0;
}

// Projects one statement (a rule's head and body, or a constraint's body).
class PROJECTION {
  public:
    PROJECTION(const std::vector<ATOM>* head, const BODY& body) : head_(head), body_(body) {}

    // The new body, or nothing when no auxiliary atom was made. The auxiliary
    // rules to add are left in `auxiliaryRules`.
    std::optional<BODY> run();

    std::vector<RULE> auxiliaryRules;

  private:
    void census();
    void markKept(TERM term) {
        if (!term.isVariable()) return;
        grow(term.value);
        kept_[term.value] = 1;
    }
    void grow(uint32_t variable) {
        if (variable < kept_.size()) return;
        kept_.resize(variable + 1, 0);
        literalCount_.resize(variable + 1, 0);
        owner_.resize(variable + 1, 0);
    }
    bool isLocal(TERM term) const {
        return term.isVariable() && !kept_[term.value] && literalCount_[term.value] == 1;
    }
    void projectLocal(size_t literal);
    void absorbFilters(size_t literal);
    // Appends the parts of the built-ins that `literal` absorbs, each preceded
    // by `prefix`, and records them in `absorbedNow_`.
    void absorbBuiltins(size_t literal, const std::string& prefix, std::string& name);
    void makeAuxiliary(size_t literal, std::string name, std::vector<TERM> arguments);

    const std::vector<ATOM>* head_;
    const BODY& body_;
    std::vector<uint8_t> kept_;           // per variable: needed outside its literals
    std::vector<uint32_t> literalCount_;  // per variable: positive ordinary literals holding it
    std::vector<size_t> owner_;           // per variable: such a literal (the one, when local)
    std::vector<uint8_t> replaced_;       // per literal: replaced by an auxiliary atom
    std::vector<uint8_t> absorbed_;       // per literal: built-in moved into an auxiliary rule
    std::vector<size_t> absorbedNow_;     // built-ins absorbed by the literal being projected
    std::vector<LITERAL> auxiliaryAtoms_; // in order of making
};

std::optional<BODY> PROJECTION::run() {
    const std::vector<LITERAL>& literals = body_.literals();
    size_t joined = 0;
    for (const LITERAL& literal : body_.positive()) {
        if (!literal.atom.isBuiltin()) ++joined;
    }
    if (joined < 2) return std::nullopt;

    census();
    replaced_.assign(literals.size(), 0);
    absorbed_.assign(literals.size(), 0);
    for (uint32_t variable = 0; variable < kept_.size(); ++variable) {
        const TERM term = TERM::variable(variable);
        if (isLocal(term) && !replaced_[owner_[variable]]) projectLocal(owner_[variable]);
    }
    for (size_t i = 0; i < body_.firstNegative(); ++i) {
        const ATOM& atom = literals[i].atom;
        if (isOrdinary(atom) && !atom.arguments().empty() && !replaced_[i]) absorbFilters(i);
    }
    if (auxiliaryAtoms_.empty()) return std::nullopt;

    BODY projected;
    for (LITERAL& literal : auxiliaryAtoms_)
        projected.add(std::move(literal));
    for (size_t i = 0; i < literals.size(); ++i) {
        if (!replaced_[i] && !absorbed_[i]) projected.add(literals[i]);
    }
    return projected;
}

void PROJECTION::census() {
    if (head_) {
        for (const ATOM& atom : *head_) {
            for (TERM term : atom.arguments())
                markKept(term);
        }
    }
    const std::vector<LITERAL>& literals = body_.literals();
    for (size_t i = 0; i < literals.size(); ++i) {
        const LITERAL& literal = literals[i];
        if (literal.atom.isAggregate()) {
            // Only the guards and the first conjunct's arguments connect an
            // aggregate to the rest of the statement.
            const AGGREGATE_ATOM& aggregate = literal.atom.aggregate();
            markKept(aggregate.lowerGuard);
            markKept(aggregate.upperGuard);
            if (aggregate.function && !aggregate.function->conjunction.empty()) {
                for (TERM term : aggregate.function->conjunction.literals()[0].atom.arguments()) {
                    markKept(term);
                }
            }
            continue;
        }
        auto args = literal.atom.arguments();
        if (literal.negative || literal.atom.isBuiltin()) {
            for (TERM term : args)
                markKept(term);
            continue;
        }
        for (size_t k = 0; k < args.size(); ++k) {
            if (!args[k].isVariable() || lastPosition(args, k, args[k]) != 0) continue;
            grow(args[k].value);
            ++literalCount_[args[k].value];
            owner_[args[k].value] = i;
        }
    }
}

void PROJECTION::projectLocal(size_t literal) {
    const ATOM& atom = body_.literals()[literal].atom;
    auto args = atom.arguments();
    std::string name = auxiliaryPrefix(atom);
    std::vector<TERM> arguments;
    for (size_t k = 1; k <= args.size(); ++k) {
        const TERM term = args[k - 1];
        if (!term.isVariable()) {
            appendConstantItem(name, k, term);
            continue;
        }
        const size_t previous = lastPosition(args, k - 1, term);
        if (isLocal(term)) {
            appendNumber(name, ",", k);
            if (previous != 0) appendNumber(name, "=", previous);
            continue;
        }
        if (previous != 0) appendRepeatItem(name, k, previous);
        arguments.push_back(term);
    }
    absorbBuiltins(literal, std::string(), name);
    makeAuxiliary(literal, std::move(name), std::move(arguments));
}

void PROJECTION::absorbFilters(size_t literal) {
    const ATOM& atom = body_.literals()[literal].atom;
    auto args = atom.arguments();
    // The short encoding: constants and repeated variables; first
    // occurrences are implied by the auxiliary atom's argument list.
    std::string shortEncoding;
    for (size_t k = 1; k <= args.size(); ++k) {
        const TERM term = args[k - 1];
        if (!term.isVariable()) {
            appendConstantItem(shortEncoding, k, term);
        } else if (size_t previous = lastPosition(args, k - 1, term)) {
            appendRepeatItem(shortEncoding, k, previous);
        }
    }
    std::string name = auxiliaryPrefix(atom);
    absorbBuiltins(literal, shortEncoding, name);
    if (absorbedNow_.empty()) return;
    makeAuxiliary(literal, std::move(name), std::vector<TERM>(args.begin(), args.end()));
}

void PROJECTION::absorbBuiltins(size_t literal, const std::string& prefix, std::string& name) {
    const std::vector<LITERAL>& literals = body_.literals();
    auto args = literals[literal].atom.arguments();
    absorbedNow_.clear();
    for (size_t i = 0; i < literals.size(); ++i) {
        const LITERAL& builtin = literals[i];
        if (!builtin.atom.isBuiltin() || absorbed_[i]) continue;
        auto builtinArgs = builtin.atom.arguments();
        bool covered = true;
        for (TERM term : builtinArgs) {
            if (term.isVariable() && lastPosition(args, args.size(), term) == 0) covered = false;
        }
        if (!covered) continue;
        absorbed_[i] = 1;
        absorbedNow_.push_back(i);
        name += prefix;
        if (builtin.negative) name += "_";
        name += predicateTable.name(builtin.atom.predicate());
        for (size_t k = 1; k <= builtinArgs.size(); ++k) {
            const TERM term = builtinArgs[k - 1];
            if (term.isVariable()) {
                appendNumber(name, ",", lastPosition(args, args.size(), term));
            } else {
                appendConstantItem(name, k, term);
            }
        }
    }
}

void PROJECTION::makeAuxiliary(size_t literal, std::string name, std::vector<TERM> arguments) {
    name += "\"";
    const std::vector<LITERAL>& literals = body_.literals();
    // An existing predicate of this name comes from an equal projection,
    // whose rule already defines it.
    const bool isNew = predicateTable.lookup(name) == UINT32_MAX;
    ATOM auxiliary(name, arguments, PREDICATE_IDB);
    if (isNew) {
        // The literal comes first: it binds every variable of the built-ins,
        // so the rule can also be grounded in its written order (-OGo0).
        BODY definition;
        definition.add(literals[literal]);
        for (size_t i : absorbedNow_)
            definition.add(literals[i]);
        auxiliaryRules.emplace_back(std::vector<ATOM>{auxiliary}, std::move(definition));
    }
    auxiliaryAtoms_.push_back(LITERAL{std::move(auxiliary), false});
    replaced_[literal] = 1;
}

// Appends the auxiliary rules of a projection to the global rules.
void addAuxiliaryRules(std::vector<RULE>& rules) {
    for (RULE& rule : rules) {
        if (!rule.isGround()) program.rulesGround = false;
        program.rules.push_back(std::move(rule));
    }
}

} // namespace

void projectRule(size_t index) {
    RULE& rule = program.rules[index];
    if (!rule.body()) return;
    PROJECTION projection(&rule.head(), *rule.body());
    if (std::optional<BODY> body = projection.run()) *rule.body() = std::move(*body);
    // Appending may move the rules, so `rule` is not used past this point.
    addAuxiliaryRules(projection.auxiliaryRules);
}

void projectConstraint(size_t index) {
    CONSTRAINT& constraint = program.constraints[index];
    PROJECTION projection(nullptr, constraint.body);
    if (std::optional<BODY> body = projection.run()) {
        constraint.body = std::move(*body);
        constraint.generated = false;
    }
    addAuxiliaryRules(projection.auxiliaryRules);
}

void projectionRewriting() {
    if (!program.rulesGround) {
        const size_t existing = program.rules.size();
        for (size_t i = 0; i < existing; ++i)
            projectRule(i);
    }
    if (!program.constraintsGround) {
        for (size_t i = 0; i < program.constraints.size(); ++i)
            projectConstraint(i);
    }
}

void renameInternalPredicates() {
    uint32_t counter = 0;
    for (uint32_t predicate = 0; predicate < predicateTable.size(); ++predicate) {
        if (!predicateTable.isInternal(predicate) ||
            predicateTable.kind(predicate) == PREDICATE_AGGREGATE ||
            predicateTable.name(predicate) == "#query") {
            continue;
        }
        std::string name;
        do {
            name = "pred" + std::to_string(counter++);
        } while (predicateTable.lookup(name) != UINT32_MAX);
        predicateTable.rename(predicate, name);
    }
}

} // namespace qor
