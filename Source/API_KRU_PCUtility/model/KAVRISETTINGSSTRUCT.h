#pragma once

// The auxiliary inputs of a Kavri probe: two temperature inputs and two pulse inputs.

#include <cstdint>

// Pulse sensor types as list indexes.
inline constexpr std::uint8_t PULSE_TYPE_RAINFALL = 0;
inline constexpr std::uint8_t PULSE_TYPE_IRRIGATION = 1;
inline constexpr std::uint8_t PULSE_TYPE_FLOW = 2; // amount per pulse in litres; the others in mm

struct KAVRISETTINGSSTRUCT {
    std::int32_t bT1Log = 0;
    std::int32_t bT2Log = 0;
    std::int32_t bP1Log = 0;
    std::int32_t bP2Log = 0;
    float fT1Depth = 0.0f;
    float fT2Depth = 0.0f;
    std::uint8_t byP1Type = PULSE_TYPE_RAINFALL;
    std::uint8_t byP2Type = PULSE_TYPE_RAINFALL;
    float fP1Pulse = 0.0f;
    float fP2Pulse = 0.0f;
};
