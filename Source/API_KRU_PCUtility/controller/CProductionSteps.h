#pragma once

// The production line's steps inside the connect worker: the QA string of an SDI-12 probe, its
// probe type and serial number and the check that the probe took them; for a ZELP2 probe the
// factory serial number and the settable serial number. Results go into the session's identity
// (strQaString, bProductionAccepted); failures are said through the session's listener.

#include "controller/CProductionHooks.h"

inline constexpr const char* PRODUCTION_QA_READ_FAILED_TEXT = "Error retrieving QA string";
inline constexpr const char* PRODUCTION_QA_UNTESTED_TEXT =
    "The QA string is empty. This probe has not been tested.";
inline constexpr const char* PRODUCTION_QA_MUST_TEST_TEXT =
    "The QA string is empty. The probe must be tested before it can be configured.";
inline constexpr const char* PRODUCTION_PROBE_TYPE_FAILED_TEXT =
    "Error setting probe type. Probe may be already configured.";
inline constexpr const char* PRODUCTION_SERIAL_FAILED_TEXT =
    "Error setting serial number. Probe may be already configured.";

class CProductionSteps : public CProductionHooks {
public:
    static constexpr int IDENTIFY_ATTEMPTS = 25;
    static constexpr int IDENTIFY_GAP_MS = 500;

    bool Sdi12Identified(CProbeSession& session, const CONNECTREQUESTSTRUCT& request) override;
    void Zelp2Identified(CProbeSession& session, const CONNECTREQUESTSTRUCT& request) override;
};
