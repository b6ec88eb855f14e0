#include "driver/safeguards.hpp"

#include "driver/output.hpp"
#include "driver/report.hpp"

#include <cstring>
#include <iostream>
#include <new>

namespace qor {

volatile std::sig_atomic_t stopRequest = STOP_NONE;

namespace {

RunPhase currentPhase = PHASE_START;
// The interrupt signal that requested a stop, 0 for none.
volatile std::sig_atomic_t pendingInterrupt = 0;
volatile std::sig_atomic_t interruptsDeferred = 0;

const char* phaseName(RunPhase phase) {
    switch (phase) {
    case PHASE_START:
        return "starting";
    case PHASE_READING:
        return "reading";
    case PHASE_REWRITING:
        return "rewriting";
    case PHASE_GROUNDING:
        return "grounding";
    case PHASE_OUTPUT:
        return "output";
    case PHASE_SEARCH:
        return "search";
    }
    return "running";
}

// Called by operator new when it finds no memory: the run cannot go on, so
// it ends through the internal-error report, which allocates nothing.
void outOfMemory() {
    // Room for the longest phase name; the report must not allocate.
    char reason[64] = "out of memory while ";
    std::strncat(reason, phaseName(currentPhase), sizeof reason - std::strlen(reason) - 1);
    internalError(reason);
}

void takeDefaultAction(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

extern "C" void onInterrupt(int signal) {
    if (!interruptsDeferred || pendingInterrupt != 0) {
        takeDefaultAction(signal);
        return;
    }
    pendingInterrupt = signal;
    stopRequest = STOP_INTERRUPT;
}

void handleInterrupt(int signal) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Lost output turns a successful run into a failed one; an interrupt that
// waited for the search to stop now ends the process as the signal would
// have.
int beforeExit(int status) {
    if (const int error = standardOutputError()) {
        std::cerr << "Error writing standard output: " << std::strerror(error) << '\n';
        if (status == 0) status = 1;
    }
    if (pendingInterrupt != 0) {
        std::cerr.flush();
        takeDefaultAction(pendingInterrupt);
    }
    return status;
}

} // namespace

void enterPhase(RunPhase phase) { currentPhase = phase; }

void requestStop(StopReason reason) {
    if (stopRequest == STOP_NONE) stopRequest = reason;
}

void installSafeguards() {
    std::set_new_handler(outOfMemory);
    handleInterrupt(SIGINT);
    handleInterrupt(SIGTERM);
    setExitHook(beforeExit);
}

void deferInterrupts() { interruptsDeferred = 1; }

} // namespace qor
