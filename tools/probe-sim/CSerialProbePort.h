#pragma once

// The probe on its serial line: the pseudo-terminal, the line-rate emulation both ways, the
// request receiver and the line clean-up when a client goes away. A request is handed to the
// responder only once it would have fully arrived, and only while the port runs at the probe's
// baud rate; the answer frames then leave through the pacer.

#include "CLineArrivalClock.h"
#include "CLinePacer.h"
#include "CPtyClientWatch.h"
#include "CPtyEndpoint.h"
#include "CRequestReceiver.h"

#include <chrono>
#include <deque>
#include <optional>
#include <poll.h>
#include <string>

struct SIMOPTIONSSTRUCT;
class CVirtualProbe;
class CProbeResponder;
class CTrafficLog;

class CSerialProbePort {
public:
    using Clock = std::chrono::steady_clock;

    CSerialProbePort(CVirtualProbe& probe, CProbeResponder& responder, CTrafficLog& log,
                     const SIMOPTIONSSTRUCT& options);

    bool Open(std::string& strError);
    const std::string& SlavePath() const { return m_pty.SlavePath(); }

    // Descriptors to wait on (fd -1 when not wanted right now).
    pollfd MasterPollFd(Clock::time_point tNow) const;
    pollfd WatchPollFd() const;

    void OnMasterEvents(short nRevents, Clock::time_point tNow);
    void OnWatchEvents();
    // Hands arrived requests to the probe and writes what is due.
    void Service(Clock::time_point tNow);
    std::optional<Clock::time_point> NextDeadline() const;

private:
    struct PENDINGREQUESTSTRUCT {
        RECEIVEDREQUESTSTRUCT request;
        Clock::time_point tArrived;
    };

    void ReadLine(Clock::time_point tNow);
    void TakeChunk(std::span<const std::uint8_t> chunk, Clock::time_point tNow);
    void ProcessArrived(Clock::time_point tNow);
    void Answer(const PENDINGREQUESTSTRUCT& pending);
    void WriteDue(Clock::time_point tNow);
    void ClearLine(const char* szWhy);
    std::uint32_t LineBaud() const;

    CVirtualProbe& m_probe;
    CProbeResponder& m_responder;
    CTrafficLog& m_log;
    const SIMOPTIONSSTRUCT& m_options;

    CPtyEndpoint m_pty;
    CPtyClientWatch m_watch;
    CLineArrivalClock m_arrival;
    CRequestReceiver m_receiver;
    CLinePacer m_pacer;
    std::deque<PENDINGREQUESTSTRUCT> m_pending;

    bool m_bWriteBlocked = false;
    Clock::time_point m_tBlockedSince{};
    Clock::time_point m_tMasterPausedUntil{};
};
