#pragma once

// Byte helpers shared by the command payload builders, the byte-order fix-up and the decoders.
// On the wire every integer wider than a byte and every float is big-endian; after the fix-up the
// same bytes hold the value in host order, so decoders read them back with memcpy. Callers check
// bounds before calling any Get/Fix function.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace zelp2bytes {

using Bytes = std::vector<std::uint8_t>;

inline bool Fits(std::span<const std::uint8_t> bytes, std::size_t nOffset, std::size_t nWidth) {
    return nOffset <= bytes.size() && nWidth <= bytes.size() - nOffset;
}

inline void PutBe16(Bytes& out, std::uint16_t w) {
    out.push_back(static_cast<std::uint8_t>(w >> 8));
    out.push_back(static_cast<std::uint8_t>(w & 0xFFu));
}

inline void PutBe32(Bytes& out, std::uint32_t dw) {
    out.push_back(static_cast<std::uint8_t>(dw >> 24));
    out.push_back(static_cast<std::uint8_t>((dw >> 16) & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((dw >> 8) & 0xFFu));
    out.push_back(static_cast<std::uint8_t>(dw & 0xFFu));
}

inline void PutFloatBe(Bytes& out, float f) {
    PutBe32(out, std::bit_cast<std::uint32_t>(f));
}

inline void PutText(Bytes& out, const char* psz, std::size_t nLength) {
    out.insert(out.end(), psz, psz + nLength);
}

inline std::uint16_t GetBe16(std::span<const std::uint8_t> bytes, std::size_t nOffset) {
    return static_cast<std::uint16_t>((bytes[nOffset] << 8) | bytes[nOffset + 1]);
}

inline std::uint32_t GetBe32(std::span<const std::uint8_t> bytes, std::size_t nOffset) {
    return (static_cast<std::uint32_t>(bytes[nOffset]) << 24) |
           (static_cast<std::uint32_t>(bytes[nOffset + 1]) << 16) |
           (static_cast<std::uint32_t>(bytes[nOffset + 2]) << 8) |
           static_cast<std::uint32_t>(bytes[nOffset + 3]);
}

inline float GetFloatBe(std::span<const std::uint8_t> bytes, std::size_t nOffset) {
    return std::bit_cast<float>(GetBe32(bytes, nOffset));
}

inline std::uint16_t GetHost16(std::span<const std::uint8_t> bytes, std::size_t nOffset) {
    std::uint16_t w = 0;
    std::memcpy(&w, bytes.data() + nOffset, sizeof w);
    return w;
}

inline std::uint32_t GetHost32(std::span<const std::uint8_t> bytes, std::size_t nOffset) {
    std::uint32_t dw = 0;
    std::memcpy(&dw, bytes.data() + nOffset, sizeof dw);
    return dw;
}

inline float GetHostFloat(std::span<const std::uint8_t> bytes, std::size_t nOffset) {
    return std::bit_cast<float>(GetHost32(bytes, nOffset));
}

inline void PutHost32(Bytes& out, std::uint32_t dw) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&dw);
    out.insert(out.end(), p, p + sizeof dw);
}

inline void PutHostFloat(Bytes& out, float f) {
    PutHost32(out, std::bit_cast<std::uint32_t>(f));
}

// In place: big-endian field to host order.
inline void FixBe16(std::span<std::uint8_t> bytes, std::size_t nOffset) {
    const std::uint16_t w = GetBe16(bytes, nOffset);
    std::memcpy(bytes.data() + nOffset, &w, sizeof w);
}

inline void FixBe32(std::span<std::uint8_t> bytes, std::size_t nOffset) {
    const std::uint32_t dw = GetBe32(bytes, nOffset);
    std::memcpy(bytes.data() + nOffset, &dw, sizeof dw);
}

} // namespace zelp2bytes
