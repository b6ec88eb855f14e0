// Brave and cautious reasoning: the answer-set callbacks that decide a ground
// query or accumulate the answers of a non-ground one, and the verdicts and
// answers still owed when the run ends. The state (the accumulator over the
// ground atoms, the query-answered flag) is process-wide and lives from the
// first answer set to the process exit; the query itself is the program
// store's.
#pragma once

#include "search/model_generator.hpp"

namespace qor {

// The callback of brave reasoning (`brave`) or cautious reasoning. Only final
// answer sets count: under weak constraints the optimal ones.
ANSWER_SET_CALLBACK queryAnswerCallback(bool brave);

// The same decision for the facts alone, when no search runs: they are the
// one answer set.
void answerQueryWithFacts(bool brave);

// The verdict or the answers the callbacks still owe: "... is bravely
// false." / "... is cautiously true." for a ground query, the answers of a
// non-ground query or "No stable model found.". Nothing without a query.
void printOwedQueryVerdicts(bool brave);

// The ground atoms of the predicate "#query" in atom order: the candidates
// for the answers of a non-ground query, read by the search's pruning.
std::vector<GROUND_ATOM> queryAtoms();

} // namespace qor
