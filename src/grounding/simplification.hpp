// The compaction of the ground rules that runs once after the last component
// has been grounded and before the constraints are: it works in place on the
// ground rules and the INTERPRETATION of a GROUND_PROGRAM.
#pragma once

#include "grounding/ground_program.hpp"

namespace qor {

// Removes every rule with a head atom in the positive part of `ground.I` or
// with a negated body atom there, deletes positive body literals whose atom is
// there (a body may become empty but stays present), and rebuilds the
// undefined part of `ground.I` from the heads of the remaining rules. A
// removed rule's place is taken by the then-last rule.
void compactGroundRules(GROUND_PROGRAM& ground, const ATOM_TABLE& atoms);
inline void compactGroundRules() {
    compactGroundRules(groundProgram, atomTable);
}

} // namespace qor
