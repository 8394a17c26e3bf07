// The probe simulator as a process: the real vendrix-probe-sim on a real pseudo-terminal (or UDP
// socket), driven with plain termios and hand-built requests, answers decoded with the core codec.

#include "CSimProcess.h"
#include "CTestPort.h"
#include "SimTestSupport.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace simtest;

// Collects the flags byte of each frame in arrival order, so a whole sequence such as hold, hold,
// answer can be checked with one comparison.
std::vector<std::uint8_t> FlagsOf(const std::vector<Zelp2Frame>& frames) {
    std::vector<std::uint8_t> flags;
    for (const auto& frame : frames) {
        flags.push_back(frame.flags);
    }
    return flags;
}

// Fields of one identification answer as ParseIdentification reads them.
struct IDENTIFICATIONSTRUCT {
    std::string strType;
    // Read big-endian from the two bytes after the closing quote of the type text.
    std::uint16_t wAddress = 0;
    std::string strSerial;
    // Holds zero to four big-endian words; a group is added only when all of its bytes are
    // present.
    std::vector<std::uint32_t> firmware;
};

// Reads an identification answer the way the utility does: a quoted type text, the address, one
// byte, the serial number up to a quote, one byte, and each version group only when at least 5, 9,
// 13 or 17 bytes follow that quote.
std::optional<IDENTIFICATIONSTRUCT> ParseIdentification(const Bytes& payload) {
    // The first byte is skipped unchecked, and the type text must open at index 1, so a payload of
    // five bytes or fewer is rejected before any indexing.
    if (payload.size() <= 5 || payload[1] != '"') {
        return std::nullopt;
    }
    IDENTIFICATIONSTRUCT ident;
    std::size_t nPos = 2;
    while (nPos < payload.size() && payload[nPos] != '"') {
        ident.strType += static_cast<char>(payload[nPos++]);
    }
    // The closing quote sits at nPos, the address at nPos+1 and nPos+2, and one more byte at
    // nPos+3, so all four must exist before the serial can start at nPos+4; an unterminated type
    // text also fails here.
    if (nPos + 3 >= payload.size()) {
        return std::nullopt;
    }
    // The high byte comes first: bytes 0x7D, 0xFF give 0x7DFF.
    ident.wAddress = static_cast<std::uint16_t>(payload[nPos + 1] << 8 | payload[nPos + 2]);
    nPos += 4;
    while (nPos < payload.size() && payload[nPos] != '"') {
        ident.strSerial += static_cast<char>(payload[nPos++]);
    }
    // A serial number with no closing quote is rejected rather than returned truncated.
    if (nPos >= payload.size()) {
        return std::nullopt;
    }
    // Counts the bytes after the serial's closing quote. For example, a payload of 40 bytes with
    // that quote at index 22 gives 17.
    const std::size_t nAfter = payload.size() - nPos - 1;
    // Group g needs 5+4g bytes: one skipped byte, then 4g bytes of earlier groups, then its own
    // four. With 13 bytes, groups 0 to 2 fit (5, 9 and 13) and group 3 (17) does not, so three
    // words are read.
    for (std::size_t nGroup = 0; nGroup < 4 && nAfter >= 5 + 4 * nGroup; ++nGroup) {
        const std::size_t n = nPos + 2 + 4 * nGroup;
        ident.firmware.push_back(static_cast<std::uint32_t>(payload[n]) << 24 |
                                 static_cast<std::uint32_t>(payload[n + 1]) << 16 |
                                 static_cast<std::uint32_t>(payload[n + 2]) << 8 | payload[n + 3]);
    }
    return ident;
}

constexpr std::uint16_t PROBE_ADDRESS = 0x7DFF; // needs stuffing on the wire
constexpr std::uint8_t PROBE_OEM = 0x5A;
const std::string PROBE_TYPE = "Mirelda TST-3 Test Probe";
const std::string PROBE_SERIAL = "TST3-00042";
const std::string LOGGER_ID = "RIVERBANK-7";

// Each test gets its own temporary directory, one simulator process and one port on its pty.
// StartSim must run before Exchange, because Exchange sends through m_port.
class ProbeSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so after the call the array holds the path of the
        // created directory.
        char szTemplate[] = "/tmp/vendrix-sim-test-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
    }

    void TearDown() override {
        // The port is closed before the simulator is stopped. This works whether or not StartSim
        // ran or succeeded.
        m_port.Close();
        m_sim.Stop();
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(m_dir, ec);
    }

    // Every call rewrites the same probe.json in the test directory. The oem value 90 is PROBE_OEM
    // (0x5A), and the address text matches PROBE_ADDRESS, so the tests can compare answers against
    // these constants.
    std::string WriteProfile(std::uint32_t dwBaud = 9600) {
        const std::string strPath = (m_dir / "probe.json").string();
        std::ofstream file(strPath);
        // The firmware groups hold 0xAA, 0xFF and 0x7D bytes, so the answer needs stuffing too.
        file << R"({"identity": {"typeText": ")" << PROBE_TYPE << R"(", "serialNumber": ")" << PROBE_SERIAL
             << R"(", "hardSerial": "HS-1", "firmware": [3, 170, 4278190335, 32125], "address": "0x7DFF",)"
             << R"( "loggerId": ")" << LOGGER_ID << R"(", "baudRate": )" << dwBaud << R"(, "oem": 90}})";
        return strPath;
    }

    // Starts the simulator on the test profile and opens its pty at the given speed.
    void StartSim(std::vector<std::string> args, std::uint32_t dwBaud = 9600, speed_t portSpeed = B9600) {
        // The profile comes first, and the caller's switches follow it.
        args.insert(args.begin(), {"--profile", WriteProfile(dwBaud)});
        ASSERT_TRUE(m_sim.Start(args));
        // The simulator's first output line is the path of the pty it opened. The identification
        // test checks that it begins with /dev/pts/.
        const auto line = m_sim.ReadLine();
        ASSERT_TRUE(line.has_value()) << "the simulator printed no first line";
        m_strPty = *line;
        // portSpeed is separate from the profile's rate, so a test can open the line at a rate the
        // probe does not use.
        ASSERT_TRUE(m_port.Open(m_strPty, portSpeed)) << m_strPty << ": " << std::strerror(errno);
    }

    // Sends one request and waits up to timeout for nFrames decoded frames. Fewer come back if the
    // probe stays silent, and tests expecting silence pass SILENCE_WAIT. EXPECT is used instead of
    // ASSERT because gtest's ASSERT macros only work in functions returning void.
    std::vector<Zelp2Frame> Exchange(std::uint16_t wAddress, std::uint16_t wTid, const Bytes& payload,
                                     std::size_t nFrames = 1, Millis timeout = ANSWER_TIMEOUT) {
        EXPECT_TRUE(m_port.Send(SerialRequest(wAddress, wTid, payload, 18)));
        return m_port.ReadFrames(nFrames, timeout);
    }

    // Returns an empty vector when the file does not exist, because the first getline on a failed
    // stream ends the loop at once.
    std::vector<std::string> LogLines(const std::string& strPath) const {
        std::ifstream file(strPath);
        std::vector<std::string> lines;
        for (std::string strLine; std::getline(file, strLine);) {
            lines.push_back(strLine);
        }
        return lines;
    }

    std::filesystem::path m_dir;
    CSimProcess m_sim;
    CTestPort m_port;
    // Pty path from the simulator's first line, kept so tests can reopen the same terminal after
    // closing the port.
    std::string m_strPty;
};

TEST_F(ProbeSimTest, IdentificationCarriesTheProfileIdentityInAValidFrame) {
    StartSim({});
    // rfind with position 0 is a starts-with check.
    ASSERT_EQ(m_strPty.rfind("/dev/pts/", 0), 0u) << m_strPty;

    // 0xFFFF is the all-probes address, so the request reaches the probe without knowing its
    // address.
    const auto frames = Exchange(0xFFFF, 0x00AA, Str("e"));
    ASSERT_EQ(frames.size(), 1u);
    const Zelp2Frame& answer = frames[0];
    EXPECT_TRUE(Zelp2CheckCrcs(answer));
    EXPECT_EQ(answer.lead, 0x00);
    EXPECT_EQ(answer.oem, PROBE_OEM);
    EXPECT_EQ(answer.address, PROBE_ADDRESS);
    EXPECT_EQ(answer.reserved, 0x00);
    EXPECT_EQ(answer.flags, zelp2::FLAG_RSP);
    EXPECT_EQ(answer.tid, 0x00AA);

    const auto ident = ParseIdentification(answer.payload);
    ASSERT_TRUE(ident.has_value());
    EXPECT_EQ(ident->strType, PROBE_TYPE);
    EXPECT_EQ(ident->wAddress, PROBE_ADDRESS);
    EXPECT_EQ(ident->strSerial, PROBE_SERIAL);
    // Equality over all four groups shows the answer carried at least 17 bytes after the serial's
    // closing quote, even though stuffed bytes crossed the wire.
    EXPECT_EQ(ident->firmware, (std::vector<std::uint32_t>{3, 170, 4278190335u, 32125}));
}

// Profiles are named here rather than written to a file, so the simulator resolves them itself.
// Each case uses local process and port objects, which are released at the end of each iteration.
TEST_F(ProbeSimTest, ShippedProfilesLoadByName) {
    // Firmware groups as the profiles write them: "major.minor.build" packed into 32 bits.
    const std::pair<const char*, std::vector<std::uint32_t>> cases[] = {
        {"logger", {0x02070198, 0x01030000}},
        {"analog", {0x010C0060}},
    };
    for (const auto& [szName, firmware] : cases) {
        SCOPED_TRACE(szName);
        CSimProcess sim;
        ASSERT_TRUE(sim.Start({"--profile", szName}));
        const auto line = sim.ReadLine();
        ASSERT_TRUE(line.has_value());
        CTestPort port;
        ASSERT_TRUE(port.Open(*line, B9600));
        ASSERT_TRUE(port.Send(SerialRequest(0xFFFF, 1, Str("e"), 18)));
        const auto frames = port.ReadFrames(1);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(Zelp2CheckCrcs(frames[0]));
        const auto ident = ParseIdentification(frames[0].payload);
        ASSERT_TRUE(ident.has_value());
        EXPECT_FALSE(ident->strType.empty());
        // The address inside the payload must agree with the frame header's address.
        EXPECT_EQ(ident->wAddress, frames[0].address);
        EXPECT_EQ(ident->firmware, firmware);
    }
}

TEST_F(ProbeSimTest, AnswersOnlyWhileThePortRunsAtTheProbesBaudRate) {
    const std::string strLog = (m_dir / "requests.log").string();
    // The profile says 9600, but the port opens at 19200.
    StartSim({"--log-requests", strLog}, 9600, B19200);

    // The probe hears nothing it can understand at the wrong rate...
    EXPECT_TRUE(Exchange(0xFFFF, 1, Str("e"), 1, SILENCE_WAIT).empty());
    // ...and answers once the port is switched to its rate.
    ASSERT_TRUE(m_port.SetSpeed(B9600));
    const auto frames = Exchange(0xFFFF, 2, Str("e"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].tid, 2);
    EXPECT_EQ(frames[0].flags, zelp2::FLAG_RSP);

    // Both requests are logged, including the one sent at the wrong rate with baud=19200. The log
    // records what arrived even when the probe does not answer.
    const auto lines = LogLines(strLog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" baud=19200 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" baud=9600 "), std::string::npos) << lines[1];
}

TEST_F(ProbeSimTest, AddressingLoggerIdAndCommandDispatch) {
    StartSim({});
    struct CASESTRUCT {
        const char* szName;
        std::uint16_t wAddress;
        std::string strPayload;
        std::optional<std::uint8_t> expected; // nothing: the probe stays silent
    };
    const CASESTRUCT cases[] = {
        {"identify, all-probes address", 0xFFFF, "e", zelp2::FLAG_RSP},
        {"identify, own address", PROBE_ADDRESS, "e", zelp2::FLAG_RSP},
        {"identify, another probe's address", 0x1234, "e", std::nullopt},
        {"identify with the probe's logger ID", 0xFFFF, "e\"" + LOGGER_ID + "\"", zelp2::FLAG_RSP},
        {"identify with another logger ID", 0xFFFF, "e\"SOMEONE-ELSE\"", zelp2::FLAG_REJ},
        {"identify with a cut logger ID", 0xFFFF, "e\"" + LOGGER_ID.substr(0, 5) + "\"", zelp2::FLAG_REJ},
        {"identify with an unterminated logger ID", 0xFFFF, "e\"" + LOGGER_ID, zelp2::FLAG_REJ},
        {"disconnect", PROBE_ADDRESS, "dis", zelp2::FLAG_RSP},
        {"unknown command", 0xFFFF, "zq", zelp2::FLAG_UNS},
        {"unknown command starting like identify", 0xFFFF, "est", zelp2::FLAG_UNS},
        {"unknown command to another probe", 0x0001, "zq", std::nullopt},
    };
    // The TID is incremented before each case, so the first case uses 0x11 and each answer can be
    // matched to its own request.
    std::uint16_t wTid = 0x10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        ++wTid;
        const auto frames =
            Exchange(c.wAddress, wTid, Str(c.strPayload), 1, c.expected ? ANSWER_TIMEOUT : SILENCE_WAIT);
        if (!c.expected) {
            EXPECT_TRUE(frames.empty());
            continue;
        }
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].flags, *c.expected);
        EXPECT_EQ(frames[0].tid, wTid);
        // Even requests sent to 0xFFFF are answered from the probe's own address.
        EXPECT_EQ(frames[0].address, PROBE_ADDRESS);
        EXPECT_TRUE(Zelp2CheckCrcs(frames[0]));
        // Only successful identifications are parsed. "est" starts with 'e' but expects FLAG_UNS,
        // so it is not parsed.
        if (*c.expected == zelp2::FLAG_RSP && c.strPayload[0] == 'e') {
            EXPECT_TRUE(ParseIdentification(frames[0].payload).has_value());
        }
    }
}

TEST_F(ProbeSimTest, FaultSwitchesShapeTheAnswers) {
    struct CASESTRUCT {
        const char* szName;
        std::vector<std::string> args;
        // Frames expected for each successive try of the same request (each try a new TID).
        std::vector<std::vector<std::uint8_t>> tries;
        bool bFinalCrcOk = true;
    };
    const auto RSP = zelp2::FLAG_RSP;
    const auto HLD = zelp2::FLAG_HLD;
    const auto BSY = zelp2::FLAG_BSY;
    const CASESTRUCT cases[] = {
        {"hold frames before the answer", {"--hold", "2", "--hold-gap", "20"}, {{HLD, HLD, RSP}}},
        {"busy answers before the real one", {"--busy", "2"}, {{BSY}, {BSY}, {RSP}, {BSY}}},
        {"silent after N requests", {"--mute-after", "2"}, {{RSP}, {RSP}, {}}},
        {"every answer lost", {"--drop-rate", "1"}, {{}, {}}},
        {"every final answer corrupt",
         {"--corrupt-rate", "1", "--hold", "1", "--hold-gap", "5"},
         {{HLD, RSP}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        // The simulator is restarted for each case, so counters behind --busy and --mute-after
        // start from zero and no earlier switches carry over.
        m_port.Close();
        m_sim.Stop();
        StartSim(c.args);
        std::uint16_t wTid = 100;
        for (const auto& expected : c.tries) {
            ++wTid;
            // A try that expects silence still asks for one frame within SILENCE_WAIT, so any
            // unexpected frame would show up in the comparison.
            const auto frames = Exchange(0xFFFF, wTid, Str("dis"), expected.empty() ? 1 : expected.size(),
                                         expected.empty() ? SILENCE_WAIT : ANSWER_TIMEOUT);
            ASSERT_EQ(FlagsOf(frames), expected) << "try with TID " << wTid;
            for (std::size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(frames[i].tid, wTid);
                // Only the last frame of a try may fail its CRCs. Hold frames before it must
                // always check, even with --corrupt-rate 1.
                const bool bFinal = i + 1 == frames.size();
                EXPECT_EQ(Zelp2CheckCrcs(frames[i]), bFinal ? c.bFinalCrcOk : true) << "frame " << i;
            }
        }
    }
}

TEST_F(ProbeSimTest, EchoAndNoiseComeBeforeTheAnswer) {
    StartSim({"--echo", "--noise", "+CREG: 0,5"});
    // This request is built with 4 as its last argument, unlike the 18 used by Exchange.
    const Bytes request = SerialRequest(0xFFFF, 0x0203, Str("e"), 4);
    ASSERT_TRUE(m_port.Send(request));

    // Echo, then the text line, then the answer frame.
    const Bytes noise = Str("+CREG: 0,5\r\n");
    // Reads exactly the echo length plus the noise length, so the answer frame that follows stays
    // in the port for ReadFrames.
    const Bytes head = m_port.ReadRaw(ANSWER_TIMEOUT, request.size() + noise.size());
    ASSERT_EQ(head.size(), request.size() + noise.size());
    EXPECT_EQ(Bytes(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(request.size())), request);
    EXPECT_EQ(Bytes(head.begin() + static_cast<std::ptrdiff_t>(request.size()), head.end()), noise);
    const auto frames = m_port.ReadFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].tid, 0x0203);
    EXPECT_EQ(frames[0].flags, zelp2::FLAG_RSP);
}

TEST_F(ProbeSimTest, RequestLogRecordsWhatArrived) {
    const std::string strLog = (m_dir / "requests.log").string();
    StartSim({"--log-requests", strLog});

    // No preamble; the utility's way (one write per pair, then the frame); a lead-in of modem text.
    ASSERT_TRUE(m_port.Send(SerialRequest(0xFFFF, 1, Str("e"))));
    // Each answer is read before the next send, so frames from different requests cannot mix.
    ASSERT_EQ(m_port.ReadFrames(1).size(), 1u);
    // Nine separate writes of one 0xAA 0xFF pair each, 18 bytes in all, come before the next
    // frame. The log line for that frame shows preamble=18.
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(m_port.Send({0xAA, 0xFF}));
    }
    ASSERT_TRUE(m_port.Send(SerialRequest(PROBE_ADDRESS, 0x00FF, Str("dis"))));
    ASSERT_EQ(m_port.ReadFrames(1).size(), 1u);
    Bytes withText = Str("OK\r\n");
    const Bytes request = SerialRequest(0x0042, 3, Str("e\"X\""), 4);
    withText.insert(withText.end(), request.begin(), request.end());
    ASSERT_TRUE(m_port.Send(withText));
    // The request to 0x0042 gets no answer but still gets a log line. The payload is logged in
    // hex: "e\"X\"" becomes 65225822.
    EXPECT_TRUE(m_port.ReadFrames(1, SILENCE_WAIT).empty());

    EXPECT_EQ(LogLines(strLog), (std::vector<std::string>{
                                    "pty tid=0001 address=FFFF preamble=0 baud=9600 crc=ok payload=65",
                                    "pty tid=00FF address=7DFF preamble=18 baud=9600 crc=ok payload=646973",
                                    "pty tid=0003 address=0042 preamble=8 baud=9600 crc=ok payload=65225822",
                                }));
}

TEST_F(ProbeSimTest, LineRateHoldsBackRequestsAndAnswers) {
    StartSim({});
    const Bytes request = SerialRequest(0xFFFF, 7, Str("e"), 18);
    // Assumes ten bits per byte on the line, which gives about 1,041,667 ns per byte at 9600 baud.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / 9600);

    const auto tSent = Clock::now();
    ASSERT_TRUE(m_port.Send(request));
    const Bytes first = m_port.ReadRaw(ANSWER_TIMEOUT, 1);
    const auto tFirst = Clock::now();
    ASSERT_EQ(first.size(), 1u);
    Bytes answer = first;
    // Reads one byte at a time until an end mark is seen and at least 14 bytes have arrived, so an
    // end-mark value early in the frame does not end the read too soon.
    while (answer.back() != zelp2::END_MARK || answer.size() < 14) {
        const Bytes more = m_port.ReadRaw(ANSWER_TIMEOUT, 1);
        ASSERT_FALSE(more.empty());
        answer.insert(answer.end(), more.begin(), more.end());
    }
    // Uses the port's own timestamp of the last byte received, not the time the loop finished.
    const auto tLast = m_port.LastByteTime();

    // The request is heard only after all its bytes crossed the line, and the answer takes its
    // own bytes' time to come back.
    EXPECT_GE(tFirst - tSent, byteTime * static_cast<long>(request.size()));
    // The answer's own time is allowed 10% slack below its exact byte count, measured from its
    // first byte.
    EXPECT_GE(tLast - tFirst, byteTime * static_cast<long>(answer.size() - 1) * 9 / 10);
    // An upper bound of both transfers plus 1500 ms of slack.
    EXPECT_LT(tLast - tSent, byteTime * static_cast<long>(request.size() + answer.size()) + 1500ms);
}

TEST_F(ProbeSimTest, SurvivesGarbageAndClientsComingAndGoing) {
    // 115200 keeps the roughly 2.7 KB of garbage quick to send.
    StartSim({}, 115200, B115200);

    // Random bytes, a frame over the size limit and a broken escape, then a real request.
    std::mt19937 random(7);
    Bytes garbage;
    for (int i = 0; i < 600; ++i) {
        garbage.push_back(static_cast<std::uint8_t>(random()));
    }
    garbage.insert(garbage.end(), {0xAA, 0xFF, 0x00});
    garbage.insert(garbage.end(), 2100, 0x11);
    garbage.insert(garbage.end(), {0xFF, 0xAA, 0xFF, 0x00, 0x7D, 0x00, 0x01, 0xFF});
    const Bytes request = SerialRequest(0xFFFF, 0x0A0B, Str("e"));
    garbage.insert(garbage.end(), request.begin(), request.end());
    // The whole batch goes out in one write, ending with a valid request whose answer must still
    // come back.
    ASSERT_TRUE(m_port.Send(garbage));
    auto frames = m_port.ReadFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].tid, 0x0A0B);

    // A client that leaves before its answer must not leave that answer for the next one.
    ASSERT_TRUE(m_port.Send(SerialRequest(0xFFFF, 0x0BAD, Str("e"), 18)));
    // Closes the port before the 0x0BAD answer is read. The sleep gives the simulator time to
    // produce or drop that answer.
    m_port.Close();
    std::this_thread::sleep_for(150ms);
    // Five reopen cycles, each of which must get its own TID back. A stale 0x0BAD answer would
    // break the TID check.
    for (std::uint16_t wTid = 0x0C00; wTid < 0x0C05; ++wTid) {
        ASSERT_TRUE(m_port.Open(m_strPty, B115200));
        frames = Exchange(0xFFFF, wTid, Str("e"));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].tid, wTid);
        m_port.Close();
    }
}

TEST_F(ProbeSimTest, LinkFollowsThePtyAndGoesAtExit) {
    const std::string strLink = (m_dir / "probe-link").string();
    // The link initially points to a path that does not exist.
    ASSERT_EQ(::symlink("/nonexistent/old-probe", strLink.c_str()), 0); // a stale link is replaced
    StartSim({"--link", strLink});
    EXPECT_EQ(std::filesystem::read_symlink(strLink).string(), m_strPty);

    CTestPort viaLink;
    ASSERT_TRUE(viaLink.Open(strLink, B9600));
    ASSERT_TRUE(viaLink.Send(SerialRequest(0xFFFF, 9, Str("e"))));
    EXPECT_EQ(viaLink.ReadFrames(1).size(), 1u);
    viaLink.Close();

    // A clean stop returns 0 and removes the link.
    EXPECT_EQ(m_sim.Stop(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(strLink));

    // A file that is not a link is not ours to replace.
    const std::string strFile = (m_dir / "regular").string();
    std::ofstream(strFile) << "keep me";
    CSimProcess sim;
    ASSERT_TRUE(sim.Start({"--profile", WriteProfile(), "--link", strFile}));
    // The simulator must exit with status 1 when --link names a regular file, leaving the file's
    // text untouched.
    EXPECT_EQ(sim.WaitExit(3000ms), std::optional<int>(1));
    std::ifstream file(strFile);
    std::string strText;
    std::getline(file, strText);
    EXPECT_EQ(strText, "keep me");
}

// The relay server: one request frame plus checksum byte per datagram, answers the same way.
class ProbeSimUdpTest : public ProbeSimTest {
protected:
    void StartUdp(std::vector<std::string> args) {
        // --udp 0 makes the simulator pick its own port and report it on its first line.
        args.insert(args.begin(), {"--profile", WriteProfile(), "--udp", "0"});
        ASSERT_TRUE(m_sim.Start(args));
        const auto line = m_sim.ReadLine();
        ASSERT_TRUE(line.has_value());
        const std::string strPrefix = "udp 127.0.0.1:";
        ASSERT_EQ(line->rfind(strPrefix, 0), 0u) << *line;
        // atoi stops at the first non-digit, so only the port number after the prefix is taken.
        const int nPort = std::atoi(line->c_str() + strPrefix.size());
        ASSERT_GT(nPort, 0);
        m_server.sin_family = AF_INET;
        m_server.sin_port = htons(static_cast<std::uint16_t>(nPort));
        m_server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

        // The client socket binds to loopback with port 0, so the kernel chooses the local port
        // and the simulator can reply to it.
        m_nSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_nSocket, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(m_nSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    }

    // The socket is closed only if StartUdp got as far as creating it.
    void TearDown() override {
        if (m_nSocket >= 0) {
            ::close(m_nSocket);
        }
        ProbeSimTest::TearDown();
    }

    void SendDatagram(const Bytes& bytes) {
        // Fails unless the whole datagram went out in one call.
        ASSERT_EQ(::sendto(m_nSocket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&m_server),
                           sizeof(m_server)),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Datagrams until nWanted came or the time is up.
    std::vector<Bytes> ReceiveDatagrams(std::size_t nWanted, Millis timeout) {
        std::vector<Bytes> datagrams;
        const auto tDeadline = Clock::now() + timeout;
        while (datagrams.size() < nWanted) {
            pollfd fd{m_nSocket, POLLIN, 0};
            // The wait uses the time left before the deadline. A timeout or poll error ends
            // collection with whatever has arrived.
            if (::poll(&fd, 1, RemainingMs(tDeadline)) <= 0) {
                break;
            }
            // 70000 bytes is more than any IPv4 UDP payload can hold, so a datagram is never
            // truncated.
            Bytes buffer(70000);
            const ssize_t n = ::recv(m_nSocket, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                break;
            }
            buffer.resize(static_cast<std::size_t>(n));
            datagrams.push_back(std::move(buffer));
        }
        return datagrams;
    }

    int m_nSocket = -1;
    sockaddr_in m_server{};
};

TEST_F(ProbeSimUdpTest, RelaysRequestsAndAnswersAsDatagrams) {
    StartUdp({"--hold", "1", "--hold-gap", "10"});

    SendDatagram(Zelp2EncodeUdp(Zelp2BuildRequest(0xFFFF, 0x0301, Str("e"))));
    const auto datagrams = ReceiveDatagrams(2, ANSWER_TIMEOUT);
    ASSERT_EQ(datagrams.size(), 2u);
    std::vector<Zelp2Frame> frames;
    for (const Bytes& datagram : datagrams) {
        // Every byte of the datagram, including the trailing checksum byte, must add up to 0
        // modulo 256.
        std::uint8_t bySum = 0;
        for (const std::uint8_t by : datagram) {
            bySum = static_cast<std::uint8_t>(bySum + by);
        }
        EXPECT_EQ(bySum, 0) << "checksum byte";
        // The checksum byte is dropped before decoding, leaving only the frame.
        auto frame = Zelp2DecodeFrame(std::span(datagram).first(datagram.size() - 1));
        ASSERT_TRUE(frame.has_value());
        EXPECT_TRUE(Zelp2CheckCrcs(*frame));
        EXPECT_EQ(frame->tid, 0x0301);
        frames.push_back(std::move(*frame));
    }
    EXPECT_EQ(FlagsOf(frames), (std::vector<std::uint8_t>{zelp2::FLAG_HLD, zelp2::FLAG_RSP}));
    const auto ident = ParseIdentification(frames[1].payload);
    ASSERT_TRUE(ident.has_value());
    EXPECT_EQ(ident->strType, PROBE_TYPE);

    // A damaged datagram and a request for another probe get no answer.
    Bytes damaged = Zelp2EncodeUdp(Zelp2BuildRequest(0xFFFF, 0x0302, Str("e")));
    // Adding one to the last byte breaks the byte sum, so the datagram must be ignored.
    damaged.back() = static_cast<std::uint8_t>(damaged.back() + 1);
    SendDatagram(damaged);
    // 0x0042 is not the probe's address, so this datagram is also ignored.
    SendDatagram(Zelp2EncodeUdp(Zelp2BuildRequest(0x0042, 0x0303, Str("e"))));
    EXPECT_TRUE(ReceiveDatagrams(1, SILENCE_WAIT).empty());
}

} // namespace
