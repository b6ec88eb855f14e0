// Entry points of the SQL scanner used by the SQL reader: which input the
// next tokens come from, and the release of the buffer after each input.
#pragma once

#include <cstdio>
#include <string_view>

namespace qor {

// Reads the next tokens from `input`, starting with an empty buffer.
void sqlScanFile(std::FILE* input);
// Reads the next tokens from a copy of `text`.
void sqlScanText(std::string_view text);
// Frees the buffer of the input just read.
void sqlReleaseScanBuffer();

} // namespace qor
