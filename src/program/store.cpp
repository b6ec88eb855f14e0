/*
 * Sorts incoming statements into the global program: facts into per-predicate fact sets, other
 * rules, constraints and weak constraints into lists. A predicate's kind steers this, since facts
 * stay in a fact set only until the predicate appears in the head of a proper rule, which turns it
 * into IDB. The ground flags start elsewhere and are only ever cleared here. Strong-negation
 * constraints are derived from the predicates recorded in the program as strongly negated.
 */
#include "program/store.hpp"

#include "program/predicate.hpp"

#include <iostream>

namespace qor {

PROGRAM program;

size_t PROGRAM::factCount() const {
    size_t count = 0;
    for (const FACT_SET& set : facts)
        count += set.size();
    return count;
}

void createDefaultObject() {
    PROGRAM_OBJECT object;
    object.identifier = TERM::constant("#defaultobject");
    program.objects.push_back(std::move(object));
    // Index 0 is the object pushed above only if the list was empty before.
    program.currentObject = 0;
}

namespace {

// A predicate that turns from EDB into IDB: its facts in the global store
// become body-less rules of the global rules, in fact-set order.
void moveFactsIntoRules(uint32_t predicate) {
    if (predicate >= program.facts.size()) return;
    // Taking the facts empties the set, so none is held both as a fact and as a rule.
    for (ATOM& fact : program.facts[predicate].takeOrdered()) {
        std::vector<ATOM> head;
        head.push_back(std::move(fact));
        program.rules.emplace_back(std::move(head), std::nullopt);
    }
}

} // namespace

void storeRule(RULE rule) {
    if (rule.isFact()) {
        const uint32_t predicate = rule.head().front().predicate();
        const int32_t kind = predicateTable.kind(predicate);
        if (kind == PREDICATE_IDB) {
            program.rules.push_back(std::move(rule));
            return;
        }
        // A first fact fixes the kind as EDB, which later tells makePredicateIdb that there may be
        // facts to move.
        if (kind == PREDICATE_UNDETERMINED) predicateTable.setKind(predicate, PREDICATE_EDB);
        FACT_STORE& facts = program.factsOf(program.currentObject);
        // The store is indexed by predicate and may predate newly interned ones, so it grows to
        // the table size before the access below.
        if (facts.size() < predicateTable.size()) facts.resize(predicateTable.size());
        // A duplicate fact is dropped by the set's insert.
        facts[predicate].insert(std::move(rule.head().front()));
        return;
    }
    // Heads are promoted before the rule is appended, so facts moved into the global rules come
    // ahead of it there.
    for (const ATOM& atom : rule.head())
        makePredicateIdb(atom.predicate());
    if (!rule.isGround()) program.rulesGround = false;
    program.rulesOf(program.currentObject).push_back(std::move(rule));
}

void makePredicateIdb(uint32_t predicate) {
    const int32_t kind = predicateTable.kind(predicate);
    if (kind == PREDICATE_IDB) return;
    predicateTable.setKind(predicate, PREDICATE_IDB);
    if (kind == PREDICATE_EDB) moveFactsIntoRules(predicate);
}

void storeConstraint(std::span<const LITERAL> literals, bool generated) {
    CONSTRAINT constraint{BODY(literals), generated};
    if (!constraint.isGround()) program.constraintsGround = false;
    program.constraints.push_back(std::move(constraint));
}

void storeWeakConstraint(std::span<const LITERAL> literals, TERM weight, TERM level) {
    WEAKCONSTRAINT weak{BODY(literals), false, weight, level};
    if (!weak.isGround()) program.weakConstraintsGround = false;
    program.weakConstraints.push_back(std::move(weak));
}

// Returns false if any pair clashes in arity, but goes on through the remaining predicates so that
// each clash is reported.
bool addStrongNegationConstraints() {
    bool clash = false;
    for (uint32_t negated : program.stronglyNegated) {
        const std::string& negatedName = predicateTable.name(negated);
        const uint32_t arity = predicateTable.arity(negated);
        // Every generated constraint over a predicate with arguments has variables.
        if (arity > 0) program.constraintsGround = false;
        // Drops the leading "-", so "-p" leads to a lookup of "p"; without such a predicate there
        // is nothing to exclude.
        const std::string_view name = std::string_view(negatedName).substr(1);
        const uint32_t positive = predicateTable.lookup(name);
        if (positive == UINT32_MAX) continue;
        if (predicateTable.arity(positive) != arity) {
            // Flushing first keeps earlier standard output ahead of the error message.
            std::cout.flush();
            std::cerr << name << " and " << negatedName << " seen with different arities ("
                      << predicateTable.arity(positive) << " and " << arity << ", respectively).\n";
            clash = true;
            continue;
        }
        // Both atoms take the same variables, so for arity 2 the constraint forbids p and -p from
        // holding together on one argument pair, not on unrelated ones.
        std::vector<TERM> variables;
        variables.reserve(arity);
        for (uint32_t i = 0; i < arity; ++i)
            variables.push_back(TERM::variable(i));
        CONSTRAINT constraint;
        constraint.body.add(LITERAL{ATOM(positive, variables)});
        constraint.body.add(LITERAL{ATOM(negated, variables)});
        constraint.generated = true;
        program.constraints.push_back(std::move(constraint));
    }
    return !clash;
}

} // namespace qor
