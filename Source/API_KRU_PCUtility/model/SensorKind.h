#pragma once

// Sensor kind codes and the rules that hang on them: which kinds carry air/water counts, which may
// belong to the total-moisture sum, and which probe record lengths go with which kind.

#include <cmath>
#include <cstddef>
#include <cstdint>

enum ESensorType : std::uint8_t {
    SENSOR_TYPE_MOISTURE = 1,
    SENSOR_TYPE_SALINITY = 2,
    SENSOR_TYPE_TEMPERATURE_2 = 3, // second temperature kind, shown with the temperature symbol
    SENSOR_TYPE_TEMPERATURE = 4,
    SENSOR_TYPE_HUMIDITY = 5,
    SENSOR_TYPE_SIXTH = 6,
};

// Lengths of the probe's own sensor record.
inline constexpr std::uint8_t SENSOR_RECORD_SHORT = 20;  // no air/water counts
inline constexpr std::uint8_t SENSOR_RECORD_COUNTS = 24; // moisture or salinity
inline constexpr std::uint8_t SENSOR_RECORD_WITH_D = 28; // moisture or salinity with a fourth coefficient

// Opaque byte given to sensors made up from an SDI-12 probe's answers.
inline constexpr std::uint8_t SENSOR_OPAQUE_SDI12 = 4;

inline constexpr float SENSOR_DEPTH_MIN = 0.0f;
inline constexpr float SENSOR_DEPTH_MAX = 9995.0f;

// Kinds 1 to 6; anything else is shown with a question mark and is never accepted from a probe.
constexpr bool SensorKindIsKnown(std::uint8_t bySensorType) {
    return bySensorType >= SENSOR_TYPE_MOISTURE && bySensorType <= SENSOR_TYPE_SIXTH;
}

// Only moisture and salinity sensors are normalised against air and water.
constexpr bool SensorKindHasCounts(std::uint8_t bySensorType) {
    return bySensorType == SENSOR_TYPE_MOISTURE || bySensorType == SENSOR_TYPE_SALINITY;
}

// Only moisture sensors can be summed into the total-moisture value.
constexpr bool SensorKindAllowsTotal(std::uint8_t bySensorType) {
    return bySensorType == SENSOR_TYPE_MOISTURE;
}

// Whether an entry received from a probe has a length that fits its kind.
constexpr bool SensorRecordLengthFits(std::uint8_t bySensorType, std::uint8_t byRecordLength) {
    if (SensorKindHasCounts(bySensorType))
        return byRecordLength == SENSOR_RECORD_COUNTS || byRecordLength == SENSOR_RECORD_WITH_D;
    if (SensorKindIsKnown(bySensorType))
        return byRecordLength == SENSOR_RECORD_SHORT;
    return false;
}

// Record length for a kind; a fourth coefficient only lengthens kinds that carry counts.
constexpr std::uint8_t SensorRecordLength(std::uint8_t bySensorType, bool bHasD) {
    if (!SensorKindHasCounts(bySensorType))
        return SENSOR_RECORD_SHORT;
    return bHasD ? SENSOR_RECORD_WITH_D : SENSOR_RECORD_COUNTS;
}

// Depth given to the i-th sensor (from 0) when the probe cannot report depths: 5, 15, 25, ...
constexpr float DefaultSensorDepth(std::size_t nIndex) {
    return static_cast<float>(nIndex) * 10.0f + 5.0f;
}

// Depths from files and users are kept within 0..9995. A NaN would slip through every comparison
// and reach the probe as garbage, so it becomes 0.
inline float ClampSensorDepth(float fDepth) {
    if (std::isnan(fDepth) || fDepth < SENSOR_DEPTH_MIN)
        return SENSOR_DEPTH_MIN;
    if (fDepth > SENSOR_DEPTH_MAX)
        return SENSOR_DEPTH_MAX;
    return fDepth;
}
