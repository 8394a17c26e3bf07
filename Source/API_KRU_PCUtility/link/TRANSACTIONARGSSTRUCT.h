#pragma once

// What a transaction sends beyond its operation number and argument. The worker fills it from the
// snapshot taken on the window's thread before it asks for the operation; the engine only reads it.
// Single values (indexes, baud rate, address, interval, tokens, time-outs, counts, state bytes)
// travel as the operation's argument instead.

#include "link/ZELP2DATETIMESTRUCT.h"
#include "model/INTERNETSETTINGSSTRUCT.h"
#include "model/MODBUSSETTINGSSTRUCT.h"
#include "model/NETWORKSETTINGSSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"
#include "model/SENSOROPINFOSTRUCT.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TRANSACTIONARGSSTRUCT {
    bool bExtendedFormat = false;               // "k" requests carry the extended-format byte
    std::uint8_t bySensorCount = 0;             // the probe's sensor count, repeated by "K"
    SENSORINFOSTRUCT sensor;                    // written by "K"; its address is handed over on a rejection
    std::uint8_t byOutputCount = 0;             // the probe's output count, repeated by "A"
    SENSOROPINFOSTRUCT output;                  // written by "A"; its number is handed over on a rejection
    std::uint8_t byMeasurement = 0;             // reading cycle number of "Mt"/"m"
    std::vector<std::uint8_t> abyTakeSelection; // sensors for "m"; empty: all, with "Mt"
    std::vector<std::uint8_t>
        abyReadingSelection;               // sensors for "drs"/"dcs" when nothing is taken selectively
    ZELP2DATETIMESTRUCT clock;             // "T"
    MODBUSSETTINGSSTRUCT modbus;           // "B"
    std::vector<std::uint8_t> abyTestData; // the test message, sent as it is
    INTERNETSETTINGSSTRUCT internet;       // port parameters, logger ID and destination URL
    std::vector<std::uint8_t> abyPortData; // bytes for the logger's external port
    std::optional<ZELP2DATETIMESTRUCT> sampleOrigin; // "UPS"; none sends all ones
    NETWORKSETTINGSSTRUCT network;                   // "NUS", "NPW" and the modem string pairs
    float fVoltage = 0.0f;                           // "V"
    std::uint8_t bySoftSerialKind = 'S';             // "HSN": 'S' or 'M'
    std::string strSoftSerial;
};
