/*
 * Reads fixed-width big-endian fields from a byte span by advancing a position. A read that would
 * run past the end latches a failed flag and yields 0. Complete then tells the caller whether
 * every read fitted and nothing is left.
 */
#include "CPayloadReader.h"

#include <bit>

// Take only checks the width, and each caller advances the position itself. Once the flag is set,
// every later fixed-width read fails, even one that would fit in the bytes left.
bool CPayloadReader::Take(std::size_t nWidth) {
    if (m_bFailed || Remaining() < nWidth) {
        m_bFailed = true;
        return false;
    }
    return true;
}

std::uint8_t CPayloadReader::U8() {
    if (!Take(1)) {
        return 0;
    }
    return m_bytes[m_nPosition++];
}

std::uint16_t CPayloadReader::Be16() {
    if (!Take(2)) {
        return 0;
    }
    // Example: bytes 01 F4 give 0x01F4, which is 500.
    const auto w = static_cast<std::uint16_t>(m_bytes[m_nPosition] << 8 | m_bytes[m_nPosition + 1]);
    m_nPosition += 2;
    return w;
}

std::uint32_t CPayloadReader::Be32() {
    if (!Take(4)) {
        return 0;
    }
    std::uint32_t dw = 0;
    for (int i = 0; i < 4; ++i) {
        dw = dw << 8 | m_bytes[m_nPosition++];
    }
    return dw;
}

float CPayloadReader::Float() {
    return std::bit_cast<float>(Be32());
}

// NulText never sets the failed flag. Without a NUL it returns the rest and leaves the position at
// the end. At the end it returns an empty text, so callers that need the terminator must check for
// it themselves.
std::string CPayloadReader::NulText() {
    std::string str;
    while (m_nPosition < m_bytes.size()) {
        const std::uint8_t by = m_bytes[m_nPosition++];
        if (by == 0x00) {
            break;
        }
        str += static_cast<char>(by);
    }
    return str;
}

// Rest consumes everything, so Complete afterwards depends only on earlier failures.
std::span<const std::uint8_t> CPayloadReader::Rest() {
    const auto rest = m_bytes.subspan(m_nPosition);
    m_nPosition = m_bytes.size();
    return rest;
}
