#pragma once

// The probe on its serial line: the pseudo-terminal, the line-rate emulation both ways, the
// request receiver and the line clean-up when a client goes away. A request is handed to the
// responder only once it would have fully arrived, and only while the port runs at the probe's
// baud rate; the answer frames then leave through the pacer.

#include "CLineArrivalClock.h"
#include "CLinePacer.h"
#include "CProbeLine.h"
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

class CSerialProbePort : public CProbeLine {
public:
    CSerialProbePort(CVirtualProbe& probe, CProbeResponder& responder, CTrafficLog& log,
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
