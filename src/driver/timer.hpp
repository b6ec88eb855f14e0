// TIMER, a wall-clock stopwatch that accumulates over start/stop pairs, and
// the run driver's phase timers. The timers are process-wide, start at zero
// and are never reset; the statistics report reads the accumulated values.
#pragma once

namespace qor {

struct TIMER {
    long seconds = 0;
    long microseconds = 0; // kept in 0..999999 after every update
    bool running = false;  // lets an interrupted phase be recognised

    // Subtracts the current time of day (start) or adds it (stop). A failing
    // clock read warns on standard error and leaves the timer unchanged.
    void start();
    void stop();
};

// The phases the run driver times itself; the instantiation driver and the
// model generator keep their own timers.
struct PHASE_TIMERS {
    TIMER total;               // from before reading to the start of the search
    TIMER parsing;             // reading, query preparation and objects
    TIMER basicRewriting;      // "Rewriting-Basic"
    TIMER projectionRewriting; // "Rewriting-Projection"
    TIMER subsumption;         // "SubsumptionChecking"
    TIMER instantiation;       // the whole grounding
    TIMER depgraph;            // building the dependency graph for grounding
};

extern PHASE_TIMERS phaseTimers;

} // namespace qor
