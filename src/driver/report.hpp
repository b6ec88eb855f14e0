// The input-error reporter and the internal-error exit shared by every reader,
// check and phase. The run driver owns the input position and the
// parser-error counter; readers update the line and count their own errors.
#pragma once

#include <string>
#include <string_view>

namespace qor {

struct INPUT_POSITION {
    std::string inputName;          // empty for standard input
    unsigned line = 0;              // current line of the input being read
    unsigned parserErrors = 0;      // errors counted by the readers and checks
    bool internalInvocation = true; // true outside the reading of command-line inputs
};

extern INPUT_POSITION inputPosition;

// Writes one line for `message` to standard error, with file and line (or the
// internal-invocation prefix). Does not count the error.
void reportInputError(std::string_view message);

// Reports `message` and counts it as a parser error.
void reportParserError(std::string_view message);

// The standard internal-error report; ends the process with status 99.
[[noreturn]] void internalError(std::string_view reason);

// Ends the process at once with `status`, flushing standard output first
// and then running the exit hook, if one is installed.
[[noreturn]] void exitNow(int status);

// Runs at every exit after standard output was flushed; returns the status
// to exit with. The driver installs one that reports lost output.
using EXIT_HOOK = int (*)(int status);
void setExitHook(EXIT_HOOK hook);

} // namespace qor
