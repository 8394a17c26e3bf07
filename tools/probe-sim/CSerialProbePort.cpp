/*
 * Serves the virtual probe over the pseudo-terminal. Read chunks are timed by m_arrival at the
 * line baud and cut into request frames by m_receiver; each request then waits in m_pending with
 * the time its last byte would have arrived. ProcessArrived answers waiting requests in order once
 * their time has passed. Answer decodes and logs the frame, optionally echoes it, checks the
 * port's baud against the probe's and queues each reply on m_pacer at the arrival time plus the
 * reply's delay. ClearRequests drops both partial and waiting requests.
 */
#include "CSerialProbePort.h"

#include "CProbeResponder.h"
#include "CSimOptions.h"
#include "CTrafficLog.h"
#include "CVirtualProbe.h"

namespace {

// Once this many requests wait, further ones are logged and discarded while the older ones are
// kept.
constexpr std::size_t MAX_PENDING = 256;
// The line speed assumed while the port reports none.
constexpr std::uint32_t UNSET_PORT_BAUD = 9600;
// The line clock times each read as one chunk: keep the read size this port has always used.
constexpr std::size_t READ_CHUNK = 4096;

} // namespace

CSerialProbePort::CSerialProbePort(CVirtualProbe& probe, CProbeResponder& responder, CTrafficLog& log,
                                   const SIMOPTIONSSTRUCT& options)
    : CPtyProbePort(log, options, UNSET_PORT_BAUD, READ_CHUNK, "pty"), m_probe(probe),
      m_responder(responder) {}

void CSerialProbePort::TakeChunk(std::span<const std::uint8_t> chunk, Clock::time_point tNow) {
    // A true result from Receive starts a new burst in the receiver before the chunk's bytes are
    // fed.
    if (m_arrival.Receive(chunk.size(), LineBaud(), tNow)) {
        m_receiver.BeginBurst();
    }
    for (RECEIVEDREQUESTSTRUCT& request : m_receiver.Feed(chunk)) {
        if (m_pending.size() >= MAX_PENDING) {
            m_log.Note("too many requests waiting; one dropped");
            continue;
        }
        // The request counts as arrived when its final byte would have crossed the line at the
        // emulated speed.
        const auto tArrived = m_arrival.ByteArrival(request.nEndOffset);
        m_pending.push_back(PENDINGREQUESTSTRUCT{std::move(request), tArrived});
    }
}

void CSerialProbePort::ProcessArrived(Clock::time_point tNow) {
    // Stops at the first request whose arrival lies in the future, leaving it and everything
    // behind it for a later call.
    while (!m_pending.empty() && m_pending.front().tArrived <= tNow) {
        // Moved out before pop_front, which destroys the front element.
        const PENDINGREQUESTSTRUCT pending = std::move(m_pending.front());
        m_pending.pop_front();
        Answer(pending);
    }
}

void CSerialProbePort::Answer(const PENDINGREQUESTSTRUCT& pending) {
    const auto frame = Zelp2DecodeFrame(pending.request.frameBytes);
    // An undecodable frame gets no log entry as a request, no echo and no answer.
    if (!frame) {
        m_log.Note("pty: malformed request frame ignored (" +
                   std::to_string(pending.request.frameBytes.size()) + " bytes)");
        return;
    }
    // The speed is read now, when the request is complete: the client may have switched meanwhile.
    const std::uint32_t dwPortBaud = m_pty.PortBaud();
    m_log.Request("pty", *frame, pending.request.nPreamble, dwPortBaud, Zelp2CheckCrcs(*frame));

    // The echo is queued before the baud check, so a request sent at the wrong speed is still
    // echoed at its arrival time.
    if (m_options.bEcho && !m_pacer.Enqueue(pending.request.lineBytes, pending.tArrived)) {
        m_log.Note("pty: output queue full; echo dropped");
    }
    if (dwPortBaud != m_probe.BaudRate()) {
        m_log.Note("pty: port at " + std::to_string(dwPortBaud) + " baud, probe at " +
                   std::to_string(m_probe.BaudRate()) + ": not heard");
        return;
    }
    const auto replies = m_responder.Respond(*frame);
    if (replies.empty()) {
        m_log.Note("pty: no answer");
    }
    for (const SIMREPLYFRAMESTRUCT& reply : replies) {
        const auto tSend = pending.tArrived + reply.delay;
        // The noise line, the text plus CR LF, is queued ahead of each reply frame at the same
        // send time; an empty text sends just CR LF.
        if (m_options.bNoise) {
            std::vector<std::uint8_t> text(m_options.strNoise.begin(), m_options.strNoise.end());
            text.push_back('\r');
            text.push_back('\n');
            m_pacer.Enqueue(std::move(text), tSend);
        }
        m_log.Answer("pty", reply.frame, reply.bCorrupted ? "(CRC broken on purpose)" : nullptr);
        if (!m_pacer.Enqueue(Zelp2EncodeSerial(reply.frame), tSend)) {
            m_log.Note("pty: output queue full; answer dropped");
        }
    }
}

void CSerialProbePort::ClearRequests() {
    m_receiver.Reset();
    m_pending.clear();
}

std::optional<CSerialProbePort::Clock::time_point> CSerialProbePort::FirstArrival() const {
    // The front is the oldest waiting request, and its time is what the caller can wait for.
    return m_pending.empty() ? std::nullopt : std::optional(m_pending.front().tArrived);
}
