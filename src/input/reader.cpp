#include "input/reader.hpp"

#include "driver/report.hpp"
#include "input/scanner.hpp"
#include "parser.hpp"

namespace qor {

READER_STATE readerState;

namespace {

// Runs the parser over the input the scanner was just given. A parse that
// ends early (stack exhausted) has left part of the input unread, so it
// counts as an error of its own.
int parseInput() {
    const int status = qorCoreparse();
    releaseScanBuffer();
    if (status != PARSE_OK) ++inputPosition.parserErrors;
    return status;
}

} // namespace

int readCoreInput(std::FILE* input) {
    scanFile(input);
    return parseInput();
}

int readProgramText(std::string_view text) {
    scanText(text);
    return parseInput();
}

} // namespace qor
