#pragma once

// The probe's real-time clock: the host's local time plus an offset the utility sets with "T". It
// keeps running between reads because only the offset is stored.

#include "CProbeState.h"

#include <chrono>
#include <functional>
#include <optional>

class CSimClock {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    CSimClock();
    explicit CSimClock(Now now);

    SIMDATETIMESTRUCT Read(long long nOffsetSeconds) const;
    // The offset that makes the clock show the given time now; nothing when it is not a valid date.
    std::optional<long long> OffsetFor(const SIMDATETIMESTRUCT& time) const;

    // Seconds since 1970 of a calendar date and time read as UTC; nothing when a field is out of
    // range (month 13, 31 April, 24 hours...).
    static std::optional<long long> ToSeconds(const SIMDATETIMESTRUCT& time);
    static SIMDATETIMESTRUCT FromSeconds(long long nSeconds);

private:
    long long HostLocalSeconds() const;

    Now m_now;
};
