#pragma once

// Timing of probe transactions, as the start-up options set it. Identification uses its own,
// shorter time-out so that a connection attempt at a wrong baud rate gives up quickly.

struct TRANSACTIONSETTINGSSTRUCT {
    int nRetries = 1;           // repeats after a time-out, 0..9
    int nIdentTimeoutMs = 2000; // identification mode
    int nTimeoutMs = 5000;      // every other transaction
    int nIdentPreambleMs = 18;  // wake-up preamble before identification
    int nPreambleMs = 18;       // wake-up preamble afterwards
};
