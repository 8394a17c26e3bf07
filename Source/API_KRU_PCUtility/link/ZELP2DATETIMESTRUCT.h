#pragma once

// A probe date and time as it travels in the clock and sample-origin commands: a 16-bit year and
// one byte for each of month, day, hour, minute and second.

#include <cstdint>

struct ZELP2DATETIMESTRUCT {
    std::uint16_t wYear = 0;
    std::uint8_t byMonth = 0;
    std::uint8_t byDay = 0;
    std::uint8_t byHour = 0;
    std::uint8_t byMinute = 0;
    std::uint8_t bySecond = 0;

    friend bool operator==(const ZELP2DATETIMESTRUCT&, const ZELP2DATETIMESTRUCT&) = default;
};
