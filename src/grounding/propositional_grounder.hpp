// The grounder for fully ground input (-OGp): one pass that turns every rule,
// constraint and weak constraint into its ground record, evaluating only the
// literals of predicates defined by facts. It reads the program store and
// fills a GROUND_PROGRAM; the interpretation of that program stays empty.
#pragma once

#include "grounding/ground_program.hpp"
#include "program/store.hpp"

namespace qor {

// Grounds a ground body: literals of EDB predicates are decided against
// `facts` and left out; every other atom is registered in `atoms` (aggregate
// atoms with their set and function interned) and its literal added once,
// positive ones before negated ones. Returns false, with `out` incomplete,
// when an EDB literal is false.
bool groundBodyPropositional(const BODY& body, const FACT_STORE& facts, GROUND_BODY& out,
                             ATOM_TABLE& atoms = atomTable);

// Grounds the rules, constraints and weak constraints of `input` into
// `ground`. Rules are stored as written: a rule whose body is missing or
// entirely true keeps a null body, also with a single head atom. Returns
// false when a constraint is violated by the facts alone; with `print` (under
// -instantiate) the explanation goes to standard output and the ground rules
// and constraints stored so far are freed.
bool groundPropositional(const PROGRAM& input, GROUND_PROGRAM& ground, ATOM_TABLE& atoms,
                         bool print);
inline bool groundPropositional(bool print) {
    return groundPropositional(program, groundProgram, atomTable, print);
}

} // namespace qor
