/*
 * Errors are written to standard error only after standard output has been flushed, so a merged
 * log keeps its order. Fatal errors continue into exitNow(), which lets an installed hook choose
 * the final status.
 */
#include "driver/report.hpp"

#include "driver/options.hpp"

#include <cstdlib>
#include <iostream>

namespace qor {

INPUT_POSITION inputPosition;

void reportInputError(std::string_view message) {
    std::cout.flush();
    if (inputPosition.internalInvocation) {
        std::cerr << "Internal parser invocation: " << message << ".\n";
        return;
    }
    if (options.verbose) std::cerr << options.programName << " (";
    if (!inputPosition.inputName.empty()) std::cerr << inputPosition.inputName << ": ";
    std::cerr << "line " << inputPosition.line;
    if (options.verbose) std::cerr << ")";
    std::cerr << ": " << message << ".\n";
}

void reportParserError(std::string_view message) {
    reportInputError(message);
    ++inputPosition.parserErrors;
}

void internalError(std::string_view reason) {
    std::cout.flush();
    std::cerr << "\nAn internal error occurred (" << reason << ").\n"
              << "Please report this problem to the QOR developers "
                 "(see the issue tracker of the project).\n";
    exitNow(99);
}

namespace {
EXIT_HOOK exitHook = nullptr;
}

void setExitHook(EXIT_HOOK hook) { exitHook = hook; }

void exitNow(int status) {
    std::cout.flush();
    // The hook runs after the flush, when a failed write can already be seen. It may change the
    // status or end the process itself.
    if (exitHook) status = exitHook(status);
    std::cerr.flush();
    std::_Exit(status);
}

} // namespace qor
