// The connection workflow and the connected-probe workers of CProbeSession, run against the real
// simulator process on a pseudo-terminal (or its UDP relay). The window is replaced by a poster that
// records every message with its payload and a log target that collects the log lines.

#include "CLineCollector.h"
#include "CRecordingListener.h"
#include "CSimProcess.h"

#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CPageSetPlan.h"
#include "controller/CProbeSession.h"
#include "controller/PORTOPENFAILURESTRUCT.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "link/CZelp2Log.h"
#include "link/CZelp2SerialPort.h"
#include "resources/CStringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using simtest::Clock;
using testsupport::CRecordingListener;
using namespace testsupport; // the report kinds
using testsupport::REPORTSTRUCT;

// The bauds the connect tried, in order.
std::vector<std::uint32_t> Bauds(CRecordingListener& poster) {
    // Each EV_PROGRESS_BAUD report carries the rate of one attempt in w. The list keeps posting
    // order, so tests compare it directly with the expected attempt order.
    std::vector<std::uint32_t> out;
    for (const std::intptr_t nBaud : poster.Ws(EV_PROGRESS_BAUD))
        out.push_back(static_cast<std::uint32_t>(nBaud));
    return out;
}
using simtest::CSimProcess;
using simtest::Millis;
namespace fs = std::filesystem;

// The order auto baud takes with nothing known. 1200 appears twice: first for the SDI-12 attempt,
// last for ZELP2. It matches the "nothing known" case of AttemptSequence below.
const std::vector<std::uint32_t> AUTO_ORDER = {1200, 9600, 38400, 19200, 2400, 1200};

// ---------------------------------------------------------------------------------------------
// The window's side.

template <typename T> const T* PayloadOf(const std::optional<REPORTSTRUCT>& posted) {
    // Null when no report of that kind was posted; otherwise whatever ValueAs<T> gives for the
    // payload.
    return posted ? posted->ValueAs<T>() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Simulator helpers.

std::string ReadFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The profile of the source tree with another baud rate, in a file of its own.
fs::path ProfileAtBaud(const std::string& strProfile, std::uint32_t dwBaud, const fs::path& dir) {
    std::string strJson = ReadFile(fs::path(VENDRIX_SOURCE_DIR) / "data/sim" / (strProfile + ".json"));
    const std::string strKey = "\"baudRate\": ";
    // Only the first "baudRate": key is changed. A profile without one gives an empty path, which
    // every caller asserts against.
    const auto nPos = strJson.find(strKey);
    if (nPos == std::string::npos) {
        return {};
    }
    // The value ends at the next comma, newline or closing brace. For example, "baudRate": 9600,
    // becomes "baudRate": 19200, and the rest of the text is untouched.
    const auto nEnd = strJson.find_first_of(",\n}", nPos + strKey.size());
    strJson.replace(nPos + strKey.size(), nEnd - nPos - strKey.size(), std::to_string(dwBaud));
    // The file name carries both profile and rate, for example logger-19200.json, in the test's
    // own directory.
    const fs::path path = dir / (strProfile + "-" + std::to_string(dwBaud) + ".json");
    std::ofstream(path) << strJson;
    return path;
}

// Request log lines of the simulator ("pty tid=... baud=9600 crc=ok payload=...").
std::vector<std::string> RequestLines(const fs::path& path) {
    // Each line is one request the simulator logged; a file that does not exist gives an empty
    // list.
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string strLine; std::getline(in, strLine);) {
        lines.push_back(strLine);
    }
    return lines;
}

bool AnyPayload(const std::vector<std::string>& lines, const std::string& strHexPayload) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& strLine) {
        // The 8 is the length of "payload=". The line has to end with "payload=" followed by the
        // hex, so "7600" does not match a payload of "760012", and "65" does not match "6573".
        return strLine.size() >= strHexPayload.size() + 8 &&
               strLine.compare(strLine.size() - strHexPayload.size() - 8, std::string::npos,
                               "payload=" + strHexPayload) == 0;
    });
}

// A pseudo-terminal nobody answers on: the port exists, the probe does not.
class CSilentPty {
public:
    // The slave path is set only when posix_openpt, grantpt and unlockpt all succeed; otherwise
    // Slave() is empty, which the tests assert against.
    CSilentPty() {
        m_nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_nMaster >= 0 && ::grantpt(m_nMaster) == 0 && ::unlockpt(m_nMaster) == 0) {
            m_strSlave = ::ptsname(m_nMaster);
        }
    }
    ~CSilentPty() {
        // Only the master end is held, and nothing ever reads from or writes to it, so every
        // request the session sends goes unanswered.
        if (m_nMaster >= 0) {
            ::close(m_nMaster);
        }
    }
    const std::string& Slave() const { return m_strSlave; }

private:
    int m_nMaster = -1;
    std::string m_strSlave;
};

// ---------------------------------------------------------------------------------------------

class ConnectWorkflow : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the test name in the directory name keep parallel runs and separate tests
        // from sharing files.
        m_dir = fs::temp_directory_path() / ("vendrix-connect-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        // The session's log lines go to m_lines, which the tests search with Has.
        m_log.SetTarget(&m_lines, false);
        m_session = std::make_unique<CProbeSession>(m_flags, m_listener, &m_log);
        m_flags.m_bRun.store(true); // as the worker start does
    }
    void TearDown() override {
        // The session is destroyed first, while the log it was given still has its target and the
        // simulator is still running.
        m_session.reset();
        m_log.SetTarget(nullptr, false);
        m_sim.Stop();
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Starts the simulator; the pty path (or "udp 127.0.0.1:PORT") it printed.
    std::string StartSim(const std::string& strProfile, std::vector<std::string> extra = {}) {
        m_requestLog = m_dir / "requests.log";
        // --log-requests makes the simulator write one line per request it receives; Requests()
        // reads that file back.
        std::vector<std::string> args = {"--profile", strProfile, "--log-requests", m_requestLog.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!m_sim.Start(args)) {
            return {};
        }
        // The simulator's first output line is the port it serves. An empty string means it failed
        // to start or printed nothing within ReadLine's default 5 s.
        return m_sim.ReadLine().value_or("");
    }

    // Short time-outs keep the failed attempts quick; the simulator answers within milliseconds.
    static CONNECTREQUESTSTRUCT Request(const std::string& strPort, std::uint32_t dwBaud,
                                        const std::string& strId = {}) {
        // With nRetries 0 each attempt is sent once; the identification waits 400 ms and other
        // operations 600 ms. bIdEmpty is derived from strId, so the two never disagree.
        CONNECTREQUESTSTRUCT request;
        request.strPortName = strPort;
        request.dwBaud = dwBaud;
        request.strIdText = strId;
        request.bIdEmpty = strId.empty();
        request.settings.nRetries = 0;
        request.settings.nIdentTimeoutMs = 400;
        request.settings.nTimeoutMs = 600;
        return request;
    }

    // The identity the connect-finished message carried.
    const PROBEIDENTITYSTRUCT* Finished() {
        // Null when no EV_CONNECT_FINISHED was posted.
        return PayloadOf<PROBEIDENTITYSTRUCT>(m_listener.Last(EV_CONNECT_FINISHED));
    }

    std::vector<std::string> Requests() { return RequestLines(m_requestLog); }

    fs::path m_dir;
    fs::path m_requestLog;
    CSimProcess m_sim;
    CControllerFlags m_flags;
    CRecordingListener m_listener;
    CLineCollector m_lines;
    CZelp2Log m_log;
    std::unique_ptr<CProbeSession> m_session;
};

// ---------------------------------------------------------------------------------------------
// Connecting.

TEST_F(ConnectWorkflow, AutoBaudTriesEveryRateInOrderAndFindsTheProbeAt19200) {
    // 19200 is fourth in the auto order, so three attempts have to fail first.
    const fs::path profile = ProfileAtBaud("logger", 19200, m_dir);
    ASSERT_FALSE(profile.empty());
    const std::string strPty = StartSim(profile.string());
    ASSERT_FALSE(strPty.empty());

    // A rate of 0 asks for auto baud.
    ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, 0)));

    // SDI-12 at 1200 first (no SDI-12 interface on this line), then ZELP2 until the probe answers.
    EXPECT_EQ(Bauds(m_listener), (std::vector<std::uint32_t>{1200, 9600, 38400, 19200}));
    const auto finished = m_listener.Last(EV_CONNECT_FINISHED);
    ASSERT_TRUE(finished);
    // w 1 marks a successful connect; l carries the capability bits, checked against the identity
    // below.
    EXPECT_EQ(finished->w, 1);
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_CONNECTING), 0u);

    const PROBEIDENTITYSTRUCT* pIdentity = Finished();
    ASSERT_NE(pIdentity, nullptr);
    EXPECT_EQ(pIdentity->strIdentification, "Mirelda LGR-12 Logger");
    EXPECT_EQ(pIdentity->strLastTypeText, "Mirelda LGR-12 Logger");
    EXPECT_EQ(pIdentity->strSerialNumber, "LGR12A20417");
    EXPECT_EQ(pIdentity->strNewSerialNumber, "LGR12A20417");
    EXPECT_EQ(pIdentity->wAddress, 417);
    EXPECT_EQ(pIdentity->dwBaud, 19200u);
    EXPECT_TRUE(pIdentity->bAutoBaud);
    EXPECT_FALSE(pIdentity->bSdi12);
    // The profile's two firmware groups, "2.7.408" and "1.3.0": major, minor and a 16-bit build.
    EXPECT_EQ(pIdentity->VersionText(), "2.7.408\r\n1.3.0");
    EXPECT_EQ(static_cast<std::uint32_t>(finished->l), pIdentity->dwCapabilities);

    EXPECT_TRUE(m_lines.Has("Connecting on " + strPty + ", auto baud"));
    EXPECT_TRUE(m_lines.Has("Connected at 19200"));
    EXPECT_FALSE(m_lines.Has("Failed to connect"));
    // The last progress text is cleared, and the capability read was announced before it.
    const auto texts = m_listener.All(EV_PROGRESS_TEXT);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().w, 0);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const REPORTSTRUCT& p) { return p.w == IDS_READING_CAPABILITIES; }));
    // The probe stays connected: the port runs at the rate found.
    const auto format = CZelp2SerialPort::ReadFormat(m_session->Port());
    ASSERT_TRUE(format);
    EXPECT_EQ(format->dwBaudRate, 19200u);
}

// AttemptSequence is static and opens no port, so only the order of the attempts is checked here.
TEST(ConnectAttempts, AutoBaudTriesWhatLastWorkedOnThePortFirstThenTheUsualOrder) {
    using A = CProbeSession::LINKATTEMPTSTRUCT;
    struct CASESTRUCT {
        const char* pszName;
        std::uint32_t dwBaud, dwLastBaud;
        bool bLastSdi12;
        std::vector<A> attempts;
    };
    // An attempt is {SDI-12, rate}; in every case here the SDI-12 attempt is at 1200.
    const A sdi12{true, 1200};
    const std::vector<CASESTRUCT> cases = {
        {"nothing known",
         0,
         0,
         false,
         {sdi12, {false, 9600}, {false, 38400}, {false, 19200}, {false, 2400}, {false, 1200}}},
        {"ZELP2 at 1200 last",
         0,
         1200,
         false,
         {{false, 1200}, sdi12, {false, 9600}, {false, 38400}, {false, 19200}, {false, 2400}}},
        {"ZELP2 at 19200 last",
         0,
         19200,
         false,
         {{false, 19200}, sdi12, {false, 9600}, {false, 38400}, {false, 2400}, {false, 1200}}},
        {"SDI-12 last",
         0,
         0,
         true,
         {sdi12, {false, 9600}, {false, 38400}, {false, 19200}, {false, 2400}, {false, 1200}}},
        {"a rate auto baud never tries",
         0,
         115200,
         false,
         {sdi12, {false, 9600}, {false, 38400}, {false, 19200}, {false, 2400}, {false, 1200}}},
        {"a chosen rate ignores the hint", 2400, 19200, false, {{false, 2400}}},
        {"1200 chosen looks for SDI-12 first", 1200, 0, false, {sdi12, {false, 1200}}},
    };
    // For example, a last rate of 19200 moves ZELP2 19200 to the front and takes it out of its
    // usual place, and a last rate of 1200 puts ZELP2 1200 ahead of the SDI-12 attempt. A rate
    // outside the list (115200) or a last SDI-12 connect leaves the usual order. A chosen rate
    // gives only itself, except 1200, which tries SDI-12 first.
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.pszName);
        CONNECTREQUESTSTRUCT request;
        request.dwBaud = c.dwBaud;
        request.dwLastBaud = c.dwLastBaud;
        request.bLastSdi12 = c.bLastSdi12;
        EXPECT_EQ(CProbeSession::AttemptSequence(request), c.attempts);
    }
}

TEST_F(ConnectWorkflow, AutoBaudWithTheLastRateOfThePortConnectsAtOnceAndAStaleOneCostsOneTry) {
    const fs::path profile = ProfileAtBaud("logger", 19200, m_dir);
    ASSERT_FALSE(profile.empty());
    const std::string strPty = StartSim(profile.string());
    ASSERT_FALSE(strPty.empty());

    CONNECTREQUESTSTRUCT request = Request(strPty, 0);
    // The hint puts 19200 first, so the connect succeeds on its first attempt.
    request.dwLastBaud = 19200;
    ASSERT_TRUE(m_session->ConnectWorker(request));
    EXPECT_EQ(Bauds(m_listener), (std::vector<std::uint32_t>{19200}));
    ASSERT_NE(Finished(), nullptr);
    EXPECT_EQ(Finished()->dwBaud, 19200u);
    m_session->Close();

    m_listener.Clear();
    request.dwLastBaud = 38400; // the probe's rate changed since
    ASSERT_TRUE(m_session->ConnectWorker(request));
    // The stale 38400 fails and costs one attempt. The usual order follows without 38400 and
    // reaches 19200 on the fourth attempt.
    EXPECT_EQ(Bauds(m_listener), (std::vector<std::uint32_t>{38400, 1200, 9600, 19200}));
}

TEST_F(ConnectWorkflow, TheSameProbeWithTheSameFirmwareKeepsItsCapabilitiesWithoutBeingAskedAgain) {
    const std::string strPty = StartSim("logger");
    ASSERT_FALSE(strPty.empty());
    CONNECTREQUESTSTRUCT request = Request(strPty, 0);
    ASSERT_TRUE(m_session->ConnectWorker(request));
    const PROBEIDENTITYSTRUCT first = *Finished();
    m_session->Close();
    const std::size_t nFirst = Requests().size();
    ASSERT_GT(nFirst, 2u) << "identification and the capability requests";

    // Giving the last rate, serial, version and capabilities lets the connect reuse the
    // capabilities when the probe identifies the same way.
    request.dwLastBaud = first.dwBaud;
    request.strLastSerial = first.strSerialNumber;
    request.strLastVersion = first.VersionText();
    request.dwLastCapabilities = first.dwCapabilities;
    m_listener.Clear();
    ASSERT_TRUE(m_session->ConnectWorker(request));
    // Exactly one more request reaches the simulator: the identification.
    EXPECT_EQ(Requests().size(), nFirst + 1) << "the identification alone";
    EXPECT_EQ(Finished()->dwCapabilities, first.dwCapabilities);
    EXPECT_EQ(static_cast<std::uint32_t>(m_listener.Last(EV_CONNECT_FINISHED)->l), first.dwCapabilities);
    m_session->Close();

    // Other firmware (or another probe) is asked again.
    for (auto change : {+[](CONNECTREQUESTSTRUCT& r) { r.strLastVersion = "2.6.0\r\n1.3.0"; },
                        +[](CONNECTREQUESTSTRUCT& r) { r.strLastSerial = "LGR12A99999"; }}) {
        CONNECTREQUESTSTRUCT other = request;
        change(other);
        // The remembered capabilities are cleared, so the equality below has to come from a fresh
        // read.
        other.dwLastCapabilities = 0;
        const std::size_t nBefore = Requests().size();
        ASSERT_TRUE(m_session->ConnectWorker(other));
        // A full read again: nFirst more requests, the same number as the first connect.
        EXPECT_EQ(Requests().size(), nBefore + nFirst);
        EXPECT_EQ(Finished()->dwCapabilities, first.dwCapabilities);
        m_session->Close();
    }
}

struct NOPROBECASESTRUCT {
    // 0 means auto baud.
    std::uint32_t dwChosenBaud;
    std::vector<std::uint32_t> attempts;
};

// Failure messages name the case instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const NOPROBECASESTRUCT& c, std::ostream* os) {
    *os << (c.dwChosenBaud == 0 ? std::string("auto baud") : std::to_string(c.dwChosenBaud) + " baud");
}

class ConnectWithoutProbe : public ConnectWorkflow,
                            public ::testing::WithParamInterface<NOPROBECASESTRUCT> {};

TEST_P(ConnectWithoutProbe, AnnouncesEachAttemptAndReportsTheTimeout) {
    const NOPROBECASESTRUCT& testCase = GetParam();
    CSilentPty pty;
    ASSERT_FALSE(pty.Slave().empty());

    // On a silent pty every attempt times out.
    EXPECT_FALSE(m_session->ConnectWorker(Request(pty.Slave(), testCase.dwChosenBaud)));

    EXPECT_EQ(Bauds(m_listener), testCase.attempts);
    // One timeout report for the whole connect, not one per attempt.
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_CONNECTING), 1u);
    EXPECT_EQ(m_listener.Count(EV_PORT_OPEN_FAILED), 0u);
    const auto finished = m_listener.Last(EV_CONNECT_FINISHED);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->w, 0);
    EXPECT_EQ(finished->l, 0);
    // The time-out notice comes before the end of the connect.
    const auto posted = m_listener.Posted();
    EXPECT_EQ(posted.back().nId, static_cast<unsigned>(EV_CONNECT_FINISHED));
    EXPECT_TRUE(m_lines.Has("Failed to connect"));
    EXPECT_FALSE(m_session->IsOpen());
}

// A chosen 1200 announces 1200 twice, first the SDI-12 attempt and then ZELP2; 9600 makes a single
// attempt; auto makes all six.
INSTANTIATE_TEST_SUITE_P(Bauds, ConnectWithoutProbe,
                         ::testing::Values(NOPROBECASESTRUCT{0, AUTO_ORDER},
                                           NOPROBECASESTRUCT{1200, {1200, 1200}},
                                           NOPROBECASESTRUCT{9600, {9600}}),
                         [](const auto& testInfo) {
                             // The instances are named Auto, Baud1200 and Baud9600 in the test
                             // output.
                             return testInfo.param.dwChosenBaud == 0
                                        ? std::string("Auto")
                                        : "Baud" + std::to_string(testInfo.param.dwChosenBaud);
                         });

struct CAPABILITYCASESTRUCT {
    const char* szProfile;
    std::uint32_t dwBaud;
    std::uint32_t dwCapabilities;
};

[[maybe_unused]] void PrintTo(const CAPABILITYCASESTRUCT& c, std::ostream* os) {
    *os << c.szProfile << " at " << c.dwBaud;
}

class ConnectCapabilities : public ConnectWorkflow,
                            public ::testing::WithParamInterface<CAPABILITYCASESTRUCT> {};

TEST_P(ConnectCapabilities, BitsFollowWhatTheProbeAnswers) {
    const CAPABILITYCASESTRUCT& testCase = GetParam();
    const std::string strPty = StartSim(testCase.szProfile);
    ASSERT_FALSE(strPty.empty());

    // Each profile is connected at the rate its own JSON file gives.
    ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, testCase.dwBaud)));

    const auto finished = m_listener.Last(EV_CONNECT_FINISHED);
    ASSERT_TRUE(finished);
    // The reported bits have to equal exactly what each profile supports; no extra bit is guessed.
    EXPECT_EQ(static_cast<std::uint32_t>(finished->l), testCase.dwCapabilities);
    // "Unsupported" is the expected answer of a probe without a feature, never a failure.
    EXPECT_EQ(m_listener.Count(EV_UNSUPPORTED), 0u);
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_QUESTION), 0u);
    EXPECT_TRUE(m_flags.m_bRun.load());

    // Voltage settings 1 and 3 are asked only of a probe that has voltage settings at all.
    const auto requests = Requests();
    EXPECT_TRUE(AnyPayload(requests, "7600"));
    const bool bVoltage = (testCase.dwCapabilities & CAP_VOLTAGE) != 0;
    EXPECT_EQ(AnyPayload(requests, "7601"), bVoltage);
    EXPECT_EQ(AnyPayload(requests, "7603"), bVoltage);
}

// basic answers none of the optional queries, so its bits are 0; logger answers them all.
INSTANTIATE_TEST_SUITE_P(Profiles, ConnectCapabilities,
                         ::testing::Values(CAPABILITYCASESTRUCT{"basic", 9600, 0},
                                           CAPABILITYCASESTRUCT{"analog", 9600, CAP_INTERVAL},
                                           CAPABILITYCASESTRUCT{"modbus", 19200, CAP_CLOCK | CAP_INTERVAL},
                                           CAPABILITYCASESTRUCT{"logger", 9600,
                                                                CAP_CLOCK | CAP_INTERVAL | CAP_SAMPLE_ORIGIN |
                                                                    CAP_NETWORK_USERNAME | CAP_VOLTAGE |
                                                                    CAP_VOLTAGE_1 | CAP_VOLTAGE_3 |
                                                                    CAP_DIALIN_UPTIME}),
                         [](const auto& testInfo) { return std::string(testInfo.param.szProfile); });

TEST_F(ConnectWorkflow, LoggerIdDecidesWhetherTheLoggerAnswers) {
    const std::string strPty = StartSim("logger");
    ASSERT_FALSE(strPty.empty());

    // Another logger's ID: the probe refuses, and the user is told to connect without one.
    EXPECT_FALSE(m_session->ConnectWorker(Request(strPty, 9600, "SOUTHFIELD-01")));
    EXPECT_EQ(m_listener.Count(EV_BLANK_ID_REQUIRED), 1u);
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_CONNECTING), 0u); // the probe did answer
    ASSERT_TRUE(m_listener.Last(EV_CONNECT_FINISHED));
    EXPECT_EQ(m_listener.Last(EV_CONNECT_FINISHED)->w, 0);
    EXPECT_TRUE(m_lines.Has("Failed to connect"));
    EXPECT_FALSE(m_session->IsOpen());

    // Its own ID is accepted.
    m_listener.Clear();
    // The run flag is raised again before the next connect, as in SetUp.
    m_flags.m_bRun.store(true);
    EXPECT_TRUE(m_session->ConnectWorker(Request(strPty, 9600, "NORTHFIELD_03")));
    EXPECT_EQ(m_listener.Count(EV_BLANK_ID_REQUIRED), 0u);
    ASSERT_NE(Finished(), nullptr);
    EXPECT_EQ(Finished()->strSerialNumber, "LGR12A20417");
    EXPECT_TRUE(m_lines.Has("Connecting on " + strPty + ", 9600 baud"));
}

// A calling program hands its port over with the ID of the logger it means: another logger's
// ID is refused as on a port opened here, never taken as "whichever answers".
TEST_F(ConnectWorkflow, LoggerIdDecidesOnAnInheritedPortToo) {
    const std::string strPty = StartSim("logger");
    ASSERT_FALSE(strPty.empty());
    // The test opens and sets up the port itself, as a calling program would: raw mode at 9600.
    const int nFd = ::open(strPty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(nFd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(nFd, &tio), 0);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ASSERT_EQ(::tcsetattr(nFd, TCSANOW, &tio), 0);
    const struct {
        const char* pszId;
        bool bConnects;
    } cases[] = {{"SOUTHFIELD_01", false}, {"NORTHFIELD_03", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszId);
        m_listener.Clear();
        m_flags.m_bRun.store(true);
        CONNECTREQUESTSTRUCT request = Request("", 0, c.pszId);
        // The handle takes the place of the port name, which stays empty.
        request.hInheritedPort = nFd;
        EXPECT_EQ(m_session->ConnectWorker(request), c.bConnects);
        EXPECT_EQ(m_listener.Count(EV_BLANK_ID_REQUIRED), c.bConnects ? 0u : 1u);
        ASSERT_TRUE(m_listener.Last(EV_CONNECT_FINISHED));
        EXPECT_EQ(m_listener.Last(EV_CONNECT_FINISHED)->w, c.bConnects ? 1 : 0);
        // Close has to leave the caller's descriptor open each round, or the next case could not
        // connect on it.
        m_session->Close();
    }
    EXPECT_EQ(::fcntl(nFd, F_GETFD), FD_CLOEXEC); // still the caller's
    ::close(nFd);
}

TEST_F(ConnectWorkflow, PortThatCannotBeOpenedIsReportedWithItsReason) {
    // As root every file opens; a path that does not exist fails for everybody.
    const bool bRoot = ::geteuid() == 0;
    const fs::path port = m_dir / (bRoot ? "no-such-port" : "locked-port");
    if (!bRoot) {
        // A regular file with all permissions removed fails to open with EACCES for a non-root
        // user.
        std::ofstream(port).put('x');
        fs::permissions(port, fs::perms::none);
    }

    // Both auto baud and a chosen rate stop at the refused open.
    for (const std::uint32_t dwBaud : {0u, 9600u}) {
        SCOPED_TRACE(dwBaud);
        m_listener.Clear();
        m_flags.m_bRun.store(true);
        EXPECT_FALSE(m_session->ConnectWorker(Request(port.string(), dwBaud)));

        ASSERT_EQ(m_listener.Count(EV_PORT_OPEN_FAILED), 1u);
        const auto* pFailure = PayloadOf<PORTOPENFAILURESTRUCT>(m_listener.Last(EV_PORT_OPEN_FAILED));
        ASSERT_NE(pFailure, nullptr);
        EXPECT_EQ(pFailure->strPortName, port.string());
        // bPermission is expected only with EACCES, not with ENOENT.
        EXPECT_EQ(pFailure->reason.bPermission, !bRoot);
        EXPECT_EQ(pFailure->reason.nErrno, bRoot ? ENOENT : EACCES);
        EXPECT_NE(pFailure->reason.strText.find(port.string()), std::string::npos)
            << pFailure->reason.strText;
        // No baud rate is tried after the port refused, and no time-out is claimed.
        EXPECT_LE(Bauds(m_listener).size(), 1u);
        EXPECT_EQ(m_listener.Count(EV_TIMEOUT_CONNECTING), 0u);
        EXPECT_EQ(m_listener.Last(EV_CONNECT_FINISHED)->w, 0);
        EXPECT_TRUE(m_lines.Has("Failed to connect"));
    }
}

TEST_F(ConnectWorkflow, AbortEndsAConnectAtOnceWithoutATimeoutMessage) {
    CSilentPty pty;
    CONNECTREQUESTSTRUCT request = Request(pty.Slave(), 0);
    // The long identification wait makes Abort land inside a wait instead of between attempts.
    request.settings.nIdentTimeoutMs = 5000;
    std::thread worker([&] { m_session->ConnectWorker(request); });
    ASSERT_TRUE(m_listener.WaitFor(EV_PROGRESS_BAUD, 2000ms));
    std::this_thread::sleep_for(1500ms); // into the first ZELP2 attempt's wait
    const auto tAbort = Clock::now();
    m_session->Abort();
    worker.join();
    // The connect ends well within the 5000 ms wait that Abort cut short.
    EXPECT_LT(Clock::now() - tAbort, 1500ms);
    ASSERT_TRUE(m_listener.Last(EV_CONNECT_FINISHED));
    EXPECT_EQ(m_listener.Last(EV_CONNECT_FINISHED)->w, 0);
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_CONNECTING), 0u);
    // Fewer announced rates than the full order show that the sequence stopped early.
    EXPECT_LT(Bauds(m_listener).size(), AUTO_ORDER.size());
}

TEST_F(ConnectWorkflow, InheritedHandleIsUsedAsItIsAndLeftOpen) {
    const std::string strPty = StartSim("basic");
    ASSERT_FALSE(strPty.empty());
    const int nFd = ::open(strPty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(nFd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(nFd, &tio), 0);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ASSERT_EQ(::tcsetattr(nFd, TCSANOW, &tio), 0);

    CONNECTREQUESTSTRUCT request = Request("", 0);
    request.hInheritedPort = nFd;
    ASSERT_TRUE(m_session->ConnectWorker(request));
    EXPECT_TRUE(Bauds(m_listener).empty()); // no rate is tried: the caller set the port up
    char szExpected[64];
    // %8x writes the descriptor in hex, padded with blanks to eight characters; for example,
    // descriptor 5 gives seven blanks and then 5.
    std::snprintf(szExpected, sizeof(szExpected), "Connecting using port handle %8x",
                  static_cast<unsigned>(nFd));
    EXPECT_TRUE(m_lines.Has(szExpected));
    EXPECT_TRUE(m_lines.Has("Connected"));
    ASSERT_NE(Finished(), nullptr);
    EXPECT_EQ(Finished()->strIdentification, "Mirelda BAS-1");
    EXPECT_EQ(Finished()->dwBaud, 9600u);

    m_session->Close();
    EXPECT_FALSE(m_session->IsOpen());
    EXPECT_EQ(::fcntl(nFd, F_GETFD), FD_CLOEXEC); // still the caller's
    ::close(nFd);
}

TEST_F(ConnectWorkflow, UdpRelayConnects) {
    const std::string strLine = StartSim("basic", {"--udp", "0"});
    const std::string strPrefix = "udp 127.0.0.1:";
    // rfind with position 0 checks only whether the line starts with the prefix.
    ASSERT_EQ(strLine.rfind(strPrefix, 0), 0u) << strLine;
    const int nPort = std::stoi(strLine.substr(strPrefix.size()));

    CONNECTREQUESTSTRUCT request = Request("", 0);
    request.bUdp = true;
    request.strUdpServer = "127.0.0.1";
    request.wUdpServerPort = static_cast<std::uint16_t>(nPort);
    ASSERT_TRUE(m_session->ConnectWorker(request));
    EXPECT_TRUE(
        m_lines.Has("Connecting to UDP server 127.0.0.1 port " + std::to_string(nPort) + ", client port 0"));
    EXPECT_TRUE(m_lines.Has("Connected"));
    ASSERT_NE(Finished(), nullptr);
    EXPECT_TRUE(Finished()->bUdp);
    EXPECT_EQ(Finished()->strSerialNumber, "BAS1A00731");
    // Over UDP no serial rate is tried.
    EXPECT_TRUE(Bauds(m_listener).empty());
}

TEST_F(ConnectWorkflow, UdpRelayThatCannotBeResolvedIsReportedAsSuchNotAsATimeout) {
    CONNECTREQUESTSTRUCT request = Request("", 0);
    request.bUdp = true;
    request.strUdpServer = "no-such-relay.invalid"; // a name that never resolves
    request.wUdpServerPort = 55555;
    EXPECT_FALSE(m_session->ConnectWorker(request));

    ASSERT_EQ(m_listener.Count(EV_PORT_OPEN_FAILED), 1u);
    const auto* pFailure = PayloadOf<PORTOPENFAILURESTRUCT>(m_listener.Last(EV_PORT_OPEN_FAILED));
    ASSERT_NE(pFailure, nullptr);
    // The failing port is named as host:port.
    EXPECT_EQ(pFailure->strPortName, "no-such-relay.invalid:55555");
    EXPECT_NE(pFailure->reason.strText.find("Cannot resolve UDP server no-such-relay.invalid"),
              std::string::npos)
        << pFailure->reason.strText;
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_CONNECTING), 0u);
    EXPECT_EQ(m_listener.Last(EV_CONNECT_FINISHED)->w, 0);
}

TEST_F(ConnectWorkflow, ProbeFallingSilentDuringCapabilityReadFailsTheConnect) {
    // Only the first identification is answered: every optional operation then goes unanswered.
    // Each is asked once (no question, no endless repeats), and one more identification tells that
    // the probe has gone, so the window is not told "Connected".
    const std::string strPty = StartSim("logger", {"--mute-after", "1"});
    ASSERT_FALSE(strPty.empty());
    const auto tStart = Clock::now();
    EXPECT_FALSE(m_session->ConnectWorker(Request(strPty, 9600)));
    // With no retries the waits add up to a few seconds: six optional operations at 600 ms each,
    // plus identifications at 400 ms.
    EXPECT_LT(Clock::now() - tStart, 6000ms);
    EXPECT_EQ(m_listener.Last(EV_CONNECT_FINISHED)->w, 0);
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_QUESTION), 0u);
    EXPECT_FALSE(m_session->IsOpen());
    const auto requests = Requests();
    // Each optional query is sent exactly once, because nRetries is 0 and an unanswered query is
    // not repeated.
    for (const char* szPayload : {"74", "69", "757073", "6E7573", "7600", "757064"}) {
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&](const std::string& strLine) { return AnyPayload({strLine}, szPayload); }),
                  1)
            << szPayload;
    }
    // 7601 follows only an answered 7600, as the capability test shows, so it is never sent here.
    EXPECT_FALSE(AnyPayload(requests, "7601"));
    // Two identifications: the answered first one and the final check that finds the probe gone.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::string& strLine) { return AnyPayload({strLine}, "65"); }),
              2);
}

TEST_F(ConnectWorkflow, ACapabilityQueryEndingInCorruptAnswersFailsTheConnect) {
    // Only the interval query's answers are broken, every resend too. "Unsupported" would be an
    // answer; corrupt data is none: the probe may well have the interval, and connecting without
    // knowing would drop the page that shows it.
    struct CASESTRUCT {
        const char* szCommand;
        int nOperation;
    } const cases[] = {{"i", 17}, {"v", 61}, {"upd", 63}};
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.szCommand);
        m_listener.Clear();
        m_flags.m_bRun.store(true);
        const std::string strPty = StartSim("logger", {"--corrupt-command", c.szCommand});
        ASSERT_FALSE(strPty.empty());
        CONNECTREQUESTSTRUCT request = Request(strPty, 9600);
        // One resend: the query is tried twice with broken answers, yet only one corrupt-data
        // report is expected.
        request.settings.nRetries = 1;
        EXPECT_FALSE(m_session->ConnectWorker(request));
        ASSERT_TRUE(m_listener.Last(EV_CONNECT_FINISHED));
        EXPECT_EQ(m_listener.Last(EV_CONNECT_FINISHED)->w, 0);
        EXPECT_EQ(m_listener.Ws(EV_CORRUPT_DATA), (std::vector<std::intptr_t>{c.nOperation}));
        EXPECT_FALSE(m_session->IsOpen());
        // The simulator is stopped after each case, so the next StartSim gets a new one.
        m_sim.Stop();
    }
}

// ---------------------------------------------------------------------------------------------
// While connected.

TEST_F(ConnectWorkflow, PeriodicCheckConfirmsTheProbeAndReportsALostPort) {
    const std::string strPty = StartSim("basic");
    ASSERT_FALSE(strPty.empty());
    ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, 9600)));

    // A probe still there: its address is reported, nothing else happens.
    m_listener.Clear();
    bool bRefreshed = false;
    // The callback is the refresh hook; it runs only after the probe has answered the check.
    m_session->PeriodicCheckWorker([&] { bRefreshed = true; });
    EXPECT_TRUE(bRefreshed);
    ASSERT_EQ(m_listener.Count(EV_ADDRESS_RESULT), 1u);
    EXPECT_EQ(m_listener.Last(EV_ADDRESS_RESULT)->w, 2);
    EXPECT_EQ(m_listener.Last(EV_ADDRESS_RESULT)->l, 7);
    EXPECT_EQ(m_listener.Count(EV_SERIAL_CHANGED) + m_listener.Count(EV_TYPE_CHANGED), 0u);

    // The probe's port is gone (the simulator closed its end): the check ends at once with the lost
    // port, reported once; nobody is asked about a time-out.
    m_sim.Stop();
    m_listener.Clear();
    bRefreshed = false;
    const auto tStart = Clock::now();
    m_session->PeriodicCheckWorker([&] { bRefreshed = true; });
    EXPECT_LT(Clock::now() - tStart, 2000ms);
    EXPECT_EQ(m_listener.Count(EV_PORT_LOST), 1u);
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_QUESTION), 0u);
    EXPECT_FALSE(bRefreshed);
    EXPECT_EQ(m_listener.Count(EV_ADDRESS_RESULT), 0u);
    // The lost port also clears the run flag.
    EXPECT_FALSE(m_flags.m_bRun.load());
}

TEST_F(ConnectWorkflow, TimeoutQuestionHoldsTheOperationUntilTheUserAnswers) {
    const std::string strPty = StartSim("basic", {"--mute-after", "7"}); // connect, then silence
    ASSERT_FALSE(strPty.empty());
    ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, 9600)));
    m_listener.Clear();
    // Counts the identification requests ("65") in the simulator's request log.
    const auto identifyRequests = [&] {
        const auto requests = Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const std::string& strLine) { return AnyPayload({strLine}, "65"); });
    };
    const auto nBefore = identifyRequests();
    const auto checkingTexts = [&] {
        const auto texts = m_listener.All(EV_PROGRESS_TEXT);
        return std::count_if(texts.begin(), texts.end(),
                             [](const REPORTSTRUCT& p) { return p.w == IDS_CHECKING_SERIAL; });
    };

    bool bResult = true;
    // Identify runs on its own thread because it blocks while the timeout question is open.
    std::thread worker([&] { bResult = m_session->Identify(IDENTIFY_BEFORE_READ); });
    ASSERT_TRUE(m_listener.WaitFor(EV_TIMEOUT_QUESTION, 3000ms));
    std::this_thread::sleep_for(300ms);
    // While the question is open nothing is sent and the progress line is left alone.
    EXPECT_EQ(identifyRequests(), nBefore + 1);
    EXPECT_EQ(checkingTexts(), 1);
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_QUESTION), 1u);

    // Retry: the request goes out again, and times out again.
    m_flags.m_bTimeoutLatch.store(false);
    m_session->Wake();
    const auto tDeadline = Clock::now() + 3000ms;
    // Polled every 5 ms for up to 3 s, until the second question is posted.
    while (m_listener.Count(EV_TIMEOUT_QUESTION) < 2 && Clock::now() < tDeadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_QUESTION), 2u);
    EXPECT_EQ(identifyRequests(), nBefore + 2);
    EXPECT_EQ(checkingTexts(), 2);

    // Cancel ends it as a failure.
    m_flags.m_bRun.store(false);
    m_session->Wake();
    worker.join();
    EXPECT_FALSE(bResult);
    EXPECT_EQ(m_listener.Count(EV_ADDRESS_RESULT), 0u);
}

TEST_F(ConnectWorkflow, AnotherSerialNumberIsReportedAndStopsTheWorkflow) {
    // Connecting takes the identification and the capability requests; the probe is swapped then.
    const std::string strPty = StartSim("logger", {"--swap-serial-after", "9"});
    ASSERT_FALSE(strPty.empty());
    ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, 9600)));
    ASSERT_EQ(Finished()->strSerialNumber, "LGR12A20417");

    m_listener.Clear();
    // A changed serial number makes Identify fail.
    EXPECT_FALSE(m_session->Identify(IDENTIFY_BEFORE_WRITE));

    const auto changed = m_listener.Last(EV_SERIAL_CHANGED);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->w, IDENTIFY_BEFORE_WRITE);
    const auto* pIdentity = PayloadOf<PROBEIDENTITYSTRUCT>(changed);
    ASSERT_NE(pIdentity, nullptr);
    EXPECT_EQ(pIdentity->strNewSerialNumber, "LGR12A20555");
    EXPECT_EQ(pIdentity->strSerialNumber, "LGR12A20417"); // the shown one stays until the user decides
    EXPECT_EQ(m_listener.Count(EV_ADDRESS_RESULT), 0u);
    EXPECT_FALSE(m_flags.m_bRun.load()); // the write that asked must not go on
    const auto texts = m_listener.All(EV_PROGRESS_TEXT);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front().w, IDS_CHECKING_SERIAL);
    EXPECT_EQ(texts.back().w, 0);
}

TEST_F(ConnectWorkflow, BaudChangeMovesProbeAndPortTogether) {
    const std::string strPty = StartSim("logger");
    ASSERT_FALSE(strPty.empty());
    ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, 9600)));

    m_listener.Clear();
    // 38400 is a rate the probe has a code for, so both probe and port move.
    m_session->BaudChangeWorker(38400);
    ASSERT_TRUE(m_listener.Last(EV_BAUD_CHANGED));
    EXPECT_EQ(m_listener.Last(EV_BAUD_CHANGED)->w, 38400);
    EXPECT_EQ(m_session->BaudInUse(), 38400u);
    EXPECT_TRUE(AnyPayload(Requests(), "5805")); // "X" with the code of 38400
    const auto format = CZelp2SerialPort::ReadFormat(m_session->Port());
    ASSERT_TRUE(format);
    EXPECT_EQ(format->dwBaudRate, 38400u);

    // The probe now listens at 38400 only, and still answers.
    m_listener.Clear();
    EXPECT_TRUE(m_session->Identify(IDENTIFY_BEFORE_READ));
    EXPECT_EQ(m_listener.Count(EV_TIMEOUT_QUESTION), 0u);
    const auto requests = Requests();
    ASSERT_FALSE(requests.empty());
    // The simulator logs the rate each request arrived at; a last request at 38400 shows that both
    // sides moved.
    EXPECT_NE(requests.back().find("baud=38400"), std::string::npos) << requests.back();

    // A rate the probe has no code for is refused by the probe; the port stays where it is.
    m_listener.Clear();
    // 115200 has no probe code, so EV_BAUD_CHANGED still reports 38400.
    m_session->BaudChangeWorker(115200);
    ASSERT_TRUE(m_listener.Last(EV_BAUD_CHANGED));
    EXPECT_EQ(m_listener.Last(EV_BAUD_CHANGED)->w, 38400);
    EXPECT_EQ(CZelp2SerialPort::ReadFormat(m_session->Port())->dwBaudRate, 38400u);
}

TEST_F(ConnectWorkflow, DisconnectCommandReachesTheProbeEvenWhileAborting) {
    const std::string strPty = StartSim("basic");
    ASSERT_FALSE(strPty.empty());

    for (const bool bAbort : {false, true}) {
        SCOPED_TRACE(bAbort);
        m_flags.m_bAbort.store(false);
        m_flags.m_bRun.store(true);
        ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, 9600)));
        const std::size_t nBefore = Requests().size();
        // The raised retries and timeout would make an ordinary operation slow; the checks below
        // show the disconnect command used neither and left them as set.
        m_session->Engine().Settings().nRetries = 3;
        m_session->Engine().Settings().nTimeoutMs = 4000;

        // Disconnect raises the abort flag before it runs the command.
        m_flags.m_bAbort.store(bAbort);
        const auto tStart = Clock::now();
        m_session->DisconnectCommandWorker();
        EXPECT_LT(Clock::now() - tStart, 1000ms);
        m_session->Close();
        m_flags.m_bAbort.store(false);

        const auto requests = Requests();
        // Exactly one new request, the disconnect, with no resends, whether or not the abort flag
        // is up.
        ASSERT_EQ(requests.size(), nBefore + 1);
        EXPECT_TRUE(AnyPayload({requests.back()}, "646973")) << requests.back(); // "dis"
        EXPECT_EQ(m_listener.Count(EV_TIMEOUT_QUESTION), 0u);
        EXPECT_EQ(m_session->Engine().Settings().nRetries, 3);
        EXPECT_EQ(m_session->Engine().Settings().nTimeoutMs, 4000);
    }
}

TEST_F(ConnectWorkflow, DisconnectCommandToASilentProbeGivesUpAfterOneSecond) {
    const std::string strPty = StartSim("basic", {"--mute-after", "7"});
    ASSERT_FALSE(strPty.empty());
    CONNECTREQUESTSTRUCT request = Request(strPty, 9600);
    ASSERT_TRUE(m_session->ConnectWorker(request));
    // nRetries 2 would mean three tries; the timing below allows only one.
    m_session->Engine().Settings().nRetries = 2;

    const auto tStart = Clock::now();
    m_session->DisconnectCommandWorker();
    const auto elapsed = Clock::now() - tStart;
    // About one second, the disconnect's own wait, rather than the request's 600 ms timeout;
    // nRetries and nTimeoutMs are restored afterwards.
    EXPECT_GE(elapsed, 950ms);
    EXPECT_LT(elapsed, 1500ms); // no retries
    EXPECT_EQ(m_session->Engine().Settings().nRetries, 2);
    EXPECT_EQ(m_session->Engine().Settings().nTimeoutMs, request.settings.nTimeoutMs);
}

TEST(OperationRunner, NeverSpinsOnAnOperationThatCannotBeSent) {
    CControllerFlags flags;
    CRecordingListener poster;
    // A session with no log and no port: the runner is checked without any line.
    CProbeSession session(flags, poster, nullptr);
    flags.m_bRun.store(true);
    const auto tStart = Clock::now();
    // Operation 2 has no request; numbers beyond the table neither.
    EXPECT_FALSE(session.Runner().RunWithStatus(2, 0, IDS_CHECKING_SERIAL));
    EXPECT_EQ(session.Runner().RunForData(73, 0), 0u);
    EXPECT_FALSE(session.Runner().TryOperation(2, 0));
    // A cleared run flag fails every wrapper before anything is shown or sent.
    flags.m_bRun.store(false);
    EXPECT_FALSE(session.Runner().RunWithStatus(1, 0, IDS_CHECKING_SERIAL));
    EXPECT_FALSE(session.Runner().TryOperation(15, 0));
    EXPECT_LT(Clock::now() - tStart, 100ms);
    // Nothing was posted, so no progress text or question reached the window.
    EXPECT_TRUE(poster.Posted().empty());
}

// ---------------------------------------------------------------------------------------------
// Field texts.

TEST(ProbeIdentityText, AddressFieldFollowsTheInterfaceClass) {
    struct CASESTRUCT {
        std::uint16_t wAddress;
        bool bSdi12;
        int nClass;
        const char* szText;
    };
    // An address the probe holds is never shown blank, not even one outside its kind's rule: the
    // field then shows what the probe says, and only typing is held to the rule.
    const CASESTRUCT cases[] = {
        {'a', true, INTERFACE_NONE, "a"},
        {'7', false, INTERFACE_SDI12, "7"},
        {'Z', true, INTERFACE_LOGGER, "Z"},
        {'?', true, INTERFACE_NONE, "?"},
        {'{', false, INTERFACE_SDI12, "{"},
        {0x161, true, INTERFACE_NONE, "353"}, // 'a' + 256 is no character
        {' ', true, INTERFACE_NONE, "32"},
        {247, false, INTERFACE_MODBUS, "247"},
        {2201, false, INTERFACE_MODBUS, "2201"},
        {0, false, INTERFACE_MODBUS, "0"},
        {65534, false, INTERFACE_LOGGER, "65534"},
        {65535, false, INTERFACE_NONE, "65535"},
        {0, false, INTERFACE_ANALOG, "0"},
        {417, false, INTERFACE_LOGGER, "417"},
    };
    // For example, 0x161 is 353 in decimal; above 255 it cannot be a character and is shown as a
    // number, and a blank (32) is likewise shown as 32, not as an empty-looking space.
    for (const CASESTRUCT& c : cases) {
        EXPECT_EQ(PROBEIDENTITYSTRUCT::AddressText(c.wAddress, c.bSdi12, c.nClass), c.szText)
            << c.wAddress << " sdi12=" << c.bSdi12 << " class=" << c.nClass;
    }
}

TEST(ProbeIdentityText, VersionFieldListsThePresentGroups) {
    PROBEIDENTITYSTRUCT identity;
    // With no group present the text is empty.
    EXPECT_EQ(identity.VersionText(), "");
    // Bytes 0x01 and 0x2C form the 16-bit build 0x012C, that is 300.
    identity.abyVersion[0] = {3, 12, 0x01, 0x2C};
    identity.abVersionPresent[0] = true;
    EXPECT_EQ(identity.VersionText(), "3.12.300");
    identity.abyVersion[2] = {1, 0, 0, 7};
    identity.abVersionPresent[2] = true;
    // Group 1 is not present and is skipped; the present groups are joined by CR LF.
    EXPECT_EQ(identity.VersionText(), "3.12.300\r\n1.0.7");
}

} // namespace
