// The run driver: one pass from the command line through reading, checks,
// rewriting, grounding and search to the exit status.
#pragma once

namespace qor {

// Runs QOR on the argument vector; returns (or exits with) the process status.
int run(int argc, char** argv);

// The finishing step: owed query verdicts, -wait, then process exit.
[[noreturn]] void finish(int status);

} // namespace qor
