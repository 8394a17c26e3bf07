// The frame link and the transaction engine in one process, on the in-memory pipe: the test plays
// the probe at the pipe's far end and answers each request by a script (answers with chosen flags,
// holds, busy answers, broken CRCs, silence, a line that goes away, answers that come too late).
// The real serial code keeps its own tests on pseudo-terminals.

#include "CLineCollector.h"
#include "link/CMemoryPipe.h"
#include "link/CProbeSpecifyLoggerID.h"
#include "link/CTransactionEngine.h"
#include "link/CZelp2.h"
#include "link/CZelp2Log.h"
#include "link/EZelp2Operation.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;
using EKind = CByteTransport::EKind;

constexpr std::uint16_t PROBE_ADDRESS = 0x0042;
constexpr int OP_GET_INTERVAL = Zelp2OperationNumber(EZelp2Operation::GetSamplingInterval);
// The interval the scripted probe reports: 3600 s, big-endian on the wire.
const Bytes INTERVAL_ON_WIRE = {0x00, 0x00, 0x0E, 0x10};

Bytes Str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Zelp2Frame MakeAnswer(std::uint16_t wTid, std::uint8_t byFlags, Bytes payload) {
    Zelp2Frame frame;
    frame.address = PROBE_ADDRESS;
    frame.flags = byFlags;
    frame.tid = wTid;
    frame.payload = std::move(payload);
    Zelp2FillCrcs(frame);
    return frame;
}

// The far end of the pipe: reads the link's requests and feeds answers in the pipe's framing.
class CPipeProbe {
public:
    explicit CPipeProbe(CMemoryPipe& pipe) : m_pPipe(&pipe) {}

    // The next request the link wrote, or nothing by the deadline. Preamble pairs are skipped.
    std::optional<Zelp2Frame> NextRequest(Clock::time_point deadline) {
        for (;;) {
            const auto write = m_pPipe->WaitForWrite(m_nNextWrite, deadline);
            if (!write) {
                return std::nullopt;
            }
            ++m_nNextWrite;
            if (auto frame = Decode(*write)) {
                return frame;
            }
        }
    }

    bool Send(const Zelp2Frame& frame) {
        return m_pPipe->Feed(m_pPipe->Kind() == EKind::Stream ? Zelp2EncodeSerial(frame)
                                                              : Zelp2EncodeUdp(frame));
    }

private:
    std::optional<Zelp2Frame> Decode(const Bytes& write) const {
        if (m_pPipe->Kind() == EKind::Datagram) {
            if (write.empty()) {
                return std::nullopt;
            }
            return Zelp2DecodeFrame(std::span(write).first(write.size() - 1));
        }
        // Start pair, stuffed frame, end mark; a lone start pair is preamble.
        if (write.size() < 3 || write[0] != zelp2::START_1 || write[1] != zelp2::START_2 ||
            write.back() != zelp2::END_MARK) {
            return std::nullopt;
        }
        Bytes unstuffed;
        for (std::size_t i = 2; i + 1 < write.size(); ++i) {
            unstuffed.push_back(write[i] == zelp2::ESCAPE ? static_cast<std::uint8_t>(write[++i] ^ 0x20)
                                                          : write[i]);
        }
        return Zelp2DecodeFrame(unstuffed);
    }

    CMemoryPipe* m_pPipe;
    std::size_t m_nNextWrite = 0;
};

class CBusyCounter : public CTransactionObserver {
public:
    void OnProbeBusy() override { ++m_nCount; }
    int Count() const { return m_nCount.load(); }

private:
    std::atomic<int> m_nCount{0};
};

// What the scripted probe does after a request arrived, at a time counted from that arrival.
struct ACTIONSTRUCT {
    enum class EWhat { Answer, Corrupt, Lose };
    int nAtMs = 0;
    EWhat eWhat = EWhat::Answer;
    std::uint8_t byFlags = zelp2::FLAG_RSP;
    Bytes payload;
};
// The probe's actions for one request; an empty step is silence.
using STEP = std::vector<ACTIONSTRUCT>;

ACTIONSTRUCT Answer(int nAtMs, std::uint8_t byFlags, Bytes payload = {}) {
    return {nAtMs, ACTIONSTRUCT::EWhat::Answer, byFlags, std::move(payload)};
}
ACTIONSTRUCT Corrupt(int nAtMs) {
    return {nAtMs, ACTIONSTRUCT::EWhat::Corrupt, zelp2::FLAG_RSP, INTERVAL_ON_WIRE};
}
ACTIONSTRUCT Lose(int nAtMs) {
    return {nAtMs, ACTIONSTRUCT::EWhat::Lose, 0, {}};
}
// Hold answers every nEveryMs, nCount of them, the first after nEveryMs.
STEP Holds(int nCount, int nEveryMs) {
    STEP step;
    for (int i = 1; i <= nCount; ++i) {
        step.push_back(Answer(i * nEveryMs, zelp2::FLAG_HLD));
    }
    return step;
}
STEP Then(STEP step, ACTIONSTRUCT action) {
    step.push_back(std::move(action));
    return step;
}

class LinkOnPipeTest : public ::testing::TestWithParam<EKind> {
protected:
    void SetUp() override {
        m_log.SetTarget(&m_lines, true);
        m_link.SetLog(&m_log);
        ASSERT_EQ(m_link.OpenTransport(m_pPipe, nullptr), 0) << m_link.LastError().strText;
        m_flags.m_bRun = true;
        m_engine.Settings().nRetries = 0;
        m_engine.Settings().nTimeoutMs = 200;
    }
    void TearDown() override { m_link.Close(CZelp2::INVALID_PORT); }

    // The link on a fresh pipe of the same kind.
    void Reopen() {
        m_link.Close(CZelp2::INVALID_PORT);
        m_pPipe = std::make_shared<CMemoryPipe>(GetParam());
        m_probe = CPipeProbe(*m_pPipe);
        ASSERT_EQ(m_link.OpenTransport(m_pPipe, nullptr), 0);
        m_requests.clear();
    }

    // Runs one operation on a worker thread while this thread plays the probe through the steps,
    // one step per request. Returns the result; the requests seen are in m_requests.
    TRANSACTIONRESULTSTRUCT Run(int nOperation, const std::vector<STEP>& steps) {
        auto result = std::async(std::launch::async, [&] {
            auto r = m_engine.Transact(nOperation, 0, false);
            m_tEnded = Clock::now();
            return r;
        });
        for (const STEP& step : steps) {
            const auto request = m_probe.NextRequest(Clock::now() + 3s);
            if (!request) {
                break;
            }
            m_requests.push_back(*request);
            const auto tArrived = Clock::now();
            for (const ACTIONSTRUCT& action : step) {
                std::this_thread::sleep_until(tArrived + Millis(action.nAtMs));
                if (result.wait_for(0s) == std::future_status::ready) {
                    break; // the rest of the script would only be late answers
                }
                switch (action.eWhat) {
                case ACTIONSTRUCT::EWhat::Answer:
                    m_probe.Send(MakeAnswer(request->tid, action.byFlags, action.payload));
                    break;
                case ACTIONSTRUCT::EWhat::Corrupt: {
                    Zelp2Frame frame = MakeAnswer(request->tid, action.byFlags, action.payload);
                    frame.dataCrc ^= 0x0101;
                    m_probe.Send(frame);
                    break;
                }
                case ACTIONSTRUCT::EWhat::Lose:
                    m_pPipe->Lose(EIO);
                    break;
                }
            }
        }
        auto r = result.get();
        // Repeats the script had no step for.
        while (const auto request = m_probe.NextRequest(Clock::now())) {
            m_requests.push_back(*request);
        }
        return r;
    }
    long long ElapsedMs(Clock::time_point tStart) const {
        return std::chrono::duration_cast<Millis>(m_tEnded - tStart).count();
    }

    std::shared_ptr<CMemoryPipe> m_pPipe = std::make_shared<CMemoryPipe>(GetParam());
    CPipeProbe m_probe{*m_pPipe};
    CLineCollector m_lines;
    CZelp2Log m_log;
    CZelp2 m_link;
    CTransactionFlags m_flags;
    CBusyCounter m_busy;
    CTransactionEngine m_engine{m_link, m_flags, &m_busy};
    std::vector<Zelp2Frame> m_requests;
    Clock::time_point m_tEnded; // when the last Run's operation ended
};

} // namespace

// Readable test names in CTest's list.
void PrintTo(CByteTransport::EKind eKind, std::ostream* pOut) {
    *pOut << (eKind == CByteTransport::EKind::Stream ? "stream" : "datagrams");
}

// One operation against a scripted probe: how it ends, how often its request went out and with
// which TIDs, and how long it took where the time is the point.
TEST_P(LinkOnPipeTest, ScriptedProbeAnswers) {
    struct Case {
        const char* szName;
        int nRetries;
        int nTimeoutMs;
        std::vector<STEP> steps;
        ETransactionResult eExpected;
        std::size_t nRequests;
        bool bSameTid; // every repeat kept the first TID (else each one took a new TID)
        int nMinMs;
        int nMaxMs;
    };
    const auto RSP = zelp2::FLAG_RSP;
    // Answers that end the wait must end it at once: those cases run with a long time-out and a
    // short limit on the time taken.
    const Case cases[] = {
        {"a normal answer",
         0,
         1000,
         {{Answer(10, RSP, INTERVAL_ON_WIRE)}},
         ETransactionResult::Accepted,
         1,
         true,
         0,
         500},
        // Three holds carry the wait to 600 ms, twice the 300 ms time-out.
        {"hold answers restart the time-out",
         0,
         300,
         {Then(Holds(3, 150), Answer(600, RSP, INTERVAL_ON_WIRE))},
         ETransactionResult::Accepted,
         1,
         true,
         570,
         1500},
        // Busy answers are asked again after a pause, each time under a new TID.
        {"busy answers are repeated",
         0,
         1000,
         {{Answer(10, zelp2::FLAG_BSY)}, {Answer(10, zelp2::FLAG_BSY)}, {Answer(10, RSP, INTERVAL_ON_WIRE)}},
         ETransactionResult::Accepted,
         3,
         false,
         2 * 450,
         3000},
        {"a corrupt answer is asked for again at once, under the same TID",
         1,
         1000,
         {{Corrupt(10)}, {Answer(10, RSP, INTERVAL_ON_WIRE)}},
         ETransactionResult::Accepted,
         2,
         true,
         0,
         500},
        {"a corrupt answer without retries left",
         0,
         1000,
         {{Corrupt(10)}},
         ETransactionResult::Corrupt,
         1,
         true,
         0,
         500},
        {"silence costs the time-out once per attempt, under the same TID",
         1,
         150,
         {{}, {}},
         ETransactionResult::TimedOut,
         2,
         true,
         290,
         1200},
        // The retry goes out at 250 ms; the answer to the first attempt comes at 375 ms.
        {"the first attempt's answer arriving during the retry is as good",
         1,
         250,
         {{Answer(375, RSP, INTERVAL_ON_WIRE)}},
         ETransactionResult::Accepted,
         2,
         true,
         360,
         1000},
        {"a rejected request",
         0,
         1000,
         {{Answer(10, zelp2::FLAG_REJ)}},
         ETransactionResult::Rejected,
         1,
         true,
         0,
         500},
        // The line goes away while the answer is awaited: no time-out is waited for.
        {"port lost mid-transaction", 0, 5000, {{Lose(50)}}, ETransactionResult::PortLost, 1, true, 40, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // A fresh pipe for every case: a lost line stays lost.
        Reopen();
        const int nBusyBefore = m_busy.Count();
        m_engine.Settings().nRetries = c.nRetries;
        m_engine.Settings().nTimeoutMs = c.nTimeoutMs;

        const auto tStart = Clock::now();
        const TRANSACTIONRESULTSTRUCT result = Run(OP_GET_INTERVAL, c.steps);
        const auto nElapsedMs = ElapsedMs(tStart);

        EXPECT_EQ(result.eResult, c.eExpected) << TransactionResultName(result.eResult);
        ASSERT_EQ(m_requests.size(), c.nRequests);
        for (std::size_t i = 1; i < m_requests.size(); ++i) {
            EXPECT_EQ(m_requests[i].tid == m_requests[0].tid, c.bSameTid) << "request " << i;
            EXPECT_EQ(m_requests[i].payload, m_requests[0].payload);
        }
        EXPECT_GE(nElapsedMs, c.nMinMs);
        EXPECT_LT(nElapsedMs, c.nMaxMs);
        if (result.Accepted()) {
            // Handed over once, in host order.
            std::uint32_t dwInterval = 0;
            ASSERT_EQ(m_engine.ResponseBuffer().size(), sizeof(dwInterval));
            std::memcpy(&dwInterval, m_engine.ResponseBuffer().data(), sizeof(dwInterval));
            EXPECT_EQ(dwInterval, 3600u);
        }
        const int nBusy = m_busy.Count() - nBusyBefore;
        const bool bBusyOrHold =
            std::string(c.szName).starts_with("busy") || std::string(c.szName).starts_with("hold");
        EXPECT_EQ(nBusy > 0, bBusyOrHold) << nBusy << " busy notices";
    }
}

// A probe that holds for ever gets only so many restarts of the time-out, then the wait ends.
TEST_P(LinkOnPipeTest, HoldsBeyondTheLimitNoLongerRestartTheTimeout) {
    m_engine.Settings().nTimeoutMs = 300;
    const int nHolds = 45; // one every 60 ms: 2.7 s of holding
    const auto tStart = Clock::now();
    const auto result = Run(OP_GET_INTERVAL, {Holds(nHolds, 60)});
    const auto nElapsedMs = ElapsedMs(tStart);
    EXPECT_EQ(result.eResult, ETransactionResult::TimedOut) << TransactionResultName(result.eResult);
    // The last restart comes with hold 19 (1140 ms); the wait ends 300 ms later, while the probe
    // is still holding.
    EXPECT_GE(nElapsedMs, 19 * 60 + 300 - 20);
    EXPECT_LT(nElapsedMs, 2200);
    EXPECT_GE(m_busy.Count(), CTransactionEngine::HOLD_RESTARTS);
    EXPECT_LT(m_busy.Count(), 35);
}

// An answer that comes after its transaction gave up is dropped on arrival, and one that comes
// during the next transaction is not taken for that transaction's answer.
TEST_P(LinkOnPipeTest, LateAnswersAreNeverTakenForANewerTransaction) {
    m_engine.Settings().nTimeoutMs = 100;
    auto first = Run(OP_GET_INTERVAL, {{}});
    ASSERT_EQ(first.eResult, ETransactionResult::TimedOut);
    const std::uint16_t wFirstTid = m_requests.at(0).tid;
    EXPECT_TRUE(m_link.IsTidIgnored(wFirstTid));

    ASSERT_TRUE(m_probe.Send(MakeAnswer(wFirstTid, zelp2::FLAG_RSP, {0, 0, 0, 1})));
    EXPECT_EQ(m_link.ReceiveListSize(), 0u);
    // Logged all the same: the log shows what was on the line.
    EXPECT_TRUE(
        m_lines.Has(CZelp2Log::FormatFrameLine(MakeAnswer(wFirstTid, zelp2::FLAG_RSP, {0, 0, 0, 1}))));

    // The next transaction: the old answer again first, then its own.
    m_requests.clear();
    m_engine.Settings().nTimeoutMs = 1000;
    auto second =
        std::async(std::launch::async, [&] { return m_engine.Transact(OP_GET_INTERVAL, 0, false); });
    const auto request = m_probe.NextRequest(Clock::now() + 3s);
    ASSERT_TRUE(request);
    EXPECT_NE(request->tid, wFirstTid);
    ASSERT_TRUE(m_probe.Send(MakeAnswer(wFirstTid, zelp2::FLAG_RSP, {0, 0, 0, 1})));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(m_probe.Send(MakeAnswer(request->tid, zelp2::FLAG_RSP, INTERVAL_ON_WIRE)));
    const auto result = second.get();
    ASSERT_EQ(result.eResult, ETransactionResult::Accepted);
    std::uint32_t dwInterval = 0;
    ASSERT_EQ(m_engine.ResponseBuffer().size(), sizeof(dwInterval));
    std::memcpy(&dwInterval, m_engine.ResponseBuffer().data(), sizeof(dwInterval));
    EXPECT_EQ(dwInterval, 3600u);
}

// A lost line ends the transaction that waits and refuses the next without writing; the link
// says why.
TEST_P(LinkOnPipeTest, ALostLineEndsTheWaitAndRefusesLaterRequests) {
    m_engine.Settings().nTimeoutMs = 5000;
    const auto result = Run(OP_GET_INTERVAL, {{Lose(30)}});
    EXPECT_EQ(result.eResult, ETransactionResult::PortLost);
    EXPECT_TRUE(m_link.PortLost());
    EXPECT_EQ(m_link.PortLostErrno(), EIO);

    const std::size_t nWrites = m_pPipe->WriteCount();
    EXPECT_EQ(m_engine.Transact(OP_GET_INTERVAL, 0, false).eResult, ETransactionResult::PortLost);
    EXPECT_EQ(m_pPipe->WriteCount(), nWrites);

    // Closing and opening again starts from a working line.
    m_link.Close(CZelp2::INVALID_PORT);
    EXPECT_FALSE(m_link.PortLost());
    Reopen();
    EXPECT_TRUE(Run(OP_GET_INTERVAL, {{Answer(5, zelp2::FLAG_RSP, INTERVAL_ON_WIRE)}}).Accepted());
}

// A write the line refuses: a stream counts its port as lost at once, a datagram is left to the
// time-out (a datagram may be lost anyway).
TEST_P(LinkOnPipeTest, ARefusedWriteLosesAStreamButNotADatagramLink) {
    m_pPipe->FailWrites(ENXIO);
    m_engine.Settings().nTimeoutMs = 100;
    const auto result = m_engine.Transact(OP_GET_INTERVAL, 0, false);
    if (GetParam() == EKind::Stream) {
        EXPECT_EQ(result.eResult, ETransactionResult::PortLost) << TransactionResultName(result.eResult);
        EXPECT_TRUE(m_link.PortLost());
        EXPECT_EQ(m_link.PortLostErrno(), ENXIO);
    } else {
        EXPECT_EQ(result.eResult, ETransactionResult::TimedOut) << TransactionResultName(result.eResult);
        EXPECT_FALSE(m_link.PortLost());
    }
}

// The request on the wire in the transport's framing, with the addressing of the open and the
// protocol log; answers are framed alike and may arrive in any chunks.
TEST_P(LinkOnPipeTest, FramesTravelInTheTransportsFraming) {
    m_link.Close(CZelp2::INVALID_PORT);
    m_pPipe = std::make_shared<CMemoryPipe>(GetParam());
    m_probe = CPipeProbe(*m_pPipe);
    ASSERT_EQ(m_link.OpenTransport(m_pPipe, std::make_unique<CProbeSpecifyLoggerID>("LOG-9")), 0);
    EXPECT_EQ(m_link.IsUdp(), GetParam() == EKind::Datagram);

    std::uint16_t wTid = 0;
    // A payload with bytes a stream must escape.
    const Bytes payload = {'e', 0xAA, 0xFF, 0x7D};
    ASSERT_EQ(m_link.SendRequest(CZelp2::INVALID_PORT, &wTid, payload), 0);
    const Zelp2Frame sent = Zelp2BuildRequest(0xFFFF, wTid, payload);
    const auto writes = m_pPipe->Writes();
    ASSERT_EQ(writes.size(), 1u); // no preamble without a line speed
    EXPECT_EQ(writes[0], GetParam() == EKind::Stream ? Zelp2EncodeSerial(sent) : Zelp2EncodeUdp(sent));
    ASSERT_TRUE(m_probe.NextRequest(Clock::now()));
    EXPECT_TRUE(m_lines.Has(CZelp2Log::FormatFrameLine(sent)));

    const Zelp2Frame answer = MakeAnswer(wTid, zelp2::FLAG_RSP, {0x7D, 0xAA, 0xFF, 0x00});
    if (GetParam() == EKind::Stream) {
        // Probe text before the frame, and the frame a byte at a time.
        Bytes bytes = Str("probe says hi\r\n");
        const Bytes serial = Zelp2EncodeSerial(answer);
        bytes.insert(bytes.end(), serial.begin(), serial.end());
        for (std::uint8_t by : bytes) {
            ASSERT_TRUE(m_pPipe->Feed(std::span(&by, 1)));
        }
        EXPECT_TRUE(m_lines.Has("  probe says hi"));
        // Text without a line end waits for a quiet line.
        ASSERT_TRUE(m_pPipe->Feed(Str("no line end")));
        EXPECT_FALSE(m_lines.Has("  no line end"));
        m_pPipe->Quiet();
        EXPECT_TRUE(m_lines.Has("  no line end"));
    } else {
        ASSERT_TRUE(m_probe.Send(answer));
        // An empty datagram carries nothing; a datagram's last byte is its checksum, not payload.
        ASSERT_TRUE(m_pPipe->Feed({}));
    }
    const auto frame = m_link.FindFrame(wTid);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->payload, answer.payload);
    EXPECT_TRUE(Zelp2CheckCrcs(*frame));
    EXPECT_EQ(m_link.ReceiveListSize(), 1u);
    EXPECT_TRUE(m_lines.Has(CZelp2Log::FormatFrameLine(answer)));

    // The probe has answered: the logger ID gives way to its address.
    m_link.WithProbeSpecify([&](CProbeSpecifyBase* p) { p->UpdateAddress(false, frame->address); });
    ASSERT_EQ(m_link.SendRequest(CZelp2::INVALID_PORT, nullptr, payload), 0);
    const auto request = m_probe.NextRequest(Clock::now() + 1s);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->address, PROBE_ADDRESS);
    EXPECT_EQ(request->tid, wTid);
}

// Closing stops the pipe before it returns, empties the list and wakes a waiter; a pipe has no
// descriptor, so a handle given to Close is not closed.
TEST_P(LinkOnPipeTest, CloseReleasesThePipeAndNoDescriptor) {
    ASSERT_TRUE(m_probe.Send(MakeAnswer(3, zelp2::FLAG_RSP, {})));
    ASSERT_EQ(m_link.ReceiveListSize(), 1u);
    std::promise<bool> woken;
    std::thread waiter([&] { woken.set_value(m_link.WaitForFrame(9, Clock::now() + 5s)); });
    std::this_thread::sleep_for(30ms);

    int anFds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(anFds, O_CLOEXEC), 0);
    const auto tStart = Clock::now();
    EXPECT_EQ(m_link.Close(anFds[0]), 0);
    EXPECT_FALSE(woken.get_future().get());
    EXPECT_LT(Clock::now() - tStart, 1s);
    waiter.join();
    EXPECT_GE(::fcntl(anFds[0], F_GETFD), 0);
    ::close(anFds[0]);
    ::close(anFds[1]);

    EXPECT_FALSE(m_link.IsOpen());
    EXPECT_FALSE(m_pPipe->IsStarted());
    EXPECT_EQ(m_link.ReceiveListSize(), 0u);
    EXPECT_FALSE(m_probe.Send(MakeAnswer(4, zelp2::FLAG_RSP, {})));
    EXPECT_EQ(m_link.ReceiveListSize(), 0u);
}

TEST_P(LinkOnPipeTest, ATransportThatCannotStartLeavesTheLinkClosedWithAReason) {
    m_link.Close(CZelp2::INVALID_PORT);
    auto pPipe = std::make_shared<CMemoryPipe>(GetParam());
    pPipe->FailNextStart(EMFILE);
    EXPECT_EQ(m_link.OpenTransport(pPipe, nullptr), 1);
    EXPECT_FALSE(m_link.IsOpen());
    EXPECT_EQ(m_link.LastError().nErrno, EMFILE);
    EXPECT_NE(m_link.LastError().strText.find(std::strerror(EMFILE)), std::string::npos)
        << m_link.LastError().strText;
    // Nothing goes out on a link without a transport; the request is left to its time-out.
    std::uint16_t wTid = 0;
    EXPECT_EQ(m_link.SendRequest(CZelp2::INVALID_PORT, &wTid, Str("e")), 0);
    EXPECT_EQ(pPipe->WriteCount(), 0u);
    EXPECT_FALSE(m_link.PortLost());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinkOnPipeTest, ::testing::Values(EKind::Stream, EKind::Datagram),
                         [](const ::testing::TestParamInfo<EKind>& kind) {
                             return kind.param == EKind::Stream ? std::string("Stream")
                                                                : std::string("Datagram");
                         });
