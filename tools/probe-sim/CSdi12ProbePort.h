#pragma once

// The SDI-12 interface with its probe on a pseudo-terminal. A pty carries neither the break nor
// the parity bit, so a command is recognised by its text alone: the bytes of one burst, masked to
// seven bits, up to and including "!". A command counts as arrived once its last character would
// have crossed a 1200 baud line (10 bits per character: start, 7 data, parity, stop); the answer
// line follows after the probe's turn-around and leaves at the same rate. While the client's port
// is not at 1200 baud the probe hears nothing, like any probe at the wrong rate.

#include "CPtyProbePort.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

struct SIMOPTIONSSTRUCT;
class CSdi12Probe;
class CFaultInjector;
class CTrafficLog;

class CSdi12ProbePort : public CPtyProbePort {
public:
    static constexpr std::uint32_t BAUD_RATE = 1200;
    // Time between a command's last character and the first character of the answer: the
    // marking a probe keeps before it talks, well inside the 15 ms a probe has.
    static constexpr std::chrono::milliseconds TURNAROUND{9};
    // Text without "!" beyond this is not a command: the line is noise.
    static constexpr std::size_t MAX_COMMAND = 256;

    CSdi12ProbePort(CSdi12Probe& probe, CFaultInjector& faults, CTrafficLog& log,
                    const SIMOPTIONSSTRUCT& options);

private:
    struct PENDINGCOMMANDSTRUCT {
        std::string strText;
        Clock::time_point tArrived;
    };

    void TakeChunk(std::span<const std::uint8_t> chunk, Clock::time_point tNow) override;
    void ProcessArrived(Clock::time_point tNow) override;
    void ClearRequests() override;
    std::optional<Clock::time_point> FirstArrival() const override;

    // The rest of an answer that the interface holds back (--sdi12-split-answer), and answers
    // queued behind it. It is the interface's buffer, not the probe talking, so a new command
    // does not stop it.
    struct HELDTAILSTRUCT {
        std::vector<std::uint8_t> bytes;
        Clock::time_point tDue;
    };

    void Answer(const PENDINGCOMMANDSTRUCT& pending);
    void Send(const std::string& strLine, Clock::time_point tNotBefore);
    // Sends the answer line in two parts when the split fault names this command (once).
    bool SendSplit(const std::string& strCommand, const std::string& strLine, Clock::time_point tReply);

    CSdi12Probe& m_probe;
    CFaultInjector& m_faults;

    std::string m_strCommand; // characters of this burst since its last "!"
    std::deque<PENDINGCOMMANDSTRUCT> m_pending;
    std::deque<HELDTAILSTRUCT> m_held;
    bool m_bSplitDone = false;
};
