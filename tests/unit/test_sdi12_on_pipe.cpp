// The SDI-12 link on the in-memory pipe: the test plays the SDI-12 interface at the pipe's far end,
// answering each command the link writes by a script (answers in pieces, late, garbled, endless, a
// line that goes away) and sees the breaks and input flushes the link makes on the line. The real
// serial code keeps its own tests on pseudo-terminals.

#include "CLineCollector.h"
#include "link/CMemoryPipe.h"
#include "link/CZelp2Log.h"
#include "sdi12/CSdi12Link.h"
#include "sdi12/CSdi12Timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using EEvent = CMemoryPipe::ELineEvent;

// The interface at the far end of the pipe, on its own thread: every write of the link is one
// command; the script gets it with how often the same text came before and answers through the
// pipe as it likes (in pieces, late, never).
class CPipeInterface {
public:
    using Script = std::function<void(CPipeInterface& line, const std::string& strCommand, int nRepeat)>;

    explicit CPipeInterface(std::shared_ptr<CMemoryPipe> pPipe) : m_pPipe(std::move(pPipe)) {}
    ~CPipeInterface() { Stop(); }
    CPipeInterface(const CPipeInterface&) = delete;
    CPipeInterface& operator=(const CPipeInterface&) = delete;

    void Start(Script script) {
        m_script = std::move(script);
        m_thread = std::thread([this] { Run(); });
    }
    void Stop() {
        m_bStop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    bool Send(const std::string& strBytes) {
        return m_pPipe->Feed(
            std::span(reinterpret_cast<const std::uint8_t*>(strBytes.data()), strBytes.size()));
    }
    // Sleeps unless the test is over, so a long script never holds up the end of a test.
    void Pause(std::chrono::milliseconds pause) {
        const auto end = Clock::now() + pause;
        while (!m_bStop && Clock::now() < end) {
            std::this_thread::sleep_for(std::min<Clock::duration>(5ms, end - Clock::now()));
        }
    }
    bool Stopping() const { return m_bStop; }
    CMemoryPipe& Pipe() { return *m_pPipe; }

    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const auto& write : m_pPipe->Writes()) {
            commands.emplace_back(write.begin(), write.end());
        }
        return commands;
    }

private:
    void Run() {
        std::map<std::string, int> repeats;
        for (std::size_t nNext = 0; !m_bStop;) {
            const auto write = m_pPipe->WaitForWrite(nNext, Clock::now() + 10ms);
            if (!write) {
                continue;
            }
            ++nNext;
            const std::string strCommand(write->begin(), write->end());
            m_script(*this, strCommand, repeats[strCommand]++);
        }
    }

    std::shared_ptr<CMemoryPipe> m_pPipe;
    Script m_script;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
};

// Virtual time for the wake-up and the link's own pauses, so they cost nothing and are the same
// however busy the machine is; the waits for the probe's bytes stay real. The first nHeldUpTries
// breaks come back 150 ms late, as if the scheduler had run something else.
class CVirtualTiming : public CSdi12Timing {
public:
    Clock::time_point Now() const override { return m_now; }
    void BusyWaitUntil(Clock::time_point deadline) const override {
        m_now = std::max(m_now, deadline);
        ++m_nBusyWaits;
        if (m_nBusyWaits % 2 == 1 && (m_nBusyWaits + 1) / 2 <= m_nHeldUpTries) {
            m_now += 150ms;
        }
    }
    void Sleep(Clock::duration duration) const override { m_now += duration; }

    int m_nHeldUpTries = 0;

private:
    mutable Clock::time_point m_now = Clock::now();
    mutable int m_nBusyWaits = 0;
};

const std::string IDENT = "013TORVAK  Tml-06A1zSN-0042";

class Sdi12OnPipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_log.SetTarget(&m_target, false, true);
        m_link.SetLog(&m_log);
        m_link.SetTiming(&m_timing);
        m_link.SetAbortFlag(&m_bAbort);
    }
    void TearDown() override {
        m_interface.Stop();
        m_link.Close();
    }
    void Start(CPipeInterface::Script script) {
        m_interface.Start(std::move(script));
        ASSERT_EQ(m_link.OpenTransport(m_pPipe), 0) << m_link.LastError().strText;
    }
    // The lines logged since nFrom.
    std::vector<std::string> LinesFrom(std::size_t nFrom) const {
        const auto lines = m_target.Lines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(nFrom, lines.size())), lines.end()};
    }

    std::shared_ptr<CMemoryPipe> m_pPipe = std::make_shared<CMemoryPipe>();
    CPipeInterface m_interface{m_pPipe};
    CLineCollector m_target;
    CZelp2Log m_log;
    CVirtualTiming m_timing;
    std::atomic<bool> m_bAbort{false};
    CSdi12Link m_link;
};

} // namespace

TEST_F(Sdi12OnPipeTest, AnswerInPiecesIsOneLine) {
    // However the line cuts the answer up, and with gaps below the per-byte wait, it is one answer
    // to one command. The top bit (parity on a 7-bit line) is dropped.
    const std::string strTopBit = std::string(1, static_cast<char>('0' | 0x80)) + IDENT.substr(1);
    const struct {
        const char* szName;
        std::vector<std::string> pieces;
    } cases[] = {
        {"whole", {IDENT + "\r\n"}},
        {"byte by byte", {}},
        {"CR and LF apart", {IDENT + "\r", "\n"}},
        {"in the middle", {IDENT.substr(0, 9), IDENT.substr(9) + "\r\n"}},
        {"parity bit", {strTopBit + "\r\n"}},
    };
    std::mutex mutexPieces;
    std::vector<std::string> pieces;
    Start([&](CPipeInterface& line, const std::string& strCommand, int) {
        if (strCommand != "0I!") {
            return;
        }
        std::vector<std::string> send;
        {
            std::lock_guard lock(mutexPieces);
            send = pieces;
        }
        for (const auto& strPiece : send) {
            line.Send(strPiece);
            line.Pause(40ms);
        }
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        {
            std::lock_guard lock(mutexPieces);
            pieces = c.pieces;
            if (pieces.empty()) {
                for (const char ch : IDENT + "\r\n") {
                    pieces.emplace_back(1, ch);
                }
            }
        }
        const std::size_t nCommands = m_interface.Commands().size();
        const std::size_t nLines = m_target.Lines().size();
        SDI12IDENTIFICATIONSTRUCT identification;
        ASSERT_EQ(m_link.Identify(identification), SDI12_OK) << m_link.Answer();
        EXPECT_EQ(m_link.Answer(), IDENT);
        EXPECT_EQ(identification.strSerialNumber, "SN-0042");
        EXPECT_EQ(m_interface.Commands().size() - nCommands, 1u);
        EXPECT_EQ(LinesFrom(nLines), (std::vector<std::string>{"  0I!", "  " + IDENT}));
    }
}

TEST_F(Sdi12OnPipeTest, WakeUpComesBeforeEveryAttemptAndTheInputIsEmptiedFirst) {
    std::atomic<int> nSilent{0};
    Start([&](CPipeInterface& line, const std::string& strCommand, int) {
        if (strCommand == "?!" && nSilent-- <= 0) {
            line.Send("0\r\n");
        }
    });
    const std::vector<EEvent> attempt = {EEvent::FlushInput, EEvent::BreakOn, EEvent::BreakOff,
                                         EEvent::Write};
    const struct {
        int nSilent;
        int nHeldUp;
        ESdi12Result eExpected;
        int nAttempts;
    } cases[] = {
        {0, 0, SDI12_OK, 1},
        {2, 0, SDI12_OK, 3},
        {3, 0, SDI12_NO_ANSWER, CSdi12Link::ATTEMPTS},
        {0, 2, SDI12_OK, 1}, // held up twice: two more breaks before the command
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nSilent) + " silent, " + std::to_string(c.nHeldUp) + " held up");
        nSilent = c.nSilent;
        CVirtualTiming timing;
        timing.m_nHeldUpTries = c.nHeldUp;
        m_link.SetTiming(&timing);
        const std::size_t nEvents = m_pPipe->LineEvents().size();
        const std::size_t nLines = m_target.Lines().size();
        EXPECT_EQ(m_link.QueryAddress(), c.eExpected);

        std::vector<EEvent> expected;
        std::vector<std::string> expectedLines;
        for (int nAttempt = 0; nAttempt < c.nAttempts; ++nAttempt) {
            expected.push_back(EEvent::FlushInput);
            for (int nHeld = 0; nHeld < c.nHeldUp; ++nHeld) {
                expected.insert(expected.end(), {EEvent::BreakOn, EEvent::BreakOff});
            }
            expected.insert(expected.end(), attempt.begin() + 1, attempt.end());
            expectedLines.emplace_back("  ?!");
            expectedLines.insert(expectedLines.end(), static_cast<std::size_t>(c.nHeldUp), "  Overslept");
            expectedLines.emplace_back(nAttempt < c.nSilent ? "  No response" : "  0");
        }
        const auto events = m_pPipe->LineEvents();
        EXPECT_EQ(std::vector<EEvent>(events.begin() + static_cast<std::ptrdiff_t>(nEvents), events.end()),
                  expected);
        EXPECT_EQ(LinesFrom(nLines), expectedLines);
    }
    m_link.SetTiming(&m_timing);
}

TEST_F(Sdi12OnPipeTest, AnAnswerTooLateForItsCommandIsNotTakenForTheNext) {
    // The identification comes only after the link gave up on all three attempts; it waits in
    // the line when the next command goes out and must be thrown away, not read past as a stray.
    Start([&](CPipeInterface& line, const std::string& strCommand, int nRepeat) {
        if (strCommand == "0I!" && nRepeat == CSdi12Link::ATTEMPTS - 1) {
            line.Pause(CSdi12Link::READ_BYTE_TIMEOUT + 250ms);
            line.Send(IDENT + "\r\n");
        } else if (strCommand == "0XQ!") {
            line.Send("0QA-PASS-2024\r\n");
        }
    });
    SDI12IDENTIFICATIONSTRUCT identification;
    const auto start = Clock::now();
    EXPECT_EQ(m_link.Identify(identification), SDI12_NO_ANSWER);
    EXPECT_LT(Clock::now() - start, CSdi12Link::ATTEMPTS * CSdi12Link::READ_BYTE_TIMEOUT + 500ms);
    EXPECT_EQ(m_target.Count("  No response"), CSdi12Link::ATTEMPTS);
    std::this_thread::sleep_for(500ms); // the late answer is in by now

    const std::size_t nLines = m_target.Lines().size();
    std::string strQA;
    ASSERT_EQ(m_link.ReadQAString(strQA), SDI12_OK);
    EXPECT_EQ(strQA, "QA-PASS-2024");
    EXPECT_EQ(LinesFrom(nLines), (std::vector<std::string>{"  0XQ!", "  0QA-PASS-2024"}));
}

TEST_F(Sdi12OnPipeTest, GarbledAndEndlessAnswersEndTheExchange) {
    const struct {
        const char* szName;
        std::string strAnswer; // sent once for each command; empty: babble without end
        ESdi12Result eExpected;
        int nCommands;
    } cases[] = {
        // Lines that cannot answer "0I!" are read past, within a limit, then it is given up.
        {"strays", "1\r\n2\r\n3\r\n4\r\n5\r\n", SDI12_NO_ANSWER, CSdi12Link::ATTEMPTS},
        // No line end ever: each attempt stops at the longest answer.
        {"overlong", std::string(2000, 'x'), SDI12_NO_ANSWER, CSdi12Link::ATTEMPTS},
        // Its own address but not an identification.
        {"wrong form", "0\x7f\x01garbage\r\n", SDI12_BAD_ANSWER, 1},
        {"endless", "", SDI12_NO_ANSWER, CSdi12Link::ATTEMPTS}, // last: it babbles on a while
    };
    std::atomic<const std::string*> pAnswer{nullptr};
    std::atomic<bool> bBabble{false};
    Start([&](CPipeInterface& line, const std::string&, int) {
        const std::string& strAnswer = *pAnswer.load();
        if (!strAnswer.empty()) {
            line.Send(strAnswer);
            return;
        }
        // Far more than the link keeps, for as long as the exchange lasts.
        const std::string strChunk(512, 'z');
        while (bBabble && !line.Stopping()) {
            line.Send(strChunk);
            line.Pause(2ms);
        }
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        pAnswer = &c.strAnswer;
        bBabble = c.strAnswer.empty();
        const std::size_t nCommands = m_interface.Commands().size();
        SDI12IDENTIFICATIONSTRUCT identification;
        const auto start = Clock::now();
        EXPECT_EQ(m_link.Identify(identification), c.eExpected);
        EXPECT_LT(Clock::now() - start, 3s);
        EXPECT_LE(m_link.Answer().size(), CSdi12Link::MAX_ANSWER);
        bBabble = false;
        EXPECT_EQ(m_interface.Commands().size() - nCommands, static_cast<std::size_t>(c.nCommands));
    }
    EXPECT_EQ(m_target.Count("  " + std::string(CSdi12Link::MAX_ANSWER, 'x') + " (incomplete)"),
              CSdi12Link::ATTEMPTS);
}

TEST_F(Sdi12OnPipeTest, TheLineGoingAwayEndsTheExchangeAtOnceAndEveryLaterOne) {
    const struct {
        const char* szName;
        bool bMidAnswer; // else the line goes while nobody reads
    } cases[] = {{"mid answer", true}, {"between commands", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        auto pPipe = std::make_shared<CMemoryPipe>();
        CPipeInterface line(pPipe);
        CSdi12Link link;
        link.SetLog(&m_log);
        link.SetTiming(&m_timing);
        line.Start([&](CPipeInterface& end, const std::string& strCommand, int) {
            if (strCommand == "?!") {
                end.Send("0\r\n");
            } else if (strCommand == "0I!") {
                end.Send(IDENT.substr(0, 10));
                end.Pause(50ms);
                end.Pipe().Lose(EIO);
            }
        });
        ASSERT_EQ(link.OpenTransport(pPipe), 0);
        ASSERT_EQ(link.QueryAddress(), SDI12_OK);
        const std::size_t nLines = m_target.Lines().size();
        SDI12IDENTIFICATIONSTRUCT identification;
        if (c.bMidAnswer) {
            const auto start = Clock::now();
            EXPECT_EQ(link.Identify(identification), SDI12_PORT_LOST);
            EXPECT_LT(Clock::now() - start, CSdi12Link::READ_BYTE_TIMEOUT);
            EXPECT_EQ(LinesFrom(nLines),
                      (std::vector<std::string>{"  0I!", "  " + IDENT.substr(0, 10) + " (incomplete)"}));
        } else {
            pPipe->Lose(EIO);
        }
        const std::size_t nWrites = pPipe->WriteCount();
        EXPECT_EQ(link.QueryAddress(), SDI12_PORT_LOST);
        EXPECT_TRUE(link.PortLost());
        EXPECT_EQ(pPipe->WriteCount(), nWrites); // nothing more is sent to a line that is gone
        line.Stop();
    }
}

TEST_F(Sdi12OnPipeTest, AbortEndsAWaitForTheProbeAtOnce) {
    // The probe sends part of a line and falls silent: the link first waits for the rest of the
    // line, then (on the repeat) for the rest of that part. An abort ends either wait.
    Start([&](CPipeInterface& line, const std::string& strCommand, int) {
        if (strCommand == "0D0!") {
            line.Send("0+1.5");
        }
    });
    const struct {
        const char* szName;
        std::chrono::milliseconds abortAfter;
    } cases[] = {
        {"waiting for a byte", 100ms},
        {"waiting for a late rest", CSdi12Link::READ_BYTE_TIMEOUT + 200ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        m_bAbort = false;
        std::thread aborter([&] {
            std::this_thread::sleep_for(c.abortAfter);
            m_bAbort = true;
            m_link.WakeWaiters();
        });
        std::vector<float> values;
        const auto start = Clock::now();
        EXPECT_EQ(m_link.SendData(1, values), SDI12_NO_ANSWER);
        const auto took = Clock::now() - start;
        aborter.join();
        EXPECT_LT(took, c.abortAfter + CSdi12Link::READ_BYTE_TIMEOUT / 2);
        EXPECT_FALSE(m_link.PortLost());
    }
    // Aborted, nothing is sent at all.
    const std::size_t nWrites = m_pPipe->WriteCount();
    EXPECT_EQ(m_link.QueryAddress(), SDI12_NO_ANSWER);
    EXPECT_EQ(m_pPipe->WriteCount(), nWrites);
}
