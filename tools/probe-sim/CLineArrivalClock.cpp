#include "CLineArrivalClock.h"

#include <algorithm>

namespace {

// A pause longer than this many character times separates bursts; a little slack keeps a client
// that writes its wake-up preamble and its frame in separate writes within one burst.
constexpr int IDLE_CHARACTERS = 4;
constexpr auto MIN_IDLE_GAP = std::chrono::milliseconds(5);

} // namespace

CLineArrivalClock::Clock::duration CLineArrivalClock::ByteTime(std::uint32_t dwBaud) {
    if (dwBaud == 0) {
        dwBaud = 9600;
    }
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL / dwBaud));
}

bool CLineArrivalClock::Receive(std::size_t nBytes, std::uint32_t dwBaud, Clock::time_point tNow) {
    m_byteTime = ByteTime(dwBaud);
    const auto idleGap = std::max<Clock::duration>(MIN_IDLE_GAP, m_byteTime * IDLE_CHARACTERS);
    const bool bNewBurst = tNow > m_tLineFree + idleGap;
    // Bytes cannot start crossing before the ones ahead of them have.
    m_tChunkStart = std::max(tNow, m_tLineFree);
    m_tLineFree = m_tChunkStart + m_byteTime * static_cast<Clock::rep>(nBytes);
    return bNewBurst;
}

CLineArrivalClock::Clock::time_point CLineArrivalClock::ByteArrival(std::size_t nIndex) const {
    return m_tChunkStart + m_byteTime * static_cast<Clock::rep>(nIndex + 1);
}

void CLineArrivalClock::Reset() {
    m_tChunkStart = {};
    m_tLineFree = {};
}
