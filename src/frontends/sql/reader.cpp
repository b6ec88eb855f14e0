#include "frontends/sql/reader.hpp"

#include "frontends/sql/scanner.hpp"
#include "frontends/sql/translation.hpp"
#include "sql_parser.hpp"

namespace qor {

namespace {

// The translation state exists exactly while the parser runs over one input.
int parseInput(const SQL_CONFIGURATION& configuration) {
    SQL_TRANSLATOR translator(configuration);
    const int status = qorSqlparse();
    sqlReleaseScanBuffer();
    return status;
}

} // namespace

int readSqlInput(std::FILE* input, const SQL_CONFIGURATION& configuration) {
    sqlScanFile(input);
    return parseInput(configuration);
}

int readSqlText(std::string_view text, const SQL_CONFIGURATION& configuration) {
    sqlScanText(text);
    return parseInput(configuration);
}

} // namespace qor
