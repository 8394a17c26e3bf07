#pragma once

// The probe on its serial line: the pseudo-terminal, the line-rate emulation both ways, the
// request receiver and the line clean-up when a client goes away. A request is handed to the
// responder only once it would have fully arrived, and only while the port runs at the probe's
// baud rate; the answer frames then leave through the pacer.

#include "CPtyProbePort.h"
#include "CRequestReceiver.h"

#include <deque>

struct SIMOPTIONSSTRUCT;
class CVirtualProbe;
class CProbeResponder;
class CTrafficLog;

class CSerialProbePort : public CPtyProbePort {
public:
    CSerialProbePort(CVirtualProbe& probe, CProbeResponder& responder, CTrafficLog& log,
                     const SIMOPTIONSSTRUCT& options);

private:
    struct PENDINGREQUESTSTRUCT {
        RECEIVEDREQUESTSTRUCT request;
        Clock::time_point tArrived;
    };

    void TakeChunk(std::span<const std::uint8_t> chunk, Clock::time_point tNow) override;
    void ProcessArrived(Clock::time_point tNow) override;
    void ClearRequests() override;
    std::optional<Clock::time_point> FirstArrival() const override;

    void Answer(const PENDINGREQUESTSTRUCT& pending);

    CVirtualProbe& m_probe;
    CProbeResponder& m_responder;

    CRequestReceiver m_receiver;
    std::deque<PENDINGREQUESTSTRUCT> m_pending;
};
