// The SQL result table: the facts of the first query's result predicate,
// printed when grounding alone has decided the program.
#pragma once

#include "grounding/ground_program.hpp"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace qor {

// The result predicate of the query statement number `statement` (from 0)
// of a ".sql" input; the table shows that of statement 0.
std::string sqlResultPredicate(uint32_t statement);

// One line per fact of the result predicate among the facts derived true, in
// their order: each argument followed by two tabs when it is an integer or a
// text of at most seven characters, else by one tab.
void printSqlResult(std::ostream& out, const INTERPRETATION& derivedTrue);

} // namespace qor
