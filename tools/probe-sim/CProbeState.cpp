#include "CProbeState.h"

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
