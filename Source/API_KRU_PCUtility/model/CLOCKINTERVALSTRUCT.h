#pragma once

// The clock page's "Sampling Interval" in seconds.

#include <cstdint>

inline constexpr std::uint32_t CLOCK_INTERVAL_MIN = 10;
inline constexpr std::uint32_t CLOCK_INTERVAL_MAX = 601200; // seven days less one hour

struct CLOCKINTERVALSTRUCT {
    std::uint32_t dwInterval = 0;

    bool operator==(const CLOCKINTERVALSTRUCT&) const = default;
};

constexpr bool ClockIntervalValid(std::uint32_t dwInterval) {
    return dwInterval >= CLOCK_INTERVAL_MIN && dwInterval <= CLOCK_INTERVAL_MAX;
}
