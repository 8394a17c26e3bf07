#pragma once

// A whole configuration as one configuration file holds it. Every section but the sensors is
// optional: a probe without the feature has no page and so no record, the writer leaves its section
// out, and the reader produces the record only when the file (or the caller's starting value) has it.

#include "model/ProbeRecords.h"

#include <optional>
#include <vector>

struct CONFIGFILESTRUCT {
    std::vector<SENSORINFOSTRUCT> aSensors;
    std::vector<SENSOROPINFOSTRUCT> aOutputs; // an empty list writes no analog output section
    std::optional<MODBUSSETTINGSSTRUCT> modbus;
    std::optional<INTERNETSETTINGSSTRUCT> internet;
    std::optional<NETWORKSETTINGSSTRUCT> network;
    std::optional<KAVRISETTINGSSTRUCT> kavri;
    std::optional<SUPPLYSETTINGSSTRUCT> supply;
    std::optional<POWERLOGSETTINGSSTRUCT> powerLog; // stored only together with kavri
    std::optional<CLOCKINTERVALSTRUCT> clockInterval;
    std::optional<PROBESETTINGSSTRUCT> probe;
};
