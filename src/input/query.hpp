// The query: kept by the parser while reading, turned into constraints or
// into the rule of the predicate "#query" before rewriting, and the test
// whether the magic-sets rewriting may run. The query itself lives in the
// program store; the count of constraints added for it is kept here.
#pragma once

#include "program/rule.hpp"

#include <vector>

namespace qor {

// Parser action for "body ?": announces a replaced query on standard output,
// checks the new one and keeps it even when a check fails.
void storeQuery(BODY query, unsigned variableCount);

// Turns the query into constraints or into the "#query" rule, as the
// reasoning mode asks. Returns false (after its message on standard error)
// when the run cannot go on.
bool prepareQuery();

// True when the magic-sets rewriting applies; otherwise warns on standard
// error when it was asked for and returns false.
bool magicSetsApplicable(bool usesAggregates);

} // namespace qor
