#pragma once

// The SDI-12 interface with its probe on a pseudo-terminal. A pty carries neither the break nor
// the parity bit, so a command is recognised by its text alone: the bytes of one burst, masked to
// seven bits, up to and including "!". A command counts as arrived once its last character would
// have crossed a 1200 baud line (10 bits per character: start, 7 data, parity, stop); the answer
// line follows after the probe's turn-around and leaves at the same rate. While the client's port
// is not at 1200 baud the probe hears nothing, like any probe at the wrong rate.

#include "CLineArrivalClock.h"
#include "CLinePacer.h"
#include "CProbeLine.h"
#include "CPtyClientWatch.h"
#include "CPtyEndpoint.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>

struct SIMOPTIONSSTRUCT;
class CSdi12Probe;
class CFaultInjector;
class CTrafficLog;

class CSdi12ProbePort : public CProbeLine {
public:
    static constexpr std::uint32_t BAUD_RATE = 1200;
    // Time between a command's last character and the first character of the answer: the
    // marking a probe keeps before it talks, well inside the 15 ms a probe has.
    static constexpr std::chrono::milliseconds TURNAROUND{9};
    // Text without "!" beyond this is not a command: the line is noise.
    static constexpr std::size_t MAX_COMMAND = 256;

    CSdi12ProbePort(CSdi12Probe& probe, CFaultInjector& faults, CTrafficLog& log,
                    const SIMOPTIONSSTRUCT& options);

    bool Open(std::string& strError) override;
    const std::string& SlavePath() const override { return m_pty.SlavePath(); }

    pollfd MasterPollFd(Clock::time_point tNow) const override;
    pollfd WatchPollFd() const override;

    void OnMasterEvents(short nRevents, Clock::time_point tNow) override;
    void OnWatchEvents() override;
    void Service(Clock::time_point tNow) override;
    std::optional<Clock::time_point> NextDeadline() const override;

private:
    struct PENDINGCOMMANDSTRUCT {
        std::string strText;
        Clock::time_point tArrived;
    };

    void ReadLine(Clock::time_point tNow);
    void TakeChunk(std::span<const std::uint8_t> chunk, Clock::time_point tNow);
    void ProcessArrived(Clock::time_point tNow);
    void Answer(const PENDINGCOMMANDSTRUCT& pending);
    void Send(const std::string& strLine, Clock::time_point tNotBefore);
    void WriteDue(Clock::time_point tNow);
    void ClearLine(const char* szWhy);
    std::uint32_t LineBaud() const;

    CSdi12Probe& m_probe;
    CFaultInjector& m_faults;
    CTrafficLog& m_log;
    const SIMOPTIONSSTRUCT& m_options;

    CPtyEndpoint m_pty;
    CPtyClientWatch m_watch;
    CLineArrivalClock m_arrival;
    CLinePacer m_pacer;
    std::string m_strCommand; // characters of this burst since its last "!"
    std::deque<PENDINGCOMMANDSTRUCT> m_pending;

    bool m_bWriteBlocked = false;
    Clock::time_point m_tBlockedSince{};
    Clock::time_point m_tMasterPausedUntil{};
};
