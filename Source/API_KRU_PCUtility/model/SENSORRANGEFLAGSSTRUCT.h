#pragma once

// The four range flags of a configuration-list row, in the row's order. Each is 1 when its check
// failed. Computed for moisture and salinity rows only; other rows keep all four at 0.

#include <cstdint>

struct SENSORRANGEFLAGSSTRUCT {
    std::uint8_t byAirOutOfRange = 0;   // air count outside its expected range
    std::uint8_t bySpanError = 0;       // air - water outside its expected span
    std::uint8_t byWaterOutOfRange = 0; // water count outside its expected range
    std::uint8_t bySFError = 0;         // air / (air - water) outside its scaled-frequency range

    bool AnyCountFlag() const { return byAirOutOfRange != 0 || bySpanError != 0 || byWaterOutOfRange != 0; }
    bool Any() const { return AnyCountFlag() || bySFError != 0; }
    bool operator==(const SENSORRANGEFLAGSSTRUCT&) const = default;
};
