// Safeguards of a run against the ends it does not choose itself: memory
// running out, a standard output that fails, and the interrupt signals
// SIGINT and SIGTERM. The driver owns the state here; the search only reads
// the stop request, through the pointer in its configuration. Every exit
// goes through exitNow(), whose hook (installed here) reports lost output
// and carries out a deferred interrupt.
#pragma once

#include <csignal>

namespace qor {

// Where the run is; the out-of-memory report names it.
enum RunPhase {
    PHASE_START,     // the command line and the set-up before reading
    PHASE_READING,   // the inputs and the front-end translations
    PHASE_REWRITING, // the query, objects, the input rewritings and magic sets
    PHASE_GROUNDING, // the dependency graph and the instantiation
    PHASE_OUTPUT,    // the dumps and the -instantiate output
    PHASE_SEARCH,    // the model generator and the answer-set output
};
void enterPhase(RunPhase phase);

// Why the search should end at its next choice point; STOP_NONE until a
// stop is requested. A signal handler writes it, hence sig_atomic_t. The
// search acts on it only at a choice point, never while an answer set is
// printed, so a search that ends on it leaves only whole answer sets behind.
enum StopReason : int {
    STOP_NONE = 0,
    STOP_INTERRUPT = 1,     // SIGINT or SIGTERM arrived during the search
    STOP_OUTPUT_CLOSED = 2, // standard output's reader is gone (EPIPE)
};
extern volatile std::sig_atomic_t stopRequest;
// Outside signal handlers: the first reason requested stays.
void requestStop(StopReason reason);

// Installs the out-of-memory handler, the interrupt handlers and the exit
// hook. Until deferInterrupts(), SIGINT and SIGTERM take their default
// action at once. A signal that was ignored when the run started stays
// ignored.
void installSafeguards();
// From the start of the search on, SIGINT and SIGTERM only request a stop:
// the search ends at its next choice point, the run finishes its output and
// then ends by the same signal's default action. A second signal while the
// first waits takes its default action at once.
void deferInterrupts();

} // namespace qor
