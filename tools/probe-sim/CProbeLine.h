#pragma once

// A probe's serial line as the simulator's poll loop sees it: the descriptors to wait on, the
// events to hand over and the next moment something is due. The ZELP2 probe port and the SDI-12
// interface port both serve a pseudo-terminal this way.

#include <chrono>
#include <optional>
#include <poll.h>
#include <string>

class CProbeLine {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~CProbeLine() = default;

    virtual bool Open(std::string& strError) = 0;
    virtual const std::string& SlavePath() const = 0;

    // Descriptors to wait on (fd -1 when not wanted right now).
    virtual pollfd MasterPollFd(Clock::time_point tNow) const = 0;
    virtual pollfd WatchPollFd() const = 0;

    virtual void OnMasterEvents(short nRevents, Clock::time_point tNow) = 0;
    virtual void OnWatchEvents() = 0;
    // Hands arrived requests to the probe and writes what is due.
    virtual void Service(Clock::time_point tNow) = 0;
    virtual std::optional<Clock::time_point> NextDeadline() const = 0;
};
