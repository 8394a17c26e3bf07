#pragma once

// An in-process transport for tests: the link writes into it and listens to it like any other
// transport, while the test holds the probe end. The probe end feeds bytes or datagrams (on the
// feeding thread, which then plays the transport's reader thread), sees every write of the link,
// makes the line go away and can feed answers at any time, late ones included. It starts no thread.
// As a serial line it takes breaks and input flushes, and keeps them in order with the writes, so a
// test can see how a link wakes the line up before it speaks.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "link/CByteTransport.h"

class CMemoryPipe : public CByteTransport {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Clock = std::chrono::steady_clock;
    enum class ELineEvent { BreakOn, BreakOff, FlushInput, Write };

    explicit CMemoryPipe(EKind eKind = EKind::Stream) : m_eKind(eKind) {}
    ~CMemoryPipe() override;

    // Link end.
    EKind Kind() const override { return m_eKind; }
    bool Start(Callbacks callbacks, LINKERRORSTRUCT& error) override;
    bool Write(std::span<const std::uint8_t> bytes) override;
    void Stop() override;
    bool SetBreak(bool bOn) override;
    void FlushInput() override;

    // Probe end.
    // Hands bytes (a stream chunk, or one datagram) to the link; false when it is not listening
    // or the line is lost.
    bool Feed(std::span<const std::uint8_t> bytes);
    // The line goes away: onLost once with nErrno, and every later write fails with it.
    void Lose(int nErrno);
    // Writes fail with nErrno from now on while the line stays silent about it (an adapter pulled
    // between two reads).
    void FailWrites(int nErrno);
    // The line has been quiet: text the link collected may be logged now.
    void Quiet();
    // Makes the next Start() fail with this errno (0: it succeeds).
    void FailNextStart(int nErrno) { m_nStartErrno = nErrno; }

    bool IsStarted() const;
    // Every write of the link so far, one entry per Write() call.
    std::vector<Bytes> Writes() const;
    std::size_t WriteCount() const;
    // Breaks, flushes and writes in the order the link made them (Write: one per Write() call
    // that went out, matching Writes()).
    std::vector<ELineEvent> LineEvents() const;
    // The link's write number nIndex (from 0), waiting for it until the deadline.
    std::optional<Bytes> WaitForWrite(std::size_t nIndex, Clock::time_point deadline) const;

private:
    const EKind m_eKind;
    int m_nStartErrno = 0;

    // Held while a callback runs, so that Stop() returns only once none is running.
    mutable std::mutex m_mutexDeliver;
    Callbacks m_callbacks;
    bool m_bStarted = false;
    bool m_bLost = false;
    int m_nLostErrno = 0;
    int m_nWriteErrno = 0;

    mutable std::mutex m_mutexWrites;
    mutable std::condition_variable m_cvWrites;
    std::vector<Bytes> m_writes;
    std::vector<ELineEvent> m_lineEvents;
};
