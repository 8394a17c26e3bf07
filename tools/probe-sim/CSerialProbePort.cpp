#include "CSerialProbePort.h"

#include "CProbeResponder.h"
#include "CSimOptions.h"
#include "CTrafficLog.h"
#include "CVirtualProbe.h"

#include <array>
#include <cerrno>

namespace {

constexpr std::size_t MAX_PENDING = 256;
constexpr int MAX_READS_PER_WAKE = 64;
// A client that has stopped reading for this long is not coming back for the answers.
constexpr auto BLOCKED_LIMIT = std::chrono::seconds(2);
// After a hang-up without a reader, look again later instead of spinning on the event.
constexpr auto HANGUP_PAUSE = std::chrono::milliseconds(100);

} // namespace

CSerialProbePort::CSerialProbePort(CVirtualProbe& probe, CProbeResponder& responder, CTrafficLog& log,
                                   const SIMOPTIONSSTRUCT& options)
    : m_probe(probe), m_responder(responder), m_log(log), m_options(options) {}

bool CSerialProbePort::Open(std::string& strError) {
    if (!m_pty.Open(strError)) {
        return false;
    }
    if (!m_options.strLink.empty() && !m_pty.CreateLink(m_options.strLink, strError)) {
        return false;
    }
    if (!m_watch.Start(m_pty.SlavePath())) {
        m_log.Note("no open/close events for the pty; the line is not cleared between clients");
    }
    return true;
}

std::uint32_t CSerialProbePort::LineBaud() const {
    const std::uint32_t dwBaud = m_pty.PortBaud();
    return dwBaud != 0 ? dwBaud : 9600;
}

pollfd CSerialProbePort::MasterPollFd(Clock::time_point tNow) const {
    pollfd fd{};
    fd.fd = tNow < m_tMasterPausedUntil ? -1 : m_pty.MasterFd();
    fd.events = static_cast<short>(POLLIN | (m_bWriteBlocked ? POLLOUT : 0));
    return fd;
}

pollfd CSerialProbePort::WatchPollFd() const {
    pollfd fd{};
    fd.fd = m_watch.Fd();
    fd.events = POLLIN;
    return fd;
}

void CSerialProbePort::OnMasterEvents(short nRevents, Clock::time_point tNow) {
    if ((nRevents & POLLOUT) != 0) {
        m_bWriteBlocked = false;
    }
    if ((nRevents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        ReadLine(tNow);
    }
}

void CSerialProbePort::OnWatchEvents() {
    if (m_watch.HandleEvents()) {
        ClearLine("last client closed the port");
    }
}

void CSerialProbePort::ClearLine(const char* szWhy) {
    m_pty.DiscardQueued();
    m_pty.ReleaseExclusive();
    m_pacer.Clear();
    m_receiver.Reset();
    m_arrival.Reset();
    m_pending.clear();
    m_bWriteBlocked = false;
    m_log.Note(std::string(szWhy) + ": line cleared");
}

void CSerialProbePort::ReadLine(Clock::time_point tNow) {
    std::array<std::uint8_t, 4096> buffer{};
    for (int i = 0; i < MAX_READS_PER_WAKE; ++i) {
        const ssize_t n = m_pty.Read(buffer);
        if (n > 0) {
            TakeChunk(std::span(buffer).first(static_cast<std::size_t>(n)), tNow);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // No slave end open (EIO) or hang-up: nothing to read for now.
            m_tMasterPausedUntil = tNow + HANGUP_PAUSE;
        }
        break;
    }
}

void CSerialProbePort::TakeChunk(std::span<const std::uint8_t> chunk, Clock::time_point tNow) {
    if (m_arrival.Receive(chunk.size(), LineBaud(), tNow)) {
        m_receiver.BeginBurst();
    }
    for (RECEIVEDREQUESTSTRUCT& request : m_receiver.Feed(chunk)) {
        if (m_pending.size() >= MAX_PENDING) {
            m_log.Note("too many requests waiting; one dropped");
            continue;
        }
        const auto tArrived = m_arrival.ByteArrival(request.nEndOffset);
        m_pending.push_back(PENDINGREQUESTSTRUCT{std::move(request), tArrived});
    }
}

void CSerialProbePort::Service(Clock::time_point tNow) {
    ProcessArrived(tNow);
    WriteDue(tNow);
}

void CSerialProbePort::ProcessArrived(Clock::time_point tNow) {
    while (!m_pending.empty() && m_pending.front().tArrived <= tNow) {
        const PENDINGREQUESTSTRUCT pending = std::move(m_pending.front());
        m_pending.pop_front();
        Answer(pending);
    }
}

void CSerialProbePort::Answer(const PENDINGREQUESTSTRUCT& pending) {
    const auto frame = Zelp2DecodeFrame(pending.request.frameBytes);
    if (!frame) {
        m_log.Note("pty: malformed request frame ignored (" +
                   std::to_string(pending.request.frameBytes.size()) + " bytes)");
        return;
    }
    // The speed is read now, when the request is complete: the client may have switched meanwhile.
    const std::uint32_t dwPortBaud = m_pty.PortBaud();
    m_log.Request("pty", *frame, pending.request.nPreamble, dwPortBaud, Zelp2CheckCrcs(*frame));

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

void CSerialProbePort::WriteDue(Clock::time_point tNow) {
    if (m_bWriteBlocked) {
        if (tNow - m_tBlockedSince > BLOCKED_LIMIT) {
            ClearLine("nobody reads the port");
        }
        return;
    }
    const std::uint32_t dwBaud = LineBaud();
    for (;;) {
        const auto chunk = m_pacer.DueChunk(dwBaud, tNow);
        if (chunk.empty()) {
            return;
        }
        const ssize_t n = m_pty.Write(chunk);
        if (n > 0) {
            m_pacer.Written(static_cast<std::size_t>(n), dwBaud, tNow);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_bWriteBlocked = true;
            m_tBlockedSince = tNow;
        } else {
            m_pacer.Clear();
            m_log.Note("pty: write failed; pending output dropped");
        }
        return;
    }
}

std::optional<CSerialProbePort::Clock::time_point> CSerialProbePort::NextDeadline() const {
    std::optional<Clock::time_point> tNext;
    const auto consider = [&tNext](Clock::time_point t) {
        if (!tNext || t < *tNext) {
            tNext = t;
        }
    };
    if (!m_pending.empty()) {
        consider(m_pending.front().tArrived);
    }
    if (m_bWriteBlocked) {
        consider(m_tBlockedSince + BLOCKED_LIMIT);
    } else if (const auto tDue = m_pacer.NextDue(LineBaud())) {
        consider(*tDue);
    }
    if (m_tMasterPausedUntil != Clock::time_point{}) {
        const auto tNow = Clock::now();
        if (tNow < m_tMasterPausedUntil) {
            consider(m_tMasterPausedUntil);
        }
    }
    return tNext;
}
