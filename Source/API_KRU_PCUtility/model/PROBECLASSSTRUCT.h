#pragma once

// What the name-mapping file says about the connected probe.

#include "model/SENSOROPINFOSTRUCT.h"

#include <cstdint>
#include <string>

enum EInterfaceClass : int {
    INTERFACE_NONE = 0,   // not classified
    INTERFACE_ANALOG = 1, // analog outputs
    INTERFACE_SDI12 = 2,  // SDI-12 interface
    INTERFACE_MODBUS = 3,
    INTERFACE_LOGGER = 4,
};

// Output range of an analog-output probe. The format letter is 'I' (whole numbers), 'D' (decimals, also
// the letter of the built-in defaults) or 'F'.
struct OUTPUTRANGESTRUCT {
    char chFormat = 'D';
    double dLow = 0.0;
    double dHigh = 5.0;
};

struct PROBECLASSSTRUCT {
    bool bMatched = false;                         // a record of the file matched the type text
    int nInterfaceClass = INTERFACE_NONE;          // EInterfaceClass
    std::uint32_t dwOutputType = OUTPUT_TYPE_NONE; // analog class only
    std::string strInterfaceName;                  // "Modbus", "SDI-12", "Duon/Ovin", "Voltage", ...
    bool bVOR = false;
    OUTPUTRANGESTRUCT outputRange; // analog class only
    std::string strOutputText;     // analog class only, for the analog outputs page
};
