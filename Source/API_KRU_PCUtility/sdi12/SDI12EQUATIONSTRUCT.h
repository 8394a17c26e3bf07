#pragma once

// Calibration equation of one sensor level as the probe stores it: the moisture coefficients A, B
// and C, then optionally the moisture D with the salinity D, then optionally the sensor depth.
// An absent value is a quiet NaN.

#include <limits>

struct SDI12EQUATIONSTRUCT {
    static constexpr float ABSENT = std::numeric_limits<float>::quiet_NaN();

    float fA = ABSENT;
    float fB = ABSENT;
    float fC = ABSENT;
    float fD = ABSENT;         // moisture D
    float fSalinityD = ABSENT; // salinity D
    float fDepth = ABSENT;
};
