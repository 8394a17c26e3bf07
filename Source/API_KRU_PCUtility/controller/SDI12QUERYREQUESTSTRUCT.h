#pragma once

// What the window's thread hands the SDI-12 query worker: which page asked, the probe's family, the
// sensors by kind (they decide which measurement groups are asked for) and the sensor test page's
// selection.

#include "controller/ESdi12Family.h"
#include "controller/QUERYREQUESTSTRUCT.h"

#include <cstdint>
#include <vector>

struct SDI12QUERYREQUESTSTRUCT {
    EQueryTarget eTarget = EQueryTarget::SensorTestPage;
    ESdi12Family eFamily = ESdi12Family::Other;
    // Configuration page: the "Low/Water" header was clicked (otherwise "High/Air").
    bool bWater = false;
    // Sensor test page: the selected addresses; empty: every sensor is shown.
    std::vector<std::uint8_t> abySelection;
    int nMoisture = 0;
    int nSalinity = 0;
    int nTemperature = 0;
    int nHumidity = 0;

    // Counts sensors by address: up to 64 moisture, up to 128 salinity, up to 192 temperature,
    // above that humidity.
    void CountAddresses(const std::vector<std::uint8_t>& abyAddresses) {
        nMoisture = nSalinity = nTemperature = nHumidity = 0;
        for (const std::uint8_t byAddress : abyAddresses) {
            if (byAddress <= 64)
                ++nMoisture;
            else if (byAddress <= 128)
                ++nSalinity;
            else if (byAddress <= 192)
                ++nTemperature;
            else
                ++nHumidity;
        }
    }
};
