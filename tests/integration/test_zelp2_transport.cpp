// The link's serial and UDP transports against real pseudo-terminals and loopback sockets. The test
// plays the probe (or the relay server) itself, so every byte on the wire can be checked.

#include "CLineCollector.h"
#include "link/CZelp2.h"
#include "link/CZelp2Log.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Copies the characters byte for byte with no terminator, so escapes such as "\xAA" in a literal
// arrive as those raw byte values.
Bytes Str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Builds a frame the way the probe would answer. The oem and address 0x0042 are fixed, and later
// tests compare the address. The default flags mark it as a response.
Zelp2Frame MakeAnswer(std::uint16_t wTid, const Bytes& payload, std::uint8_t byFlags = zelp2::FLAG_RSP) {
    Zelp2Frame frame;
    frame.oem = 0x01;
    frame.address = 0x0042;
    frame.flags = byFlags;
    frame.tid = wTid;
    frame.payload = payload;
    // This has to come after every field is set, because the CRCs cover those fields. A field
    // changed later would make Zelp2CheckCrcs fail on the received copy.
    Zelp2FillCrcs(frame);
    return frame;
}

// The probe's end of a pseudo-terminal.
class CPtyMaster {
public:
    // The master is opened non-blocking so that Write and Read can poll against their own
    // deadlines. The slave path is stored only when grantpt and unlockpt both succeed.
    CPtyMaster() {
        m_nFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_nFd >= 0 && ::grantpt(m_nFd) == 0 && ::unlockpt(m_nFd) == 0) {
            m_strSlave = ::ptsname(m_nFd);
        }
    }
    ~CPtyMaster() {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
    }
    CPtyMaster(const CPtyMaster&) = delete;
    CPtyMaster& operator=(const CPtyMaster&) = delete;

    // Both parts are required: a master without a slave name gives the link nothing to open.
    bool IsOpen() const { return m_nFd >= 0 && !m_strSlave.empty(); }
    const std::string& SlavePath() const { return m_strSlave; }

    // The line settings the other side asked for (the master reports the slave's termios).
    termios Settings() const {
        termios tio{};
        ::tcgetattr(m_nFd, &tio);
        return tio;
    }

    // A non-blocking write may accept only part of the buffer, so the loop resumes from nDone.
    // When nothing is accepted it waits up to 50 ms for room. After 2 s it stops and returns
    // false, leaving a partial write.
    bool Write(const Bytes& bytes) {
        std::size_t nDone = 0;
        const auto deadline = Clock::now() + 2s;
        while (nDone < bytes.size() && Clock::now() < deadline) {
            const ssize_t n = ::write(m_nFd, bytes.data() + nDone, bytes.size() - nDone);
            if (n > 0) {
                nDone += static_cast<std::size_t>(n);
            } else {
                pollfd pfd{m_nFd, POLLOUT, 0};
                ::poll(&pfd, 1, 50);
            }
        }
        return nDone == bytes.size();
    }

    // Reads until nCount bytes have come or the time is up.
    Bytes Read(std::size_t nCount, std::chrono::milliseconds limit = 2000ms) {
        Bytes out;
        const auto deadline = Clock::now() + limit;
        while (out.size() < nCount) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd pfd{m_nFd, POLLIN, 0};
            // A timeout or interruption just goes round again; the remaining time is recomputed
            // and the deadline check ends the loop.
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            std::uint8_t buffer[4096];
            // It asks for no more than is still missing, so any bytes beyond nCount stay in the
            // pty. The later "nothing else follows" read depends on this.
            const ssize_t n = ::read(m_nFd, buffer, std::min(sizeof(buffer), nCount - out.size()));
            if (n > 0) {
                out.insert(out.end(), buffer, buffer + n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                std::this_thread::sleep_for(5ms); // slave not open (yet)
            }
        }
        return out;
    }

private:
    // This is -1 when posix_openpt failed; the destructor and IsOpen both test for it.
    int m_nFd = -1;
    std::string m_strSlave;
};

// The preamble test checks that these values give CS8 with neither PARENB nor CSTOPB on the slave.
// So a parity of 0 and a stop-bit code of 0 mean no parity and one stop bit on the line.
SERIALPARAMSSTRUCT Params(const std::string& strPort, std::uint32_t dwBaud) {
    SERIALPARAMSSTRUCT params;
    params.strPortName = strPort;
    params.dwBaudRate = dwBaud;
    params.dwParityCheck = 0;
    params.byDataBits = 8;
    params.byStopBits = 0;
    params.dwRtsControl = 1;
    return params;
}

class Zelp2SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_master.IsOpen());
        // Logged lines go to the collector, so tests can wait for exact text with WaitForLine.
        m_log.SetTarget(&m_target, true);
        m_link.SetLog(&m_log);
    }
    void TearDown() override {
        // Tests that close the port themselves set m_nPort back to INVALID_PORT, so TearDown does
        // not close it twice.
        if (m_nPort != CZelp2::INVALID_PORT) {
            m_link.Close(m_nPort);
        }
    }

    void Open(std::uint32_t dwBaud = 9600) {
        const SERIALPARAMSSTRUCT params = Params(m_master.SlavePath(), dwBaud);
        // OpenSerial returns 0 on success and writes the new port into m_nPort; on failure the
        // assertion shows LastError's text.
        ASSERT_EQ(m_link.OpenSerial(&params, &m_nPort, ""), 0) << m_link.LastError().strText;
        ASSERT_GE(m_nPort, 0);
    }

    // The deadline is an absolute time, 2 s from the call.
    bool WaitForFrame(std::uint16_t wTid) { return m_link.WaitForFrame(wTid, Clock::now() + 2s); }

    CPtyMaster m_master;
    CLineCollector m_target;
    CZelp2Log m_log;
    // The members are destroyed in reverse order, so the link goes first while the log and
    // collector it points to still exist, and the pty master goes last.
    CZelp2 m_link;
    int m_nPort = CZelp2::INVALID_PORT;
};

} // namespace

TEST_F(Zelp2SerialTest, RequestCarriesPreambleForTheLineSpeed) {
    struct Case {
        std::uint32_t dwBaud;
        bool bInherited; // the test sets the line up and hands the descriptor over
        int nPreamble;
        std::size_t nPreambleBytes; // on the wire: whole pairs
    };
    // 18 ms of 10-bit characters: 2.16 characters at 1200 (3, sent as two pairs), 17.3 at 9600, and
    // 69.1 at 115200 because anything above 38400 is timed as 38400.
    const Case cases[] = {
        {1200, false, 3, 4}, {9600, false, 18, 18}, {115200, false, 70, 70},
        {1200, true, 3, 4},  {9600, true, 18, 18},
    };
    const Bytes payload = Str("e");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dwBaud << (c.bInherited ? " inherited" : ""));
        // Each case gets its own pty and link, so line settings left by one case cannot carry over
        // into the next.
        CPtyMaster master;
        ASSERT_TRUE(master.IsOpen());
        CZelp2 link;
        int nPort = CZelp2::INVALID_PORT;
        termios before{};
        if (c.bInherited) {
            // In the inherited case the test opens the slave itself, makes it raw and sets its
            // speed. It then passes that descriptor in through nPort with null params.
            nPort = ::open(master.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(nPort, 0);
            termios tio{};
            ASSERT_EQ(::tcgetattr(nPort, &tio), 0);
            ::cfmakeraw(&tio);
            ::cfsetspeed(&tio, c.dwBaud == 1200 ? B1200 : B9600);
            ASSERT_EQ(::tcsetattr(nPort, TCSANOW, &tio), 0);
            // The snapshot is taken after the test's own settings, so the comparison isolates
            // anything OpenSerial changes.
            before = master.Settings();
            ASSERT_EQ(link.OpenSerial(nullptr, &nPort, ""), 0) << link.LastError().strText;
            // The handed-over line is used as it is.
            const termios after = master.Settings();
            EXPECT_EQ(after.c_cflag, before.c_cflag);
            EXPECT_EQ(after.c_iflag, before.c_iflag);
            EXPECT_EQ(after.c_lflag, before.c_lflag);
        } else {
            const SERIALPARAMSSTRUCT params = Params(master.SlavePath(), c.dwBaud);
            ASSERT_EQ(link.OpenSerial(&params, &nPort, ""), 0) << link.LastError().strText;
            const termios tio = master.Settings();
            EXPECT_EQ(::cfgetospeed(&tio), c.dwBaud == 1200 ? B1200 : c.dwBaud == 9600 ? B9600 : B115200);
            EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
            EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
            EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
        }
        // PreambleBytes reports the computed count (3, 18, 70), not the padded count that goes on
        // the wire.
        EXPECT_EQ(link.PreambleBytes(), c.nPreamble);

        std::uint16_t wTid = 0;
        ASSERT_EQ(link.SendRequest(nPort, &wTid, payload), 0);
        // The expected frame is rebuilt independently, using the TID that SendRequest reported and
        // ADDRESS_ALL as the address.
        const Bytes frame = Zelp2EncodeSerial(Zelp2BuildRequest(zelp2::ADDRESS_ALL, wTid, payload));
        const Bytes wire = master.Read(c.nPreambleBytes + frame.size());
        ASSERT_EQ(wire.size(), c.nPreambleBytes + frame.size());
        // The preamble alternates 0xAA at even offsets and 0xFF at odd ones. At 1200 baud the
        // count of 3 is padded to 4 wire bytes: AA FF AA FF.
        for (std::size_t i = 0; i < c.nPreambleBytes; ++i) {
            EXPECT_EQ(wire[i], i % 2 == 0 ? 0xAA : 0xFF) << i;
        }
        EXPECT_EQ(Bytes(wire.begin() + static_cast<std::ptrdiff_t>(c.nPreambleBytes), wire.end()), frame);
        // Nothing else follows.
        EXPECT_TRUE(master.Read(1, 50ms).empty());

        // A handed-over port is closed with INVALID_PORT, and the link leaves the descriptor open;
        // the test closes it itself below.
        const int nClose = c.bInherited ? CZelp2::INVALID_PORT : nPort;
        EXPECT_EQ(link.Close(nClose), 0);
        if (c.bInherited) {
            EXPECT_EQ(::fcntl(nPort, F_GETFD) >= 0, true) << "a handed-over port stays open";
            ::close(nPort);
        }
    }
}

TEST_F(Zelp2SerialTest, AnswerEntersReceiveListAndTextIsLogged) {
    Open();
    // The payload includes 0xAA and 0xFF, the preamble bytes, so they must survive the serial
    // encoding inside a frame.
    const Zelp2Frame answer = MakeAnswer(0x1234, {0x01, 0xAA, 0xFF, 0x7D});
    // Free text and a frame arrive in the same write, so the reader has to split them.
    Bytes bytes = Str("probe says hi\r\n");
    const Bytes serial = Zelp2EncodeSerial(answer);
    bytes.insert(bytes.end(), serial.begin(), serial.end());
    ASSERT_TRUE(m_master.Write(bytes));

    ASSERT_TRUE(WaitForFrame(0x1234));
    const auto frame = m_link.FindFrame(0x1234);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->payload, answer.payload);
    EXPECT_EQ(frame->address, 0x0042);
    EXPECT_TRUE(Zelp2CheckCrcs(*frame));
    // Free text is logged with two leading spaces, while frames are logged in FormatFrameLine's
    // form.
    EXPECT_TRUE(m_target.WaitForLine("  probe says hi"));
    EXPECT_TRUE(m_target.WaitForLine(CZelp2Log::FormatFrameLine(answer)));

    // Text without a line end is logged once the line has been quiet for half a second.
    const auto start = Clock::now();
    ASSERT_TRUE(m_master.Write(Str("no line end")));
    ASSERT_TRUE(m_target.WaitForLine("  no line end", 3000ms));
    const auto elapsed = Clock::now() - start;
    // The window from 450 to 1500 ms brackets the half-second quiet time, with slack for
    // scheduling.
    EXPECT_GE(elapsed, 450ms);
    EXPECT_LT(elapsed, 1500ms);
}

TEST_F(Zelp2SerialTest, EchoedRequestAndFreeTextAreNotFrames) {
    Open();
    std::uint16_t wTid = 0;
    const Bytes payload = Str("e");
    m_link.SendRequest(m_nPort, &wTid, payload);
    // Eighteen preamble bytes at 9600 baud plus the encoded request are drained here. The exact
    // bytes the link sent can then be written back as an echo.
    const Bytes request = m_master.Read(18 + Zelp2SerialSize(Zelp2BuildRequest(0xFFFF, wTid, payload)));

    // A shared line hands our own bytes straight back, with the probe's chatter around them.
    Bytes bytes = Str("BOOT v1.2\r\n");
    // The echo includes the preamble and a frame with the same TID as the answer, but without the
    // response flag.
    bytes.insert(bytes.end(), request.begin(), request.end());
    // Text lines containing 0xAA and 0xFF must not be taken for a preamble or a frame.
    const Bytes more = Str("\xAA\x11 garbage \xFF\r\n");
    bytes.insert(bytes.end(), more.begin(), more.end());
    const Bytes answer = Zelp2EncodeSerial(MakeAnswer(wTid, Str("ok")));
    bytes.insert(bytes.end(), answer.begin(), answer.end());
    ASSERT_TRUE(m_master.Write(bytes));

    ASSERT_TRUE(WaitForFrame(wTid));
    // Exactly one entry whose flags are FLAG_RSP shows that only the answer was listed. The echoed
    // request with the same TID was not.
    EXPECT_EQ(m_link.ReceiveListSize(), 1u);
    EXPECT_EQ(m_link.FindFrame(wTid)->flags, zelp2::FLAG_RSP);
}

TEST_F(Zelp2SerialTest, FrameLongerThanOneReadArrivesWhole) {
    Open(115200);
    // A fixed seed makes the 1500-byte payload the same on every run.
    std::mt19937 rng(11);
    Bytes payload(1500);
    for (auto& by : payload) {
        by = static_cast<std::uint8_t>(rng());
    }
    const Zelp2Frame answer = MakeAnswer(77, payload);
    const Bytes serial = Zelp2EncodeSerial(answer);
    // This guards the test's premise: the encoded frame is larger than 1024 bytes.
    ASSERT_GT(serial.size(), 1024u);
    ASSERT_TRUE(m_master.Write(serial));

    ASSERT_TRUE(WaitForFrame(77));
    // TakeFrame removes the frame, unlike FindFrame, which is why the list is empty at the end.
    const auto frame = m_link.TakeFrame(77);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->length, 1500);
    EXPECT_EQ(frame->payload, payload);
    EXPECT_TRUE(Zelp2CheckCrcs(*frame));
    EXPECT_EQ(m_link.ReceiveListSize(), 0u);
}

TEST_F(Zelp2SerialTest, CloseReturnsPromptlyAndClosesThePort) {
    Open();
    std::this_thread::sleep_for(100ms); // the reader is now waiting for bytes
    const int nPort = m_nPort;
    const auto start = Clock::now();
    EXPECT_EQ(m_link.Close(nPort), 0);
    // Finishing under 100 ms shows that the reader blocked waiting for bytes is woken, not waited
    // out.
    EXPECT_LT(Clock::now() - start, 100ms);
    // This keeps TearDown from closing the port a second time.
    m_nPort = CZelp2::INVALID_PORT;
    EXPECT_FALSE(m_link.IsOpen());
    // A negative F_GETFD result means the link closed the descriptor, unlike a handed-over one.
    EXPECT_LT(::fcntl(nPort, F_GETFD), 0);
}

TEST(Zelp2SerialHangUp, HungUpLineDoesNotKeepTheReaderBusy) {
    auto pMaster = std::make_unique<CPtyMaster>();
    ASSERT_TRUE(pMaster->IsOpen());
    CZelp2 link;
    int nPort = CZelp2::INVALID_PORT;
    const SERIALPARAMSSTRUCT params = Params(pMaster->SlavePath(), 9600);
    ASSERT_EQ(link.OpenSerial(&params, &nPort, ""), 0);
    pMaster.reset(); // the probe side goes away: the port reports a hang-up from now on

    // Process CPU time over 300 ms of idle wall time is measured; a reader spinning on the hang-up
    // would use close to all of it.
    timespec cpuBefore{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuBefore);
    std::this_thread::sleep_for(300ms);
    timespec cpuAfter{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuAfter);
    // The nanosecond difference may be negative and is borrowed through the doubles. Example: from
    // 1.900 s to 2.050 s gives 1000 + (−850) = 150 ms.
    const double fCpuMs = static_cast<double>(cpuAfter.tv_sec - cpuBefore.tv_sec) * 1e3 +
                          static_cast<double>(cpuAfter.tv_nsec - cpuBefore.tv_nsec) / 1e6;
    EXPECT_LT(fCpuMs, 100.0);

    const auto start = Clock::now();
    EXPECT_EQ(link.Close(nPort), 0);
    EXPECT_LT(Clock::now() - start, 100ms);
}

TEST_F(Zelp2SerialTest, CloseWakesAnEngineWaitingForAnAnswer) {
    Open();
    std::atomic<bool> bDone{false};
    std::thread waiter([&] {
        // TID 5 never arrives, so only Close can end this wait before its 5 s deadline.
        m_link.WaitForFrame(5, Clock::now() + 5s);
        bDone = true;
    });
    // This gives the waiter time to be inside WaitForFrame before Close runs.
    std::this_thread::sleep_for(50ms);
    const auto start = Clock::now();
    m_link.Close(m_nPort);
    m_nPort = CZelp2::INVALID_PORT;
    waiter.join();
    EXPECT_TRUE(bDone);
    // Ending within 500 ms, far under the 5 s deadline, shows that Close woke the waiter.
    EXPECT_LT(Clock::now() - start, 500ms);
}

TEST_F(Zelp2SerialTest, IgnoredTidsAreDroppedUntilTheNextRequest) {
    Open();
    // TID 5 is ignored explicitly, and TID 7 through FinishTransaction below.
    m_link.IgnoreTid(5);
    m_link.FinishTransaction(7); // nothing of TID 7 arrived: its late answer is ignored too
    Bytes bytes;
    for (const std::uint16_t wTid : std::initializer_list<std::uint16_t>{5, 7, 6}) {
        const Bytes serial = Zelp2EncodeSerial(MakeAnswer(wTid, {}));
        bytes.insert(bytes.end(), serial.begin(), serial.end());
    }
    ASSERT_TRUE(m_master.Write(bytes));
    ASSERT_TRUE(WaitForFrame(6)); // the stream is in order, so 5 and 7 have been handled by now
    EXPECT_FALSE(m_link.FindFrame(5));
    EXPECT_FALSE(m_link.FindFrame(7));

    // A finished transaction that had its answer does not enter the ring.
    m_link.FinishTransaction(6);
    // TID 6 was answered before it was finished, so it is not ignored.
    EXPECT_FALSE(m_link.IsTidIgnored(6));

    // A new request resets the ring.
    m_link.SendRequest(m_nPort, nullptr, Str("s"));
    // TID 5, dropped before, is accepted again after the new request.
    ASSERT_TRUE(m_master.Write(Zelp2EncodeSerial(MakeAnswer(5, {}))));
    EXPECT_TRUE(WaitForFrame(5));
}

TEST_F(Zelp2SerialTest, ReopenKeepsReceiveListButResetsRingAndStrategy) {
    Open();
    ASSERT_TRUE(m_master.Write(Zelp2EncodeSerial(MakeAnswer(3, {}))));
    ASSERT_TRUE(WaitForFrame(3));
    m_link.IgnoreTid(4);
    // This sets the request address through the strategy, so the reopen below can be seen
    // resetting it to 0xFFFF.
    m_link.WithProbeSpecify([](CProbeSpecifyBase* p) { p->UpdateAddress(false, 0x0042); });

    int nSecond = m_nPort;
    // Reopening with null params on the link's own port reuses it; the third argument becomes the
    // logger id text read back below.
    ASSERT_EQ(m_link.OpenSerial(nullptr, &nSecond, "LOGGER7"), 0);
    EXPECT_TRUE(m_link.FindFrame(3));
    EXPECT_FALSE(m_link.IsTidIgnored(4));
    EXPECT_EQ(m_link.WithProbeSpecify([](CProbeSpecifyBase* p) { return p->GetLoggerIdText(); }), "LOGGER7");
    EXPECT_EQ(m_link.WithProbeSpecify([](CProbeSpecifyBase* p) { return p->GetRequestAddress(); }), 0xFFFF);

    // Only one reader runs: a frame is delivered once.
    ASSERT_TRUE(m_master.Write(Zelp2EncodeSerial(MakeAnswer(9, {}))));
    ASSERT_TRUE(WaitForFrame(9));
    // This gives a second reader, if one were running, time to list the frame again before
    // counting.
    std::this_thread::sleep_for(50ms);
    // RemoveFrames returns how many entries it removed; 1 means there was no duplicate.
    EXPECT_EQ(m_link.RemoveFrames(9), 1u);
}

TEST(Zelp2SerialOpen, FailuresKeepAReadableReason) {
    CZelp2 link;
    int nPort = CZelp2::INVALID_PORT;

    // A bare name is looked for under /dev, with its case kept.
    SERIALPARAMSSTRUCT params = Params("vendrixNoSuchPort", 9600);
    // Failure returns 1 and leaves nPort as INVALID_PORT.
    EXPECT_EQ(link.OpenSerial(&params, &nPort, ""), 1);
    EXPECT_EQ(nPort, CZelp2::INVALID_PORT);
    EXPECT_NE(link.LastError().strText.find("/dev/vendrixNoSuchPort"), std::string::npos)
        << link.LastError().strText;
    EXPECT_NE(link.LastError().strText.find("No such file"), std::string::npos) << link.LastError().strText;
    EXPECT_EQ(link.LastError().nErrno, ENOENT);
    // ENOENT is not a permission error, so bPermission stays false.
    EXPECT_FALSE(link.LastError().bPermission);

    // Not a terminal.
    params = Params("/dev/null", 9600);
    EXPECT_EQ(link.OpenSerial(&params, &nPort, ""), 1);
    EXPECT_NE(link.LastError().strText.find("not a serial port"), std::string::npos)
        << link.LastError().strText;

    // A second link on a port already in use.
    CPtyMaster master;
    ASSERT_TRUE(master.IsOpen());
    params = Params(master.SlavePath(), 9600);
    int nFirst = CZelp2::INVALID_PORT;
    CZelp2 first;
    ASSERT_EQ(first.OpenSerial(&params, &nFirst, ""), 0);
    // The second link is refused while the first holds the same slave.
    EXPECT_EQ(link.OpenSerial(&params, &nPort, ""), 1);
    EXPECT_NE(link.LastError().strText.find("in use"), std::string::npos) << link.LastError().strText;
    first.Close(nFirst);

    // A handed-over descriptor that is not open.
    int nBad = 987;
    EXPECT_EQ(link.OpenSerial(nullptr, &nBad, ""), 1);
    EXPECT_NE(link.LastError().strText.find("987"), std::string::npos);
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(Zelp2SerialTest, BaudChangeReachesTheLineAndPreambleFollowsOnRequest) {
    Open(9600);
    EXPECT_EQ(m_link.SetPortBaudRate(m_nPort, 1200), 0);
    const termios tio = m_master.Settings();
    EXPECT_EQ(::cfgetospeed(&tio), B1200);
    EXPECT_EQ(m_link.PreambleBytes(), 18); // unchanged until the controller sets it again
    // An argument of 18 now gives 3, the same as the 1200 baud case: 120 characters per second ×
    // 0.018 s = 2.16, rounded up to 3.
    EXPECT_EQ(m_link.SetPreamble(m_nPort, 18), 0);
    EXPECT_EQ(m_link.PreambleBytes(), 3);
    // A negative value turns the preamble off.
    EXPECT_EQ(m_link.SetPreamble(m_nPort, -1), 0);
    EXPECT_EQ(m_link.PreambleBytes(), 0);
    // 12345 is not a standard speed, so it is refused with 1 and a reason.
    EXPECT_EQ(m_link.SetPortBaudRate(m_nPort, 12345), 1);
    EXPECT_FALSE(m_link.LastError().strText.empty());
    EXPECT_EQ(m_link.SetPreamble(CZelp2::INVALID_PORT, 18), 1);
}

namespace {

// The relay server's end of a UDP link.
class CUdpPeer {
public:
    CUdpPeer() {
        // Binding to loopback with port 0 lets the kernel choose a free port, which getsockname
        // then reads back.
        m_nFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_nFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t nSize = sizeof(address);
        ::getsockname(m_nFd, reinterpret_cast<sockaddr*>(&address), &nSize);
        m_wPort = ntohs(address.sin_port);
    }
    ~CUdpPeer() { ::close(m_nFd); }
    CUdpPeer(const CUdpPeer&) = delete;
    CUdpPeer& operator=(const CUdpPeer&) = delete;

    std::uint16_t Port() const { return m_wPort; }

    // One datagram with its sender, or nothing within the limit.
    Bytes Receive(sockaddr_in& from, std::chrono::milliseconds limit = 2000ms) {
        pollfd pfd{m_nFd, POLLIN, 0};
        // A timeout or poll error returns empty, the same as receiving no datagram.
        if (::poll(&pfd, 1, static_cast<int>(limit.count())) <= 0) {
            return {};
        }
        std::uint8_t buffer[4096];
        socklen_t nSize = sizeof(from);
        const ssize_t n =
            ::recvfrom(m_nFd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &nSize);
        return n > 0 ? Bytes(buffer, buffer + n) : Bytes{};
    }

    // This returns true only when sendto took the whole datagram.
    bool SendTo(std::uint16_t wPort, const Bytes& datagram) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(wPort);
        return ::sendto(m_nFd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                        sizeof(to)) == static_cast<ssize_t>(datagram.size());
    }

private:
    int m_nFd = -1;
    std::uint16_t m_wPort = 0;
};

} // namespace

TEST(Zelp2Udp, ExchangeWithServerAndForeignDatagramsDropped) {
    CUdpPeer server;
    CUdpPeer stranger;
    CZelp2 link;
    // The local port is given as 0; UdpLocalPort is then checked to report a nonzero port.
    ASSERT_EQ(link.OpenUdp("127.0.0.1", server.Port(), 0), 0) << link.LastError().strText;
    ASSERT_NE(link.UdpLocalPort(), 0);
    EXPECT_EQ(link.WithProbeSpecify([](CProbeSpecifyBase* p) { return p->GetLoggerIdText(); }), "");

    std::uint16_t wTid = 0;
    const Bytes payload = Str("e");
    // UDP requests are sent with INVALID_PORT as the port argument.
    ASSERT_EQ(link.SendRequest(CZelp2::INVALID_PORT, &wTid, payload), 0);
    sockaddr_in from{};
    const Bytes datagram = server.Receive(from);
    ASSERT_FALSE(datagram.empty());
    // The request leaves from the link's local port, which is where the server sends its answer.
    EXPECT_EQ(ntohs(from.sin_port), link.UdpLocalPort());
    EXPECT_EQ(datagram, Zelp2EncodeUdp(Zelp2BuildRequest(zelp2::ADDRESS_ALL, wTid, payload)));
    // The datagram's bytes sum to 0 mod 256. For example, if the other bytes sum to 0x1F3, a last
    // byte of 0x0D makes 0x200.
    unsigned nSum = 0;
    for (const auto by : datagram) {
        nSum += by;
    }
    EXPECT_EQ(nSum % 256, 0u);

    // Someone else answers first with a well-formed frame: it must not count.
    ASSERT_TRUE(stranger.SendTo(link.UdpLocalPort(), Zelp2EncodeUdp(MakeAnswer(wTid, Str("fake")))));
    // The checksum is only stripped, never checked.
    Bytes answer = Zelp2EncodeUdp(MakeAnswer(wTid, Str("real")));
    // This changes only the last byte, which the trailing-checksum comment below says is stripped
    // without being checked.
    answer.back() = static_cast<std::uint8_t>(answer.back() + 1);
    ASSERT_TRUE(server.SendTo(link.UdpLocalPort(), answer));

    ASSERT_TRUE(link.WaitForFrame(wTid, Clock::now() + 2s));
    // This gives any stray datagram time to be handled before the count is taken.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(link.ReceiveListSize(), 1u);
    const auto frame = link.TakeFrame(wTid);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->payload, Str("real"));
    EXPECT_TRUE(Zelp2CheckCrcs(*frame));

    const auto start = Clock::now();
    // A UDP link is closed with INVALID_PORT as the port.
    EXPECT_EQ(link.Close(CZelp2::INVALID_PORT), 0);
    EXPECT_LT(Clock::now() - start, 100ms);
    EXPECT_FALSE(link.IsOpen());
}

TEST(Zelp2Udp, OpenFailsWithReasonInsteadOfWaitingForever) {
    // The client port is taken.
    CUdpPeer holder;
    // The socket is bound to any address with port 0, so it holds a free port that the link is
    // then asked to use.
    int nHolder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(nHolder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t nSize = sizeof(address);
    ::getsockname(nHolder, reinterpret_cast<sockaddr*>(&address), &nSize);
    const std::uint16_t wTaken = ntohs(address.sin_port);

    CZelp2 link;
    auto start = Clock::now();
    // Asking for the taken local port fails at once with EADDRINUSE, well under 1 s.
    EXPECT_NE(link.OpenUdp("127.0.0.1", holder.Port(), wTaken), 0);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_NE(link.LastError().strText.find(std::to_string(wTaken)), std::string::npos)
        << link.LastError().strText;
    EXPECT_EQ(link.LastError().nErrno, EADDRINUSE);
    EXPECT_FALSE(link.IsOpen());
    ::close(nHolder);

    // A server name that takes for ever to resolve: open gives up at its limit, and the thread it
    // leaves behind must not touch the link once it is released.
    auto pRelease = std::make_shared<std::atomic<bool>>(false);
    // The resolver blocks until it is released or 5 s pass, then fails. Through the shared_ptr,
    // its copy keeps the flag alive even after the test returns.
    link.SetUdpResolver(
        [pRelease](const std::string&, std::uint16_t, std::vector<sockaddr_in>&, std::string& err) {
            const auto deadline = Clock::now() + 5s;
            while (!pRelease->load() && Clock::now() < deadline) {
                std::this_thread::sleep_for(5ms);
            }
            err = "released";
            return false;
        });
    // With this 300 ms start limit, OpenUdp gives up while the resolver is still blocked.
    link.SetUdpStartLimit(300ms);
    start = Clock::now();
    EXPECT_NE(link.OpenUdp("slow.example", 55555, 0), 0);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 300ms);
    EXPECT_LT(elapsed, 1s);
    EXPECT_EQ(link.LastError().strText, "The UDP link did not start within 300 ms");
    // This releases the leftover thread; the 50 ms pause lets it finish, so the check below would
    // see it if it opened the link.
    pRelease->store(true);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(link.IsOpen());
}
