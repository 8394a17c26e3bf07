// Modem sessions through the real link against the simulator's modem behind the external port:
// the worker side polls and writes the port, the session (on the test's thread, with a fake
// clock standing in for the page's one-second timer) walks its chain on what the modem answers.

#include "CChildProcess.h"
#include "CFakeModemHost.h"
#include "CRecordingListener.h"

#include "controller/CControllerFlags.h"
#include "controller/CModemPortWorkflows.h"
#include "controller/COperationRunner.h"
#include "controller/CServerCommandWorkflows.h"
#include "controller/CWorkerThread.h"
#include "link/CTransactionEngine.h"
#include "link/CZelp2.h"
#include "telemetry/CSessionAPN.h"
#include "telemetry/ModemState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t LOGGER_BAUD = 9600;
constexpr const char* READY_TEXT = "OK;RDY;+CPIN: READY";

// The first number of the last report of this kind, or -1.
std::intptr_t LastParam(testsupport::CRecordingListener& listener, unsigned nKind) {
    const auto last = listener.Last(nKind);
    return last ? last->w : -1;
}

// The texts of the reports of this kind, joined in the order they came.
std::string JoinedTexts(testsupport::CRecordingListener& listener, unsigned nKind) {
    std::string strAll;
    for (const std::string& strText : listener.Texts(nKind))
        strAll += strText;
    return strAll;
}

class ModemSessionSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/vendrix-modem-test-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        m_flags.m_bRun.store(true);
    }
    void TearDown() override {
        if (m_nPort != CZelp2::INVALID_PORT) {
            m_link.Close(m_nPort);
        }
        m_sim.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // The logger profile, with some of its text replaced (to choose another modem behaviour).
    void Start(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        std::ifstream in(VENDRIX_SOURCE_DIR "/data/sim/logger.json");
        std::stringstream profile;
        profile << in.rdbuf();
        std::string strProfile = profile.str();
        for (const auto& [strFrom, strTo] : edits) {
            const std::size_t nAt = strProfile.find(strFrom);
            ASSERT_NE(nAt, std::string::npos) << strFrom;
            strProfile.replace(nAt, strFrom.size(), strTo);
        }
        const std::string strPath = (m_dir / "logger.json").string();
        std::ofstream(strPath) << strProfile;
        m_sim = std::make_unique<CChildProcess>();
        ASSERT_TRUE(m_sim->Start(VENDRIX_BIN_DIR "/vendrix-probe-sim", {"--profile", strPath}));
        ASSERT_TRUE(m_sim->WaitForOutput("\n", 5000ms, false)) << m_sim->Err();
        SERIALPARAMSSTRUCT params;
        params.strPortName = m_sim->Out().substr(0, m_sim->Out().find('\n'));
        params.dwBaudRate = LOGGER_BAUD;
        ASSERT_EQ(m_link.OpenSerial(&params, &m_nPort, ""), 0) << m_link.LastError().strText;
        m_engine.SetPort(m_nPort);
        m_engine.Settings().nRetries = 0;
        m_engine.Settings().nTimeoutMs = 2000;
        m_engine.Settings().nPreambleMs = 0;
    }

    // Runs a worker procedure on this thread; a procedure that would poll on past 20 seconds is
    // stopped the way the window stops a worker, and the test fails.
    template <typename F> void WithDeadline(F procedure) {
        std::atomic<bool> bDone{false};
        std::thread watchdog([this, &bDone] {
            for (int i = 0; i < 400 && !bDone.load(); ++i) {
                std::this_thread::sleep_for(50ms);
            }
            if (!bDone.load()) {
                m_flags.m_bRun.store(false);
            }
        });
        procedure();
        bDone.store(true);
        watchdog.join();
        EXPECT_TRUE(m_flags.m_bRun.load()) << "the procedure did not end by itself";
        m_flags.m_bRun.store(true);
    }

    void Pump(CSessionBase& session) {
        while (m_page.m_bCommandReady) {
            m_page.m_bCommandReady = false;
            const std::string strCommand = session.TakeCommand();
            if (!strCommand.empty()) {
                m_sent.push_back(strCommand);
                session.ResetResponse();
                ASSERT_TRUE(m_modem.WriteCommand(strCommand + "\r"));
            }
        }
    }

    // Polls the port as the receive loop does, four polls to a second of the session's clock,
    // until the session reaches one of the states or the polls run out.
    int RunUntil(CSessionBase& session, std::initializer_list<int> states, int nPollsMax = 400) {
        for (int nPoll = 0; nPoll < nPollsMax; ++nPoll) {
            Pump(session);
            if (std::find(states.begin(), states.end(), session.GetState()) != states.end()) {
                return session.GetState();
            }
            std::string strText;
            EXPECT_TRUE(m_modem.PollOnce(strText));
            m_received += strText;
            session.OnReceived(strText);
            Pump(session);
            if (nPoll % 4 == 3) {
                ++m_page.m_tNow;
                session.OnTimer();
            }
        }
        return session.GetState();
    }

    std::filesystem::path m_dir;
    std::unique_ptr<CChildProcess> m_sim;
    CZelp2 m_link;
    CControllerFlags m_flags;
    testsupport::CRecordingListener m_reports;
    CTransactionEngine m_engine{m_link, m_flags};
    COperationRunner m_runner{m_engine, m_flags, m_reports};
    CModemPortWorkflows m_modem{m_runner, m_flags, m_reports};
    CServerCommandWorkflows m_server{m_runner, m_flags, m_reports};
    int m_nPort = CZelp2::INVALID_PORT;
    CFakeModemHost m_page{100};
    std::vector<std::string> m_sent;
    std::string m_received;
};

TEST_F(ModemSessionSimTest, ApnSessionReadsWritesAndReadsBackTheApn) {
    Start();
    CSessionAPN session(m_page, READY_TEXT, "", "IP");
    ASSERT_EQ(RunUntil(session, {ModemState::ApnRetrieved, ModemState::EnterApn}), ModemState::ApnRetrieved)
        << m_received;
    EXPECT_EQ(m_sent, (std::vector<std::string>{"AT", "AT+CPIN?", "AT+CGDCONT?"}));
    EXPECT_NE(m_received.find("*Port ready\r\n"), std::string::npos);
    EXPECT_EQ(session.GetApnToApply(), "my.apn-1");
    EXPECT_EQ(session.GetCid(), "1");
    EXPECT_EQ(session.GetPdpType(), "IP");
    EXPECT_EQ(m_page.m_nApnNotices, 1);
    EXPECT_GT(m_reports.Count(testsupport::EV_MODEM_RECEIVED_TEXT), 0u);

    // A new APN reaches the modem, which then reports it.
    m_sent.clear();
    session.WriteApn("other.apn");
    ASSERT_EQ(RunUntil(session, {ModemState::WritingApn}, 1), ModemState::WritingApn);
    ASSERT_EQ(RunUntil(session, {ModemState::ApnRetrieved, ModemState::ApnWriteFailed}),
              ModemState::ApnRetrieved);
    EXPECT_EQ(m_sent, (std::vector<std::string>{"AT+CGDCONT=1,\"IP\",\"other.apn\"", "AT+CGDCONT?"}));
    EXPECT_EQ(session.GetApnToApply(), "other.apn");
    EXPECT_EQ(m_page.m_nApnNotices, 2);

    // An APN the modem refuses leaves the strings' APN where the modem is.
    m_received.clear();
    session.WriteApn("refused.apn");
    ASSERT_EQ(RunUntil(session, {ModemState::ApnWriteFailed, ModemState::ApnRetrieved}),
              ModemState::ApnWriteFailed);
    EXPECT_EQ(m_received, "ERROR\r\n"); // refused, not timed out
    EXPECT_EQ(session.GetApnToApply(), "other.apn");
    EXPECT_EQ(m_page.m_nApnNotices, 2);
    EXPECT_EQ(session.GetStatusText(session.GetState()), "[APN Session] APN Write Failed\r\n");

    // Closing hands the port back: the next session is announced again and sees the new APN.
    m_modem.Close();
    m_received.clear();
    CSessionAPN again(m_page, READY_TEXT, "1", "");
    ASSERT_EQ(RunUntil(again, {ModemState::ApnRetrieved, ModemState::EnterApn}), ModemState::ApnRetrieved)
        << m_received;
    EXPECT_NE(m_received.find("*Port ready\r\n"), std::string::npos);
    EXPECT_EQ(again.GetApnToApply(), "other.apn");
}

TEST_F(ModemSessionSimTest, ModemFailuresEndInTheManualApnState) {
    struct Case {
        const char* pszName;
        std::vector<std::pair<std::string, std::string>> edits;
        int nFailure;
        const char* pszStatus;
        const char* pszModemSays;
    };
    const Case cases[] = {
        {"no SIM card",
         {{"\"simState\": \"ready\"", "\"simState\": \"absent\""}},
         ModemState::SimCardNotPresent,
         "[APN Session] SIM Card Not Present\r\n",
         "+CME ERROR: 10\r\n"},
        {"SIM wants its PIN",
         {{"\"simState\": \"ready\"", "\"simState\": \"pin\""}},
         ModemState::SimPinNotSupported,
         "[APN Session] SIM PIN Not Supported\r\n",
         "+CPIN: SIM PIN\r\n"},
        {"port not available",
         {{"\"*Port ready\\r\\n\"", "\"Not Available, uploading\""}},
         ModemState::ModemNotAvailable,
         "\r\n[APN Session] Modem Not Available\r\n",
         "Not Available,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        if (m_nPort != CZelp2::INVALID_PORT) {
            m_link.Close(m_nPort);
            m_nPort = CZelp2::INVALID_PORT;
        }
        Start(c.edits);
        m_page.m_states.clear();
        m_received.clear();
        CSessionAPN session(m_page, READY_TEXT, "", "");
        ASSERT_EQ(RunUntil(session, {ModemState::EnterApn, ModemState::ApnRetrieved}), ModemState::EnterApn)
            << m_received;
        EXPECT_NE(std::find(m_page.m_states.begin(), m_page.m_states.end(), c.nFailure),
                  m_page.m_states.end());
        EXPECT_EQ(session.GetStatusText(c.nFailure), c.pszStatus);
        EXPECT_NE(m_received.find(c.pszModemSays), std::string::npos) << m_received;
        EXPECT_TRUE(session.IsIdle());
    }
}

TEST_F(ModemSessionSimTest, ModemKeepsTheContextsItIsGiven) {
    Start({{"\"refusedApns\": [\"refused.apn\"],",
            "\"refusedApns\": [\"refused.apn\"], \"ignoredApns\": [\"ignored.apn\"], "
            "\"silentCommands\": [\"ati\"],"}});
    // The answer to one command line, collected until its final line (or until the polls run out).
    const auto ask = [this](const std::string& strCommand) {
        EXPECT_TRUE(m_modem.WriteCommand(strCommand + "\r"));
        std::string strAnswer;
        for (int i = 0; i < 60 && strAnswer.find("OK\r\n") == std::string::npos &&
                        strAnswer.find("ERROR\r\n") == std::string::npos;
             ++i) {
            std::string strText;
            EXPECT_TRUE(m_modem.PollOnce(strText));
            strAnswer += strText;
        }
        return strAnswer;
    };
    // Taking the port announces it and wakes the modem.
    EXPECT_EQ(ask("AT"), "*Port ready\r\nRDY\r\n+CPIN: READY\r\nOK\r\n");
    struct Case {
        const char* pszCommand;
        const char* pszAnswer;
    };
    const Case cases[] = {
        {"AT+CGDCONT=3,\"IP\",\"three.apn\"", "OK\r\n"},
        {"AT+CGDCONT=17,\"IP\",\"x\"", "ERROR\r\n"},
        {"AT+CGDCONT=2", "OK\r\n"}, // the CID alone removes the context
        {"at+cgdcont=1,\"IPV4V6\",\"Mixed.Case\"", "OK\r\n"},
        {"AT+CGDCONT=1,\"IP\",\"ignored.apn\"", "OK\r\n"},
        {"AT+CGDCONT=1,\"IP\",\"refused.apn\"", "ERROR\r\n"},
        {"AT+CGDCONT=1,IP", "ERROR\r\n"},
        {"ATI", ""},
        {"AT+CGDCONT?", "+CGDCONT: 1,\"IPV4V6\",\"Mixed.Case\",\"0.0.0.0\",0,0\r\n"
                        "+CGDCONT: 3,\"IP\",\"three.apn\",\"0.0.0.0\",0,0\r\nOK\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszCommand);
        EXPECT_EQ(ask(c.pszCommand), c.pszAnswer);
    }
}

TEST_F(ModemSessionSimTest, OpenSessionTalksOnceTheModemAnswersInPiecesAndLate) {
    // Slow answers in small pieces: the lines are still whole when they reach the session.
    Start({{"\"pieceSize\": 8", "\"pieceSize\": 3"}, {"\"replyDelayPolls\": 1", "\"replyDelayPolls\": 6"}});
    CSessionOpen session(m_page, READY_TEXT, false);
    ASSERT_EQ(RunUntil(session, {ModemState::AtReady}), ModemState::AtReady) << m_received;
    EXPECT_EQ(m_sent, std::vector<std::string>{"AT"});
    EXPECT_TRUE(session.CanSendCommand("AT+CGDCONT?"));
    ASSERT_TRUE(m_modem.WriteCommand("AT+CGDCONT?\r"));
    m_received.clear();
    for (int i = 0; i < 60 && m_received.find("OK\r\n") == std::string::npos; ++i) {
        std::string strText;
        ASSERT_TRUE(m_modem.PollOnce(strText));
        m_received += strText;
    }
    EXPECT_EQ(m_received, "+CGDCONT: 1,\"IP\",\"my.apn-1\",\"0.0.0.0\",0,0\r\n"
                          "+CGDCONT: 2,\"IPV6\",\"ims\",\"0.0.0.0\",0,0\r\nOK\r\n");
}

TEST_F(ModemSessionSimTest, ASessionTakesItsCommandsAndItsCloseOnTheWorkerItStartedOn) {
    Start();
    CWorkerThread worker(m_flags);
    m_modem.BeginSession();
    worker.Start([this] { m_modem.Session(); });
    // Everything the modem said so far, in the order it said it.
    const auto said = [this] { return JoinedTexts(m_reports, testsupport::EV_MODEM_RECEIVED_TEXT); };
    const auto waitFor = [&](const std::string& strPart, std::size_t nFrom) {
        for (int i = 0; i < 400; ++i) {
            if (said().find(strPart, nFrom) != std::string::npos)
                return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    };
    struct Case {
        const char* pszCommand;
        const char* pszAnswer;
    };
    const Case cases[] = {
        {"AT", "+CPIN: READY\r\nOK\r\n"},
        {"AT+CGDCONT=3,\"IP\",\"three.apn\"", "OK\r\n"},
        {"AT+CGDCONT?", "+CGDCONT: 3,\"IP\",\"three.apn\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszCommand);
        const std::size_t nFrom = said().size();
        ASSERT_TRUE(m_modem.QueueSend(std::string(c.pszCommand) + "\r"));
        EXPECT_TRUE(waitFor(c.pszAnswer, nFrom)) << said();
        EXPECT_TRUE(worker.Running());
    }
    ASSERT_TRUE(m_modem.QueueClose());
    for (int i = 0; i < 400 && worker.Running(); ++i)
        std::this_thread::sleep_for(25ms);
    EXPECT_FALSE(worker.Running()) << "the close ends the session's worker";
    EXPECT_EQ(worker.Starts(), 1u);
    EXPECT_GT(m_reports.Count(testsupport::EV_PROGRESS_TEXT), 0u);
    EXPECT_EQ(LastParam(m_reports, testsupport::EV_PROGRESS_TEXT), 0) << "the close clears the status line";
    EXPECT_EQ(m_reports.Count(testsupport::EV_MODEM_SESSION_FAILED), 0u);
    // An ended session takes nothing more: the caller knows to start a worker of its own.
    EXPECT_FALSE(m_modem.QueueSend("AT\r"));
    EXPECT_FALSE(m_modem.QueueClose());
    worker.Stop(false);
}

TEST_F(ModemSessionSimTest, ServerCommandsEndWithTheServersResult) {
    struct Case {
        const char* pszResult;
        std::vector<std::string> texts; // what the logger page is shown, in order
        int nTestResult;
    };
    const Case cases[] = {
        {"pass",
         {"10 Dialling", "20 Connected to ftp.example.net", "30 Sending test file",
          "42 Test file transferred"},
         CServerCommandWorkflows::TestPassed},
        {"fail",
         {"10 Dialling", "20 Connected to ftp.example.net", "30 Sending test file", "55 Login incorrect"},
         CServerCommandWorkflows::TestFailed},
        {"abort",
         {"10 Dialling", "20 Connected to ftp.example.net", "30 Sending test file"},
         CServerCommandWorkflows::ProbeResetOrSwapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszResult);
        if (m_nPort != CZelp2::INVALID_PORT) {
            m_link.Close(m_nPort);
            m_nPort = CZelp2::INVALID_PORT;
        }
        Start({{"\"result\": \"pass\"", std::string("\"result\": \"") + c.pszResult + "\""}});
        m_reports.Clear();
        WithDeadline([this] {
            m_server.Test(0x50000, "ftp://ftp.example.net/in/");
        }); // low 16 bits 0 still give a token
        EXPECT_EQ(LastParam(m_reports, testsupport::EV_SERVER_TEST_FINISHED), c.nTestResult);
        EXPECT_EQ(m_reports.Texts(testsupport::EV_LOGGER_SERVER_RESPONSE), c.texts);
    }
    // An upload reports its progress the same way and ends without a failure.
    m_reports.Clear();
    WithDeadline([this] { m_server.Upload(1234); });
    EXPECT_EQ(LastParam(m_reports, testsupport::EV_UPLOAD_FINISHED), 0);
    EXPECT_EQ(m_reports.Texts(testsupport::EV_LOGGER_SERVER_RESPONSE).size(),
              3u); // the server aborted after three progress texts
}

} // namespace
