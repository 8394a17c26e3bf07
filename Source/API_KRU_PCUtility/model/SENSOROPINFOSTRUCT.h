#pragma once

// One analog output channel's configuration.

#include "model/RecordCompare.h"

#include <cstdint>

// Output kinds; all channels of one probe share one kind.
inline constexpr std::uint32_t OUTPUT_TYPE_NONE = 0;
inline constexpr std::uint32_t OUTPUT_TYPE_VOLTAGE = 1;   // "Voltage", "Volts", "Vdc"
inline constexpr std::uint32_t OUTPUT_TYPE_VOLTAGE_2 = 2; // second voltage variant
inline constexpr std::uint32_t OUTPUT_TYPE_CURRENT = 3;   // "Current", "mA", "mAdc"
inline constexpr std::uint32_t OUTPUT_TYPE_FREQUENCY = 4; // "Freq", "Hertz", "Hz"

struct SENSOROPINFOSTRUCT {
    std::uint8_t byOutput = 0;  // channel number
    std::uint8_t byAddress = 0; // sensor driving the output, 0 = none
    float fLowerCalib = 0.0f;   // "Lower Limit" (calibrated sensor value)
    float fLowerValue = 0.0f;   // output level at fLowerCalib
    float fUpperCalib = 0.0f;   // "Upper Limit"
    float fUpperValue = 0.0f;   // output level at fUpperCalib
    float fErrorValue = 0.0f;   // output level while the sensor is in error
    std::uint32_t dwOutputType = OUTPUT_TYPE_NONE;

    bool operator==(const SENSOROPINFOSTRUCT& other) const {
        return byOutput == other.byOutput && byAddress == other.byAddress &&
               FloatsMatch(fLowerCalib, other.fLowerCalib) && FloatsMatch(fLowerValue, other.fLowerValue) &&
               FloatsMatch(fUpperCalib, other.fUpperCalib) && FloatsMatch(fUpperValue, other.fUpperValue) &&
               FloatsMatch(fErrorValue, other.fErrorValue) && dwOutputType == other.dwOutputType;
    }
};
