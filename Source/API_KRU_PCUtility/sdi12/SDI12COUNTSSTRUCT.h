#pragma once

// Air or water normalisation counts of one sensor level: the moisture sensor's count and, when
// the level has one, the paired salinity sensor's count.

#include <cstdint>

struct SDI12COUNTSSTRUCT {
    std::uint16_t wMoisture = 0;
    std::uint16_t wSalinity = 0; // 0 when the probe sent only one value
    bool bHasSalinity = false;
};
