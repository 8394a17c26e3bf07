#pragma once

// One sensor's configuration: the element of every sensor array passed between the link, the
// pages and the configuration file code.

#include "model/RecordCompare.h"
#include "model/SensorKind.h"

#include <cmath>
#include <cstdint>
#include <limits>

struct SENSORINFOSTRUCT {
    std::uint8_t byRecordLength = 0; // 20, 24 or 28 as the probe sent it; not in the configuration file
    std::uint8_t bySensorType = 0;   // ESensorType code
    std::uint8_t byOpaque = 0;       // third byte of the probe's record, written back unchanged
    std::uint8_t byAddress = 0;
    float fDepth = 0.0f;           // 0..9995
    std::uint16_t wWaterCount = 0; // "Low/Water" count; 0 for kinds without counts
    std::uint16_t wAirCount = 0;   // "High/Air" count; 0 for kinds without counts
    float fA = 0.0f;
    float fB = 0.0f;
    float fC = 0.0f;
    float fD = std::numeric_limits<float>::quiet_NaN(); // NaN: no fourth coefficient (0 is a real D)
    std::uint8_t bTotal = 0;                            // summed into total moisture; moisture sensors only

    bool operator==(const SENSORINFOSTRUCT& other) const {
        return byRecordLength == other.byRecordLength && bySensorType == other.bySensorType &&
               byOpaque == other.byOpaque && byAddress == other.byAddress &&
               FloatsMatch(fDepth, other.fDepth) && wWaterCount == other.wWaterCount &&
               wAirCount == other.wAirCount && FloatsMatch(fA, other.fA) && FloatsMatch(fB, other.fB) &&
               FloatsMatch(fC, other.fC) && FloatsMatch(fD, other.fD) && bTotal == other.bTotal;
    }
};

inline bool SensorHasD(const SENSORINFOSTRUCT& sensor) {
    return !std::isnan(sensor.fD);
}

// Clears what the kind cannot carry: the total flag for all but moisture, the counts for all but
// moisture and salinity. Every path that creates a sensor from outside data goes through this.
inline void ApplySensorKindRules(SENSORINFOSTRUCT& sensor) {
    if (!SensorKindAllowsTotal(sensor.bySensorType))
        sensor.bTotal = 0;
    else if (sensor.bTotal != 0)
        sensor.bTotal = 1;
    if (!SensorKindHasCounts(sensor.bySensorType)) {
        sensor.wWaterCount = 0;
        sensor.wAirCount = 0;
    }
}
