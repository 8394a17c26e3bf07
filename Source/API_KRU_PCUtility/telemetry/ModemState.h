#pragma once

// The numbered states of a modem session. The numbers are what the log file shows, so they never
// change; the names are shown in the session's status lines and the log.

#include <string>

namespace ModemState {

enum : int {
    Unknown = 0,
    WaitingPortReady = 1,
    WaitingPowerDown = 2, // the telemetry is still being powered down
    PortReady = 3,
    WaitingModemReady = 4,
    ModemReady = 5,
    ModemNotAvailable = 6,
    WaitingAtReady = 7,
    NoResponseFromModem = 8,
    AtReady = 9,
    CheckingSimCard = 10,
    SimCardNotPresent = 11,
    SimPinNotSupported = 12,
    SimCardPlugged = 13,
    WaitingPause = 14,
    WaitingEnd = 15,
    ReadingApn = 16,
    ReadApnFailed = 17,
    NoApnResult = 18,
    NoApnResultMatch = 19,
    ApnFormatFailed = 20,
    ApnRetrieved = 21,
    WritingApn = 22,
    ApnWritten = 23,
    ApnWriteFailed = 24,
    EnterApn = 25,
};

inline constexpr int COUNT = 26;

// The display name of a state; a number outside the table gives "Unknown".
const char* Name(int nState);

// The failure states after which the user has to enter the APN by hand.
bool IsManualApnState(int nState);

} // namespace ModemState
