#pragma once

// The periodic check's second half: the live values of the power and inputs pages, read on the
// worker thread after the identification and reported (OnPowerValues, OnInputValues) to the window,
// which hands them to the page.
//
// Each refresh ends at once when the run flag is cleared or the abort flag set (a workflow or a
// disconnect wants the probe); nothing is reported then.

#include "controller/LIVEVALUESSTRUCT.h"

#include <cstdint>
#include <vector>

class CProbeSession;

class CLiveValuesWorker {
public:
    explicit CLiveValuesWorker(CProbeSession& session) : m_session(session) {}

    // "v" 0, and with bBatterySolar "Gd" 2 and "gd" 2.
    void RefreshPower(bool bBatterySolar);
    // "Gd" 0 and "gd" 0 (pulse counts), then "Gd" 1 and "gd" 1 (temperatures).
    void RefreshInputs();

    // An answer of any other length than the probe's 8 bytes leaves the values invalid.
    static void DecodePulses(const std::vector<std::uint8_t>& abyAnswer, INPUTLIVESTRUCT& values);
    static void DecodeTemperatures(const std::vector<std::uint8_t>& abyAnswer, INPUTLIVESTRUCT& values);

private:
    // Asks for a measurement of the group and then its data; false when the run flag went.
    bool MeasureGroup(std::uint8_t byGroup);
    bool MayGoOn() const;

    CProbeSession& m_session;
};
