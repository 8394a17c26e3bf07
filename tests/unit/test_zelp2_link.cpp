// Link pieces that need no real port: preamble timing, device names, addressing strategies, the
// receive list with its ignore ring, and the request path over a socket pair standing in for a port.

#include "CLineCollector.h"
#include "link/CProbeSpecifyLoggerID.h"
#include "link/CProbeSpecifyNone.h"
#include "link/CZelp2.h"
#include "link/CZelp2Log.h"
#include "link/CZelp2SerialPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Tests pure functions of CZelp2SerialPort, both addressing strategies, and a CZelp2 whose receive
// list is filled by hand or, in the fixture, fed over a socket pair. Answer builds an answer frame
// with valid CRCs whose only payload byte repeats its flags. The list tests rely on newest-first
// search, on FinishTransaction feeding the ignore ring, and on ClearReceiveList and a new-TID
// SendRequest resetting both.
Zelp2Frame Answer(std::uint16_t wTid, std::uint8_t byFlags, std::uint16_t wAddress = 0x0042) {
    Zelp2Frame frame;
    frame.address = wAddress;
    frame.flags = byFlags;
    frame.tid = wTid;
    frame.payload = {byFlags};
    Zelp2FillCrcs(frame);
    return frame;
}

} // namespace

// Each count is the number of character times, rounded up: a ten-bit character at 9600 baud lasts
// 1000 / 9600 * 10 = 1.0417 ms, so 18 ms gives 17.28, hence 18. Stop codes 0, 1 and 2 mean one,
// one and a half and two stop bits, and parity adds one bit. Rates above 38400 are timed as 38400.
TEST(Zelp2Preamble, CountsCharactersOfTheLineFormatInSinglePrecision) {
    struct Case {
        std::uint32_t dwBaud;
        int nDataBits;
        bool bParity;
        int nStopCode;
        int nMs;
        int nExpected;
    };
    const Case cases[] = {
        {9600, 8, false, 0, 18, 18},   // 18 / (1000 / 9600 * 10) = 17.28
        {1200, 8, false, 0, 18, 3},    // 2.16
        {19200, 8, false, 0, 18, 35},  // 34.56
        {38400, 8, false, 0, 18, 70},  // 69.12
        {115200, 8, false, 0, 18, 70}, // timed as 38400
        {57600, 8, false, 0, 18, 70},
        {1200, 7, true, 0, 18, 3},   // 7E1 is ten bits as well
        {9600, 8, false, 1, 18, 17}, // 10.5 bits: 16.46
        {9600, 8, false, 2, 18, 16}, // 11 bits: 15.71
        {9600, 8, true, 0, 18, 16},  // parity checking counts one bit
        {9600, 8, false, 0, 0, 0},
        {9600, 8, false, 0, -5, 0},
        // Exactly 480 and 60 characters in exact arithmetic; single precision lands just above.
        {9600, 8, false, 0, 500, 481},
        {1200, 8, false, 0, 500, 61},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CZelp2SerialPort::PreambleBytes(c.dwBaud, c.nDataBits, c.bParity, c.nStopCode, c.nMs),
                  c.nExpected)
            << c.dwBaud << " baud, " << c.nMs << " ms";
    }
}

// A name without a slash gets /dev/ in front, whatever its case; a name with a slash is used as
// given.
TEST(Zelp2SerialPort, BareNamesAreLookedForUnderDev) {
    EXPECT_EQ(CZelp2SerialPort::DevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(CZelp2SerialPort::DevicePath("ttyACM12"), "/dev/ttyACM12");
    EXPECT_EQ(CZelp2SerialPort::DevicePath("TtyS0"), "/dev/TtyS0");
    EXPECT_EQ(CZelp2SerialPort::DevicePath("/dev/serial/by-id/usb-Probe_A1-if00"),
              "/dev/serial/by-id/usb-Probe_A1-if00");
    EXPECT_EQ(CZelp2SerialPort::DevicePath("pts/3"), "pts/3");
    EXPECT_EQ(CZelp2SerialPort::BaudFromSpeedCode(*CZelp2SerialPort::SpeedCode(115200)), 115200u);
    EXPECT_FALSE(CZelp2SerialPort::SpeedCode(12345));
}

// The None strategy stores any address it is told, yet still sends every request to 0xFFFF with no
// ID text.
TEST(Zelp2ProbeSpecify, NoneAlwaysAddressesEveryProbe) {
    CProbeSpecifyNone none;
    none.UpdateAddress(false, 0x0042);
    none.UpdateAddress(true, 0x0043);
    EXPECT_EQ(none.GetRequestAddress(), 0xFFFF);
    EXPECT_EQ(none.GetLoggerIdText(), "");
    EXPECT_EQ(none.StoredAddress(), 0x0043);
}

// With an ID, requests go to 0xFFFF until an ordinary answer brings an address other than 0 and
// 0xFFFF; that address is then used and the ID text is cleared. Without an ID, the third case
// first takes 0x0042 and then 0x0043, a set-address answer moves it to 0x0044, and 0 or 0xFFFF
// leave it there.
TEST(Zelp2ProbeSpecify, LoggerIdGivesWayToTheProbesOwnAddress) {
    struct Step {
        bool bSetAddress;
        std::uint16_t wAddress;
        std::uint16_t wExpectedAddress;
        const char* szExpectedId;
    };
    struct Case {
        const char* szName;
        const char* szLoggerId;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"answers from all-probes or zero change nothing",
         "L1",
         {{false, 0xFFFF, 0xFFFF, "L1"}, {false, 0x0000, 0xFFFF, "L1"}, {false, 0x0042, 0x0042, ""}}},
        {"a set-address answer does not end addressing by logger ID",
         "L1",
         {{true, 0x0042, 0xFFFF, "L1"}, {false, 0x0007, 0x0007, ""}}},
        {"without an ID the first real address is taken, later set-address moves it",
         "",
         {{false, 0x0042, 0x0042, ""},
          {false, 0x0043, 0x0043, ""},
          {true, 0x0044, 0x0044, ""},
          {true, 0x0000, 0x0044, ""},
          {false, 0xFFFF, 0x0044, ""}}},
    };
    for (const Case& c : cases) {
        CProbeSpecifyLoggerID strategy(c.szLoggerId);
        EXPECT_EQ(strategy.GetRequestAddress(), 0xFFFF) << c.szName;
        EXPECT_EQ(strategy.GetLoggerIdText(), c.szLoggerId) << c.szName;
        for (const Step& step : c.steps) {
            strategy.UpdateAddress(step.bSetAddress, step.wAddress);
            EXPECT_EQ(strategy.GetRequestAddress(), step.wExpectedAddress) << c.szName;
            EXPECT_EQ(strategy.GetLoggerIdText(), step.szExpectedId) << c.szName;
        }
    }
}

// FindFrame returns the last inserted frame of a TID, here the final answer after two holds.
TEST(Zelp2ReceiveList, NewestFirstAndSelectiveRemoval) {
    CZelp2 link;
    link.InsertFrame(Answer(1, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(2, zelp2::FLAG_RSP));
    link.InsertFrame(Answer(1, zelp2::FLAG_HLD));
    link.InsertFrame(Answer(1, zelp2::FLAG_RSP));
    EXPECT_EQ(link.FindFrame(1)->flags, zelp2::FLAG_RSP); // the newest
    EXPECT_EQ(link.ReceiveListSize(), 4u);

    // Only the hold frames of TID 1 go.
    EXPECT_EQ(link.DiscardFrames(1, 0x400), 2u);
    EXPECT_EQ(link.ReceiveListSize(), 2u);
    EXPECT_EQ(link.TakeFrame(1)->flags, zelp2::FLAG_RSP);
    EXPECT_FALSE(link.FindFrame(1));
    EXPECT_TRUE(link.FindFrame(2));
}

// FinishTransaction removes a TID's frames and, only when there were none, writes the TID into a
// ring of sixteen, overwriting the oldest entry.
TEST(Zelp2ReceiveList, IgnoreRingHoldsTheLastSixteenUnansweredTids) {
    CZelp2 link;
    link.InsertFrame(Answer(100, zelp2::FLAG_RSP));
    link.FinishTransaction(100); // answered: removed, not ignored
    EXPECT_FALSE(link.IsTidIgnored(100));
    EXPECT_EQ(link.ReceiveListSize(), 0u);

    // None of these TIDs has frames, so all seventeen enter the ring and TID 17 replaces TID 1.
    for (std::uint16_t wTid = 1; wTid <= 17; ++wTid) {
        link.FinishTransaction(wTid);
    }
    EXPECT_FALSE(link.IsTidIgnored(1)); // overwritten by the seventeenth
    for (std::uint16_t wTid = 2; wTid <= 17; ++wTid) {
        EXPECT_TRUE(link.IsTidIgnored(wTid)) << wTid;
    }
    // InsertFrame drops answers for ignored TIDs: TID 9 never reaches the list, while TID 1,
    // pushed out of the ring, does.
    link.InsertFrame(Answer(9, zelp2::FLAG_RSP));
    link.InsertFrame(Answer(1, zelp2::FLAG_RSP));
    EXPECT_FALSE(link.FindFrame(9));
    EXPECT_TRUE(link.FindFrame(1));

    // A fresh ring holds -1, which no TID can match (not even 0xFFFF seen as a signed 16-bit value).
    link.ClearReceiveList();
    EXPECT_FALSE(link.IsTidIgnored(9));
    EXPECT_FALSE(link.IsTidIgnored(0xFFFF));
    EXPECT_EQ(link.ReceiveListSize(), 0u);
}

// WaitForFrame returns true once a frame of its TID is listed, and false on WakeWaiters or at the
// deadline.
TEST(Zelp2ReceiveList, WaiterWakesOnInsertOnWakeAndAtDeadline) {
    CZelp2 link;
    std::thread producer([&link] {
        std::this_thread::sleep_for(30ms);
        link.InsertFrame(Answer(8, zelp2::FLAG_RSP)); // another TID does not end the wait
        std::this_thread::sleep_for(30ms);
        link.InsertFrame(Answer(7, zelp2::FLAG_RSP));
    });
    auto start = Clock::now();
    EXPECT_TRUE(link.WaitForFrame(7, start + 2s));
    EXPECT_LT(Clock::now() - start, 1s);
    // TID 7 arrives about 60 ms in, after TID 8 at about 30 ms; a shorter wait would mean the
    // other TID ended it.
    EXPECT_GE(Clock::now() - start, 50ms);
    producer.join();

    std::thread waker([&link] {
        std::this_thread::sleep_for(30ms);
        link.WakeWaiters();
    });
    start = Clock::now();
    EXPECT_FALSE(link.WaitForFrame(9, start + 2s));
    EXPECT_LT(Clock::now() - start, 1s);
    waker.join();

    start = Clock::now();
    EXPECT_FALSE(link.WaitForFrame(9, start + 60ms));
    EXPECT_GE(Clock::now() - start, 60ms);
}

namespace {

// A socket pair stands in for a serial port handed over by a parent program.
class Zelp2RequestTest : public ::testing::Test {
protected:
    // The link owns end 0 as its port and the test talks through end 1; frame logging is switched
    // on, so each request sent appears in m_target.
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_anPair), 0);
        m_log.SetTarget(&m_target, true);
        m_link.SetLog(&m_log);
    }
    void TearDown() override {
        m_link.Close(m_anPair[0]);
        ::close(m_anPair[1]);
    }

    // One request frame from the far end, unstuffed, or nothing.
    std::optional<Zelp2Frame> ReadRequest() {
        Bytes bytes;
        const auto deadline = Clock::now() + 2s;
        // Reads byte by byte with 100 ms polls until three or more bytes end in 0xFF, or until two
        // seconds pass.
        while (Clock::now() < deadline && (bytes.size() < 3 || bytes.back() != 0xFF)) {
            pollfd pfd{m_anPair[1], POLLIN, 0};
            if (::poll(&pfd, 1, 100) > 0) {
                std::uint8_t by = 0;
                if (::read(m_anPair[1], &by, 1) == 1) {
                    bytes.push_back(by);
                }
            }
        }
        // The receiver ignores plain requests, so unstuff by hand.
        Bytes unstuffed;
        // Skips the two leading bytes and the closing 0xFF; 0x7D marks a stuffed byte whose
        // successor is XORed with 0x20, so 0x7D 0x5D gives 0x7D.
        for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
            unstuffed.push_back(bytes[i] == 0x7D ? static_cast<std::uint8_t>(bytes[++i] ^ 0x20) : bytes[i]);
        }
        return Zelp2DecodeFrame(unstuffed);
    }

    int m_anPair[2] = {-1, -1};
    CLineCollector m_target;
    CZelp2Log m_log;
    CZelp2 m_link;
};

} // namespace

// With no device name, OpenSerial uses the handle it is given and leaves it unchanged; "LOG-9" as
// logger ID makes the first requests go to 0xFFFF.
TEST_F(Zelp2RequestTest, RequestsUseNewOrCurrentTidAndTheStrategysAddress) {
    int nPort = m_anPair[0];
    ASSERT_EQ(m_link.OpenSerial(nullptr, &nPort, "LOG-9"), 0) << m_link.LastError().strText;
    EXPECT_EQ(nPort, m_anPair[0]);
    EXPECT_EQ(m_link.PreambleBytes(), 0); // not a terminal: no line speed to time a preamble by

    const Bytes payload = {'e'};
    std::uint16_t wTid = 0;
    // A listed answer of TID 55 and an ignored TID 56 show that SendRequest with a new TID, 1 on a
    // fresh link, clears both the list and the ignore ring.
    m_link.InsertFrame(Answer(55, zelp2::FLAG_RSP));
    m_link.IgnoreTid(56);
    ASSERT_EQ(m_link.SendRequest(nPort, &wTid, payload), 0);
    EXPECT_EQ(wTid, 1);
    EXPECT_EQ(m_link.ReceiveListSize(), 0u);
    EXPECT_FALSE(m_link.IsTidIgnored(56));
    auto request = ReadRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->tid, 1);
    EXPECT_EQ(request->address, 0xFFFF);
    EXPECT_TRUE(Zelp2CheckCrcs(*request));

    // The first good answer names the probe; a repeat without a new TID goes there with TID 1 again.
    m_link.WithProbeSpecify([](CProbeSpecifyBase* p) { p->UpdateAddress(false, 0x0042); });
    // A null TID pointer reuses the current TID instead of drawing a new one.
    ASSERT_EQ(m_link.SendRequest(nPort, nullptr, payload), 0);
    request = ReadRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->tid, 1);
    EXPECT_EQ(request->address, 0x0042);

    ASSERT_EQ(m_link.SendRequest(nPort, &wTid, payload), 0);
    EXPECT_EQ(wTid, 2);

    const auto lines = m_target.Lines();
    ASSERT_GE(lines.size(), 3u);
    // Log lines give the TID in five decimal digits and the address and OEM in lowercase hex, then
    // the payload length and its bytes, here 'e' as 65.
    EXPECT_EQ(lines[0], "  ZELP2 REQ TID:00001,ADR:ffff,OEM:ff   1: 65");
    EXPECT_EQ(lines[1], "  ZELP2 REQ TID:00001,ADR:0042,OEM:ff   1: 65");
}

TEST_F(Zelp2RequestTest, AnswersOnTheHandedOverPortReachTheList) {
    int nPort = m_anPair[0];
    ASSERT_EQ(m_link.OpenSerial(nullptr, &nPort, ""), 0);
    const Bytes serial = Zelp2EncodeSerial(Answer(300, zelp2::FLAG_SET));
    ASSERT_EQ(::write(m_anPair[1], serial.data(), serial.size()), static_cast<ssize_t>(serial.size()));
    ASSERT_TRUE(m_link.WaitForFrame(300, Clock::now() + 2s));
    EXPECT_EQ(m_link.FindFrame(300)->StatusWord(), 0x8000u);

    // Close with the invalid handle leaves the handed-over port open.
    EXPECT_EQ(m_link.Close(CZelp2::INVALID_PORT), 0);
    // Closing with INVALID_PORT ends the link and empties the list, but end 0 still accepts a
    // write, so its descriptor stays open.
    EXPECT_FALSE(m_link.IsOpen());
    EXPECT_EQ(m_link.ReceiveListSize(), 0u);
    EXPECT_EQ(::write(m_anPair[0], "x", 1), 1);
}
