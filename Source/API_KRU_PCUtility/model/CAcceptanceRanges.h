#pragma once

// Acceptance ranges set from the command line: the normalisation ranges of the configuration page
// (by address, with moisture and salinity defaults) and the reading ranges of the sensor test page.

#include <cstdint>
#include <map>

struct CNormalRanges {
    int nAirLow = 0;
    int nAirHigh = 0;
    int nWaterLow = 0;
    int nWaterHigh = 0;
    bool operator==(const CNormalRanges&) const = default;
};

struct CNormalSpan {
    int nLow = 0;
    int nHigh = 0;
    bool operator==(const CNormalSpan&) const = default;
};

struct CSFRange {
    float fLow = 0.0f;
    float fHigh = 0.0f;
    bool operator==(const CSFRange&) const = default;
};

// Per-address map with a moisture (kind 1) and a salinity (kind 2) default.
template <typename T> struct CAddressRangeMap {
    std::map<std::uint8_t, T> byAddress;
    T moistureDefault{};
    T salinityDefault{};

    // The entry for the address, else the default for kinds 1 and 2, else none.
    const T* Lookup(std::uint8_t byAddress_, std::uint8_t bySensorType) const {
        if (auto it = byAddress.find(byAddress_); it != byAddress.end())
            return &it->second;
        if (bySensorType == 1)
            return &moistureDefault;
        if (bySensorType == 2)
            return &salinityDefault;
        return nullptr;
    }
};

struct CIntRange {
    int nLow = 0;
    int nHigh = 0;
    bool IsSet() const { return nLow != 0 && nHigh != 0; }
    bool operator==(const CIntRange&) const = default;
};

struct CFloatRange {
    float fLow = 0.0f;
    float fHigh = 0.0f;
    bool IsSet() const { return fLow != 0.0f && fHigh != 0.0f; }
    bool operator==(const CFloatRange&) const = default;
};
