/*
 * Builds, encodes and decodes ZELP2 frames. The 10 header bytes are protected by a header CRC over
 * bytes 0..7. A non-empty payload adds a 16-bit length, the payload and a data CRC that continues
 * over the wire header, the length and the payload. Zelp2FillCrcs must run after the fields and
 * payload are set and before either encoder, because both encoders copy the stored CRCs rather
 * than compute them. The serial form wraps the bytes in start and end marks with escape stuffing,
 * while the UDP form appends a one-byte sum check instead. Decoding only parses the bytes;
 * Zelp2CheckCrcs validates them separately.
 */
#include "link/Zelp2Frame.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint16_t CRC_POLY = 0x1021;

// Each entry is the CRC of one byte placed in the high half and run MSB first through eight
// shift-and-XOR steps with the polynomial. The 32-bit working value lets shifts carry past bit 15,
// and the final mask drops those bits.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t crc = n << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ CRC_POLY : crc << 1;
        }
        table[n] = static_cast<std::uint16_t>(crc & 0xFFFFu);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> CRC_TABLE = MakeCrcTable();

bool HasPayloadSection(const Zelp2Frame& frame) {
    return !frame.payload.empty();
}

void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t w) {
    out.push_back(static_cast<std::uint8_t>(w >> 8));
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
}

std::uint16_t GetBe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

// Header bytes 0..7, the part covered by the header CRC.
std::array<std::uint8_t, 8> HeaderPrefix(const Zelp2Frame& frame) {
    return {frame.lead,
            frame.oem,
            static_cast<std::uint8_t>(frame.address >> 8),
            static_cast<std::uint8_t>(frame.address & 0xFF),
            frame.reserved,
            frame.flags,
            static_cast<std::uint8_t>(frame.tid >> 8),
            static_cast<std::uint8_t>(frame.tid & 0xFF)};
}

std::uint16_t ComputeHeaderCrc(const Zelp2Frame& frame) {
    const auto prefix = HeaderPrefix(frame);
    return Zelp2Crc(prefix);
}

// Data CRC over header bytes 0..11 as they go on the wire (including the header CRC actually held by
// the frame), then the payload.
std::uint16_t ComputeDataCrc(const Zelp2Frame& frame) {
    std::vector<std::uint8_t> head;
    head.reserve(12);
    const auto prefix = HeaderPrefix(frame);
    head.assign(prefix.begin(), prefix.end());
    PutBe16(head, frame.headerCrc);
    PutBe16(head, frame.length);
    // The head CRC is passed as the starting value for the payload, so the result equals one CRC
    // over the 12 header bytes followed by the payload.
    return Zelp2Crc(frame.payload, Zelp2Crc(head));
}

// START_2 and END_MARK are both 0xFF, so the bytes escaped are 0x7D, 0xAA and 0xFF; no other byte
// in the body can be mistaken for framing.
bool NeedsStuffing(std::uint8_t by) {
    return by == zelp2::ESCAPE || by == zelp2::START_1 || by == zelp2::END_MARK;
}

std::size_t CountStuffed(std::span<const std::uint8_t> bytes) {
    return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), NeedsStuffing));
}

void AppendStuffed(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t by : bytes) {
        if (NeedsStuffing(by)) {
            out.push_back(zelp2::ESCAPE);
            // An escaped byte has bit 5 flipped: 0xFF goes out as 0x7D 0xDF, 0x7D as 0x7D 0x5D and
            // 0xAA as 0x7D 0x8A.
            out.push_back(static_cast<std::uint8_t>(by ^ 0x20));
        } else {
            out.push_back(by);
        }
    }
}

// The unstuffed frame bytes: header, then length, payload and data CRC when there is a payload.
std::vector<std::uint8_t> UnstuffedBytes(const Zelp2Frame& frame) {
    // Zelp2WireBytes already includes the length field exactly when the payload is non-empty, so
    // the same test here keeps the length, payload and data CRC together.
    std::vector<std::uint8_t> out = Zelp2WireBytes(frame);
    if (HasPayloadSection(frame)) {
        out.insert(out.end(), frame.payload.begin(), frame.payload.end());
        PutBe16(out, frame.dataCrc);
    }
    return out;
}

} // namespace

std::uint16_t Zelp2Crc(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    for (const std::uint8_t by : bytes) {
        // The top byte of the running CRC XOR the input byte picks the table entry, and the low
        // byte moves up. Passing an earlier result as crc continues one CRC over concatenated
        // data.
        crc = static_cast<std::uint16_t>((crc << 8) ^ CRC_TABLE[((crc >> 8) ^ by) & 0xFF]);
    }
    return crc;
}

const std::uint16_t* Zelp2CrcTable() {
    return CRC_TABLE.data();
}

std::vector<std::uint8_t> Zelp2WireBytes(const Zelp2Frame& frame) {
    std::vector<std::uint8_t> out;
    out.reserve(12);
    const auto prefix = HeaderPrefix(frame);
    out.assign(prefix.begin(), prefix.end());
    PutBe16(out, frame.headerCrc);
    if (HasPayloadSection(frame)) {
        PutBe16(out, frame.length);
    }
    return out;
}

void Zelp2FillCrcs(Zelp2Frame& frame) {
    // Order matters here. The length feeds the data CRC, and the data CRC covers the header CRC,
    // so the header CRC must be fresh before the data CRC is computed. An empty payload gives
    // length 0 and dataCrc 0.
    frame.length = static_cast<std::uint16_t>(frame.payload.size());
    frame.headerCrc = ComputeHeaderCrc(frame);
    frame.dataCrc = HasPayloadSection(frame) ? ComputeDataCrc(frame) : 0;
}

Zelp2Frame Zelp2BuildRequest(std::uint16_t address, std::uint16_t tid,
                             std::span<const std::uint8_t> payload) {
    Zelp2Frame frame;
    frame.lead = 0x00;
    frame.oem = 0xFF;
    frame.address = address;
    frame.reserved = 0x00;
    frame.flags = zelp2::FLAG_REQ;
    frame.tid = tid;
    // The length field is 16 bits wide; a longer payload could not be described truthfully, so it
    // is cut rather than sent with a wrapped length and a CRC the probe would never match.
    const std::size_t nLength = std::min<std::size_t>(payload.size(), 0xFFFF);
    frame.payload.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(nLength));
    Zelp2FillCrcs(frame);
    return frame;
}

std::size_t Zelp2SerialSize(const Zelp2Frame& frame) {
    const std::vector<std::uint8_t> header = Zelp2WireBytes(frame);
    // 13 counts the two start bytes, the ten header bytes and the end mark. Stuffing adds one byte
    // for each header byte that needs escaping, so an empty payload with no such bytes gives 13.
    std::size_t nSize = 13 + CountStuffed(std::span(header).first(zelp2::HEADER_SIZE));
    if (HasPayloadSection(frame)) {
        const std::uint8_t crc[2] = {static_cast<std::uint8_t>(frame.dataCrc >> 8),
                                     static_cast<std::uint8_t>(frame.dataCrc & 0xFF)};
        // The 4 covers the two length bytes and the two data CRC bytes. Each of these, and each
        // payload byte, adds one more byte when it needs escaping.
        nSize += 4 + frame.payload.size();
        nSize += CountStuffed(std::span(header).subspan(zelp2::HEADER_SIZE));
        nSize += CountStuffed(frame.payload);
        nSize += CountStuffed(crc);
    }
    return nSize;
}

std::vector<std::uint8_t> Zelp2EncodeSerial(const Zelp2Frame& frame) {
    std::vector<std::uint8_t> out;
    // Reserving the exact size keeps the stuffed output in one allocation.
    out.reserve(Zelp2SerialSize(frame));
    // The start marks go out raw and only the frame bytes between them are stuffed, so a 0xFF
    // inside the frame cannot be read as the end mark.
    out.push_back(zelp2::START_1);
    out.push_back(zelp2::START_2);
    AppendStuffed(out, UnstuffedBytes(frame));
    out.push_back(zelp2::END_MARK);
    return out;
}

std::vector<std::uint8_t> Zelp2EncodeUdp(const Zelp2Frame& frame) {
    std::vector<std::uint8_t> out = UnstuffedBytes(frame);
    std::uint8_t bySum = 0;
    for (const std::uint8_t by : out) {
        bySum = static_cast<std::uint8_t>(bySum + by);
    }
    // The cast turns a zero sum into 0 rather than 0x100. For example, a sum of 0x34 appends 0xCC,
    // and 0x34 + 0xCC = 0x100, which is 0 mod 256.
    out.push_back(static_cast<std::uint8_t>(0x100 - bySum));
    return out;
}

std::optional<Zelp2Frame> Zelp2DecodeFrame(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    // Fewer than 10 bytes cannot hold the header.
    if (n < zelp2::HEADER_SIZE) {
        return std::nullopt;
    }
    std::uint16_t wLength = 0;
    // Anything past the header means a payload section with at least a 2-byte length and a 2-byte
    // data CRC, so 11 to 13 bytes are refused. A length field of 3 needs at least 17 bytes, and
    // bytes beyond that are ignored.
    if (n > zelp2::HEADER_SIZE) {
        if (n < zelp2::HEADER_SIZE + 4) {
            return std::nullopt;
        }
        wLength = GetBe16(bytes, 10);
        if (n < static_cast<std::size_t>(wLength) + zelp2::HEADER_SIZE + 4) {
            return std::nullopt;
        }
    }

    Zelp2Frame frame;
    frame.lead = bytes[0];
    frame.oem = bytes[1];
    frame.address = GetBe16(bytes, 2);
    frame.reserved = bytes[4];
    frame.flags = bytes[5];
    frame.tid = GetBe16(bytes, 6);
    frame.headerCrc = GetBe16(bytes, 8);
    frame.length = wLength;
    frame.dataCrc = 0;
    // A length field of 0 in a longer buffer yields a frame with no payload, and the trailing
    // bytes are not read.
    if (wLength != 0) {
        const auto payload = bytes.subspan(12, wLength);
        frame.payload.assign(payload.begin(), payload.end());
        frame.dataCrc = GetBe16(bytes, 12 + static_cast<std::size_t>(wLength));
    }
    return frame;
}

bool Zelp2CheckCrcs(const Zelp2Frame& frame) {
    if (frame.headerCrc != ComputeHeaderCrc(frame)) {
        return false;
    }
    // With no length, only the header CRC is checked; payload and dataCrc are not looked at.
    if (frame.length == 0) {
        return true;
    }
    // A length that disagrees with the bytes actually held can never be a good frame.
    if (frame.payload.size() != frame.length) {
        return false;
    }
    // ComputeDataCrc uses the received headerCrc, which has just been matched, so the data CRC is
    // compared over the same bytes that arrived.
    return frame.dataCrc == ComputeDataCrc(frame);
}

// From 65535 the increment wraps to 0, which is moved to 1. The first call after construction
// returns 1.
std::uint16_t CZelp2TidCounter::Next() {
    ++m_wTid;
    if (m_wTid == 0) {
        m_wTid = 1;
    }
    return m_wTid;
}
