#pragma once

// Field comparisons for the records' operator==, for the two kinds of field a defaulted comparison
// gets wrong. A float holds NaN when the value is absent, and NaN never equals itself: compared
// with ==, a record holding an absent value would differ from its own copy, so a page holding it
// could never be clean. A bool32 is a truth value: every non-zero value means the same.

#include <cmath>
#include <cstdint>

inline bool FloatsMatch(float fA, float fB) {
    return (std::isnan(fA) && std::isnan(fB)) || fA == fB;
}

inline bool FlagsMatch(std::int32_t nA, std::int32_t nB) {
    return (nA != 0) == (nB != 0);
}
