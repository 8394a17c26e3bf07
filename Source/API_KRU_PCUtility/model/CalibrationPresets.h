#pragma once

// Calibration presets offered for moisture sensors, in menu order. Choosing one replaces A, B and C
// of the sensor's equation and keeps its D.

#include "model/EQUATIONSTRUCT.h"
#include "model/SensorKind.h"

#include <array>
#include <cstdint>

struct CALIBRATIONPRESETSTRUCT {
    const char* pszMenuText;
    float fA;
    float fB;
    float fC;
};

inline constexpr std::array<CALIBRATIONPRESETSTRUCT, 3> CALIBRATION_PRESETS{{
    {"Default Torvak Calibration", 0.1957f, 0.404f, 0.02852f},
    {"ASIC Combined Soils Torvak", 0.1098f, 0.5148f, 0.2095f},
    {"Tamlet Combined Soils Torvak", 0.232f, 0.41f, -0.021f},
}};

constexpr bool SensorKindOffersPresets(std::uint8_t bySensorType) {
    return bySensorType == SENSOR_TYPE_MOISTURE;
}

inline void ApplyCalibrationPreset(const CALIBRATIONPRESETSTRUCT& preset, EQUATIONSTRUCT& equation) {
    equation.fA = preset.fA;
    equation.fB = preset.fB;
    equation.fC = preset.fC;
}
