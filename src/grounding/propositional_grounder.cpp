/*
 * Turns an already ground program into ground records in one pass: rules first, then constraints,
 * then weak constraints, with no join and no iteration. Each body is reduced before its statement
 * is stored: literals of EDB predicates are checked against the facts and dropped, and the others
 * become registered atom numbers. A false literal drops a rule or constraint; a body left empty is
 * true, so a rule is stored without a body and a constraint ends the pass with false.
 */
#include "grounding/propositional_grounder.hpp"

#include "program/predicate.hpp"

#include <algorithm>
#include <iostream>

namespace qor {

namespace {

// The size test comes first because a predicate can have a number beyond the end of the fact
// store; it then has no facts.
bool isFact(const ATOM& atom, const FACT_STORE& facts) {
    return atom.predicate() < facts.size() && facts[atom.predicate()].contains(atom);
}

GROUND_ATOM registerLiteralAtom(const ATOM& atom, ATOM_TABLE& atoms) {
    if (atom.isAggregate() && atom.aggregate().function) {
        // The program store is left untouched: the copy is interned.
        ATOM copy(atom);
        return internAggregate(copy, atoms);
    }
    return atoms.registerAtom(atom);
}

} // namespace

bool groundBodyPropositional(const BODY& body, const FACT_STORE& facts, GROUND_BODY& out,
                             ATOM_TABLE& atoms) {
    // Per ground atom, the literals already in `out`: bit 0 positive, bit 1
    // negated. Cleared again before returning, so it stays all zero between calls.
    static std::vector<uint8_t> groundBodyPropositionalSeen;
    std::vector<uint8_t>& seen = groundBodyPropositionalSeen;
    out.literals.clear();
    // Literals before firstNegative are positive and those from it on are negated; each insertion
    // below keeps this split.
    out.firstNegative = 0;
    bool holds = true;
    for (const LITERAL& literal : body) {
        if (predicateTable.kind(literal.atom.predicate()) == PREDICATE_EDB) {
            // Both signs in one test: a positive literal is false when the atom is no fact (false
            // == false), a negated one when it is a fact (true == true).
            if (isFact(literal.atom, facts) == literal.negative) {
                holds = false;
                break;
            }
            continue;
        }
        const GROUND_ATOM atom = registerLiteralAtom(literal.atom, atoms);
        // Registering may have just created this atom, so the marks grow to the size of the whole
        // table.
        if (seen.size() <= atom) seen.resize(atoms.size(), 0);
        const uint8_t bit = literal.negative ? 2 : 1;
        if (seen[atom] & bit) continue;
        seen[atom] |= bit;
        if (literal.negative) {
            out.literals.push_back(GROUND_LITERAL{atom, 1});
        } else {
            out.literals.insert(out.literals.begin() + out.firstNegative, GROUND_LITERAL{atom, 0});
            ++out.firstNegative;
        }
    }
    // Each mark set above has its literal in `out`, so this also clears everything after the early
    // break.
    for (GROUND_LITERAL literal : out.literals)
        seen[literal.atom] = 0;
    return holds;
}

bool groundPropositional(const PROGRAM& input, GROUND_PROGRAM& ground, ATOM_TABLE& atoms,
                         bool print) {
    GROUND_BODY body;
    std::vector<GROUND_ATOM> head;
    for (const RULE& rule : input.rules) {
        head.clear();
        for (const ATOM& atom : rule.head()) {
            const GROUND_ATOM id = atoms.registerAtom(atom);
            if (std::find(head.begin(), head.end(), id) == head.end()) head.push_back(id);
        }
        if (!rule.body()) {
            ground.addRule(head, nullptr);
            continue;
        }
        if (!groundBodyPropositional(*rule.body(), input.facts, body, atoms)) continue;
        ground.addRule(head, body.literals.empty() ? nullptr : &body);
    }

    for (const CONSTRAINT& constraint : input.constraints) {
        if (!groundBodyPropositional(constraint.body, input.facts, body, atoms)) continue;
        // What is left depends on atoms not decided by the facts, so the constraint is kept for
        // later.
        if (!body.literals.empty()) {
            ground.addConstraint(body.literals);
            continue;
        }
        if (print) {
            std::cout << "% A constraint will always be violated, \n"
                         "% so this program does not have any answer set.\n"
                         ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n";
            ground.releaseRulesAndConstraints();
        }
        return false;
    }

    for (const WEAKCONSTRAINT& weak : input.weakConstraints) {
        // Every weak constraint counts for the number of levels, also one
        // that the facts satisfy.
        if (!groundBodyPropositional(weak.body, input.facts, body, atoms)) {
            ground.raiseMaxLevel(weak.level);
            continue;
        }
        // An empty body is stored here too: a weak constraint that surely applies does not end the
        // pass.
        ground.addWeakConstraint(body.literals, weak.weight, weak.level);
    }
    return true;
}

} // namespace qor
