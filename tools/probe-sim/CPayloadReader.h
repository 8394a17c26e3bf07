#pragma once

// Reads the arguments of a request the way the probe firmware does: fixed-width big-endian fields
// one after the other. A read past the end sets the failed flag and yields 0, so a handler reads
// everything it expects and then asks once whether the request had exactly that shape.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class CPayloadReader {
public:
    explicit CPayloadReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t U8();
    std::uint16_t Be16();
    std::uint32_t Be32();
    float Float();
    // The characters up to the next NUL (which is consumed) or to the end.
    std::string NulText();
    // Everything not read yet.
    std::span<const std::uint8_t> Rest();

    std::size_t Remaining() const { return m_bytes.size() - m_nPosition; }
    bool Failed() const { return m_bFailed; }
    // True when every read succeeded and nothing is left over.
    bool Complete() const { return !m_bFailed && Remaining() == 0; }

private:
    bool Take(std::size_t nWidth);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_nPosition = 0;
    bool m_bFailed = false;
};
