#include "CSdi12ProbePort.h"

#include "CFaultInjector.h"
#include "CSdi12Probe.h"
#include "CSimOptions.h"
#include "CTrafficLog.h"

#include <array>
#include <cerrno>

namespace {

constexpr std::size_t MAX_PENDING = 64;
constexpr int MAX_READS_PER_WAKE = 64;
// A client that has stopped reading for this long is not coming back for the answers.
constexpr auto BLOCKED_LIMIT = std::chrono::seconds(2);
// After a hang-up without a reader, look again later instead of spinning on the event.
constexpr auto HANGUP_PAUSE = std::chrono::milliseconds(100);

} // namespace

CSdi12ProbePort::CSdi12ProbePort(CSdi12Probe& probe, CFaultInjector& faults, CTrafficLog& log,
                                 const SIMOPTIONSSTRUCT& options)
    : m_probe(probe), m_faults(faults), m_log(log), m_options(options) {}

bool CSdi12ProbePort::Open(std::string& strError) {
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

std::uint32_t CSdi12ProbePort::LineBaud() const {
    const std::uint32_t dwBaud = m_pty.PortBaud();
    return dwBaud != 0 ? dwBaud : BAUD_RATE;
}

pollfd CSdi12ProbePort::MasterPollFd(Clock::time_point tNow) const {
    pollfd fd{};
    fd.fd = tNow < m_tMasterPausedUntil ? -1 : m_pty.MasterFd();
    fd.events = static_cast<short>(POLLIN | (m_bWriteBlocked ? POLLOUT : 0));
    return fd;
}

pollfd CSdi12ProbePort::WatchPollFd() const {
    pollfd fd{};
    fd.fd = m_watch.Fd();
    fd.events = POLLIN;
    return fd;
}

void CSdi12ProbePort::OnMasterEvents(short nRevents, Clock::time_point tNow) {
    if ((nRevents & POLLOUT) != 0) {
        m_bWriteBlocked = false;
    }
    if ((nRevents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        ReadLine(tNow);
    }
}

void CSdi12ProbePort::OnWatchEvents() {
    if (m_watch.HandleEvents()) {
        ClearLine("last client closed the port");
    }
}

void CSdi12ProbePort::ClearLine(const char* szWhy) {
    m_pty.DiscardQueued();
    m_pty.ReleaseExclusive();
    m_pacer.Clear();
    m_arrival.Reset();
    m_strCommand.clear();
    m_pending.clear();
    m_bWriteBlocked = false;
    m_log.Note(std::string(szWhy) + ": line cleared");
}

void CSdi12ProbePort::ReadLine(Clock::time_point tNow) {
    std::array<std::uint8_t, 1024> buffer{};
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
            m_tMasterPausedUntil = tNow + HANGUP_PAUSE;
        }
        break;
    }
}

void CSdi12ProbePort::TakeChunk(std::span<const std::uint8_t> chunk, Clock::time_point tNow) {
    if (m_arrival.Receive(chunk.size(), LineBaud(), tNow)) {
        // The recorder talks again: whatever was left of a command before is gone, and a probe
        // stops sending (a real one on the break that comes first).
        m_strCommand.clear();
        if (m_pacer.HasPending()) {
            m_pacer.Clear();
            m_log.Note("sdi12: new command; unsent answer dropped");
        }
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        m_strCommand += static_cast<char>(chunk[i] & 0x7F);
        if (m_strCommand.back() != '!') {
            if (m_strCommand.size() > MAX_COMMAND) {
                m_strCommand.erase(0, m_strCommand.size() - MAX_COMMAND);
            }
            continue;
        }
        if (m_pending.size() < MAX_PENDING) {
            m_pending.push_back(PENDINGCOMMANDSTRUCT{std::move(m_strCommand), m_arrival.ByteArrival(i)});
        } else {
            m_log.Note("sdi12: too many commands waiting; one dropped");
        }
        m_strCommand.clear();
    }
}

void CSdi12ProbePort::Service(Clock::time_point tNow) {
    ProcessArrived(tNow);
    WriteDue(tNow);
}

void CSdi12ProbePort::ProcessArrived(Clock::time_point tNow) {
    while (!m_pending.empty() && m_pending.front().tArrived <= tNow) {
        const PENDINGCOMMANDSTRUCT pending = std::move(m_pending.front());
        m_pending.pop_front();
        Answer(pending);
    }
}

void CSdi12ProbePort::Answer(const PENDINGCOMMANDSTRUCT& pending) {
    // The speed is read now, when the command is complete: the client may have switched meanwhile.
    const std::uint32_t dwPortBaud = m_pty.PortBaud();
    m_log.Sdi12Command(pending.strText, dwPortBaud);
    if (dwPortBaud != BAUD_RATE) {
        m_log.Note("sdi12: port at " + std::to_string(dwPortBaud) + " baud: not heard");
        return;
    }
    if (!m_probe.IsAddressed(pending.strText)) {
        return; // another probe's command, or noise
    }
    if (!m_faults.TakeAnswerSlot()) {
        m_log.Note("sdi12: muted");
        return;
    }
    const SDI12SIMANSWERSTRUCT answer = m_probe.Respond(pending.strText, pending.tArrived);
    if (!answer.bAnswer) {
        m_log.Note("sdi12: no answer");
        return;
    }
    if (m_faults.DrawDrop()) {
        m_log.Sdi12Answer(answer.strLine, "(dropped on purpose)");
        return;
    }
    m_log.Sdi12Answer(answer.strLine);
    const auto tReply = pending.tArrived + TURNAROUND + std::chrono::milliseconds(m_options.nReplyDelayMs);
    Send(answer.strLine, tReply);
    if (answer.bLater) {
        Send(answer.strLaterLine, pending.tArrived + answer.laterDelay);
    }
}

void CSdi12ProbePort::Send(const std::string& strLine, Clock::time_point tNotBefore) {
    std::vector<std::uint8_t> bytes(strLine.begin(), strLine.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
    if (!m_pacer.Enqueue(std::move(bytes), tNotBefore)) {
        m_log.Note("sdi12: output queue full; answer dropped");
    }
}

void CSdi12ProbePort::WriteDue(Clock::time_point tNow) {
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
            m_log.Note("sdi12: write failed; pending output dropped");
        }
        return;
    }
}

std::optional<CSdi12ProbePort::Clock::time_point> CSdi12ProbePort::NextDeadline() const {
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
    if (m_tMasterPausedUntil != Clock::time_point{} && Clock::now() < m_tMasterPausedUntil) {
        consider(m_tMasterPausedUntil);
    }
    return tNext;
}
