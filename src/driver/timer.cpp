#include "driver/timer.hpp"

#include <iostream>
#include <sys/time.h>

namespace qor {

PHASE_TIMERS phaseTimers;

namespace {

// Adds `sign` times the current time of day to the timer; false when the
// clock could not be read.
bool addTimeOfDay(TIMER& timer, long sign) {
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0) {
        std::cerr << "Warning: gettimeofday failed, timing results will be wrong\n";
        return false;
    }
    timer.seconds += sign * static_cast<long>(now.tv_sec);
    timer.microseconds += sign * static_cast<long>(now.tv_usec);
    if (timer.microseconds < 0) {
        timer.microseconds += 1000000;
        --timer.seconds;
    } else if (timer.microseconds > 999999) {
        timer.microseconds -= 1000000;
        ++timer.seconds;
    }
    return true;
}

} // namespace

void TIMER::start() {
    if (addTimeOfDay(*this, -1)) running = true;
}

void TIMER::stop() {
    if (addTimeOfDay(*this, 1)) running = false;
}

} // namespace qor
