#pragma once

// The auxiliary inputs of a Kavri probe: two temperature inputs and two pulse inputs.

#include "model/RecordCompare.h"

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

    bool operator==(const KAVRISETTINGSSTRUCT& other) const {
        return FlagsMatch(bT1Log, other.bT1Log) && FlagsMatch(bT2Log, other.bT2Log) &&
               FlagsMatch(bP1Log, other.bP1Log) && FlagsMatch(bP2Log, other.bP2Log) &&
               FloatsMatch(fT1Depth, other.fT1Depth) && FloatsMatch(fT2Depth, other.fT2Depth) &&
               byP1Type == other.byP1Type && byP2Type == other.byP2Type &&
               FloatsMatch(fP1Pulse, other.fP1Pulse) && FloatsMatch(fP2Pulse, other.fP2Pulse);
    }
};
