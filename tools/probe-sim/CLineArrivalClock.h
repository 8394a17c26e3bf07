#pragma once

// Incoming side of the line-rate emulation. A pty hands over a whole write at once; a real line
// delivers one character every 10 bit times (start, 8 data, stop). This clock gives every received
// byte the moment it would have finished crossing the line, so a request only counts as arrived
// when its last byte (and everything sent before it in the same burst) would have.

#include <chrono>
#include <cstddef>
#include <cstdint>

class CLineArrivalClock {
public:
    using Clock = std::chrono::steady_clock;

    // Records nBytes read at tNow on a line running at dwBaud. True when the line had been idle, so
    // these bytes begin a new burst.
    bool Receive(std::size_t nBytes, std::uint32_t dwBaud, Clock::time_point tNow);

    // When byte nIndex (0-based) of the chunk last passed to Receive has fully arrived.
    Clock::time_point ByteArrival(std::size_t nIndex) const;

    void Reset();

    static Clock::duration ByteTime(std::uint32_t dwBaud);

private:
    Clock::time_point m_tChunkStart{};
    Clock::time_point m_tLineFree{};
    Clock::duration m_byteTime = ByteTime(9600);
};
