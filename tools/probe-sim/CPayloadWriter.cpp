/*
 * Appends big-endian fields to a growing byte vector. Each method returns the writer, so calls
 * chain, and the order of the calls is the byte order of the payload.
 */
#include "CPayloadWriter.h"

#include <bit>

CPayloadWriter& CPayloadWriter::U8(std::uint8_t by) {
    m_payload.push_back(by);
    return *this;
}

// Example: 500 (0x01F4) appends 01 F4.
CPayloadWriter& CPayloadWriter::Be16(std::uint16_t w) {
    m_payload.push_back(static_cast<std::uint8_t>(w >> 8));
    m_payload.push_back(static_cast<std::uint8_t>(w & 0xFF));
    return *this;
}

CPayloadWriter& CPayloadWriter::Be32(std::uint32_t dw) {
    // Highest byte first: 0x12345678 appends 12 34 56 78.
    for (int nShift = 24; nShift >= 0; nShift -= 8) {
        m_payload.push_back(static_cast<std::uint8_t>((dw >> nShift) & 0xFF));
    }
    return *this;
}

// The float's bit pattern is sent unchanged, so 1.0f goes out as 3F 80 00 00.
CPayloadWriter& CPayloadWriter::Float(float f) {
    return Be32(std::bit_cast<std::uint32_t>(f));
}

// Text adds no length and no terminator, so the reader must know where the text ends.
CPayloadWriter& CPayloadWriter::Text(std::string_view str) {
    m_payload.insert(m_payload.end(), str.begin(), str.end());
    return *this;
}

// Quote characters inside str are copied as they are.
CPayloadWriter& CPayloadWriter::Quoted(std::string_view str) {
    return U8('"').Text(str).U8('"');
}

CPayloadWriter& CPayloadWriter::NulText(std::string_view str) {
    return Text(str).U8(0x00);
}

CPayloadWriter& CPayloadWriter::Bytes(std::span<const std::uint8_t> bytes) {
    m_payload.insert(m_payload.end(), bytes.begin(), bytes.end());
    return *this;
}
