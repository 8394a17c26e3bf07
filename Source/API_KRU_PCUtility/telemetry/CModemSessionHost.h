#pragma once

// What a modem session needs from whoever drives it: a clock in whole seconds, the log, and the
// three notices. The Modem page implements it by posting messages to itself, so the session stays
// on the window's thread and knows nothing of windows; tests implement it with a fake clock.

#include <cstdint>
#include <string>

class CModemSessionHost {
public:
    virtual ~CModemSessionHost() = default;

    virtual std::int64_t NowSeconds() const = 0;
    virtual void WriteLogLine(const std::string& strLine) = 0;

    // A command is due: the host takes it with TakeCommand and sends it to the modem.
    virtual void OnCommandReady() = 0;
    // The published state changed.
    virtual void OnStatusChanged(int nState) = 0;
    // An APN session has a new APN to carry into the command strings.
    virtual void OnApnChanged() {}
};
