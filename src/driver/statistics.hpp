// The statistics of -stats and -stats++, on standard error: the options and
// program dump printed after grounding and the final report printed when
// the run ends. Nothing here owns a counter or a timer: the run driver owns
// its phase timers, the instantiation driver its grounding timers, the
// MODEL_GENERATOR its counters and timers, the planning front-end its
// secure-check counters. Statistics never write to standard output.
#pragma once

#include "frontends/planning/planning.hpp"
#include "search/model_generator.hpp"

#include <cstdint>
#include <iosfwd>

namespace qor {

// "<seconds>.<six-digit microseconds>", or "TIMING ERROR." when either part
// is negative (a timer read while running, or a difference gone below 0).
void printTime(std::ostream& out, const TIMER& timer);

// The options and program dump at statistics level `level` (1 or 2): the
// optimisation switches, the size of the ground program (level 1) or the
// size figures of the program and its Herbrand base (level 2), and the
// structural size. Reads OPTIONS, the program store and the ground program.
void printProgramStatistics(std::ostream& out, int level);

// The final report at statistics level `level` (1 or 2). `generator` is the
// model generator that ran, or null when none did, in which case its
// figures are those of a generator that never ran (flag word MG_MODEL_CHECK,
// every counter and timer zero) and no counter block is printed. `planning`
// is non-null only when a secure-planning search ran: its secure checks and
// plan-cache hits are printed.
void printFinalReport(std::ostream& out, int level, const MODEL_GENERATOR* generator,
                      const planning::PLANNING_STATISTICS* planning);

// With -stats: standard output is flushed first, so that a merged output
// shows the statistics at their place in the run, then the dump or the
// report goes to standard error.
void reportProgramStatistics();
void reportFinalStatistics(const MODEL_GENERATOR* generator,
                           const planning::PLANNING_STATISTICS* planning);

} // namespace qor
