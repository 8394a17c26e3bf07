#pragma once

// What every probe line on a pseudo-terminal shares: opening the pty (and its link), watching for
// the last client to close it, reading what the client writes, pacing the answers out at the line
// rate and clearing the line when nobody is there any more. A port adds only how it cuts the
// arriving bytes into requests and how it answers them.

#include "CLineArrivalClock.h"
#include "CLinePacer.h"
#include "CProbeLine.h"
#include "CPtyClientWatch.h"
#include "CPtyEndpoint.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SIMOPTIONSSTRUCT;
class CTrafficLog;

class CPtyProbePort : public CProbeLine {
public:
    bool Open(std::string& strError) final;
    const std::string& SlavePath() const final { return m_pty.SlavePath(); }

    pollfd MasterPollFd(Clock::time_point tNow) const final;
    pollfd WatchPollFd() const final;

    void OnMasterEvents(short nRevents, Clock::time_point tNow) final;
    void OnWatchEvents() final;
    void Service(Clock::time_point tNow) final;
    std::optional<Clock::time_point> NextDeadline() const final;

protected:
    // dwDefaultBaud stands for the line speed while the port reports none; nReadChunk is the most
    // taken from the pty in one read (it decides where a burst is cut into chunks); strLogTag
    // starts the port's own notes.
    CPtyProbePort(CTrafficLog& log, const SIMOPTIONSSTRUCT& options, std::uint32_t dwDefaultBaud,
                  std::size_t nReadChunk, std::string strLogTag);

    // Bytes just read from the client, in arrival order.
    virtual void TakeChunk(std::span<const std::uint8_t> chunk, Clock::time_point tNow) = 0;
    // Answers every request whose last byte has arrived by tNow.
    virtual void ProcessArrived(Clock::time_point tNow) = 0;
    // Forgets half-read and waiting requests when the line is cleared.
    virtual void ClearRequests() = 0;
    // When the oldest waiting request will have arrived, if one waits.
    virtual std::optional<Clock::time_point> FirstArrival() const = 0;

    std::uint32_t LineBaud() const;

    CTrafficLog& m_log;
    const SIMOPTIONSSTRUCT& m_options;

    CPtyEndpoint m_pty;
    CLineArrivalClock m_arrival;
    CLinePacer m_pacer;

private:
    void ReadLine(Clock::time_point tNow);
    void WriteDue(Clock::time_point tNow);
    void ClearLine(const char* szWhy);

    const std::uint32_t m_dwDefaultBaud;
    const std::string m_strLogTag;
    std::vector<std::uint8_t> m_readBuffer;

    CPtyClientWatch m_watch;

    bool m_bWriteBlocked = false;
    Clock::time_point m_tBlockedSince{};
    Clock::time_point m_tMasterPausedUntil{};
};
