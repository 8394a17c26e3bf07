#pragma once

// The probe state in profile form: reads every section of a profile except the identity's fixed
// fields (CSimProfile reads those) into a CProbeState, and writes a state back as a complete
// profile, so a saved state can be loaded again as a profile.

#include "CProbeState.h"

#include <nlohmann/json.hpp>
#include <string>

class CProbeStateJson {
public:
    // Fills state from the document's sections; state.identity must already hold the identity
    // fields CSimProfile read. False with a message naming the field on the first problem.
    static bool Load(const nlohmann::json& document, CProbeState& state, std::string& strError);

    // original with the sections the state owns replaced by the state's values; other sections
    // and fields (supportedCommands, firmware...) are kept as they were.
    static nlohmann::json Save(const CProbeState& state, const nlohmann::json& original);

    // "YYYY-MM-DD HH:MM:SS"
    static std::string DateTimeText(const SIMDATETIMESTRUCT& time);
    static bool ParseDateTime(const std::string& str, SIMDATETIMESTRUCT& time);
};
