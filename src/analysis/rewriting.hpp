// The input rewritings that simplify the non-ground program in place between
// reading and grounding: basic rewriting with rule deletion, projection of
// unneeded variables into auxiliary predicates, and the renaming of internal
// predicates. They work on the global `program` and `predicateTable`; rules
// and constraints keep their order except where one is deleted.
#pragma once

#include <cstddef>

namespace qor {

struct BasicRewritingResult {
    bool usesBuiltins = false;   // a positive built-in literal somewhere
    bool usesAggregates = false; // an aggregate literal somewhere
    // A constraint lost its whole body, so it is violated in every
    // interpretation and the program has no answer set. The constraint stays
    // in the store, where grounding would find the same.
    bool inconsistent = false;
};

// Computes the two flags over rules, constraints and weak constraints. With
// -ORb it also drops literals that can never matter: a positive literal over a
// predicate that nothing defines deletes its rule or constraint (-ORdr), a
// negated one is always true and leaves the body; a rule whose body empties
// becomes body-less; unless `wellFounded`, head atoms that the rule's own
// negative body refutes leave the head, and a rule left without head turns
// into a constraint. Weak constraints are only scanned.
BasicRewritingResult basicRewriting(bool wellFounded);

// Projection of one rule or constraint by index. A body literal whose
// variables are partly used nowhere else is replaced by an auxiliary atom over
// the variables that are needed, and built-in literals over nothing but one
// literal's variables move into that literal's auxiliary rule. Auxiliary rules
// are appended to the rules, once per auxiliary predicate.
void projectRule(size_t index);
void projectConstraint(size_t index);

// The -ORp step: projects every rule that existed before the step if the rules
// are not all ground, then every constraint if the constraints are not all
// ground.
void projectionRewriting();

// Gives every internal predicate except aggregate pseudo-predicates and
// "#query" the name "pred<n>", n counting from 0 over all renamings and
// skipping names that are already predicate names. The old names keep
// mapping to the same predicates.
void renameInternalPredicates();

// Input subsumption checking (-OS). This system removes no subsumed rules; the
// step is kept so that -OS still runs a timed step. It leaves the program
// unchanged and always succeeds.
inline bool subsumptionChecking() {
    return true;
}

} // namespace qor
