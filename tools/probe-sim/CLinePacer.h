#pragma once

// Outgoing side of the line-rate emulation: bytes queued for the client leave in small chunks,
// each written only once its last byte would have crossed a real line at the current baud rate
// (10 bit times per character), so the client never receives faster than a probe could send.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

class CLinePacer {
public:
    using Clock = std::chrono::steady_clock;

    // Queues bytes that may start leaving at tNotBefore (and not before earlier queued bytes).
    // False when the queue is already full (nobody is reading); the bytes are then dropped.
    bool Enqueue(std::vector<std::uint8_t> bytes, Clock::time_point tNotBefore);

    bool HasPending() const { return !m_segments.empty(); }
    std::size_t QueuedBytes() const { return m_nQueued; }

    // When the next chunk is due at dwBaud; nothing when the queue is empty.
    std::optional<Clock::time_point> NextDue(std::uint32_t dwBaud) const;
    // The chunk due at tNow (empty when none is due yet).
    std::span<const std::uint8_t> DueChunk(std::uint32_t dwBaud, Clock::time_point tNow) const;
    // nBytes of the due chunk have been written at tNow.
    void Written(std::size_t nBytes, std::uint32_t dwBaud, Clock::time_point tNow);

    void Clear();

    static std::size_t ChunkSize(std::uint32_t dwBaud);

private:
    struct SEGMENTSTRUCT {
        std::vector<std::uint8_t> bytes;
        std::size_t nOffset = 0;
        Clock::time_point tNotBefore;
    };

    std::size_t CurrentChunkLength(std::uint32_t dwBaud) const;

    std::deque<SEGMENTSTRUCT> m_segments;
    std::size_t m_nQueued = 0;
    Clock::time_point m_tLineFree{};
};
