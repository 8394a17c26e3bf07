#include "CLinePacer.h"

#include "CLineArrivalClock.h"

#include <algorithm>

namespace {

// A client that stops reading must not make the simulator hoard memory.
constexpr std::size_t MAX_QUEUED = 256 * 1024;

} // namespace

std::size_t CLinePacer::ChunkSize(std::uint32_t dwBaud) {
    // About 2 ms of line time per write: fine-grained enough to keep the rate honest, coarse
    // enough not to wake up for every byte at high rates.
    return std::max<std::size_t>(1, dwBaud / 5000);
}

bool CLinePacer::Enqueue(std::vector<std::uint8_t> bytes, Clock::time_point tNotBefore) {
    if (bytes.empty()) {
        return true;
    }
    if (m_nQueued + bytes.size() > MAX_QUEUED) {
        return false;
    }
    m_nQueued += bytes.size();
    m_segments.push_back(SEGMENTSTRUCT{std::move(bytes), 0, tNotBefore});
    return true;
}

std::size_t CLinePacer::CurrentChunkLength(std::uint32_t dwBaud) const {
    const SEGMENTSTRUCT& segment = m_segments.front();
    return std::min(ChunkSize(dwBaud), segment.bytes.size() - segment.nOffset);
}

std::optional<CLinePacer::Clock::time_point> CLinePacer::NextDue(std::uint32_t dwBaud) const {
    if (m_segments.empty()) {
        return std::nullopt;
    }
    const auto tStart = std::max(m_segments.front().tNotBefore, m_tLineFree);
    return tStart + CLineArrivalClock::ByteTime(dwBaud) * static_cast<Clock::rep>(CurrentChunkLength(dwBaud));
}

std::span<const std::uint8_t> CLinePacer::DueChunk(std::uint32_t dwBaud, Clock::time_point tNow) const {
    const auto tDue = NextDue(dwBaud);
    if (!tDue || *tDue > tNow) {
        return {};
    }
    const SEGMENTSTRUCT& segment = m_segments.front();
    return std::span(segment.bytes).subspan(segment.nOffset, CurrentChunkLength(dwBaud));
}

void CLinePacer::Written(std::size_t nBytes, std::uint32_t dwBaud, Clock::time_point tNow) {
    if (m_segments.empty() || nBytes == 0) {
        return;
    }
    const auto tDue = NextDue(dwBaud).value_or(tNow);
    // Keep the schedule while only slightly late, so the average rate is the baud rate; after a
    // longer stall start afresh from now rather than catching up with a burst.
    m_tLineFree = tNow - tDue < CLineArrivalClock::ByteTime(dwBaud) ? tDue : tNow;

    SEGMENTSTRUCT& segment = m_segments.front();
    nBytes = std::min(nBytes, segment.bytes.size() - segment.nOffset);
    segment.nOffset += nBytes;
    m_nQueued -= nBytes;
    if (segment.nOffset == segment.bytes.size()) {
        m_segments.pop_front();
    }
}

void CLinePacer::Clear() {
    m_segments.clear();
    m_nQueued = 0;
}
