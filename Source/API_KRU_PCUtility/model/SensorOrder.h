#pragma once

// The order in which a probe's sensors are listed and saved: by kind, then depth, then address,
// with 'a'..'p' (and 33..48) taken as 'A'..'P'. The configuration list shows its rows in this
// order, and a configuration file lists them the same way whichever front end wrote it, so two
// backups of one probe compare line by line.

#include "model/SENSORINFOSTRUCT.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline int SensorNormalisedAddress(int nAddress) {
    if ((nAddress >= 33 && nAddress <= 48) || (nAddress >= 97 && nAddress <= 112))
        return nAddress - 32;
    return nAddress;
}

inline bool SensorBefore(std::uint8_t byTypeA, double dDepthA, int nAddressA, std::uint8_t byTypeB,
                         double dDepthB, int nAddressB) {
    if (byTypeA != byTypeB)
        return byTypeA < byTypeB;
    if (dDepthA != dDepthB)
        return dDepthA < dDepthB;
    return SensorNormalisedAddress(nAddressA) < SensorNormalisedAddress(nAddressB);
}

inline bool SensorBefore(const SENSORINFOSTRUCT& a, const SENSORINFOSTRUCT& b) {
    return SensorBefore(a.bySensorType, a.fDepth, a.byAddress, b.bySensorType, b.fDepth, b.byAddress);
}

// The sensors as the list holds them after adding them one by one: each goes before the first one
// it orders before, so sensors that order alike keep the order they came in. Inserting rather than
// sorting also stays well defined for a depth that compares with nothing (NaN).
inline std::vector<SENSORINFOSTRUCT> InSensorOrder(const std::vector<SENSORINFOSTRUCT>& aSensors) {
    std::vector<SENSORINFOSTRUCT> aOrdered;
    aOrdered.reserve(aSensors.size());
    for (const SENSORINFOSTRUCT& sensor : aSensors) {
        std::size_t nAt = 0;
        while (nAt < aOrdered.size() && !SensorBefore(sensor, aOrdered[nAt]))
            ++nAt;
        aOrdered.insert(aOrdered.begin() + static_cast<std::ptrdiff_t>(nAt), sensor);
    }
    return aOrdered;
}
