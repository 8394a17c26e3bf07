/*
 * Runs the poll-driven cycle shared by pty probe lines. The owner polls MasterPollFd and
 * WatchPollFd, passes their revents to OnMasterEvents and OnWatchEvents, calls Service, and waits
 * no longer than NextDeadline. Bytes read reach the subclass through TakeChunk. Output leaves
 * m_pacer in WriteDue only as fast as LineBaud allows. A blocked write and a hang-up are kept as
 * time points, so a stalled or absent client leads to a clear-up or a pause rather than a busy
 * loop.
 */
#include "CPtyProbePort.h"

#include "CSimOptions.h"
#include "CTrafficLog.h"

#include <cerrno>
#include <utility>

namespace {

// Bounds one wake's reading, so a client sending without pause cannot starve writing: after 64
// reads of nReadChunk bytes, the rest waits for the next poll.
constexpr int MAX_READS_PER_WAKE = 64;
// A client that has stopped reading for this long is not coming back for the answers.
constexpr auto BLOCKED_LIMIT = std::chrono::seconds(2);
// After a hang-up without a reader, look again later instead of spinning on the event.
constexpr auto HANGUP_PAUSE = std::chrono::milliseconds(100);

} // namespace

CPtyProbePort::CPtyProbePort(CTrafficLog& log, const SIMOPTIONSSTRUCT& options, std::uint32_t dwDefaultBaud,
                             std::size_t nReadChunk, std::string strLogTag)
    : m_log(log), m_options(options), m_dwDefaultBaud(dwDefaultBaud), m_strLogTag(std::move(strLogTag)),
      m_readBuffer(nReadChunk) {}

bool CPtyProbePort::Open(std::string& strError) {
    if (!m_pty.Open(strError)) {
        return false;
    }
    // An empty strLink means no link is made.
    if (!m_options.strLink.empty() && !m_pty.CreateLink(m_options.strLink, strError)) {
        return false;
    }
    if (!m_watch.Start(m_pty.SlavePath())) {
        m_log.Note("no open/close events for the pty; the line is not cleared between clients");
    }
    return true;
}

std::uint32_t CPtyProbePort::LineBaud() const {
    const std::uint32_t dwBaud = m_pty.PortBaud();
    // A client that never set a known speed makes PortBaud return 0, so a port built with
    // dwDefaultBaud 9600 paces at 9600.
    return dwBaud != 0 ? dwBaud : m_dwDefaultBaud;
}

pollfd CPtyProbePort::MasterPollFd(Clock::time_point tNow) const {
    pollfd fd{};
    // poll ignores an entry with a negative fd, so during the pause a hung-up master cannot wake
    // poll over and over.
    fd.fd = tNow < m_tMasterPausedUntil ? -1 : m_pty.MasterFd();
    // POLLOUT is asked for only while a write has blocked; a writable master would otherwise wake
    // poll all the time.
    fd.events = static_cast<short>(POLLIN | (m_bWriteBlocked ? POLLOUT : 0));
    return fd;
}

pollfd CPtyProbePort::WatchPollFd() const {
    pollfd fd{};
    fd.fd = m_watch.Fd();
    fd.events = POLLIN;
    return fd;
}

void CPtyProbePort::OnMasterEvents(short nRevents, Clock::time_point tNow) {
    if ((nRevents & POLLOUT) != 0) {
        m_bWriteBlocked = false;
    }
    if ((nRevents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        ReadLine(tNow);
    }
}

void CPtyProbePort::OnWatchEvents() {
    if (m_watch.HandleEvents()) {
        ClearLine("last client closed the port");
    }
}

void CPtyProbePort::ClearLine(const char* szWhy) {
    // Clears m_bWriteBlocked last, so the next WriteDue does not clear the line a second time for
    // the same stall.
    m_pty.DiscardQueued();
    m_pty.ReleaseExclusive();
    m_pacer.Clear();
    m_arrival.Reset();
    ClearRequests();
    m_bWriteBlocked = false;
    m_log.Note(std::string(szWhy) + ": line cleared");
}

void CPtyProbePort::ReadLine(Clock::time_point tNow) {
    const std::span<std::uint8_t> buffer(m_readBuffer);
    for (int i = 0; i < MAX_READS_PER_WAKE; ++i) {
        const ssize_t n = m_pty.Read(buffer);
        if (n > 0) {
            TakeChunk(buffer.first(static_cast<std::size_t>(n)), tNow);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Reached with n == 0 or an errno other than EINTR. EAGAIN or EWOULDBLOCK only means
        // drained and leaves the master polled as before.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // No slave end open (EIO) or hang-up: nothing to read for now.
            m_tMasterPausedUntil = tNow + HANGUP_PAUSE;
        }
        break;
    }
}

void CPtyProbePort::Service(Clock::time_point tNow) {
    ProcessArrived(tNow);
    WriteDue(tNow);
}

void CPtyProbePort::WriteDue(Clock::time_point tNow) {
    if (m_bWriteBlocked) {
        // Example: a write blocks at t, so Service calls up to t+2s just return; after that the
        // line is cleared and writing resumes from an empty pacer.
        if (tNow - m_tBlockedSince > BLOCKED_LIMIT) {
            ClearLine("nobody reads the port");
        }
        return;
    }
    const std::uint32_t dwBaud = LineBaud();
    for (;;) {
        // DueChunk yields what may go out by tNow at dwBaud. Written is told the count the pty
        // actually took, which may be less than the chunk.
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
            // A hard write error drops everything queued rather than retrying it on every wake.
            m_pacer.Clear();
            m_log.Note(m_strLogTag + ": write failed; pending output dropped");
        }
        return;
    }
}

std::optional<CPtyProbePort::Clock::time_point> CPtyProbePort::NextDeadline() const {
    std::optional<Clock::time_point> tNext = FirstArrival();
    const auto consider = [&tNext](Clock::time_point t) {
        if (!tNext || t < *tNext) {
            tNext = t;
        }
    };
    if (m_bWriteBlocked) {
        consider(m_tBlockedSince + BLOCKED_LIMIT);
    } else if (const auto tDue = m_pacer.NextDue(LineBaud())) {
        consider(*tDue);
    }
    // The zero check skips a pause that was never set, and a pause already over is not offered as
    // a deadline in the past. Clock::now() is used because no tNow is passed here.
    if (m_tMasterPausedUntil != Clock::time_point{} && Clock::now() < m_tMasterPausedUntil) {
        consider(m_tMasterPausedUntil);
    }
    return tNext;
}
