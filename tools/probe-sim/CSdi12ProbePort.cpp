/*
 * Turns the bytes a client writes to the pty into SDI-12 commands and schedules the probe's
 * answers. TakeChunk cuts each burst into texts ending in "!", stamps each with the time its last
 * character would have crossed the line, and queues it in m_pending. ProcessArrived later hands
 * each command whose time has come to Answer, which checks the port speed, the address and the
 * fault injector before asking the probe. Answers leave through the pacer, while a rest held back
 * by the split fault sits in m_held and keeps every later answer queued behind it, so bytes leave
 * in order.
 */
#include "CSdi12ProbePort.h"

#include "CFaultInjector.h"
#include "CSdi12Probe.h"
#include "CSimOptions.h"
#include "CTrafficLog.h"

#include <algorithm>

namespace {

// Bounds the commands waiting for their arrival time; a complete command beyond this is dropped
// with a note and never answered.
constexpr std::size_t MAX_PENDING = 64;
// The line clock times each read as one chunk: keep the read size this port has always used.
constexpr std::size_t READ_CHUNK = 1024;
// One character at 1200 baud (10 bits), rounded up.
constexpr std::int64_t CHARACTER_MS = 9;

} // namespace

CSdi12ProbePort::CSdi12ProbePort(CSdi12Probe& probe, CFaultInjector& faults, CTrafficLog& log,
                                 const SIMOPTIONSSTRUCT& options)
    : CPtyProbePort(log, options, BAUD_RATE, READ_CHUNK, "sdi12"), m_probe(probe), m_faults(faults) {}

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
        // Masking to seven bits makes a byte with its top bit set compare as its ASCII character,
        // so "!" is found either way.
        m_strCommand += static_cast<char>(chunk[i] & 0x7F);
        if (m_strCommand.back() != '!') {
            // Only the last MAX_COMMAND characters are kept, so noise cannot grow the buffer, and
            // a command that fits behind the noise is still found whole at its "!".
            if (m_strCommand.size() > MAX_COMMAND) {
                m_strCommand.erase(0, m_strCommand.size() - MAX_COMMAND);
            }
            continue;
        }
        if (m_pending.size() < MAX_PENDING) {
            // The command's arrival is the time its "!" byte would have crossed the line, not the
            // time the chunk was read.
            m_pending.push_back(PENDINGCOMMANDSTRUCT{std::move(m_strCommand), m_arrival.ByteArrival(i)});
        } else {
            m_log.Note("sdi12: too many commands waiting; one dropped");
        }
        m_strCommand.clear();
    }
}

void CSdi12ProbePort::ProcessArrived(Clock::time_point tNow) {
    // Held-back rests are handed to the pacer only once due and front first; Send keeps their due
    // times non-decreasing, so none overtakes another.
    while (!m_held.empty() && m_held.front().tDue <= tNow) {
        if (!m_pacer.Enqueue(std::move(m_held.front().bytes), m_held.front().tDue)) {
            m_log.Note("sdi12: output queue full; held-back rest dropped");
        }
        m_held.pop_front();
    }
    // Commands are answered in arrival order, only once their modelled arrival time has passed.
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
    // The command is logged before this check, so commands sent at the wrong speed still show in
    // the traffic log.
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
    // With nReplyDelayMs 0 the answer may start 9 ms after the "!" arrived.
    const auto tReply = pending.tArrived + TURNAROUND + std::chrono::milliseconds(m_options.nReplyDelayMs);
    if (!SendSplit(pending.strText, answer.strLine, tReply)) {
        Send(answer.strLine, tReply);
    }
    if (answer.bLater) {
        // The later line is timed from the command's arrival, not from the answer, and goes
        // through Send so it still waits behind a held rest.
        Send(answer.strLaterLine, pending.tArrived + answer.laterDelay);
    }
}

void CSdi12ProbePort::Send(const std::string& strLine, Clock::time_point tNotBefore) {
    std::vector<std::uint8_t> bytes(strLine.begin(), strLine.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
    if (!m_held.empty()) {
        // The interface passes bytes on in order: a new answer waits behind a held-back rest.
        m_held.push_back(HELDTAILSTRUCT{std::move(bytes), std::max(tNotBefore, m_held.back().tDue)});
        return;
    }
    if (!m_pacer.Enqueue(std::move(bytes), tNotBefore)) {
        m_log.Note("sdi12: output queue full; answer dropped");
    }
}

bool CSdi12ProbePort::SendSplit(const std::string& strCommand, const std::string& strLine,
                                Clock::time_point tReply) {
    // Fires at most once for the life of this port, and only when the command text matches the
    // option exactly.
    if (m_bSplitDone || m_options.strSdi12SplitCommand.empty() ||
        strCommand != m_options.strSdi12SplitCommand) {
        return false;
    }
    m_bSplitDone = true;
    // The split point is clamped to the line: splitting "0+1.5" after 4 sends "0+1." first and
    // holds "5" with CR LF; splitting after 0 holds the whole line.
    const std::size_t nFirst = std::min(m_options.nSdi12SplitAfter, strLine.size());
    std::vector<std::uint8_t> rest(strLine.begin() + static_cast<std::ptrdiff_t>(nFirst), strLine.end());
    rest.push_back('\r');
    rest.push_back('\n');
    if (nFirst > 0 &&
        !m_pacer.Enqueue(
            std::vector<std::uint8_t>(strLine.begin(), strLine.begin() + static_cast<std::ptrdiff_t>(nFirst)),
            tReply)) {
        m_log.Note("sdi12: output queue full; answer dropped");
    }
    // The rest leaves once the first part has crossed the line and the gap has passed.
    const auto tFirstSent =
        tReply + std::chrono::milliseconds(CHARACTER_MS * static_cast<std::int64_t>(nFirst));
    m_held.push_back(
        HELDTAILSTRUCT{std::move(rest), tFirstSent + std::chrono::milliseconds(m_options.nSdi12SplitGapMs)});
    m_log.Note("sdi12: answer split after " + std::to_string(nFirst) + " characters on purpose");
    return true;
}

// Drops the partial command, every waiting command and every held-back rest; the pacer's queue and
// m_bSplitDone are left as they are.
void CSdi12ProbePort::ClearRequests() {
    m_strCommand.clear();
    m_pending.clear();
    m_held.clear();
}

// Returns the earlier of the next pending arrival and the next held due time, or nothing when both
// queues are empty.
std::optional<CSdi12ProbePort::Clock::time_point> CSdi12ProbePort::FirstArrival() const {
    std::optional<Clock::time_point> tFirst;
    if (!m_pending.empty()) {
        tFirst = m_pending.front().tArrived;
    }
    if (!m_held.empty() && (!tFirst || m_held.front().tDue < *tFirst)) {
        tFirst = m_held.front().tDue;
    }
    return tFirst;
}
