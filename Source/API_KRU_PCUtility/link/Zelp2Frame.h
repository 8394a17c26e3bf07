#pragma once

// ZELP2 frame: header fields, CRCs, serial stuffing, UDP datagram and frame delivery.
// In memory every 16-bit field is in host order; big-endian only on the wire and inside CRCs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zelp2 {

inline constexpr std::uint8_t FLAG_REQ = 0x01;
inline constexpr std::uint8_t FLAG_RSP = 0x02;
inline constexpr std::uint8_t FLAG_HLD = 0x04;
inline constexpr std::uint8_t FLAG_REJ = 0x08;
inline constexpr std::uint8_t FLAG_BSY = 0x10;
inline constexpr std::uint8_t FLAG_UNS = 0x20;
inline constexpr std::uint8_t FLAG_SET = 0x80;

// Status word handed to the transaction engine: flags * 256 + reserved.
inline constexpr std::uint32_t STATUS_NONE = 0;
inline constexpr std::uint32_t STATUS_CRC_ERROR = 0x1000000;

inline constexpr std::uint16_t ADDRESS_ALL = 0xFFFF;
inline constexpr std::size_t HEADER_SIZE = 10;
inline constexpr std::size_t MAX_UNSTUFFED = 2048; // receiver limit
inline constexpr std::uint8_t START_1 = 0xAA;
inline constexpr std::uint8_t START_2 = 0xFF;
inline constexpr std::uint8_t END_MARK = 0xFF;
inline constexpr std::uint8_t ESCAPE = 0x7D;

} // namespace zelp2

struct Zelp2Frame {
    std::uint8_t lead = 0x00;
    std::uint8_t oem = 0xFF;
    std::uint16_t address = zelp2::ADDRESS_ALL;
    std::uint8_t reserved = 0x00;
    std::uint8_t flags = zelp2::FLAG_REQ;
    std::uint16_t tid = 0;
    std::uint16_t headerCrc = 0;
    std::uint16_t length = 0;          // 0: no payload section on the wire
    std::vector<std::uint8_t> payload; // exactly `length` bytes
    std::uint16_t dataCrc = 0;

    std::uint32_t StatusWord() const { return static_cast<std::uint32_t>(flags) * 256u + reserved; }
};

// CRC-16/XMODEM (poly 0x1021, init 0, no reflection, no final XOR), table driven.
std::uint16_t Zelp2Crc(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);
const std::uint16_t* Zelp2CrcTable(); // 256 entries

// Header bytes 0..9 (or 0..11 with the length field when the payload is not empty) in wire order.
std::vector<std::uint8_t> Zelp2WireBytes(const Zelp2Frame& frame);

// Fills both CRCs from the other fields (length is taken from payload.size()).
void Zelp2FillCrcs(Zelp2Frame& frame);

// Request with lead 0, OEM 0xFF, reserved 0, flags REQ and both CRCs.
Zelp2Frame Zelp2BuildRequest(std::uint16_t address, std::uint16_t tid, std::span<const std::uint8_t> payload);

// Serial form: 0xAA 0xFF, stuffed frame bytes, 0xFF.
std::size_t Zelp2SerialSize(const Zelp2Frame& frame);
std::vector<std::uint8_t> Zelp2EncodeSerial(const Zelp2Frame& frame);

// UDP form: unstuffed frame bytes plus a checksum byte making the byte sum 0 mod 256.
std::vector<std::uint8_t> Zelp2EncodeUdp(const Zelp2Frame& frame);

// Frame delivery: unstuffed bytes to a frame, or nothing when short or inconsistent. No CRC check.
std::optional<Zelp2Frame> Zelp2DecodeFrame(std::span<const std::uint8_t> bytes);

// True when the header CRC matches and, with a payload, the data CRC too.
bool Zelp2CheckCrcs(const Zelp2Frame& frame);

// 16-bit TID counter of the link: starts at 0, Next() never yields 0 (65535 is followed by 1).
class CZelp2TidCounter {
public:
    std::uint16_t Next();
    std::uint16_t Current() const { return m_wTid; }

private:
    std::uint16_t m_wTid = 0;
};
