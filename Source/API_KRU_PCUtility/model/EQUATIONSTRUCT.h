#pragma once

// The calibration coefficients of one sensor as the equation text carries them. A quiet NaN marks a
// coefficient that is absent (D is optional; the two-number form has no D).

#include <limits>

struct EQUATIONSTRUCT {
    float fA = std::numeric_limits<float>::quiet_NaN();
    float fB = std::numeric_limits<float>::quiet_NaN();
    float fC = std::numeric_limits<float>::quiet_NaN();
    float fD = std::numeric_limits<float>::quiet_NaN();
};
