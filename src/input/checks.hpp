// The checks made on every statement when the parser completes it, before it
// is stored: aggregate checks and normalisation, equality propagation,
// safety, the variable limit, weights and levels, guards.
// Every failed check is reported with the statement's file and line and
// counted as a parser error; a refused statement is not stored.
#pragma once

#include "program/aggregate.hpp"
#include "program/rule.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace qor {

inline constexpr unsigned MAX_VARIABLES = 60;

// Each returns true when the statement passed and may be stored. They may
// rewrite the statement (equality propagation, aggregate normalisation) and
// may store auxiliary rules of the normalisation through storeRule.
// `variableCount` is the number of variable numbers the statement used.
bool checkRule(std::vector<ATOM>& head, std::optional<BODY>& body, unsigned variableCount);
bool checkConstraint(BODY& body, unsigned variableCount);
bool checkWeakConstraint(BODY& body, TERM weight, TERM level, unsigned variableCount);
bool checkQuery(BODY& query, unsigned variableCount);

// Guard normalisation when an aggregate literal is built: a guard must be a
// variable or an integer >= 0; exclusive integer guards become inclusive.
// Reports and repairs as the messages say; returns false on an error.
bool normaliseGuards(AGGREGATE_ATOM& aggregate);

// Appends the variable numbers of `atom` not yet in `variables`, in order of
// first occurrence: the arguments, or for an aggregate atom its guards, its
// aggregated terms and the literals of its conjunction.
void appendVariables(const ATOM& atom, std::vector<uint32_t>& variables);
// The same for the variables `atom` shares with its statement: the arguments,
// or the guards of an aggregate atom (the rest of an aggregate is local).
void appendGlobalVariables(const ATOM& atom, std::vector<uint32_t>& variables);

} // namespace qor
