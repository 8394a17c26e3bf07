/*
 * Times the SDI-12 link's waits on the steady clock, spinning for short deadlines and sleeping for
 * others; tests override these.
 */
#include "sdi12/CSdi12Timing.h"

#include <ratio>
#include <thread>

bool CSdi12Timing::HasHighResolutionCounter() const {
    // A steady clock with nanosecond ticks passes this test; one with millisecond ticks would not.
    return Clock::is_steady && std::ratio_less_equal_v<Clock::period, std::micro>;
}

void CSdi12Timing::BusyWaitUntil(Clock::time_point deadline) const {
    while (Now() < deadline) {
    }
}

void CSdi12Timing::Sleep(Clock::duration duration) const {
    // A zero or negative duration returns at once without calling sleep_for.
    if (duration > Clock::duration::zero()) {
        std::this_thread::sleep_for(duration);
    }
}
