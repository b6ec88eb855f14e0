// Entry points of the core-language scanner used by the reader: which input
// the next tokens come from, and the release of the scanner's buffer after
// each input. The scanner keeps one buffer at a time; its start condition
// carries over from one input to the next.
#pragma once

#include <cstdio>
#include <string_view>

namespace qor {

// Reads the next tokens from `input`, starting with an empty buffer.
void scanFile(std::FILE* input);
// Reads the next tokens from a copy of `text`.
void scanText(std::string_view text);
// Frees the buffer of the input just read.
void releaseScanBuffer();
// Prints `message` on standard error and ends the run with status 2.
[[noreturn]] void scannerFault(const char* message);

} // namespace qor
