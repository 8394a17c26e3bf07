#pragma once

// Codes of the sensor lists' change check with validation.

enum ESensorListCheckCode : int {
    LIST_CHECK_OK = 0,
    LIST_CHECK_DEPTHS_NOT_UNIQUE = 1,     // two moisture sensors share a depth
    LIST_CHECK_WATER_NOT_BELOW_AIR = 3,   // a water count at or above its air count
    LIST_CHECK_ZERO_DEPTH_CANCELLED = 13, // the user cancelled at the zero-depth question
};
