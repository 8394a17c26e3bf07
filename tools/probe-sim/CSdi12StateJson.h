#pragma once

// The SDI-12 probe in profile form: reads the "sdi12" section (and the identity fields an SDI-12
// identification reports) into an SDI12SIMSTATESTRUCT, and writes a state back as a complete
// profile that loads again.

#include "CProbeState.h"
#include "SDI12SIMSTATESTRUCT.h"

#include <nlohmann/json.hpp>
#include <string>

class CSdi12StateJson {
public:
    // identity: what CSimProfile and CProbeStateJson read from the identity section (serial number,
    // kind, swap serial number). False with a message naming the field on the first problem.
    static bool Load(const nlohmann::json& document, const std::string& strTypeText,
                     const SIMIDENTITYSTRUCT& identity, SDI12SIMSTATESTRUCT& state, std::string& strError);

    // original with the identity's serial number and kind and the "sdi12" section replaced.
    static nlohmann::json Save(const SDI12SIMSTATESTRUCT& state, const nlohmann::json& original);

    // Printable ASCII without "!": what an SDI-12 answer line may carry.
    static bool IsLineText(const std::string& str);
};
