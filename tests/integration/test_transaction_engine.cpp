// The transaction engine over the real serial link on pseudo-terminals. The probe is either the real
// simulator process (fault switches for silence, holds, busy answers, corruption and late answers)
// or, where an answer must come at an exact moment or with flags the simulator does not produce for
// that command (REJ to "k", SET alone, short readings), a small scripted probe inside the test.

#include "CChildProcess.h"
#include "CLineCollector.h"
#include "CRecordingListener.h"

#include "controller/CControllerFlags.h"
#include "controller/COperationRunner.h"
#include "link/CTransactionEngine.h"
#include "link/CZelp2.h"
#include "link/CZelp2Decode.h"
#include "link/CZelp2Log.h"
#include "link/EZelp2Operation.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;
using enum EZelp2Operation;
using testsupport::CRecordingListener;
using namespace testsupport; // the report kinds
using NOTICESTRUCT = testsupport::REPORTSTRUCT;

// Turns an operation enum into the plain operation number that the runner, the engine and the
// notice records use, so the tables can name operations while the checks compare numbers.
constexpr int Op(EZelp2Operation eOperation) {
    return Zelp2OperationNumber(eOperation);
}

// Copies the characters without a terminating zero, so Str("e") is the single byte 0x65. Commands
// that need a zero write it out as {0}.
Bytes Str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Joins the parts in the order given. Cat({Str("k"), {7, 1}}) gives the three bytes 'k', 7, 1.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Writes two upper-case digits per byte, so {0x01, 0x7D} becomes "017D". Payload checks compare
// these strings, so a failure prints readable bytes. The simulator's log is upper-cased in
// Requests so that both sides use the same form.
std::string Hex(const Bytes& bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t by : bytes) {
        out += DIGITS[by >> 4];
        out += DIGITS[by & 0x0F];
    }
    return out;
}

// Whole milliseconds since tStart on the steady clock, truncated, so a wait of 299.9 ms counts as
// 299. The timing checks use this with >= and < bounds.
long long MillisSince(Clock::time_point tStart) {
    return std::chrono::duration_cast<Millis>(Clock::now() - tStart).count();
}

// ---------------------------------------------------------------------------------------------
// Notices as the window would receive them.

// ---------------------------------------------------------------------------------------------
// The simulator process with a profile of our own, so that the commands it supports stay fixed
// whatever the simulator learns later: "e" and "dis" are answered, everything else gets UNS.

constexpr std::uint16_t SIM_ADDRESS = 417; // 0x01A1
// Written into the simulator's profile. The logger-ID tests connect with it or with a different
// ID.
const std::string SIM_LOGGER_ID = "FIELD-7";
// The profile's type text. The busy test compares the decoded identity against it.
const std::string SIM_TYPE = "Engine Test Logger";

// One line of the simulator's request log after parsing: tid and address as numbers, payload as
// upper-case hex.
struct LOGGEDREQUESTSTRUCT {
    std::uint16_t wTid = 0;
    std::uint16_t wAddress = 0;
    std::string strPayloadHex;
};

// Owns one simulator process and a private temporary directory holding its profile and request
// log. Start launches the simulator and returns the terminal path it prints. Requests re-reads the
// log, so each call shows every request logged up to that moment.
class CSimProbe {
public:
    // If mkdtemp fails, m_dir stays empty and the profile and log paths become bare file names.
    CSimProbe() {
        char szTemplate[] = "/tmp/vendrix-engine-test-XXXXXX";
        if (::mkdtemp(szTemplate) != nullptr) {
            m_dir = szTemplate;
        }
    }
    // The process object is destroyed first, and only then is the directory it writes into
    // removed. The error_code overload keeps a failed removal from throwing out of a destructor.
    ~CSimProbe() {
        m_process.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    CSimProbe(const CSimProbe&) = delete;
    CSimProbe& operator=(const CSimProbe&) = delete;

    // The slave path, or empty when the simulator did not come up.
    std::string Start(const std::vector<std::string>& faults) {
        // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
        // before the simulator is launched. Each Start rewrites the profile.
        const std::string strProfile = (m_dir / "probe.json").string();
        std::ofstream(strProfile) << R"({"identity": {"typeText": ")" << SIM_TYPE
                                  << R"(", "serialNumber": "ETL-0001", "hardSerial": "00000000AB12",
                                     "firmware": [1, 2, 3, 4], "address": )"
                                  << SIM_ADDRESS << R"(, "loggerId": ")" << SIM_LOGGER_ID
                                  << R"(", "baudRate": 9600, "oem": 0, "hardwareRevision": 2},
                                     "supportedCommands": ["e", "dis"]})";
        // Every request the simulator receives is logged to the file that Requests reads. The
        // switches for the case follow the fixed arguments.
        std::vector<std::string> args = {"--profile", strProfile, "--log-requests", RequestLogPath()};
        args.insert(args.end(), faults.begin(), faults.end());
        m_process = std::make_unique<CChildProcess>();
        // The simulator's first line of output is awaited for up to 5 s. If that line never comes,
        // or the process does not start, the empty path makes Open fail its assertion.
        if (!m_process->Start(VENDRIX_BIN_DIR "/vendrix-probe-sim", args) ||
            !m_process->WaitForOutput("\n", 5000ms, false)) {
            return {};
        }
        const std::string& out = m_process->Out();
        // Only the text before the first newline is the slave path. Anything printed later is
        // ignored.
        return out.substr(0, out.find('\n'));
    }

    // The simulator's error output, attached to Open's assertion message when no path came back.
    // It is empty if Start was never called.
    std::string Errors() { return m_process ? m_process->Err() : std::string(); }

    // Each log line becomes one record, in the order the simulator wrote them. An empty or missing
    // log gives an empty vector.
    std::vector<LOGGEDREQUESTSTRUCT> Requests() const {
        std::vector<LOGGEDREQUESTSTRUCT> requests;
        std::ifstream file(RequestLogPath());
        std::string line;
        while (std::getline(file, line)) {
            LOGGEDREQUESTSTRUCT request;
            // tid and address are read as hexadecimal. A missing key yields "0" from Field, so the
            // value is 0 and not an exception.
            request.wTid = static_cast<std::uint16_t>(std::stoul(Field(line, "tid="), nullptr, 16));
            request.wAddress = static_cast<std::uint16_t>(std::stoul(Field(line, "address="), nullptr, 16));
            request.strPayloadHex = Field(line, "payload=");
            // Upper-cased so the payload compares equal to Hex output whatever case the simulator
            // writes.
            for (char& ch : request.strPayloadHex) {
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            requests.push_back(request);
        }
        return requests;
    }

private:
    std::string RequestLogPath() const { return (m_dir / "requests.log").string(); }
    // The value runs from just after the key to the next space, or to the end of the line. For
    // "tid=01A2 address=01A1", the key "tid=" gives "01A2"; for the last field, npos minus the
    // start makes substr take the rest of the line.
    static std::string Field(const std::string& line, const std::string& key) {
        const auto nStart = line.find(key);
        if (nStart == std::string::npos) {
            return "0";
        }
        const auto nValue = nStart + key.size();
        return line.substr(nValue, line.find(' ', nValue) - nValue);
    }

    std::filesystem::path m_dir;
    std::unique_ptr<CChildProcess> m_process;
};

// ---------------------------------------------------------------------------------------------
// A scripted probe on the master side of a pseudo-terminal: every request is handed to the script,
// which returns the answer frames with the pause before each.

struct FAKEANSWERSTRUCT {
    // Each wait starts when the previous frame has been written, so delays add up along the
    // script.
    Millis delay{0}; // after the request, or after the previous answer frame
    std::uint8_t byFlags = zelp2::FLAG_RSP;
    Bytes payload;
};

// Plays the probe on a pseudo-terminal master. A reader thread polls the master, Feed reassembles
// request frames byte by byte, and Answer runs the current script and writes its frames back with
// the request's tid. m_mutex guards the script and the recorded requests, which the test thread
// reads while the reader thread appends.
class CFakeProbe {
public:
    using Script =
        std::function<std::vector<FAKEANSWERSTRUCT>(const Zelp2Frame& request, std::size_t nIndex)>;
    // Every answer carries this as the probe's address. The address tests expect requests to move
    // to it after identification.
    static constexpr std::uint16_t ADDRESS = 0x0042;

    // The master is non-blocking, so Run and Write never hang on it. If opening, granting or
    // unlocking fails, m_strSlave stays empty and Open's assertion stops the test.
    CFakeProbe() {
        m_nFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_nFd >= 0 && ::grantpt(m_nFd) == 0 && ::unlockpt(m_nFd) == 0) {
            m_strSlave = ::ptsname(m_nFd);
        }
    }
    // The reader thread is stopped and joined before the descriptor is closed, so it never polls
    // or reads a closed descriptor. After Vanish, m_nFd is -1 and nothing is closed twice.
    ~CFakeProbe() {
        m_bStop.store(true);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
    }
    CFakeProbe(const CFakeProbe&) = delete;
    CFakeProbe& operator=(const CFakeProbe&) = delete;

    // The script is stored before the thread exists, so the first request cannot find an empty
    // script.
    std::string Start(Script script) {
        {
            std::lock_guard lock(m_mutex);
            m_script = std::move(script);
        }
        m_thread = std::thread([this] { Run(); });
        return m_strSlave;
    }
    // Changes what later requests get. Answer takes a copy under the lock, so a request already
    // being answered finishes with the old script.
    void SetScript(Script script) {
        std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }
    // The probe's side of the line goes away, as with an unplugged adapter.
    void Vanish() {
        m_bStop.store(true);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_nFd >= 0) {
            ::close(m_nFd);
            m_nFd = -1;
        }
    }

    // Returned as a copy, taken under the lock, in the order the frames were decoded.
    std::vector<Zelp2Frame> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void ClearRequests() {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    // The 5 ms poll time-out lets the loop see m_bStop promptly even when no bytes arrive.
    void Run() {
        while (!m_bStop.load()) {
            pollfd pfd{m_nFd, POLLIN, 0};
            if (::poll(&pfd, 1, 5) <= 0) {
                continue;
            }
            std::uint8_t buffer[512];
            // Reads at most 512 bytes at a time. Every byte goes to Feed in order, so a frame
            // split across reads is still reassembled.
            const ssize_t n = ::read(m_nFd, buffer, sizeof(buffer));
            if (n <= 0) {
                std::this_thread::sleep_for(5ms); // no client on the slave side yet
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) {
                Feed(buffer[i]);
            }
        }
    }

    // Requests are stuffed like answers; wake-up pairs before them restart the frame.
    void Feed(std::uint8_t by) {
        switch (m_eState) {
        case EState::Hunt:
            if (by == zelp2::START_1) {
                m_eState = EState::Start;
            }
            break;
        case EState::Start:
            if (by == zelp2::START_2) {
                m_body.clear();
                m_eState = EState::Body;
            } else if (by != zelp2::START_1) {
                m_eState = EState::Hunt;
            }
            break;
        case EState::Body:
            if (by == zelp2::END_MARK && !m_body.empty() && m_body[0] == 0x00) {
                m_eState = EState::Hunt;
                if (auto request = Zelp2DecodeFrame(m_body)) {
                    Answer(*request);
                }
            } else if (by == zelp2::ESCAPE) {
                m_eState = EState::Escape;
            } else if (by == zelp2::START_1) {
                m_eState = EState::Start;
            } else if (by != zelp2::END_MARK) {
                m_body.push_back(by);
            }
            break;
        case EState::Escape:
            m_body.push_back(static_cast<std::uint8_t>(by ^ 0x20));
            m_eState = EState::Body;
            break;
        }
    }

    // nIndex is the number of requests recorded before this one, so the first request gets 0. The
    // script is copied under the lock and run outside it, so its waits never block Requests or
    // SetScript. With no script the request is still recorded but gets no answer. Because this
    // runs on the reader thread, bytes arriving during the waits are only read after the last
    // frame goes out.
    void Answer(const Zelp2Frame& request) {
        Script script;
        std::size_t nIndex = 0;
        {
            std::lock_guard lock(m_mutex);
            nIndex = m_requests.size();
            m_requests.push_back(request);
            script = m_script;
        }
        if (!script) {
            return;
        }
        for (const FAKEANSWERSTRUCT& answer : script(request, nIndex)) {
            // The wait ends at the deadline or at once when the probe is stopping. The frame is
            // written either way.
            const auto tEnd = Clock::now() + answer.delay;
            while (Clock::now() < tEnd && !m_bStop.load()) {
                std::this_thread::sleep_for(std::min<Clock::duration>(1ms, tEnd - Clock::now()));
            }
            Zelp2Frame frame;
            frame.oem = 0x01;
            frame.address = ADDRESS;
            frame.flags = answer.byFlags;
            // Each answer echoes the request's tid, so the engine can match it to its transaction.
            // Every frame in one script shares that tid.
            frame.tid = request.tid;
            frame.payload = answer.payload;
            // The CRCs are filled in only after every other field is set, so they cover the final
            // frame.
            Zelp2FillCrcs(frame);
            Write(Zelp2EncodeSerial(frame));
        }
    }

    // The master is non-blocking, so partial writes and refusals are retried every 1 ms. After 2 s
    // the rest is dropped without any report.
    void Write(const Bytes& bytes) {
        std::size_t nDone = 0;
        const auto tDeadline = Clock::now() + 2s;
        while (nDone < bytes.size() && Clock::now() < tDeadline) {
            const ssize_t n = ::write(m_nFd, bytes.data() + nDone, bytes.size() - nDone);
            if (n > 0) {
                nDone += static_cast<std::size_t>(n);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
    }

    enum class EState { Hunt, Start, Body, Escape };

    int m_nFd = -1;
    std::string m_strSlave;
    std::thread m_thread;
    // Set by the destructor and by Vanish. Run checks it at the top of each loop and Answer checks
    // it during waits.
    std::atomic<bool> m_bStop{false};
    std::mutex m_mutex;
    Script m_script;
    std::vector<Zelp2Frame> m_requests;
    // Parser state and body. Only the reader thread touches these, so they are not under the
    // mutex.
    EState m_eState = EState::Hunt;
    Bytes m_body;
};

// Every request gets one immediate answer with these flags and this payload. Flags and payload are
// captured by value, so the script does not depend on the caller's variables.
CFakeProbe::Script AlwaysAnswer(std::uint8_t byFlags, Bytes payload = {}) {
    return [=](const Zelp2Frame&, std::size_t) {
        return std::vector<FAKEANSWERSTRUCT>{{0ms, byFlags, payload}};
    };
}

// ---------------------------------------------------------------------------------------------

class TransactionEngineTest : public ::testing::Test {
protected:
    // Kept short so time-out cases stay fast, yet well above the roughly 40 ms a frame takes on
    // the line at 9600 baud.
    static constexpr int TIMEOUT_MS = 300;

    // Also called inside tests to reopen on a fresh probe. Those callers then reset m_nPort
    // themselves, so the fixture's own TearDown does not close the port a second time.
    void TearDown() override {
        if (m_nPort != CZelp2::INVALID_PORT) {
            m_link.Close(m_nPort);
        }
    }

    // Opens the link on a probe's line the way the connection workflow does, with short time-outs.
    void Open(const std::string& strSlave, const std::string& strLoggerId = "") {
        // An empty path means the probe did not come up. The simulator's error output goes into
        // the failure message.
        ASSERT_FALSE(strSlave.empty()) << (m_pSim ? m_pSim->Errors() : std::string());
        SERIALPARAMSSTRUCT params;
        params.strPortName = strSlave;
        params.dwBaudRate = 9600;
        params.byDataBits = 8;
        params.byStopBits = 0;
        params.dwParityCheck = 0;
        params.dwRtsControl = 1;
        // The engine is only given the port once the link has opened it. A failed open stops the
        // test with the link's error text.
        ASSERT_EQ(m_link.OpenSerial(&params, &m_nPort, strLoggerId), 0) << m_link.LastError().strText;
        m_engine.SetPort(m_nPort);
        m_engine.SetEnteredLoggerId(strLoggerId);
        // No retries by default, so each unanswered request costs exactly one time-out unless a
        // test raises the count.
        m_engine.Settings().nRetries = 0;
        m_engine.Settings().nTimeoutMs = TIMEOUT_MS;
        m_engine.Settings().nIdentTimeoutMs = TIMEOUT_MS;
        // Transactions are refused while the run flag is clear (see
        // RefusedTransactionsSendNothing), so it is set before the first one.
        m_flags.m_bRun.store(true);
    }

    // A new simulator replaces any earlier one, destroying it together with its directory.
    void OpenSim(const std::vector<std::string>& faults, const std::string& strLoggerId = "") {
        m_pSim = std::make_unique<CSimProbe>();
        Open(m_pSim->Start(faults), strLoggerId);
    }

    void OpenFake(CFakeProbe::Script script, const std::string& strLoggerId = "") {
        m_pFake = std::make_unique<CFakeProbe>();
        Open(m_pFake->Start(std::move(script)), strLoggerId);
    }

    // Status and result are kept for later checks. An accepted result must report a length equal
    // to the engine's response buffer, and every Run checks this.
    bool Run(int nOperation, const ZELP2REQUESTSTRUCT& request = {}, bool bIdentificationMode = false) {
        const TRANSACTIONRESULTSTRUCT result = m_runner.Perform(nOperation, request, bIdentificationMode);
        m_dwStatus = result.dwStatus;
        m_eResult = result.eResult;
        if (result.Accepted()) {
            EXPECT_EQ(result.nLength, m_engine.ResponseBuffer().size());
        }
        return result.Accepted();
    }

    // The probes outlive the link, which TearDown closes first.
    std::unique_ptr<CSimProbe> m_pSim;
    std::unique_ptr<CFakeProbe> m_pFake;
    CZelp2 m_link;
    CControllerFlags m_flags;
    CRecordingListener m_listener;
    // The engine and runner hold on to members declared above them, so this declaration order is
    // needed. Members are destroyed in reverse order, which also closes out the link before the
    // probes.
    CTransactionEngine m_engine{m_link, m_flags};
    COperationRunner m_runner{m_engine, m_flags, m_listener};
    int m_nPort = CZelp2::INVALID_PORT;
    // Status of the last Run, such as STATUS_UNS or a CRC error, checked by several tables.
    std::uint32_t m_dwStatus = 0;
    ETransactionResult m_eResult = ETransactionResult::NotSent;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Against the simulator.

TEST_F(TransactionEngineTest, TimeoutRetriesReuseTheTidThenTheLatchFailsQuickly) {
    // Every request goes unanswered. With 2 retries there are three attempts of 300 ms each, so
    // the run takes at least 900 ms.
    OpenSim({"--drop-rate", "1"});
    m_engine.Settings().nRetries = 2;

    const auto tStart = Clock::now();
    EXPECT_FALSE(Run(Op(GetProbeType)));
    EXPECT_GE(MillisSince(tStart), 3 * TIMEOUT_MS);

    const auto requests = m_pSim->Requests();
    ASSERT_EQ(requests.size(), 3u);
    // A repeat after a time-out keeps the tid of the first attempt, unlike the busy case below.
    EXPECT_EQ(requests[1].wTid, requests[0].wTid);
    EXPECT_EQ(requests[2].wTid, requests[0].wTid);
    // Progress text comes first, and then one time-out question naming the operation that was
    // asked. No notice is posted for each retry.
    EXPECT_EQ(m_listener.Posted(), (std::vector<NOTICESTRUCT>{{EV_PROGRESS_TEXT, 0, 0},
                                                              {EV_TIMEOUT_QUESTION, Op(GetProbeType), 0}}));
    EXPECT_TRUE(m_flags.m_bTimeoutLatch.load());
    EXPECT_TRUE(m_flags.m_bRun.load()); // the user decides: retry or cancel

    // Until the question is answered every transaction fails after a short pause, sending nothing.
    m_listener.Clear();
    // With the latch set, a transaction fails after a pause of 50 to 250 ms without sending
    // anything.
    const auto tLatched = Clock::now();
    EXPECT_FALSE(Run(Op(Disconnect)));
    const auto nLatchedMs = MillisSince(tLatched);
    EXPECT_GE(nLatchedMs, 50);
    EXPECT_LT(nLatchedMs, 250);
    // Gives a request that was wrongly sent time to reach the simulator's log before the count is
    // checked.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_pSim->Requests().size(), 3u);
    EXPECT_TRUE(m_listener.Posted().empty());
}

TEST_F(TransactionEngineTest, BusyAnswersAreRepeatedWithANewTid) {
    // Two busy answers come before the real one. Each is followed by a pause of at least 500 ms,
    // so the transaction takes at least 1000 ms.
    OpenSim({"--busy", "2"});

    const auto tStart = Clock::now();
    ASSERT_TRUE(Run(Op(GetProbeType)));
    EXPECT_GE(MillisSince(tStart), 2 * 500);

    const auto requests = m_pSim->Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Each repeat after a busy answer takes the next tid, wrapping in 16 bits: 0xFFFF is followed
    // by 0x0000.
    EXPECT_EQ(requests[1].wTid, static_cast<std::uint16_t>(requests[0].wTid + 1));
    EXPECT_EQ(requests[2].wTid, static_cast<std::uint16_t>(requests[1].wTid + 1));
    EXPECT_EQ(
        m_listener.Posted(),
        (std::vector<NOTICESTRUCT>{{EV_PROBE_BUSY, 0, 0}, {EV_PROBE_BUSY, 0, 0}, {EV_PROGRESS_TEXT, 0, 0}}));
    // The identity is decoded from the buffer handed over by the engine. This shows the third
    // answer was accepted whole.
    const auto identity = CZelp2Decode::Identity(m_engine.ResponseBuffer());
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->strType, SIM_TYPE);
    EXPECT_EQ(identity->wAddress, SIM_ADDRESS); // put into host order with the answer
}

TEST_F(TransactionEngineTest, WithoutRetriesASilentProbeCostsExactlyOneTimeout) {
    struct Case {
        bool bIdentificationMode;
        std::vector<NOTICESTRUCT> notices;
        bool bLatched;
    };
    const Case cases[] = {
        {false, {{EV_TIMEOUT_QUESTION, Op(Disconnect), 0}}, true},
        {true, {}, false}, // the connection workflow just tries the next baud rate
    };
    // The simulator is silent from its very first request, for both cases.
    OpenSim({"--mute-after", "0"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bIdentificationMode ? "identification" : "normal");
        m_listener.Clear();
        // The first case sets the latch. Without clearing it here, the second case would be
        // refused without sending anything.
        m_flags.m_bTimeoutLatch.store(false);
        // Both cases share one simulator, so only the requests added by this case are counted.
        const std::size_t nBefore = m_pSim->Requests().size();

        const auto tStart = Clock::now();
        EXPECT_FALSE(Run(Op(Disconnect), 0, c.bIdentificationMode));
        const auto nElapsed = MillisSince(tStart);
        EXPECT_GE(nElapsed, TIMEOUT_MS);
        // The 150 ms margin excludes a second wait: one attempt and nothing more.
        EXPECT_LT(nElapsed, TIMEOUT_MS + 150);

        EXPECT_EQ(m_pSim->Requests().size(), nBefore + 1);
        EXPECT_EQ(m_listener.Posted(), c.notices);
        EXPECT_EQ(m_flags.m_bTimeoutLatch.load(), c.bLatched);
        EXPECT_TRUE(m_flags.m_bRun.load());
    }
}

TEST_F(TransactionEngineTest, HoldAnswersKeepTheTransactionAlivePastItsTimeout) {
    // Four holds 120 ms apart put the final answer well beyond one time-out of 300 ms.
    OpenSim({"--hold", "4", "--hold-gap", "120"});

    const auto tStart = Clock::now();
    ASSERT_TRUE(Run(Op(GetProbeType)));
    EXPECT_GE(MillisSince(tStart), 4 * 120);
    EXPECT_EQ(m_listener.Count(EV_PROBE_BUSY), 4u);
    EXPECT_TRUE(m_listener.Reports().empty()); // nothing was repeated
    EXPECT_EQ(m_pSim->Requests().size(), 1u);
}

TEST_F(TransactionEngineTest, UnsupportedAnswersAreAcceptedOnlyForOptionalReads) {
    struct Case {
        EZelp2Operation eOperation;
        std::uint32_t nArgument;
        bool bSucceeds;
    };
    // Voltage thresholds 1 and 2 exist on every probe with a power page; 0 and 3 are optional.
    const Case cases[] = {
        {GetClock, 0, true},           {GetSamplingInterval, 0, true}, {GetVoltageSettings, 0, true},
        {GetVoltageSettings, 3, true}, {GetVoltageSettings, 2, false}, {GetModbusSettings, 0, false},
        {GetLoggerId, 0, false},
    };
    // The profile supports only "e" and "dis", so every operation in this table is answered with
    // UNS.
    OpenSim({});
    for (const Case& c : cases) {
        SCOPED_TRACE(Op(c.eOperation));
        m_listener.Clear();
        // Failing cases clear the run flag, which would make the next case be refused.
        m_flags.m_bRun.store(true);
        // Stale bytes that an UNS answer must clear, whether the operation then succeeds or fails.
        m_engine.ResponseBuffer().assign({1, 2, 3}); // left over from an earlier transaction

        EXPECT_EQ(Run(Op(c.eOperation), c.nArgument), c.bSucceeds);
        EXPECT_EQ(m_dwStatus, CTransactionEngine::STATUS_UNS);
        EXPECT_TRUE(m_engine.ResponseBuffer().empty());
        if (c.bSucceeds) {
            EXPECT_TRUE(m_listener.Posted().empty());
            EXPECT_TRUE(m_flags.m_bRun.load());
        } else {
            // A required read answered with UNS posts one unsupported notice naming the operation,
            // and ends the workflow.
            EXPECT_EQ(m_listener.Posted(),
                      (std::vector<NOTICESTRUCT>{{EV_UNSUPPORTED, Op(c.eOperation), 0}}));
            EXPECT_FALSE(m_flags.m_bRun.load()); // ends the workflow
        }
    }
}

TEST_F(TransactionEngineTest, CorruptAnswersAreResentWithTheSameTidWithinTheRetryBudget) {
    struct Case {
        const char* szCorrupt; // answers with a broken CRC before good ones
        int nRetries;
        bool bAccepted;
        std::size_t nRequests;
    };
    const Case cases[] = {
        {"1", 1, true, 2},  // one bad answer, mended by the resend
        {"2", 2, true, 3},  // the budget covers both
        {"2", 1, false, 2}, // spent: the corrupt-data notice, once
        {"1", 0, false, 1}, // no retries, no resend
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("corrupt ") + c.szCorrupt + ", retries " + std::to_string(c.nRetries));
        // A fresh simulator for each case restarts its count of corrupt answers.
        TearDown();
        m_nPort = CZelp2::INVALID_PORT;
        m_listener.Clear();
        // The first N answers carry a broken CRC. Take {"2", 1}: both of its two attempts get a
        // corrupt answer, so it fails with one corrupt-data notice.
        OpenSim({"--corrupt-first", c.szCorrupt});
        m_engine.Settings().nRetries = c.nRetries;

        EXPECT_EQ(Run(Op(GetProbeType)), c.bAccepted);
        const auto requests = m_pSim->Requests();
        ASSERT_EQ(requests.size(), c.nRequests);
        // A resend after a corrupt answer keeps the tid, like a time-out retry and unlike a busy
        // repeat.
        for (const auto& request : requests)
            EXPECT_EQ(request.wTid, requests[0].wTid);
        if (c.bAccepted) {
            EXPECT_TRUE(CZelp2Decode::Identity(m_engine.ResponseBuffer()).has_value());
            EXPECT_TRUE(m_listener.All(EV_CORRUPT_DATA).empty());
            EXPECT_TRUE(m_flags.m_bRun.load());
        } else {
            EXPECT_EQ(m_dwStatus, zelp2::STATUS_CRC_ERROR);
            EXPECT_EQ(m_listener.All(EV_CORRUPT_DATA),
                      (std::vector<NOTICESTRUCT>{{EV_CORRUPT_DATA, Op(GetProbeType), 0}}));
            EXPECT_FALSE(m_flags.m_bRun.load());
        }
        EXPECT_EQ(m_link.ReceiveListSize(), 0u); // finishing removed the bad frames
        // Cases that fail clear the run flag, so it is set again before the next case.
        m_flags.m_bRun.store(true);
    }
}

TEST_F(TransactionEngineTest, RejectedLoggerIdAsksForABlankIdOnlyWhileIdentifying) {
    struct Case {
        bool bIdentificationMode;
        NOTICESTRUCT notice;
    };
    const Case cases[] = {
        {true, {EV_BLANK_ID_REQUIRED, 0, 0}},
        {false, {EV_REJECTED, Op(GetProbeType), 0}},
    };
    // The entered ID differs from the simulator's, so the probe refuses requests that carry it.
    OpenSim({}, "SOMEONE-ELSE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bIdentificationMode ? "identification" : "normal");
        m_listener.Clear();
        m_flags.m_bRun.store(true);
        EXPECT_FALSE(Run(Op(GetProbeType), 0, c.bIdentificationMode));
        // Exactly one notice per case. Either way the run flag ends clear.
        EXPECT_EQ(m_listener.Posted(), std::vector<NOTICESTRUCT>{c.notice});
        EXPECT_FALSE(m_flags.m_bRun.load());
    }
}

TEST_F(TransactionEngineTest, LoggerIdConnectionMovesToTheProbesAddressAfterTheFirstAnswer) {
    OpenSim({}, SIM_LOGGER_ID);

    // The first request broadcasts "e" with the logger ID in double quotes. Its answer gives the
    // probe's address, here 417 (0x01A1).
    ASSERT_TRUE(Run(Op(GetProbeType), 0, true));
    ASSERT_TRUE(Run(Op(GetProbeType), 0, true));
    ASSERT_TRUE(Run(Op(Disconnect)));

    const auto requests = m_pSim->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].wAddress, zelp2::ADDRESS_ALL);
    // For this profile the payload is 'e', '"', FIELD-7, '"'.
    EXPECT_EQ(requests[0].strPayloadHex, Hex(Str("e\"" + SIM_LOGGER_ID + "\"")));
    EXPECT_EQ(requests[1].wAddress, SIM_ADDRESS);
    EXPECT_EQ(requests[1].strPayloadHex, Hex(Str("e"))); // the logger ID is no longer sent
    EXPECT_EQ(requests[2].wAddress, SIM_ADDRESS);
}

TEST_F(TransactionEngineTest, AnswerArrivingAfterItsTransactionFinishedIsDropped) {
    CLineCollector lines;
    CZelp2Log log;
    // Every frame on the link is logged as lines, so the test can tell when the late answer has
    // arrived.
    log.SetTarget(&lines, true);
    m_link.SetLog(&log);
    // Each answer comes 600 ms after its request, twice the 300 ms time-out.
    OpenSim({"--reply-delay", "600"});

    EXPECT_FALSE(Run(Op(GetProbeType), 0, true));
    // The tid of the transaction that gave up stays marked as ignored, so its answer is dropped
    // when it turns up.
    const std::uint16_t wTid = m_link.TidCounter().Current();
    EXPECT_TRUE(m_link.IsTidIgnored(wTid));

    // The logged answer line shows the late frame arrived. An empty receive list after it shows it
    // was dropped, not queued.
    ASSERT_TRUE(lines.WaitForLineStarting("  ZELP2 RSP", 2000ms)) << "the late answer never came";
    EXPECT_EQ(m_link.ReceiveListSize(), 0u);

    // The next request starts with a clean ring and is answered normally.
    m_engine.Settings().nIdentTimeoutMs = 2000;
    EXPECT_TRUE(Run(Op(GetProbeType), 0, true));
    // The next transaction takes a new tid, and the earlier mark is gone.
    EXPECT_FALSE(m_link.IsTidIgnored(wTid));
    // log and lines are locals that die with this test, before TearDown runs. The port is closed
    // and the log detached here so the link keeps no pointer to them, and m_nPort is reset so
    // TearDown does not close the port again.
    m_link.Close(m_nPort);
    m_nPort = CZelp2::INVALID_PORT;
    m_link.SetLog(nullptr);
}

TEST_F(TransactionEngineTest, ALateAnswerArrivingDuringTheNextTransactionIsNotTakenForItsAnswer) {
    // Every answer comes 600 ms late: the identification gives up first, and its answer then
    // arrives while the next request, of another command, waits for its own.
    OpenSim({"--reply-delay", "600"});
    ASSERT_LT(TIMEOUT_MS, 600);
    // The identification gives up at 300 ms. Its answer arrives about 300 ms into the next
    // transaction.
    EXPECT_FALSE(Run(Op(GetProbeType), 0, true));
    // Long enough for the 600 ms answer to "dis", so any failure here would come from mixing up
    // the two answers.
    m_engine.Settings().nTimeoutMs = 3000;
    const auto tStart = Clock::now();
    ASSERT_TRUE(Run(Op(Disconnect)));
    EXPECT_GE(MillisSince(tStart), 600); // its own answer, not the identification that came first
    // An empty buffer shows the identity answer, which has a payload, was not handed over for
    // "dis".
    EXPECT_TRUE(m_engine.ResponseBuffer().empty());
    const auto requests = m_pSim->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The two requests have different tids, which is how the late identification answer is told
    // apart.
    EXPECT_NE(requests[0].wTid, requests[1].wTid);
}

TEST_F(TransactionEngineTest, AbortEndsAWaitOrABusyPauseAtOnceWithoutANotice) {
    struct Case {
        const char* szName;
        std::vector<std::string> faults;
        std::size_t nBusyNotices;
    };
    const Case cases[] = {
        {"waiting for a silent probe", {"--mute-after", "0"}, 0},
        {"pausing after a busy answer", {"--busy", "100"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        TearDown();
        m_nPort = CZelp2::INVALID_PORT;
        m_listener.Clear();
        m_flags.m_bAbort.store(false);
        OpenSim(c.faults);
        // A long time-out and three retries, so only Abort can end the run within the checked 100
        // ms.
        m_engine.Settings().nTimeoutMs = 5000;
        m_engine.Settings().nRetries = 3;

        // The transaction runs on another thread so this thread can call Abort while it waits.
        auto result = std::async(std::launch::async, [this] { return Run(Op(Disconnect)); });
        // 250 ms lets the request go out and, in the busy case, the busy answer arrive, so Abort
        // lands inside the pause.
        std::this_thread::sleep_for(250ms); // the busy answer takes about 40 ms on the line
        const auto tAbort = Clock::now();
        m_engine.Abort();
        ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
        // Abort ends the wait within 100 ms, without a notice, without setting the latch and
        // without clearing the run flag.
        EXPECT_LT(MillisSince(tAbort), 100);
        EXPECT_FALSE(result.get());

        EXPECT_EQ(m_listener.Count(EV_PROBE_BUSY), c.nBusyNotices);
        EXPECT_TRUE(m_listener.Reports().empty());
        EXPECT_FALSE(m_flags.m_bTimeoutLatch.load());
        EXPECT_TRUE(m_flags.m_bRun.load());
        // One request only: neither a retry nor a busy repeat went out after Abort.
        EXPECT_EQ(m_pSim->Requests().size(), 1u);
    }
}

// ---------------------------------------------------------------------------------------------
// Against the scripted probe.

TEST_F(TransactionEngineTest, OnlyTheFirstNineteenHoldAnswersRestartTheTimeout) {
    // Holds come quickly except around the one under test, so each case turns on one restart:
    // the 19th hold must still push the deadline past the final answer, the 20th must not.
    constexpr int T = 400;
    // Quick holds let the engine see each hold alone, and 18 of them take only 270 ms of the 400
    // ms window.
    constexpr Millis QUICK{15};
    struct Case {
        const char* szName;
        int nQuickHolds; // sent QUICK apart right after the request
        Millis lastHold; // pause before one more hold
        Millis finalGap; // pause before the final answer
        bool bSucceeds;
    };
    // Case one: the 19th hold comes 240 ms after the 18th and the answer 240 ms later. Timed from
    // the 18th hold the deadline would be 400 ms, but the answer comes at 480 ms, so success
    // proves the 19th restarted the time-out. Case two: the 20th hold comes 200 ms after the 19th
    // and the answer 300 ms later, at 500 ms past a 400 ms deadline, so failure proves the 20th
    // did not restart it.
    const Case cases[] = {
        {"19th hold restarts", 18, Millis(T * 6 / 10), Millis(T * 6 / 10), true},
        {"20th hold does not", 19, Millis(T / 2), Millis(T * 3 / 4), false},
    };
    OpenFake({});
    m_engine.Settings().nTimeoutMs = T;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_listener.Clear();
        // The failing case sets the latch, which would refuse the next case.
        m_flags.m_bTimeoutLatch.store(false);
        // The script returns every hold and then the final answer with its payload. Each entry's
        // delay counts from the frame before it.
        m_pFake->SetScript([&c, QUICK](const Zelp2Frame&, std::size_t) {
            std::vector<FAKEANSWERSTRUCT> answers;
            for (int i = 0; i < c.nQuickHolds; ++i) {
                answers.push_back({QUICK, zelp2::FLAG_HLD, {}});
            }
            answers.push_back({c.lastHold, zelp2::FLAG_HLD, {}});
            answers.push_back({c.finalGap, zelp2::FLAG_RSP, {0x07}});
            return answers;
        });

        EXPECT_EQ(Run(Op(GetClock)), c.bSucceeds);
        if (!c.bSucceeds) {
            EXPECT_EQ(m_listener.Reports(),
                      (std::vector<NOTICESTRUCT>{{EV_TIMEOUT_QUESTION, Op(GetClock), 0}}));
            // The late final answer of the failed case arrives during this pause and is ignored,
            // instead of reaching the next case.
            std::this_thread::sleep_for(Millis(T)); // let the final answer go by before the next case
        }
        // Every hold was seen on its own, so the count above is exact.
        EXPECT_EQ(m_listener.Count(EV_PROBE_BUSY), static_cast<std::size_t>(c.nQuickHolds + 1));
    }
}

TEST_F(TransactionEngineTest, AcceptanceDependsOnTheOperation) {
    struct Case {
        const char* szName;
        EZelp2Operation eOperation;
        std::uint32_t nArgument;
        std::uint8_t byFlags;
        Bytes answer;
        bool bSucceeds;
        Bytes handedOver;                  // when it succeeds
        std::vector<NOTICESTRUCT> notices; // when it fails
        bool bRunAfter;
    };
    // The three answer flags can be combined. The "SET with RSP" case uses SET | RSP.
    constexpr std::uint8_t RSP = zelp2::FLAG_RSP;
    constexpr std::uint8_t REJ = zelp2::FLAG_REJ;
    constexpr std::uint8_t SET = zelp2::FLAG_SET;
    // clang-format off
    const Case cases[] = {
        {"missing sensor: its index",        GetSensorConfig,      0x0105, REJ,       {},           true,  {0x05},             {}, true},
        {"missing output: its index",        GetOutputConfig,      2,      REJ,       {},           true,  {0x02},             {}, true},
        {"sensor write refused: its address", SetSensorConfig,     0,      REJ,       {},           true,  {0x21},             {}, true},
        {"sensor write done: nothing",       SetSensorConfig,      0,      RSP,       {9, 9},       true,  {},                 {}, true},
        {"output write refused: its number", SetOutputConfig,      0,      REJ,       {},           true,  {0x03},             {}, true},
        {"raw reading of one byte",          GetRawReading,        1,      RSP,       {0x01},       false, {},                 {}, true},
        {"raw reading of two bytes",         GetRawReading,        1,      RSP,       {0x01, 0x02}, true,  {0x02, 0x01},       {}, true},
        {"calibrated reading of 3 bytes",    GetCalibratedReading, 1,      RSP,       {1, 2, 3},    false, {},                 {}, true},
        {"interval in host order",           GetSamplingInterval,  0,      RSP,       {0, 0, 14, 16}, true, {16, 14, 0, 0},    {}, true},
        {"SET alone",                        GetTotalMoistureConfig, 0,    SET,       {1, 7},       false, {},                 {}, true},
        {"SET with RSP",                     GetTotalMoistureConfig, 0,    SET | RSP, {1, 7},       true,  {1, 7},             {}, true},
        {"rejected read",                    GetModbusSettings,    0,      REJ,       {},           false, {}, {{EV_REJECTED, 21, 0}}, false},
        {"rejected read without a phrase",   GetTransferMethod,    0,      REJ,       {},           false, {}, {{EV_REJECTED, 46, 0}}, false},
    };
    // clang-format on
    static_assert(std::endian::native == std::endian::little, "expected host-order bytes are little-endian");

    // AlwaysAnswer is set again for each case, so the probe's first script is never used.
    OpenFake({});
    ZELP2SENSORWRITESTRUCT sensorWrite;
    // A refused sensor write hands over this address, and a refused output write hands over the
    // output number below.
    sensorWrite.sensor.byAddress = 0x21;
    ZELP2OUTPUTWRITESTRUCT outputWrite;
    outputWrite.output.byOutput = 0x03;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_listener.Clear();
        m_flags.m_bRun.store(true);
        // Each case gets a single immediate answer with its own flags and payload.
        m_pFake->SetScript(AlwaysAnswer(c.byFlags, c.answer));

        // A REJ to "k" hands over the low byte of the argument: 0x0105 gives {0x05}. Multi-byte
        // answers are handed over in host order: {0,0,14,16} becomes {16,14,0,0}, and a two-byte
        // raw reading {1,2} becomes {2,1}. Answers of the wrong length fail without a notice, and
        // SET alone fails while SET | RSP succeeds.
        ZELP2REQUESTSTRUCT request(c.nArgument);
        if (c.eOperation == SetSensorConfig) {
            request.record = sensorWrite;
        } else if (c.eOperation == SetOutputConfig) {
            request.record = outputWrite;
        }
        // ASSERT stops at the first case whose acceptance differs, because the buffer checks after
        // it would mean nothing.
        ASSERT_EQ(Run(Op(c.eOperation), request), c.bSucceeds);
        if (c.bSucceeds) {
            EXPECT_EQ(m_engine.ResponseBuffer(), c.handedOver);
            EXPECT_TRUE(m_listener.Posted().empty());
        } else {
            // Only the two rejected reads post a notice, and only they clear the run flag. Every
            // other failure in this table leaves it set.
            EXPECT_EQ(m_listener.Posted(), c.notices);
        }
        EXPECT_EQ(m_flags.m_bRun.load(), c.bRunAfter);
        // After every case nothing is left in the link's receive list, whether the answer was
        // accepted or not.
        EXPECT_EQ(m_link.ReceiveListSize(), 0u);
    }
}

TEST_F(TransactionEngineTest, RefusedTransactionsSendNothing) {
    struct Case {
        const char* szName;
        int nOperation;
        std::uint32_t nArgument;
        bool bRun;
        bool bLatched;
        std::vector<NOTICESTRUCT> notices;
        bool bRunAfter;
    };
    // The driver-error notice carries 1 and the operation number, and ends the workflow.
    const NOTICESTRUCT DRIVER_ERROR{EV_DRIVER_ERROR, 1, Op(SetExtSensorSettings)};
    // Each case is refused before anything is sent: an out-of-range operation number, a cleared
    // run flag, a set latch, or an input-group argument that the payload builder refuses. Only the
    // last two post a notice.
    const Case cases[] = {
        {"dummy command", Op(DummyCommand), 0, true, false, {}, true},
        {"number above the table", 73, 0, true, false, {}, true},
        {"negative number", -1, 0, true, false, {}, true},
        {"run flag clear", Op(GetClock), 0, false, false, {}, false},
        {"time-out latch set", Op(GetClock), 0, true, true, {}, true},
        {"input group without a layout", Op(SetExtSensorSettings), 4, true, false, {DRIVER_ERROR}, false},
        {"input group beyond one byte", Op(SetExtSensorSettings), 0x100, true, false, {DRIVER_ERROR}, false},
    };
    OpenFake(AlwaysAnswer(zelp2::FLAG_RSP));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_listener.Clear();
        // The flags are set per case, and the latch case must fail quickly without any retry or
        // wait.
        m_flags.m_bRun.store(c.bRun);
        m_flags.m_bTimeoutLatch.store(c.bLatched);

        const auto tStart = Clock::now();
        EXPECT_FALSE(Run(c.nOperation, c.nArgument));
        EXPECT_LT(MillisSince(tStart), 200);
        EXPECT_EQ(m_listener.Posted(), c.notices);
        EXPECT_EQ(m_flags.m_bRun.load(), c.bRunAfter);
    }
    // Allows time for a request that was wrongly sent to reach the probe. None may have been
    // recorded by any case.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(m_pFake->Requests().empty());
}

TEST_F(TransactionEngineTest, EveryOperationSendsItsCommand) {
    struct Case {
        EZelp2Operation eOperation;
        std::uint32_t nArgument;
        Bytes expected;
        bool bPrefixOnly = false; // record layouts belong to the payload builders
    };
    // Numbers are big-endian on the line: 0x1234 goes as 0x12 0x34, 900 as 0x00 0x00 0x03 0x84,
    // and 30000 as 0x00 0x00 0x75 0x30. The float 12.5 goes as its four IEEE bytes 0x41 0x48 0x00
    // 0x00. Network strings go zero-terminated, one after another. The soft serial number gets its
    // character argument 'M' in front of "AB-12".
    const Case cases[] = {
        {DetectSensors, 0, Str("s")},
        {GetProbeType, 0, Str("e")},
        {GetSensorConfig, 7, Cat({Str("k"), {7, 1}})},
        {SetSensorConfig, 0, Cat({Str("K"), {4}}), true},
        {TakeReadings, 0, Cat({Str("Mt"), {9, 0}})},
        {GetRawReadings, 0, Str("drs")},
        {GetCalibratedReadings, 0, Str("dcs")},
        {SetTotalMoistureConfig, 0, Cat({Str("dtc"), {2, 11, 12}})},
        {GetTotalMoistureConfig, 0, Str("dtg")},
        {GetTotalMoisture, 0, Str("dct")},
        {GetRawReading, 3, Cat({Str("dri"), {3}})},
        {GetCalibratedReading, 4, Cat({Str("dci"), {4}})},
        {SetBaudRate, 4800, Cat({Str("X"), {0}})},
        {SetAddress, 0x1234, Cat({Str("E"), {0x12, 0x34}})},
        {GetClock, 0, Str("t")},
        {SetClock, 0, Cat({Str("T"), {0x07, 0xEA, 3, 14, 15, 9, 26}})},
        {GetSamplingInterval, 0, Str("i")},
        {SetSamplingInterval, 900, Cat({Str("I"), {0, 0, 0x03, 0x84}})},
        {GetOutputConfig, 2, Cat({Str("a"), {2}})},
        {SetOutputConfig, 0, Cat({Str("A"), {6, 23, 3}}), true},
        {GetModbusSettings, 0, Str("b")},
        {SetModbusSettings, 0, Cat({Str("B"), {1, 5, 2}}), true},
        {SendTestData, 0, {0x01, 0x7D, 0xFF}},
        {GetExtPortParameters, 0, Cat({Str("b"), {2}})},
        {SetExtPortParameters, 0, Cat({Str("B"), {2, 6, 1, 2, 3}})},
        {GetExtPortData, 0, Cat({Str("b"), {3}})},
        {SetExtPortData, 0, Cat({Str("B"), {3, 0, 0, 1}, Str("AT\r")})},
        {GetLoggerId, 0, Str("unm")},
        {SetLoggerId, 0, Str("UNM\"LGR-9\"")},
        {SetDestinationUrl, 0x0102, Cat({Str("URL"), {1, 2}, Str("\"ftp://h/\"")})},
        {GetDestinationUrl, 0, Str("url")},
        {GetServerResponse, 0, Str("ure")},
        {GetConnectionTimeout, 0, Str("urtc")},
        {SetConnectionTimeout, 30000, Cat({Str("URTc"), {0, 0, 0x75, 0x30}})},
        {GetResponseTimeout, 0, Str("urtr")},
        {SetResponseTimeout, 60000, Cat({Str("URTr"), {0, 0, 0xEA, 0x60}})},
        {SetSampleCount, 12, Cat({Str("UPL"), {0, 12}})},
        {GetSampleCount, 0, Str("upl")},
        {FlushStoredData, 0, Cat({Str("upf"), {0, 0}})},
        {GetTelemetryPower, 0, Str("p")},
        {SetTelemetryPower, 1, Cat({Str("P"), {1}})},
        {Cancel, 0, Str("can")},
        {GetSampleOrigin, 0, Str("ups")},
        {SetSampleOrigin, 0, Cat({Str("UPS"), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
        {SetTransferMethod, 0x41, Cat({Str("UPM"), {0x41}})},
        {GetTransferMethod, 0, Str("upm")},
        {SetNetworkUsername, 0, Cat({Str("NUS"), Str("user"), {0}})},
        {SetNetworkPassword, 0, Cat({Str("NPW"), Str("pw"), {0}})},
        {SetDialInEnableStrings, 0, Cat({Str("NTE"), Str("E1"), {0}, Str("OK"), {0}})},
        {SetDialInDisableStrings, 0, Cat({Str("NTD"), Str("D1"), {0}, Str("OK"), {0}})},
        {SetInitStrings, 0, Cat({Str("NIS"), Str("ATZ"), {0}, Str("OK"), {0}})},
        {SetConnectStrings, 0, Cat({Str("NCS"), Str("ATD"), {0}, Str("CONNECT"), {0}})},
        {SetDisconnectStrings, 0, Cat({Str("NDS"), Str("ATH"), {0}, Str("OK"), {0}})},
        {GetNetworkUsername, 0, Str("nus")},
        {GetNetworkPassword, 0, Str("npw")},
        {GetDialInEnableStrings, 0, Str("nte")},
        {GetDialInDisableStrings, 0, Str("ntd")},
        {GetInitStrings, 0, Str("nis")},
        {GetConnectStrings, 0, Str("ncs")},
        {GetDisconnectStrings, 0, Str("nds")},
        {GetVoltageSettings, 2, Cat({Str("v"), {2}})},
        {SetVoltageSettings, 1, Cat({Str("V"), {1, 0x41, 0x48, 0, 0}})},
        {GetDialInUptime, 0, Str("upd")},
        {SetDialInUptime, 3600, Cat({Str("UPD"), {0, 0, 0x0E, 0x10}})},
        {GetExtSensorData, 1, Cat({Str("gd"), {1}})},
        {RequestExtSensorMeasurement, 2, Cat({Str("Gd"), {2}})},
        {GetExtSensorSettings, 0, Cat({Str("gs"), {0}})},
        {SetExtSensorSettings, 3, Cat({Str("Gs"), {3, 2, 11, 12}})},
        {Disconnect, 0, Str("dis")},
        {GetSoftSerialNumber, 0, Str("hsn")},
        {SetSoftSerialNumber, 0, Cat({Str("HSN"), Str("MAB-12"), {0}})},
        {GetHardSerialNumber, 0, Str("hsi")},
    };
    // One case per operation number, which the size check keeps in step with the operation table.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(ZELP2_OPERATION_LAST)); // all but the dummy

    OpenFake(AlwaysAnswer(zelp2::FLAG_RSP));
    // The twelve network strings, in the order the network write commands read them.
    const NETWORKSETTINGSSTRUCT network{"user", "pw", "E1",  "OK",      "D1",  "OK",
                                        "ATZ",  "OK", "ATD", "CONNECT", "ATH", "OK"};
    // What each structured request carries beside its argument.
    const auto requestFor = [&](EZelp2Operation eOperation, std::uint32_t nArgument) {
        // A network write gets its request built from the settings above. The table's argument is
        // then put in place of the one the builder chose.
        if (auto networkWrite = Zelp2NetworkRequest(Op(eOperation), network)) {
            networkWrite->nArgument = nArgument;
            return *networkWrite;
        }
        switch (eOperation) {
        case GetSensorConfig:
            return ZELP2REQUESTSTRUCT(nArgument, true);
        case SetSensorConfig:
            return ZELP2REQUESTSTRUCT(nArgument, ZELP2SENSORWRITESTRUCT{4, {}});
        case TakeReadings:
            return ZELP2REQUESTSTRUCT(9); // the reading cycle number
        case SetTotalMoistureConfig:
        case SetExtSensorSettings:
            return ZELP2REQUESTSTRUCT(nArgument, Bytes{2, 11, 12});
        case SetClock:
            return ZELP2REQUESTSTRUCT(nArgument, ZELP2DATETIMESTRUCT{2026, 3, 14, 15, 9, 26});
        case SetOutputConfig: {
            ZELP2OUTPUTWRITESTRUCT write;
            write.byOutputCount = 6;
            write.output.byOutput = 3;
            return ZELP2REQUESTSTRUCT(nArgument, write);
        }
        case SetModbusSettings:
            return ZELP2REQUESTSTRUCT(nArgument, MODBUSSETTINGSSTRUCT{1, 5, 2, 100, 60});
        case SendTestData:
            return ZELP2REQUESTSTRUCT(nArgument, Bytes{0x01, 0x7D, 0xFF});
        case SetExtPortParameters:
            return ZELP2REQUESTSTRUCT(nArgument, ZELP2PORTPARAMSSTRUCT{6, 2});
        case SetExtPortData:
            return ZELP2REQUESTSTRUCT(nArgument, Str("AT\r"));
        case SetLoggerId:
            return ZELP2REQUESTSTRUCT(nArgument, std::string("LGR-9"));
        case SetDestinationUrl:
            return ZELP2REQUESTSTRUCT(nArgument, std::string("ftp://h/"));
        case SetVoltageSettings:
            return ZELP2REQUESTSTRUCT(nArgument, 12.5f);
        case SetSoftSerialNumber:
            return ZELP2REQUESTSTRUCT('M', std::string("AB-12"));
        default:
            return ZELP2REQUESTSTRUCT(nArgument);
        }
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(Op(c.eOperation));
        m_flags.m_bRun.store(true);
        m_pFake->ClearRequests();
        // The result is ignored. Only the payload that was sent is compared, and AlwaysAnswer
        // ensures one request per operation.
        m_runner.Perform(Op(c.eOperation), requestFor(c.eOperation, c.nArgument), false);

        const auto requests = m_pFake->Requests();
        ASSERT_EQ(requests.size(), 1u);
        Bytes sent = requests[0].payload;
        // For record writes only the command and leading bytes are fixed here. A longer payload is
        // cut to the expected length before comparing.
        if (c.bPrefixOnly && sent.size() > c.expected.size()) {
            sent.resize(c.expected.size());
        }
        EXPECT_EQ(Hex(sent), Hex(c.expected));
    }
}

TEST_F(TransactionEngineTest, ReadingCommandsFollowTheSelections) {
    struct Case {
        const char* szName;
        Bytes take;
        Bytes reading;
        Bytes expectTake, expectRaw, expectCalibrated;
    };
    // A take selection turns "Mt" into "m" followed by the cycle, a count and the sensors: {1,2}
    // gives 5, 2, 1, 2. A read selection appends a count and its indices to "drs" and "dcs", and
    // neither selection changes the other's commands.
    const Case cases[] = {
        {"all sensors", {}, {}, Cat({Str("Mt"), {5, 0}}), Str("drs"), Str("dcs")},
        {"taken selectively", {1, 2}, {}, Cat({Str("m"), {5, 2, 1, 2}}), Str("drs"), Str("dcs")},
        {"read selectively",
         {},
         {4, 6, 8},
         Cat({Str("Mt"), {5, 0}}),
         Cat({Str("drs"), {3, 4, 6, 8}}),
         Cat({Str("dcs"), {3, 4, 6, 8}})},
    };
    OpenFake(AlwaysAnswer(zelp2::FLAG_RSP));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_pFake->ClearRequests();
        ASSERT_TRUE(Run(Op(TakeReadings), ZELP2REQUESTSTRUCT(5, c.take))); // cycle 5
        ASSERT_TRUE(Run(Op(GetRawReadings), ZELP2REQUESTSTRUCT(0, c.reading)));
        ASSERT_TRUE(Run(Op(GetCalibratedReadings), ZELP2REQUESTSTRUCT(0, c.reading)));
        const auto requests = m_pFake->Requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(Hex(requests[0].payload), Hex(c.expectTake));
        EXPECT_EQ(Hex(requests[1].payload), Hex(c.expectRaw));
        EXPECT_EQ(Hex(requests[2].payload), Hex(c.expectCalibrated));
    }
}

TEST_F(TransactionEngineTest, PreparedRecordGoesOutAgainOnARetryAndTheAnswerReplacesTheBuffer) {
    // The first attempt goes unanswered; the retry must carry the same prepared list.
    OpenFake([](const Zelp2Frame&, std::size_t nIndex) {
        return nIndex == 0 ? std::vector<FAKEANSWERSTRUCT>{}
                           : std::vector<FAKEANSWERSTRUCT>{{0ms, zelp2::FLAG_RSP, {}}};
    });
    m_engine.Settings().nRetries = 1;
    // Stale bytes that the successful answer must replace.
    m_engine.ResponseBuffer().assign({7, 7}); // left over from an earlier transaction

    ASSERT_TRUE(Run(Op(SetTotalMoistureConfig), ZELP2REQUESTSTRUCT(0, Bytes{2, 0x0B, 0x0C})));
    const auto requests = m_pFake->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The retry repeats the tid and the exact payload prepared for the first attempt.
    EXPECT_EQ(requests[1].tid, requests[0].tid);
    EXPECT_EQ(Hex(requests[0].payload), Hex(Cat({Str("dtc"), {2, 0x0B, 0x0C}})));
    EXPECT_EQ(Hex(requests[1].payload), Hex(requests[0].payload));
    EXPECT_TRUE(m_engine.ResponseBuffer().empty()); // the answer had no payload
    // Only the progress notice is posted. Neither the time-out nor the retry posts anything else.
    EXPECT_EQ(m_listener.Posted(), (std::vector<NOTICESTRUCT>{{EV_PROGRESS_TEXT, 0, 0}}));

    // Any other operation frees it, even when it then fails.
    m_pFake->SetScript(AlwaysAnswer(zelp2::FLAG_SET));
    m_engine.ResponseBuffer().assign({2, 0x0B, 0x0C});
    EXPECT_FALSE(Run(Op(GetTotalMoistureConfig)));
    EXPECT_TRUE(m_engine.ResponseBuffer().empty());
}

TEST_F(TransactionEngineTest, SetAddressMovesRequestsToTheNewAddress) {
    // Connecting by logger ID makes the identification a broadcast.
    OpenFake(AlwaysAnswer(zelp2::FLAG_RSP), "LOGGER-1");

    ASSERT_TRUE(Run(Op(GetProbeType), 0, true));
    ASSERT_TRUE(Run(Op(SetAddress), 0x0077));
    ASSERT_TRUE(Run(Op(Disconnect)));

    const auto requests = m_pFake->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].address, zelp2::ADDRESS_ALL);
    EXPECT_EQ(requests[1].address, CFakeProbe::ADDRESS); // learnt from the identification answer
    // SetAddress's answer comes from the fake's fixed address, yet the request after it goes to
    // the new one, 0x0077.
    EXPECT_EQ(requests[2].address, 0x0077);              // the answer came from the old address
}

namespace {

TEST_F(TransactionEngineTest, EngineEndsAtAResultAndTheRunnerTurnsItIntoNotices) {
    // The engine alone reports nothing; the same transaction through the runner is reported.
    struct Case {
        const char* szName;
        std::vector<std::string> faults;
        ETransactionResult eResult;
        std::vector<NOTICESTRUCT> notices;
    };
    // Every answer corrupt, or no answer at all. One retry-free attempt each, compared as results
    // rather than as notices.
    const Case cases[] = {
        {"answered", {}, ETransactionResult::Accepted, {}},
        {"corrupt",
         {"--corrupt-rate", "1"},
         ETransactionResult::Corrupt,
         {{EV_CORRUPT_DATA, Op(GetProbeType), 0}}},
        {"silent",
         {"--mute-after", "0"},
         ETransactionResult::TimedOut,
         {{EV_TIMEOUT_QUESTION, Op(GetProbeType), 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // A fresh simulator per case, so the switches of one case never reach the next.
        TearDown();
        m_nPort = CZelp2::INVALID_PORT;
        OpenSim(c.faults);
        m_listener.Clear();

        // The engine alone returns its result and posts nothing, even for a time-out.
        const TRANSACTIONRESULTSTRUCT result = m_engine.Transact(Op(GetProbeType), 0, false);
        EXPECT_EQ(TransactionResultName(result.eResult), TransactionResultName(c.eResult));
        EXPECT_TRUE(m_listener.Posted().empty());
        EXPECT_TRUE(m_flags.m_bRun.load());

        // A set latch would make the runner's attempt be refused without sending, as in the
        // refusal table, so it is cleared first.
        m_flags.m_bTimeoutLatch.store(false);
        EXPECT_EQ(Run(Op(GetProbeType)), c.eResult == ETransactionResult::Accepted);
        EXPECT_EQ(TransactionResultName(m_eResult), TransactionResultName(c.eResult));
        EXPECT_EQ(m_listener.Reports(), c.notices);
        // A failure reported by the runner clears the run flag, so it is set again before the next
        // case.
        m_flags.m_bRun.store(true);
    }
}

TEST_F(TransactionEngineTest, ALostPortEndsTheTransactionAtOnceWithoutATimeoutQuestion) {
    struct Case {
        const char* szName;
        Millis vanishAfter; // negative: gone before the request
    };
    // The probe closes its side of the line either before the request or 150 ms into the wait.
    const Case cases[] = {{"gone before the request", Millis(-1)}, {"gone while waiting", 150ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        TearDown();
        m_nPort = CZelp2::INVALID_PORT;
        // Reset so each case starts with a link that has not seen a loss.
        m_flags.m_bPortLost.store(false);
        // The probe never answers: only the lost port can end the wait before the time-outs.
        OpenFake([](const Zelp2Frame&, std::size_t) { return std::vector<FAKEANSWERSTRUCT>{}; });
        // With 3000 ms and two retries, a time-out path would take at least 9 s. A result under
        // 1000 ms shows the lost port ended the wait.
        m_engine.Settings().nTimeoutMs = 3000;
        m_engine.Settings().nRetries = 2;
        m_listener.Clear();

        std::thread vanisher;
        if (c.vanishAfter < 0ms) {
            m_pFake->Vanish();
        } else {
            // c is captured by value, so the thread does not depend on the loop variable.
            vanisher = std::thread([this, c] {
                std::this_thread::sleep_for(c.vanishAfter);
                m_pFake->Vanish();
            });
        }
        const auto tStart = Clock::now();
        EXPECT_FALSE(Run(Op(GetProbeType)));
        const long long nElapsed = MillisSince(tStart);
        // Joined only after the elapsed time is taken, so the join never adds to the measurement.
        if (vanisher.joinable()) {
            vanisher.join();
        }
        EXPECT_EQ(TransactionResultName(m_eResult), TransactionResultName(ETransactionResult::PortLost));
        EXPECT_LT(nElapsed, 1000);
        EXPECT_TRUE(m_link.PortLost());
        // Exactly one port-lost notice, with no time-out question.
        EXPECT_EQ(m_listener.Reports(), (std::vector<NOTICESTRUCT>{{EV_PORT_LOST, 0, 0}}));
        EXPECT_FALSE(m_flags.m_bRun.load());

        // Later transactions fail the same way at once, and the loss is reported only once.
        m_flags.m_bRun.store(true);
        EXPECT_FALSE(Run(Op(GetClock)));
        EXPECT_EQ(TransactionResultName(m_eResult), TransactionResultName(ETransactionResult::PortLost));
        EXPECT_EQ(m_listener.Count(EV_PORT_LOST), 1u);
    }
}

} // namespace
