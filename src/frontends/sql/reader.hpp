// Entry points of the SQL front-end's reader: a ".sql" input is scanned,
// parsed and translated into rules of the program store as it is read. The
// translation state lives for one input; nothing but rules leaves it.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <string_view>

namespace qor {

// What the run driver hands the SQL reader.
struct SQL_CONFIGURATION {
    std::ostream* echo;        // receives the characters the scanner does not know
    std::ostream* diagnostics; // warnings and translation errors
};

// Reads one ".sql" input to its end or to its first syntax error, which is
// reported and not counted. The driver has set the input name and line 1.
// Returns the parser's status (0 read to the end, 1 syntax error, 2 stack
// exhausted). Translation errors end the run.
int readSqlInput(std::FILE* input, const SQL_CONFIGURATION& configuration);
// The same for a text in memory.
int readSqlText(std::string_view text, const SQL_CONFIGURATION& configuration);

} // namespace qor
