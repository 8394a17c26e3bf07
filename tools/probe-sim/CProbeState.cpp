/*
 * Linear searches over the state's sensor list and its list of ignored write fields.
 */
#include "CProbeState.h"

#include <string>

// Returns the first sensor with that address, or null when none has it. If two sensors share an
// address, only the earlier one is ever found.
SIMSENSORSTRUCT* CProbeState::SensorByAddress(std::uint8_t byAddress) {
    for (SIMSENSORSTRUCT& sensor : sensors) {
        if (sensor.byAddress == byAddress) {
            return &sensor;
        }
    }
    return nullptr;
}

const SIMSENSORSTRUCT* CProbeState::SensorByAddress(std::uint8_t byAddress) const {
    for (const SIMSENSORSTRUCT& sensor : sensors) {
        if (sensor.byAddress == byAddress) {
            return &sensor;
        }
    }
    return nullptr;
}

// A field matches only when its whole name is equal, with case counted.
bool CProbeState::IgnoresWrite(const std::string& strField) const {
    for (const std::string& strIgnored : ignoredWrites) {
        if (strIgnored == strField) {
            return true;
        }
    }
    return false;
}
