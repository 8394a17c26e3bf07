#pragma once

// Builds an answer payload as the probe firmware lays it out: big-endian integers, IEEE 754 floats
// sent big-endian, texts without a length prefix (quoted or NUL-terminated).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class CPayloadWriter {
public:
    CPayloadWriter& U8(std::uint8_t by);
    CPayloadWriter& Be16(std::uint16_t w);
    CPayloadWriter& Be32(std::uint32_t dw);
    CPayloadWriter& Float(float f);
    CPayloadWriter& Text(std::string_view str);
    CPayloadWriter& Quoted(std::string_view str);
    CPayloadWriter& NulText(std::string_view str);
    CPayloadWriter& Bytes(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Payload() const& { return m_payload; }
    std::vector<std::uint8_t> Payload() && { return std::move(m_payload); }

private:
    std::vector<std::uint8_t> m_payload;
};
