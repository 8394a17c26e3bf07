#pragma once

// Time source of the SDI-12 link. The wake-up break and marking are shorter than a scheduler
// tick can be trusted with, so they are timed by spinning on the steady clock; everything else
// sleeps. Tests derive from this to make the thread oversleep or to skip long waits.

#include <chrono>

class CSdi12Timing {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~CSdi12Timing() = default;

    // Whether Now() resolves microseconds, so that the break can be timed by spinning. Without it
    // the wake-up falls back to plain sleeps.
    virtual bool HasHighResolutionCounter() const;
    virtual Clock::time_point Now() const { return Clock::now(); }
    // Spins on Now() until the deadline has passed; never yields the processor.
    virtual void BusyWaitUntil(Clock::time_point deadline) const;
    virtual void Sleep(Clock::duration duration) const;
};
