// The SDI-12 link on a real pseudo-terminal. The test plays the SDI-12 interface: a thread reads
// the command texts the link writes and answers them. A pseudo-terminal has no break, so commands
// are recognised by their text alone, as the simulator does.

#include "CLineCollector.h"
#include "link/CSerialTransport.h"
#include "link/CZelp2Log.h"
#include "sdi12/CSdi12Link.h"
#include "sdi12/CSdi12Timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The interface's end of a pseudo-terminal, answering each command ("...!") on its own thread.
// The responder gets the command and how often the same text came before, and returns the bytes
// to send back (empty: stay silent).
class CSdi12Interface {
public:
    using Responder = std::function<std::string(const std::string& strCommand, int nRepeat)>;

    CSdi12Interface() {
        m_nFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_nFd >= 0 && ::grantpt(m_nFd) == 0 && ::unlockpt(m_nFd) == 0) {
            m_strSlave = ::ptsname(m_nFd);
        }
    }
    ~CSdi12Interface() {
        Stop();
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
    }
    CSdi12Interface(const CSdi12Interface&) = delete;
    CSdi12Interface& operator=(const CSdi12Interface&) = delete;

    bool IsOpen() const { return m_nFd >= 0 && !m_strSlave.empty(); }
    const std::string& SlavePath() const { return m_strSlave; }
    termios Settings() const {
        termios tio{};
        ::tcgetattr(m_nFd, &tio);
        return tio;
    }

    void Start(Responder responder) {
        m_responder = std::move(responder);
        m_thread = std::thread([this] { Run(); });
    }
    void Stop() {
        m_bStop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // The interface's end of the line goes away, as with an unplugged adapter.
    void Vanish() {
        Stop();
        if (m_nFd >= 0) {
            ::close(m_nFd);
            m_nFd = -1;
        }
    }
    std::vector<std::string> Commands() {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }

private:
    void Run() {
        std::string strPending;
        std::map<std::string, int> repeats;
        while (!m_bStop) {
            pollfd pfd{m_nFd, POLLIN, 0};
            if (::poll(&pfd, 1, 10) <= 0) {
                continue;
            }
            char buffer[256];
            const ssize_t n = ::read(m_nFd, buffer, sizeof(buffer));
            if (n <= 0) {
                std::this_thread::sleep_for(5ms); // slave not open (yet, or any more)
                continue;
            }
            for (ssize_t i = 0; i < n; ++i) {
                strPending += buffer[i];
                if (buffer[i] != '!') {
                    continue;
                }
                {
                    std::lock_guard lock(m_mutex);
                    m_commands.push_back(strPending);
                }
                const std::string strAnswer = m_responder(strPending, repeats[strPending]++);
                strPending.clear();
                Write(strAnswer);
            }
        }
    }
    void Write(const std::string& strAnswer) {
        // A pause inside an answer holds everything after it back, as an adapter's buffer does:
        // commands sent meanwhile are read only once the rest is out.
        std::size_t nFrom = 0;
        for (std::size_t nPause = strAnswer.find(PAUSE); nPause != std::string::npos;
             nPause = strAnswer.find(PAUSE, nFrom)) {
            WriteBytes(strAnswer.substr(nFrom, nPause - nFrom));
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nPauseMs.load()));
            nFrom = nPause + 1;
        }
        WriteBytes(strAnswer.substr(nFrom));
    }
    void WriteBytes(const std::string& strBytes) {
        std::size_t nDone = 0;
        const auto deadline = Clock::now() + 2s;
        while (nDone < strBytes.size() && Clock::now() < deadline) {
            const ssize_t n = ::write(m_nFd, strBytes.data() + nDone, strBytes.size() - nDone);
            if (n > 0) {
                nDone += static_cast<std::size_t>(n);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
    }

public:
    static constexpr char PAUSE = '\x01';
    std::atomic<int> m_nPauseMs{500};

private:
    int m_nFd = -1;
    std::string m_strSlave;
    Responder m_responder;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_commands;
};

// A clock that only moves when the link waits, so the wake-up timing is the same however busy the
// machine is. The break wait of the first few wake-up tries comes back 150 ms late, as if the
// scheduler had run something else. Waits of whole seconds cost nothing; the port's read
// time-outs stay real.
class CHeldUpTiming : public CSdi12Timing {
public:
    static constexpr int ALWAYS = 1000000;

    bool HasHighResolutionCounter() const override { return m_bHighResolution; }
    Clock::time_point Now() const override { return m_now; }
    void BusyWaitUntil(Clock::time_point deadline) const override {
        m_now = std::max(m_now, deadline);
        ++m_nBusyWaits;
        if (m_nBusyWaits % 2 == 1 && (m_nBusyWaits + 1) / 2 <= m_nHeldUpTries) {
            m_now += 150ms;
        }
    }
    void Sleep(Clock::duration duration) const override {
        m_sleeps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
        m_now += duration + m_extraSleep;
    }

    bool m_bHighResolution = true;
    int m_nHeldUpTries = 0;
    Clock::duration m_extraSleep{};
    mutable std::vector<std::chrono::milliseconds> m_sleeps;

private:
    mutable Clock::time_point m_now = Clock::now();
    mutable int m_nBusyWaits = 0;
};

// Counts the breaks the link asks for (the line itself cannot show them on a pseudo-terminal).
class CCountingLink : public CSdi12Link {
public:
    int m_nBreaks = 0;

protected:
    void SetBreak(bool bOn) override {
        m_nBreaks += bOn ? 1 : 0;
        CSdi12Link::SetBreak(bOn);
    }
};

class Sdi12LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_interface.IsOpen());
        m_log.SetTarget(&m_target, false, true);
        m_link.SetLog(&m_log);
        m_link.SetTiming(&m_timing);
    }
    void TearDown() override {
        m_link.Close();
        m_interface.Stop();
    }
    void Start(CSdi12Interface::Responder responder) {
        m_interface.Start(std::move(responder));
        ASSERT_EQ(m_link.Open(m_interface.SlavePath()), 0) << m_link.LastError().strText;
    }
    // A responder that answers from a fixed table and ignores anything else.
    static CSdi12Interface::Responder Table(std::map<std::string, std::string> answers) {
        return [answers = std::move(answers)](const std::string& strCommand, int) {
            const auto it = answers.find(strCommand);
            return it == answers.end() ? std::string() : it->second;
        };
    }

    CSdi12Interface m_interface;
    CLineCollector m_target;
    CZelp2Log m_log;
    CHeldUpTiming m_timing;
    CCountingLink m_link;
};

} // namespace

TEST_F(Sdi12LinkTest, OpensAt1200AndMasksTheEighthBit) {
    // Bytes with the top bit set stand for what a 7-bit line delivers with a parity bit on top.
    std::string strIdent = "013TORVAK  Tml-06A1zSN-0042\r\n";
    strIdent[0] = static_cast<char>(strIdent[0] | 0x80);
    strIdent[5] = static_cast<char>(strIdent[5] | 0x80);
    Start(Table({{"0I!", strIdent}}));
    m_link.SetTiming(nullptr); // the real steady clock with its busy waits

    // A pseudo-terminal keeps the speed but always reports eight bits without parity, so the
    // character format itself can only be seen on a real port.
    const termios tio = m_interface.Settings();
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B1200));
    EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B1200));
    EXPECT_NE(tio.c_iflag & INPCK, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);

    SDI12IDENTIFICATIONSTRUCT identification;
    const auto start = Clock::now();
    ASSERT_EQ(m_link.Identify(identification), SDI12_OK);
    EXPECT_GE(Clock::now() - start, CSdi12Link::BREAK_TIME + CSdi12Link::MARKING_TIME);
    EXPECT_EQ(m_link.Answer(), "013TORVAK  Tml-06A1zSN-0042");
    EXPECT_EQ(identification.strType, "TORVAK  Tml-06");
    EXPECT_EQ(identification.strSerialNumber, "SN-0042");
    EXPECT_EQ(identification.abyVersion, (std::array<std::uint8_t, 3>{10, 1, 61}));
    EXPECT_GE(m_link.m_nBreaks, 1); // the break does nothing on a pty, but the wake-up went on
    // A heavily loaded machine may hold the real wake-up up; the command and answer still frame it.
    const auto lines = m_target.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "  0I!");
    EXPECT_EQ(lines.back(), "  013TORVAK  Tml-06A1zSN-0042");
}

TEST_F(Sdi12LinkTest, PortIsExclusiveAndFailuresLeaveNothingOpen) {
    Start(Table({}));
    CSdi12Link second;
    EXPECT_EQ(second.Open(m_interface.SlavePath()), 1);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_NE(second.LastError().strText.find("in use"), std::string::npos) << second.LastError().strText;

    CSdi12Link missing;
    EXPECT_EQ(missing.Open("/nonexistent/ttySDI"), 1);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Exchange("?!"));
    EXPECT_EQ(missing.Close(), 0);

    EXPECT_EQ(m_link.Close(), 0);
    EXPECT_FALSE(m_link.IsOpen());
    EXPECT_FALSE(m_link.Exchange("?!"));
    EXPECT_EQ(second.Open(m_interface.SlavePath()), 0) << second.LastError().strText; // free again
}

TEST_F(Sdi12LinkTest, AnInheritedDescriptorCarriesTheLinkAndStaysItsOwners) {
    m_interface.Start(Table({{"?!", "0\r\n"}}));
    // Set up as a calling program would before handing the line over.
    const int nFd = ::open(m_interface.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(nFd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(nFd, &tio), 0);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B1200);
    ::cfsetospeed(&tio, B1200);
    ASSERT_EQ(::tcsetattr(nFd, TCSANOW, &tio), 0);

    LINKERRORSTRUCT error;
    std::shared_ptr<CSerialTransport> pTransport = CSerialTransport::Inherit(nFd, error);
    ASSERT_TRUE(pTransport) << error.strText;
    ASSERT_EQ(m_link.OpenTransport(pTransport), 0) << m_link.LastError().strText;
    m_link.SetAddress('x');
    EXPECT_EQ(m_link.QueryAddress(), SDI12_OK);
    EXPECT_EQ(m_link.Address(), '0');
    EXPECT_EQ(m_link.Close(), 0);
    EXPECT_GE(::fcntl(nFd, F_GETFD), 0); // the caller's to close
    ::close(nFd);
}

TEST_F(Sdi12LinkTest, ALostPortFailsEveryCommandAtOnceInsteadOfLookingLikeSilence) {
    Start(Table({{"?!", "0\r\n"}, {"0I!", "013TORVAK  Tml-06A1zSN-0042\r\n"}}));
    ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
    EXPECT_FALSE(m_link.PortLost());

    m_interface.Vanish();
    const auto start = Clock::now();
    EXPECT_EQ(m_link.QueryAddress(), SDI12_PORT_LOST);
    // No three attempts with their read time-outs: the hang-up ends the exchange.
    EXPECT_LT(Clock::now() - start, CSdi12Link::READ_BYTE_TIMEOUT);
    EXPECT_TRUE(m_link.PortLost());
    SDI12IDENTIFICATIONSTRUCT identification;
    EXPECT_EQ(m_link.Identify(identification), SDI12_PORT_LOST);
    EXPECT_EQ(m_target.Count("  0I!"), 0); // nothing more is sent to a port that is gone
}

TEST_F(Sdi12LinkTest, MissingAnswersAreRetriedThreeTimes) {
    std::atomic<int> nSilentLeft{0};
    Start([&](const std::string& strCommand, int) {
        if (strCommand != "?!" || nSilentLeft-- > 0) {
            return std::string();
        }
        return std::string("0\r\n");
    });
    const struct {
        int nSilent;
        ESdi12Result eExpected;
        std::size_t nCommands;
    } cases[] = {{0, SDI12_OK, 1}, {2, SDI12_OK, 3}, {3, SDI12_NO_ANSWER, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nSilent);
        nSilentLeft = c.nSilent;
        const std::size_t nBefore = m_interface.Commands().size();
        const int nNoResponse = m_target.Count("  No response");
        m_link.SetAddress('x');
        EXPECT_EQ(m_link.QueryAddress(), c.eExpected);
        EXPECT_EQ(m_interface.Commands().size() - nBefore, c.nCommands);
        EXPECT_EQ(m_target.Count("  No response") - nNoResponse, c.nSilent);
        EXPECT_EQ(m_link.Address(), c.eExpected == SDI12_OK ? '0' : 'x');
    }
}

TEST_F(Sdi12LinkTest, OverlongLineIsIncompleteAndItsTailIsNotTakenForTheNextAnswer) {
    const std::string strLong(129, 'x');
    Start([&](const std::string& strCommand, int nRepeat) {
        if (strCommand != "?!") {
            return std::string();
        }
        return nRepeat == 0 ? strLong + "yz\r\n" : std::string("7\r\n");
    });
    EXPECT_EQ(m_link.QueryAddress(), SDI12_OK);
    EXPECT_EQ(m_link.Address(), '7');
    EXPECT_EQ(m_interface.Commands(), (std::vector<std::string>{"?!", "?!"}));
    EXPECT_EQ(m_target.Lines(),
              (std::vector<std::string>{"  ?!", "  " + strLong + " (incomplete)", "  ?!", "  7"}));
}

// An answer split by a pause longer than the link waits for a byte: the first attempt ends with
// part of a line, the rest arrives while the command is repeated. That rest is never taken for the
// repeat's answer, whether it comes before the repeat is sent or while its answer is awaited.
TEST_F(Sdi12LinkTest, TheLateRestOfAnAnswerIsNotTakenForTheRepeatsAnswer) {
    const char P = CSdi12Interface::PAUSE;
    std::atomic<int> nCase{0};
    const std::vector<std::string> firstAnswers = {
        std::string("0+1.5+2") + P + ".25-3\r\n", // the rest starts inside a value
        std::string("0+1.5+") + P + "0.5-3\r\n",  // the rest starts with the address character
        std::string("0+1.5") + P + "+2.25-3\r\n", // the rest starts with a sign
    };
    Start([&](const std::string& strCommand, int nRepeat) {
        if (strCommand == "0C!") {
            return std::string("000003\r\n");
        }
        if (strCommand != "0D0!") {
            return std::string();
        }
        // The first answer to each case's data command is split; the repeat's comes whole.
        return nRepeat % 2 == 0 ? firstAnswers[static_cast<std::size_t>(nCase.load())]
                                : std::string("0+1.5+2.25-3\r\n");
    });
    const struct {
        int nPauseMs;
        const char* szWhen;
    } pauses[] = {{600, "before the repeat"}, {1500, "during the repeat"}};
    for (const auto& pause : pauses) {
        m_interface.m_nPauseMs = pause.nPauseMs;
        for (std::size_t i = 0; i < firstAnswers.size(); ++i) {
            SCOPED_TRACE(std::string(pause.szWhen) + ", case " + std::to_string(i));
            nCase = static_cast<int>(i);
            const std::size_t nBefore = m_interface.Commands().size();
            std::vector<float> values;
            ASSERT_EQ(m_link.SendData(3, values), SDI12_OK) << m_link.Answer();
            EXPECT_EQ(values, (std::vector<float>{1.5f, 2.25f, -3.0f}));
            EXPECT_EQ(m_interface.Commands().size() - nBefore, 2u);
            // Nothing of it is left for the next command either.
            SDI12MEASUREMENTSTRUCT measurement;
            ASSERT_EQ(m_link.StartMeasurement(-1, measurement), SDI12_OK) << m_link.Answer();
            EXPECT_EQ(measurement.nValues, 3);
        }
    }
}

TEST_F(Sdi12LinkTest, AnswerOfTheWrongFormFailsWithoutRepeating) {
    Start(Table({{"0XE01!", "001+1.0+2.0+3.0+4.0\r\n"},
                 {"0XE02!", "001+1+2+3\r\n"},
                 {"0XE03!", "003+0.5-1.25+2\r\n"},
                 {"0XE04!", "004+1+2+3+4+5+15\r\n"},
                 {"0XT05!", "005+1+2+3\r\n"}}));
    const struct {
        int nIndex;
        ESdi12Result eExpected;
        float fC;
        bool bHasD;
        float fDepth;
    } cases[] = {
        {1, SDI12_BAD_ANSWER, 0, false, 0}, // four values
        {2, SDI12_BAD_ANSWER, 0, false, 0}, // another level's equation
        {3, SDI12_OK, 2.0f, false, NAN},
        {4, SDI12_OK, 3.0f, true, 15.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nIndex);
        const std::size_t nBefore = m_interface.Commands().size();
        SDI12EQUATIONSTRUCT equation;
        equation.fC = -99.0f;
        EXPECT_EQ(m_link.ReadEquation(c.nIndex, equation), c.eExpected);
        EXPECT_EQ(m_interface.Commands().size() - nBefore, 1u);
        if (c.eExpected == SDI12_OK) {
            EXPECT_FLOAT_EQ(equation.fC, c.fC);
            EXPECT_EQ(!std::isnan(equation.fD) && !std::isnan(equation.fSalinityD), c.bHasD);
            EXPECT_EQ(std::isnan(equation.fDepth), std::isnan(c.fDepth));
        } else {
            EXPECT_EQ(equation.fC, -99.0f);
        }
    }
    float fFirst = 0.0f;
    float fSecond = 0.0f;
    EXPECT_EQ(m_link.ReadTemperatureCoefficients(5, fFirst, fSecond), SDI12_BAD_ANSWER);
    EXPECT_EQ(m_link.ReadTemperatureCoefficients(100, fFirst, fSecond), SDI12_BAD_ARGUMENT);
    EXPECT_EQ(m_interface.Commands().back(), "0XT05!"); // nothing sent for the bad index
}

TEST_F(Sdi12LinkTest, HeldUpWakeUpIsLoggedAndRepeated) {
    Start(Table({{"?!", "0\r\n"}}));
    const struct {
        int nHeldUpTries;
        int nOverslept;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {CHeldUpTiming::ALWAYS, CSdi12Link::WAKE_UP_TRIES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nHeldUpTries);
        CHeldUpTiming timing;
        timing.m_nHeldUpTries = c.nHeldUpTries;
        m_link.SetTiming(&timing);
        m_link.m_nBreaks = 0;
        const std::size_t nLines = m_target.Lines().size();

        // After the last try the command goes out regardless and is answered.
        EXPECT_EQ(m_link.QueryAddress(), SDI12_OK);
        EXPECT_EQ(m_link.m_nBreaks, std::min(c.nOverslept + 1, CSdi12Link::WAKE_UP_TRIES));

        std::vector<std::string> expected{"  ?!"};
        expected.insert(expected.end(), static_cast<std::size_t>(c.nOverslept), "  Overslept");
        expected.push_back("  0");
        const auto lines = m_target.Lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(nLines), lines.end()),
                  expected);
    }
    m_link.SetTiming(&m_timing);
}

TEST_F(Sdi12LinkTest, WithoutHighResolutionCounterTheWakeUpSleeps) {
    Start(Table({{"?!", "0\r\n"}}));
    m_timing.m_bHighResolution = false;
    ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
    ASSERT_EQ(m_timing.m_sleeps.size(), 3u);
    EXPECT_EQ(m_timing.m_sleeps[0], 24ms);
    EXPECT_EQ(m_timing.m_sleeps[1], 24ms);
    EXPECT_EQ(m_timing.m_sleeps[2], 30ms); // 7 ms per command character, and 16 ms more
    EXPECT_EQ(m_target.Count("  Overslept"), 0);

    m_timing.m_extraSleep = 30ms; // two held-up sleeps exceed the 100 ms limit
    ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
    EXPECT_EQ(m_target.Count("  Overslept"), CSdi12Link::WAKE_UP_TRIES);
}

TEST_F(Sdi12LinkTest, LoggingFollowsTheSwitch) {
    Start(Table({{"?!", "0\r\n"}}));
    m_log.SetTarget(&m_target, true, false); // frame logging alone does not log SDI-12
    ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
    m_link.SetLog(nullptr);
    ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
    EXPECT_TRUE(m_target.Lines().empty());
}

TEST_F(Sdi12LinkTest, CommandsUseAndUpdateTheAddress) {
    Start(Table({{"0XA010012365535!", "001\r\n"},
                 {"0XW010000100002!", "0012\r\n"},
                 {"0XE02+1.000000+2.000000+3.000000!", "002\r\n"},
                 {"0A5!", "5\r\n"},
                 {"5I!", "513TORVAK  TL    100TL012345\r\n"},
                 {"5XPSTL012345!", "5S\r\n"},
                 {"5XQ!", "5QA-PASS-2024\r\n"},
                 {"5XZ!", "anything at all\r\n"}}));
    EXPECT_EQ(m_link.WriteAirCounts(1, 123, 65535), SDI12_OK);
    EXPECT_EQ(m_timing.m_sleeps.back(), 50ms); // the probe is given time to store the counts
    EXPECT_EQ(m_link.WriteWaterCounts(1, 1, 2), SDI12_BAD_ANSWER);
    SDI12EQUATIONSTRUCT equation;
    equation.fA = 1.0f;
    equation.fB = 2.0f;
    equation.fC = 3.0f;
    EXPECT_EQ(m_link.WriteEquation(2, equation), SDI12_OK);

    EXPECT_EQ(m_link.ChangeAddress('5'), SDI12_OK);
    EXPECT_EQ(m_link.Address(), '5');
    SDI12IDENTIFICATIONSTRUCT identification;
    EXPECT_EQ(m_link.Identify(identification), SDI12_OK);
    EXPECT_EQ(identification.strType, "TORVAK  TL");
    EXPECT_EQ(identification.strSerialNumber, "TL012345");
    EXPECT_EQ(m_link.SetProbeType('S', "TL012345"), SDI12_OK);
    std::string strQA;
    EXPECT_EQ(m_link.ReadQAString(strQA), SDI12_OK);
    EXPECT_EQ(strQA, "QA-PASS-2024");
    std::string strFree;
    EXPECT_EQ(m_link.SendFreeText("5XZ!", strFree), SDI12_OK);
    EXPECT_EQ(strFree, "anything at all");
    EXPECT_EQ(m_link.ChangeAddress('#'), SDI12_BAD_ARGUMENT);
    EXPECT_EQ(m_link.Address(), '5');

    EXPECT_EQ(m_interface.Commands(), (std::vector<std::string>{"0XA010012365535!", "0XW010000100002!",
                                                                "0XE02+1.000000+2.000000+3.000000!", "0A5!",
                                                                "5I!", "5XPSTL012345!", "5XQ!", "5XZ!"}));
}

TEST_F(Sdi12LinkTest, MeasurementValuesAreCollectedAcrossDataAnswers) {
    Start(
        Table({{"0C1!", "000203\r\n"}, {"0D0!", "0+1.5-2\r\n"}, {"0D1!", "0+3\r\n"}, {"0C2!", "00203\r\n"}}));
    SDI12MEASUREMENTSTRUCT measurement;
    ASSERT_EQ(m_link.StartMeasurement(1, measurement), SDI12_OK);
    EXPECT_EQ(measurement.nSeconds, 2);
    EXPECT_EQ(measurement.nValues, 3);
    EXPECT_EQ(m_link.StartMeasurement(2, measurement), SDI12_BAD_ANSWER);

    std::vector<float> values;
    ASSERT_EQ(m_link.SendData(3, values), SDI12_OK);
    EXPECT_EQ(values, (std::vector<float>{1.5f, -2.0f, 3.0f}));
    EXPECT_EQ(m_link.SendData(1, values), SDI12_BAD_ANSWER); // two values came for one
    const std::size_t nBefore = m_interface.Commands().size();
    EXPECT_EQ(m_link.SendData(0, values), SDI12_OK);
    EXPECT_EQ(m_interface.Commands().size(), nBefore);
}

TEST_F(Sdi12LinkTest, MeasureCountsPollsUntilTheProbeIsDone) {
    // Busy measuring, the probe ignores the first acknowledge exchange (all three attempts).
    Start([](const std::string& strCommand, int nRepeat) {
        if (strCommand == "0XA!") {
            return std::string("0005\r\n");
        }
        if (strCommand == "0XW!") {
            return std::string("0000\r\n");
        }
        return strCommand == "0!" && nRepeat >= 3 ? std::string("0\r\n") : std::string();
    });
    EXPECT_EQ(m_link.MeasureAirCounts(), SDI12_OK);
    EXPECT_EQ(m_interface.Commands(), (std::vector<std::string>{"0XA!", "0!", "0!", "0!", "0!"}));
    EXPECT_EQ(std::count(m_timing.m_sleeps.begin(), m_timing.m_sleeps.end(), 1000ms), 2);

    EXPECT_EQ(m_link.MeasureWaterCounts(), SDI12_BAD_ANSWER); // zero is not a positive number
    EXPECT_EQ(m_interface.Commands().back(), "0XW!");
}

TEST_F(Sdi12LinkTest, GroupIdWaitsForTheAddressAlone) {
    Start(Table({{"0XG00000000ABCD!", "0001\r\n0\r\n"},
                 {"0XG00000000ABCE!", "0001\r\n0x\r\n"},
                 {"0XG00000000ABCF!", "0001\r\n"},
                 {"0XG00000000ABD0!", "001\r\n"}}));
    const struct {
        std::uint64_t qwGroupId;
        ESdi12Result eExpected;
    } cases[] = {
        {0xABCD, SDI12_OK},
        {0xABCE, SDI12_BAD_ANSWER}, // more than the address
        {0xABCF, SDI12_NO_ANSWER},  // never confirmed within the announced second
        {0xABD0, SDI12_BAD_ANSWER}, // announcement without its three digits
        {0x1000000000000ull, SDI12_BAD_ARGUMENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qwGroupId);
        EXPECT_EQ(m_link.SetGroupId(c.qwGroupId), c.eExpected);
    }
    EXPECT_EQ(m_interface.Commands().size(), 4u);
}
