#pragma once

// The power page's "Logged" check boxes. A fresh record logs the supply voltage only.

#include "model/RecordCompare.h"

#include <cstdint>

struct POWERLOGSETTINGSSTRUCT {
    std::int32_t bLogSupplyVoltage = 1;  // "Probe Supply Voltage"
    std::int32_t bLogBatteryVoltage = 0; // "Battery Voltage"
    std::int32_t bLogSolarVoltage = 0;   // "Solar Voltage"
    std::int32_t bLogSolarCharge = 0;    // "Solar Charge"

    bool operator==(const POWERLOGSETTINGSSTRUCT& other) const {
        return FlagsMatch(bLogSupplyVoltage, other.bLogSupplyVoltage) &&
               FlagsMatch(bLogBatteryVoltage, other.bLogBatteryVoltage) &&
               FlagsMatch(bLogSolarVoltage, other.bLogSolarVoltage) &&
               FlagsMatch(bLogSolarCharge, other.bLogSolarCharge);
    }
};
