#pragma once

// Answer to a start-measurement command: when the values will be ready and how many there are.

struct SDI12MEASUREMENTSTRUCT {
    int nSeconds = 0; // 0 to 999
    int nValues = 0;  // 0 to 99
};
