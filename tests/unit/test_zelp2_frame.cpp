// Frame codec and serial receiver. The expected byte strings were worked out by hand from the frame
// layout (big-endian fields, CRC-16/XMODEM, 0x7D stuffing), not produced by this code.

#include "link/CZelp2Receiver.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Response from address 0x1234 with TID 7, no payload. Header CRC over 00 FF 12 34 00 02 00 07 is 0xAFDA.
const Bytes RESPONSE_10 = {0x00, 0xFF, 0x12, 0x34, 0x00, 0x02, 0x00, 0x07, 0xAF, 0xDA};
const Bytes RESPONSE_10_SERIAL = {0xAA, 0xFF, 0x00, 0x7D, 0xDF, 0x12, 0x34,
                                  0x00, 0x02, 0x00, 0x07, 0xAF, 0xDA, 0xFF};

// Request "s" to address 0x7DFF with TID 0x00AA: header CRC 0xD791, data CRC 0x7DC5, so the OEM byte,
// both address bytes, the low TID byte and the high data-CRC byte all need stuffing.
const Bytes REQUEST_S = {0x00, 0xFF, 0x7D, 0xFF, 0x00, 0x01, 0x00, 0xAA,
                         0xD7, 0x91, 0x00, 0x01, 0x73, 0x7D, 0xC5};
const Bytes REQUEST_S_SERIAL = {0xAA, 0xFF, 0x00, 0x7D, 0xDF, 0x7D, 0x5D, 0x7D, 0xDF, 0x00, 0x01, 0x00,
                                0x7D, 0x8A, 0xD7, 0x91, 0x00, 0x01, 0x73, 0x7D, 0x5D, 0xC5, 0xFF};

Zelp2Frame MakeFrame(std::uint16_t wAddress, std::uint8_t byFlags, std::uint16_t wTid, const Bytes& payload) {
    Zelp2Frame frame;
    frame.address = wAddress;
    frame.flags = byFlags;
    frame.tid = wTid;
    frame.payload = payload;
    Zelp2FillCrcs(frame);
    return frame;
}

void ExpectSameFrame(const Zelp2Frame& a, const Zelp2Frame& b) {
    EXPECT_EQ(a.lead, b.lead);
    EXPECT_EQ(a.oem, b.oem);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.reserved, b.reserved);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.tid, b.tid);
    EXPECT_EQ(a.headerCrc, b.headerCrc);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.payload, b.payload);
    EXPECT_EQ(a.dataCrc, b.dataCrc);
}

} // namespace

TEST(Zelp2Crc, MatchesPublishedCheckValueAndTable) {
    EXPECT_EQ(Zelp2Crc(Str("123456789")), 0x31C3);
    EXPECT_EQ(Zelp2Crc(Bytes{}), 0x0000);
    const std::uint16_t* table = Zelp2CrcTable();
    EXPECT_EQ(table[0], 0x0000);
    EXPECT_EQ(table[1], 0x1021);
    EXPECT_EQ(table[2], 0x2042);
    EXPECT_EQ(table[0x80], 0x9188);
    EXPECT_EQ(table[255], 0x1EF0);
    // Continuing from an earlier value is the same as one pass over the joined bytes.
    EXPECT_EQ(Zelp2Crc(Str("6789"), Zelp2Crc(Str("12345"))), 0x31C3);
}

TEST(Zelp2Frame, TenByteFrameHasNoLengthOrDataCrc) {
    const Zelp2Frame frame = MakeFrame(0x1234, zelp2::FLAG_RSP, 7, {});
    EXPECT_EQ(frame.headerCrc, 0xAFDA);
    EXPECT_EQ(frame.length, 0);
    EXPECT_EQ(frame.dataCrc, 0);
    EXPECT_EQ(Zelp2WireBytes(frame), RESPONSE_10);
    EXPECT_EQ(Zelp2EncodeSerial(frame), RESPONSE_10_SERIAL);
    EXPECT_EQ(Zelp2SerialSize(frame), RESPONSE_10_SERIAL.size());

    // 0x00+0xFF+0x12+0x34+0x02+0x07+0xAF+0xDA = 0x2D7, so the checksum is 0x29.
    Bytes udp = RESPONSE_10;
    udp.push_back(0x29);
    EXPECT_EQ(Zelp2EncodeUdp(frame), udp);
}

TEST(Zelp2Frame, StuffsHeaderPayloadAndCrcButNeverTheStartMarker) {
    const Bytes payload = {'s'};
    const Zelp2Frame frame = Zelp2BuildRequest(0x7DFF, 0x00AA, payload);
    EXPECT_EQ(frame.lead, 0x00);
    EXPECT_EQ(frame.oem, 0xFF);
    EXPECT_EQ(frame.reserved, 0x00);
    EXPECT_EQ(frame.flags, zelp2::FLAG_REQ);
    EXPECT_EQ(frame.length, 1);
    EXPECT_EQ(frame.headerCrc, 0xD791);
    EXPECT_EQ(frame.dataCrc, 0x7DC5);
    EXPECT_TRUE(Zelp2CheckCrcs(frame));

    EXPECT_EQ(Zelp2EncodeSerial(frame), REQUEST_S_SERIAL);
    EXPECT_EQ(Zelp2SerialSize(frame), 23u);

    Bytes udp = REQUEST_S;
    udp.push_back(0xBC); // byte sum 0x644, 0x100 - 0x44 = 0xBC
    EXPECT_EQ(Zelp2EncodeUdp(frame), udp);
}

TEST(Zelp2Frame, SerialSizeCountsEveryStuffedByte) {
    // All three special values in every section, including a payload made only of them.
    const Bytes payload = {0x7D, 0xAA, 0xFF, 0x00, 0xFF, 0xFF};
    for (const std::uint16_t wTid : std::initializer_list<std::uint16_t>{0x0000, 0x7DAA, 0xFFFF}) {
        const Zelp2Frame frame = Zelp2BuildRequest(0xAAFF, wTid, payload);
        const Bytes serial = Zelp2EncodeSerial(frame);
        EXPECT_EQ(Zelp2SerialSize(frame), serial.size()) << wTid;
        EXPECT_EQ(serial.front(), 0xAA);
        EXPECT_EQ(serial[1], 0xFF);
        EXPECT_EQ(serial.back(), 0xFF);
        // Between the markers no raw 0xAA or 0xFF may appear.
        EXPECT_EQ(std::count(serial.begin() + 2, serial.end() - 1, 0xAA), 0);
        EXPECT_EQ(std::count(serial.begin() + 2, serial.end() - 1, 0xFF), 0);
    }
}

TEST(Zelp2Frame, UdpChecksumMakesByteSumZero) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        Bytes payload(rng() % 40);
        for (auto& by : payload) {
            by = static_cast<std::uint8_t>(rng());
        }
        const Bytes udp = Zelp2EncodeUdp(Zelp2BuildRequest(static_cast<std::uint16_t>(rng()), 1, payload));
        unsigned nSum = 0;
        for (const auto by : udp) {
            nSum += by;
        }
        EXPECT_EQ(nSum % 256, 0u);
    }
}

TEST(Zelp2Frame, DecodeAppliesLengthRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool bAccepted;
        std::uint16_t wLength;
    };
    const Bytes h = RESPONSE_10;
    auto with = [&h](Bytes tail) {
        Bytes b = h;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const Case cases[] = {
        {"9 bytes", Bytes(h.begin(), h.end() - 1), false, 0},
        {"10 bytes", h, true, 0},
        {"11 bytes", with({0x00}), false, 0},
        {"12 bytes", with({0x00, 0x00}), false, 0},
        {"13 bytes", with({0x00, 0x00, 0x00}), false, 0},
        {"14 bytes, length 0", with({0x00, 0x00, 0x12, 0x34}), true, 0},
        {"14 bytes, length 1", with({0x00, 0x01, 0x55, 0x12}), false, 0},
        {"15 bytes, length 1", with({0x00, 0x01, 0x55, 0x12, 0x34}), true, 1},
        {"length 2 one byte short", with({0x00, 0x02, 0x55, 0x66, 0x12}), false, 0},
        {"trailing bytes ignored", with({0x00, 0x01, 0x55, 0x12, 0x34, 0x99}), true, 1},
        {"length 0xFFFF in 16 bytes", with({0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04}), false, 0},
    };
    for (const Case& c : cases) {
        const auto frame = Zelp2DecodeFrame(c.bytes);
        ASSERT_EQ(frame.has_value(), c.bAccepted) << c.name;
        if (!frame) {
            continue;
        }
        EXPECT_EQ(frame->address, 0x1234) << c.name;
        EXPECT_EQ(frame->tid, 7) << c.name;
        EXPECT_EQ(frame->headerCrc, 0xAFDA) << c.name;
        EXPECT_EQ(frame->flags, zelp2::FLAG_RSP) << c.name;
        EXPECT_EQ(frame->StatusWord(), 0x0200u) << c.name;
        EXPECT_EQ(frame->length, c.wLength) << c.name;
        EXPECT_EQ(frame->payload.size(), c.wLength) << c.name;
        if (c.wLength == 1) {
            EXPECT_EQ(frame->payload[0], 0x55) << c.name;
            EXPECT_EQ(frame->dataCrc, 0x1234) << c.name;
        } else {
            EXPECT_EQ(frame->dataCrc, 0) << c.name;
            // Without a payload only the header CRC counts, whatever trailed the header.
            EXPECT_TRUE(Zelp2CheckCrcs(*frame)) << c.name;
        }
    }
}

TEST(Zelp2Frame, CheckCrcsCatchesAnyCorruptedByte) {
    const auto good = Zelp2DecodeFrame(REQUEST_S);
    ASSERT_TRUE(good);
    EXPECT_TRUE(Zelp2CheckCrcs(*good));
    // Flipping any one bit of any byte other than the length must be caught by one of the CRCs.
    for (std::size_t i = 0; i < REQUEST_S.size(); ++i) {
        if (i == 10 || i == 11) {
            continue;
        }
        for (int bit = 0; bit < 8; ++bit) {
            Bytes bytes = REQUEST_S;
            bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ (1u << bit));
            const auto frame = Zelp2DecodeFrame(bytes);
            ASSERT_TRUE(frame) << i;
            EXPECT_FALSE(Zelp2CheckCrcs(*frame)) << "byte " << i << " bit " << bit;
        }
    }
}

TEST(Zelp2TidCounter, StartsAtOneAndSkipsZero) {
    CZelp2TidCounter counter;
    EXPECT_EQ(counter.Current(), 0);
    EXPECT_EQ(counter.Next(), 1);
    EXPECT_EQ(counter.Current(), 1);
    for (int i = 0; i < 65533; ++i) {
        counter.Next();
    }
    EXPECT_EQ(counter.Current(), 65534);
    EXPECT_EQ(counter.Next(), 65535);
    EXPECT_EQ(counter.Next(), 1);
    EXPECT_EQ(counter.Next(), 2);
}

namespace {

class Zelp2ReceiverTest : public ::testing::Test {
protected:
    Zelp2ReceiverTest() {
        m_receiver.SetCallbacks({
            [this](std::span<const std::uint8_t> b) { m_frames.emplace_back(b.begin(), b.end()); },
            [this](std::uint8_t by) { m_strText.push_back(static_cast<char>(by)); },
            [this] { ++m_nFlushes; },
        });
    }

    void Feed(const Bytes& bytes) { m_receiver.Feed(bytes); }

    // Serial form of arbitrary unstuffed bytes (which need not be a valid frame).
    static Bytes Wrap(const Bytes& unstuffed) {
        Bytes out = {0xAA, 0xFF};
        for (const auto by : unstuffed) {
            if (by == 0x7D || by == 0xAA || by == 0xFF) {
                out.push_back(0x7D);
                out.push_back(static_cast<std::uint8_t>(by ^ 0x20));
            } else {
                out.push_back(by);
            }
        }
        out.push_back(0xFF);
        return out;
    }

    CZelp2Receiver m_receiver;
    std::vector<Bytes> m_frames;
    std::string m_strText;
    int m_nFlushes = 0;
};

} // namespace

TEST_F(Zelp2ReceiverTest, DeliversHandStuffedFrameAndRoutesText) {
    Feed(Str("OK\r\n"));
    Feed(RESPONSE_10_SERIAL);
    EXPECT_EQ(m_strText, "OK\r\n");
    EXPECT_EQ(m_nFlushes, 1);
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_frames[0], RESPONSE_10);
    EXPECT_EQ(m_receiver.State(), CZelp2Receiver::EState::Hunt);
}

TEST_F(Zelp2ReceiverTest, RepeatedStartBytesFormOneMarker) {
    Bytes bytes = {0xAA, 0xAA, 0xAA};
    bytes.insert(bytes.end(), RESPONSE_10_SERIAL.begin() + 1, RESPONSE_10_SERIAL.end());
    Feed(bytes);
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_frames[0], RESPONSE_10);
    // Only the first 0xAA was seen in Hunt.
    EXPECT_EQ(m_nFlushes, 1);
    EXPECT_TRUE(m_strText.empty());
}

TEST_F(Zelp2ReceiverTest, StartByteFollowedByOtherByteIsDropped) {
    Feed({0xAA, 'x', 'y'});
    EXPECT_EQ(m_strText, "y");
    EXPECT_EQ(m_receiver.State(), CZelp2Receiver::EState::Hunt);
}

TEST_F(Zelp2ReceiverTest, NonZeroLeadIsNeverDelivered) {
    // Valid CRCs, but lead 0x01: every end marker is ignored and the receiver stays in the body.
    Zelp2Frame frame = MakeFrame(0x1234, zelp2::FLAG_RSP, 7, {0x01, 0x02});
    frame.lead = 0x01;
    Zelp2FillCrcs(frame);
    Feed(Zelp2EncodeSerial(frame));
    Feed({0x11, 0xFF, 0x22, 0xFF});
    EXPECT_TRUE(m_frames.empty());
    EXPECT_EQ(m_receiver.State(), CZelp2Receiver::EState::Body);

    // A fresh start marker still recovers.
    Feed(RESPONSE_10_SERIAL);
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_frames[0], RESPONSE_10);
}

TEST_F(Zelp2ReceiverTest, EchoedRequestIsIgnoredButRequestFlagWithOthersIsNot) {
    const Bytes payload = {'e'};
    Feed(Zelp2EncodeSerial(Zelp2BuildRequest(0xFFFF, 3, payload)));
    EXPECT_TRUE(m_frames.empty());
    EXPECT_EQ(m_receiver.State(), CZelp2Receiver::EState::Hunt);

    // REQ together with RSP, or REQ with a non-zero reserved byte, is not a plain request.
    Feed(Zelp2EncodeSerial(MakeFrame(1, zelp2::FLAG_REQ | zelp2::FLAG_RSP, 3, payload)));
    Zelp2Frame reserved = MakeFrame(1, zelp2::FLAG_REQ, 4, payload);
    reserved.reserved = 0x01;
    Zelp2FillCrcs(reserved);
    Feed(Zelp2EncodeSerial(reserved));
    EXPECT_EQ(m_frames.size(), 2u);
}

TEST_F(Zelp2ReceiverTest, FramesOfElevenToThirteenBytesAreDroppedByDecode) {
    struct Case {
        std::size_t nExtra; // bytes after the 10-byte header
        Bytes tail;
        bool bDecoded;
    };
    const Case cases[] = {
        {0, {}, true},
        {1, {0x00}, false},
        {2, {0x00, 0x00}, false},
        {3, {0x00, 0x00, 0x00}, false},
        {4, {0x00, 0x00, 0xAB, 0xCD}, true},
    };
    // Nine bytes never reach frame delivery.
    Feed(Wrap(Bytes(RESPONSE_10.begin(), RESPONSE_10.end() - 1)));
    EXPECT_TRUE(m_frames.empty());

    for (const Case& c : cases) {
        m_frames.clear();
        Bytes unstuffed = RESPONSE_10;
        unstuffed.insert(unstuffed.end(), c.tail.begin(), c.tail.end());
        Feed(Wrap(unstuffed));
        ASSERT_EQ(m_frames.size(), 1u) << c.nExtra;
        const auto frame = Zelp2DecodeFrame(m_frames[0]);
        EXPECT_EQ(frame.has_value(), c.bDecoded) << c.nExtra;
        if (frame) {
            EXPECT_EQ(frame->length, 0);
            EXPECT_TRUE(frame->payload.empty());
            EXPECT_TRUE(Zelp2CheckCrcs(*frame));
        }
    }
}

TEST_F(Zelp2ReceiverTest, SizeLimitIs2048UnstuffedBytes) {
    // 2048 bytes: header, length 2034, payload, CRC.
    const Bytes big(2034, 0x41);
    const Zelp2Frame atLimit = MakeFrame(0x0102, zelp2::FLAG_RSP, 9, big);
    Feed(Zelp2EncodeSerial(atLimit));
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_frames[0].size(), 2048u);

    // One byte more is discarded on the 2049th byte; the rest of it is then taken as text.
    m_frames.clear();
    m_strText.clear();
    Feed(Zelp2EncodeSerial(MakeFrame(0x0102, zelp2::FLAG_RSP, 10, Bytes(2035, 0x41))));
    EXPECT_TRUE(m_frames.empty());
    EXPECT_EQ(m_receiver.State(), CZelp2Receiver::EState::Hunt);
    EXPECT_FALSE(m_strText.empty());

    // An escaped byte counts towards the limit as well.
    m_frames.clear();
    Bytes escaped = Zelp2EncodeSerial(atLimit);
    escaped.insert(escaped.end() - 1, {0x7D, 0x5D});
    Feed(escaped);
    EXPECT_TRUE(m_frames.empty());

    Feed(RESPONSE_10_SERIAL);
    EXPECT_EQ(m_frames.size(), 1u);
}

TEST_F(Zelp2ReceiverTest, InvalidEscapeDropsFrame) {
    Bytes bytes = RESPONSE_10_SERIAL;
    bytes.insert(bytes.begin() + 6, {0x7D, 0x41}); // 0x41 ^ 0x20 = 0x61 needs no escape
    Feed(bytes);
    EXPECT_TRUE(m_frames.empty());
    EXPECT_EQ(m_receiver.State(), CZelp2Receiver::EState::Hunt);
    EXPECT_EQ(m_receiver.Position(), 0u);
    Feed(RESPONSE_10_SERIAL);
    EXPECT_EQ(m_frames.size(), 1u);
}

TEST_F(Zelp2ReceiverTest, StartByteInsideBodyRestartsFrame) {
    Bytes bytes(RESPONSE_10_SERIAL.begin(), RESPONSE_10_SERIAL.begin() + 8); // partial frame
    bytes.insert(bytes.end(), RESPONSE_10_SERIAL.begin(), RESPONSE_10_SERIAL.end());
    Feed(bytes);
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_frames[0], RESPONSE_10);
    EXPECT_TRUE(m_strText.empty());
}

TEST_F(Zelp2ReceiverTest, StateSurvivesOneByteChunks) {
    Feed(Str("hi"));
    for (const auto by : REQUEST_S_SERIAL) {
        Feed({by});
    }
    // The request is an echo and ignored; the response split mid-escape is delivered.
    for (const auto by : RESPONSE_10_SERIAL) {
        Feed({by});
    }
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_frames[0], RESPONSE_10);
    EXPECT_EQ(m_strText, "hi");
    EXPECT_EQ(m_nFlushes, 2);
}

// Random frames, stuffed, sent as one stream with probe text between them and cut into random chunks,
// must come out of receiver and decode unchanged with valid CRCs, and the text must come out whole.
TEST(Zelp2RoundTrip, RandomFramesThroughReceiverInRandomChunks) {
    std::mt19937 rng(0x5EED2u);
    auto rnd = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };

    std::vector<Zelp2Frame> sent;
    Bytes stream;
    std::string strNoise;
    for (int i = 0; i < 3000; ++i) {
        if (rnd(3) == 0) {
            const std::uint32_t nText = 1 + rnd(40);
            for (std::uint32_t k = 0; k < nText; ++k) {
                std::uint8_t by = static_cast<std::uint8_t>(rnd(256));
                if (by == 0xAA) {
                    by = 'x';
                }
                stream.push_back(by);
                strNoise.push_back(static_cast<char>(by));
            }
        }
        Zelp2Frame frame;
        frame.oem = static_cast<std::uint8_t>(rnd(256));
        frame.address = static_cast<std::uint16_t>(rnd(65536));
        frame.reserved = static_cast<std::uint8_t>(rnd(4) == 0 ? rnd(256) : 0);
        frame.flags = static_cast<std::uint8_t>(rnd(256));
        if (frame.reserved == 0 && frame.flags == zelp2::FLAG_REQ) {
            frame.flags = zelp2::FLAG_RSP;
        }
        frame.tid = static_cast<std::uint16_t>(rnd(65536));
        // Mostly short payloads, some up to the receiver's limit; bias towards the stuffed values.
        const std::uint32_t nLength = rnd(10) == 0 ? rnd(2035) : rnd(64);
        frame.payload.resize(nLength);
        for (auto& by : frame.payload) {
            const std::uint8_t special[] = {0x7D, 0xAA, 0xFF};
            by = rnd(4) == 0 ? special[rnd(3)] : static_cast<std::uint8_t>(rnd(256));
        }
        Zelp2FillCrcs(frame);
        const Bytes serial = Zelp2EncodeSerial(frame);
        ASSERT_EQ(serial.size(), Zelp2SerialSize(frame));
        stream.insert(stream.end(), serial.begin(), serial.end());
        sent.push_back(std::move(frame));
    }

    std::vector<Zelp2Frame> received;
    std::string strText;
    CZelp2Receiver receiver({
        [&received](std::span<const std::uint8_t> b) {
            const auto frame = Zelp2DecodeFrame(b);
            ASSERT_TRUE(frame);
            received.push_back(*frame);
        },
        [&strText](std::uint8_t by) { strText.push_back(static_cast<char>(by)); },
        {},
    });
    for (std::size_t nPos = 0; nPos < stream.size();) {
        const std::size_t nChunk =
            std::min<std::size_t>(stream.size() - nPos, 1 + rnd(rnd(8) == 0 ? 3000 : 32));
        receiver.Feed(std::span(stream).subspan(nPos, nChunk));
        nPos += nChunk;
    }

    ASSERT_EQ(received.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameFrame(received[i], sent[i]);
        EXPECT_TRUE(Zelp2CheckCrcs(received[i]));
    }
    EXPECT_EQ(strText, strNoise);
}
