#pragma once

// What the window's thread hands the SDI-12 write worker. Besides the plain write request it needs
// every row of the configuration list as shown: a Tamlet level's air and water commands carry the
// counts of both its moisture and its salinity sensor, changed or not.

#include "controller/ESdi12Family.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDI12WRITEREQUESTSTRUCT {
    // config.sensors.aSensors: the changed rows; dwGroups and wNewAddress as for ZELP2.
    WRITEREQUESTSTRUCT write;
    ESdi12Family eFamily = ESdi12Family::Other;
    // The serial number shown; a probe that now reports another one is not written.
    std::string strSerialNumber;
    // Every row of the configuration list, as its cells show it.
    std::vector<SENSORINFOSTRUCT> aListRows;
    // Addresses of the moisture rows whose depth the probe reported (and which may be written).
    std::vector<std::uint8_t> abyDepthEditable;
};
