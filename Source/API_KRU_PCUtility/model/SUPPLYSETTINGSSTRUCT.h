#pragma once

// The power page's supply-voltage thresholds, in volts.

#include "model/RecordCompare.h"

#include <cstdint>

struct SUPPLYSETTINGSSTRUCT {
    float fDisableProbe = 0.0f;       // the probe switches itself off below this
    float fEnableProbe = 0.0f;        // and back on at this; must exceed fDisableProbe
    float fDisableTelem = 0.0f;       // telemetry is disabled below this
    std::int32_t bLowerThreshold = 0; // "Enable Lower Threshold"; Duon and Kavri probes only

    bool operator==(const SUPPLYSETTINGSSTRUCT& other) const {
        return FloatsMatch(fDisableProbe, other.fDisableProbe) &&
               FloatsMatch(fEnableProbe, other.fEnableProbe) &&
               FloatsMatch(fDisableTelem, other.fDisableTelem) &&
               FlagsMatch(bLowerThreshold, other.bLowerThreshold);
    }
};
