// The SQL result table: the facts of the first query's result predicate,
// printed when grounding alone has decided the program.
#pragma once

#include "grounding/ground_program.hpp"

#include <iosfwd>
#include <string_view>

namespace qor {

// The result predicate of the first query statement of a ".sql" input.
inline constexpr std::string_view SQL_RESULT_PREDICATE = "sql2dl__intern0";

// One line per fact of the result predicate among the facts derived true, in
// their order: each argument followed by two tabs when it is an integer or a
// text of at most seven characters, else by one tab.
void printSqlResult(std::ostream& out, const INTERPRETATION& derivedTrue);

} // namespace qor
