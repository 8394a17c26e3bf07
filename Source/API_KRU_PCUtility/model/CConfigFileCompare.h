#pragma once

// What a configuration should look like after a trip through its file, and where two
// configurations differ. The writer uses both to prove a saved file reads back as written.

#include "model/CONFIGFILESTRUCT.h"

#include <string>

class CConfigFileCompare {
public:
    // The configuration as reading its file gives it back: decimals at the precision of their
    // column, depths clamped, the sensor kind rules applied, the inputs' flags as 0 or 1, and the
    // power-logging flags present exactly when the inputs are (they share one line; without a
    // power-logging record the line carries zeros).
    static CONFIGFILESTRUCT AsStored(const CONFIGFILESTRUCT& config);

    // The name of the first field that differs, as people know it ("Sensor 2 depth", "Logger ID",
    // "Baud rate"), or the page whose settings only one side holds; empty when the two agree. NaN equals NaN.
    // The two sensor fields the file does not hold (record length, opaque byte) are not compared.
    static std::string FirstDifference(const CONFIGFILESTRUCT& expected, const CONFIGFILESTRUCT& actual);

    // A decimal value after printing with nDecimals and reading back.
    static float Stored(float fValue, int nDecimals);
};
