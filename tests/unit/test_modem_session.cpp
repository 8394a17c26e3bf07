// Modem dialogue: line splitting, the matcher trees of each exchange, sends, resends and time-outs,
// the chain of an open and of an APN session, and the APN flow, on scripted modem lines and a fake
// clock.

#include "CFakeModemHost.h"
#include "telemetry/CModemLineSplitter.h"
#include "telemetry/CModemPortFilter.h"
#include "telemetry/CModemResponses.h"
#include "telemetry/CSessionAPN.h"
#include "telemetry/ModemState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The ready-text configuration for every session here. In the tests below, both RDY and +CPIN:
// READY end the modem wait, the latter also in lower case.
constexpr const char* READY_TEXT = "RDY;;+CPIN: READY";
// A context line for CID 1 with PDP type IP and APN my.apn-1, followed by further fields; it is
// the usual answer to the APN read.
constexpr const char* MY_APN_LINE = "+CGDCONT: 1,\"IP\",\"my.apn-1\",\"0.0.0.0\",0,0";

// Drives one session at a time against the fake host. Sessions are created through OpenSession or
// ApnSession, text is fed with Receive and time moves with Tick. Every command the session offers
// is drained by Pump into m_sent along with its fake-clock send time.
class ModemSessionTest : public ::testing::Test {
protected:
    void OpenSession(bool bLegacy = false) {
        // Earlier sends are discarded first so each session's list starts empty; the constructor
        // may already have flagged a command, which the Pump after it takes.
        TakeSent();
        m_pSession = std::make_unique<CSessionOpen>(m_host, READY_TEXT, bLegacy);
        Pump();
    }
    // The returned reference stays valid only until the next OpenSession or ApnSession replaces
    // m_pSession, because the fixture owns the session.
    CSessionAPN& ApnSession(const std::string& strCmdCid = "", const std::string& strCmdPdpType = "") {
        TakeSent();
        auto pSession = std::make_unique<CSessionAPN>(m_host, READY_TEXT, strCmdCid, strCmdPdpType);
        CSessionAPN& session = *pSession;
        m_pSession = std::move(pSession);
        Pump();
        return session;
    }

    // Takes the due command as the page would; an empty command is counted but not sent.
    void Pump() {
        while (m_host.m_bCommandReady) {
            // The flag is cleared before TakeCommand, so a session that flags a further command
            // during TakeCommand gets another round of the loop.
            m_host.m_bCommandReady = false;
            const std::string strCommand = m_pSession->TakeCommand();
            if (!strCommand.empty()) {
                m_sent.push_back(strCommand);
                m_sentAt.push_back(m_host.m_tNow);
            }
        }
    }
    void WriteApn(CSessionAPN& session, const std::string& strApn) {
        session.WriteApn(strApn);
        Pump();
    }
    void Receive(const std::string& strText) {
        m_pSession->OnReceived(strText);
        Pump();
    }
    // The fake clock moves one second at a time, with OnTimer and Pump after each step, so every
    // resend is recorded at the exact second it fell due.
    void Tick(int nSeconds = 1) {
        for (int i = 0; i < nSeconds; ++i) {
            ++m_host.m_tNow;
            m_pSession->OnTimer();
            Pump();
        }
    }
    // Ticks until the state is reached or the limit runs out; the seconds it took.
    int TicksUntil(int nState, int nLimit = 60) {
        // The state is checked before each tick, so a state already held gives 0, one reached on
        // the last tick gives nLimit, and -1 means it was never reached. A 15-second modem wait
        // therefore returns 15.
        for (int i = 0; i < nLimit; ++i) {
            if (m_pSession->GetState() == nState) {
                return i;
            }
            Tick();
        }
        return m_pSession->GetState() == nState ? nLimit : -1;
    }
    // Returns the commands sent so far and forgets them together with their times, keeping m_sent
    // and m_sentAt the same length.
    Lines TakeSent() {
        Lines sent;
        sent.swap(m_sent);
        m_sentAt.clear();
        return sent;
    }
    bool Logged(const std::string& strLine) const {
        return std::find(m_host.m_log.begin(), m_host.m_log.end(), strLine) != m_host.m_log.end();
    }
    // Brings an APN session through port, modem, "AT" and SIM check to the APN read.
    void ReachApnRead(bool bOkEndsPause = false) {
        // Port ready and RDY arrive together, so the port wait and the modem wait both end in this
        // one Receive and "AT" is the only send.
        Receive("*Port ready\r\nRDY\r\n");
        ASSERT_EQ(TakeSent(), Lines{"AT"});
        Receive("OK\r\n");
        ASSERT_EQ(TakeSent(), Lines{"AT+CPIN?"});
        Receive("+CPIN: READY\r\n");
        ASSERT_EQ(m_pSession->GetState(), ModemState::WaitingPause);
        // The pause ends after two seconds, or at once with the modem's OK.
        if (bOkEndsPause) {
            Receive("\r\nOK\r\n");
        } else {
            Tick(1);
            ASSERT_EQ(m_pSession->GetState(), ModemState::WaitingPause);
            Tick(1);
        }
        ASSERT_EQ(m_pSession->GetState(), ModemState::ReadingApn);
        ASSERT_EQ(TakeSent(), Lines{"AT+CGDCONT?"});
    }

    CFakeModemHost m_host{5000};
    std::unique_ptr<CSessionBase> m_pSession;
    Lines m_sent;
    // Fake-clock time of each entry in m_sent, used by the resend test to measure gaps.
    std::vector<std::int64_t> m_sentAt;
};

TEST(ModemLineSplitter, AssemblesLinesFromPiecesOfAnySize) {
    struct Case {
        const char* pszName;
        Lines pieces;
        Lines expected;
        std::string strPending;
    };
    // A CR at the end of a piece is held back until the next character shows whether an LF
    // follows. A lone CR or LF ends a line, empty lines are dropped, and a "Not Available," notice
    // at the start of the pending text is taken without any line end.
    const Case cases[] = {
        {"CR LF ends a line at once", {"OK\r\n"}, {"OK"}, ""},
        {"a final CR waits for one more character", {"OK\r"}, {}, "OK\r"},
        {"the LF in the next piece completes it", {"OK\r", "\n"}, {"OK"}, ""},
        {"the LF then carries the next line", {"OK\r", "\n+CPIN: READY\r\n"}, {"OK", "+CPIN: READY"}, ""},
        {"empty lines never count", {"\r\n\r\nOK\r\n\r\n"}, {"OK"}, ""},
        {"a lone CR keeps the next line whole", {"A\rBC\r\n"}, {"A", "BC"}, ""},
        {"a lone LF ends a line too", {"A\nB\r\n"}, {"A", "B"}, ""},
        {"split in the middle of a line",
         {"+CG", "DCONT: 1", ",\"IP\"\r\nO", "K\r\n"},
         {"+CGDCONT: 1,\"IP\"", "OK"},
         ""},
        {"no line end keeps the text", {"partial"}, {}, "partial"},
        {"the notice without a line end is taken at once",
         {"Not Available, busy"},
         {"Not Available, busy"},
         ""},
        {"the notice after a line", {"*Port ready\r\nNot Available,"}, {"*Port ready", "Not Available,"}, ""},
        {"the notice after blank lines", {"\r\n\r\nNot Available, x"}, {"Not Available, x"}, ""},
        {"the notice only at the start", {"x Not Available,"}, {}, "x Not Available,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CModemLineSplitter splitter;
        Lines lines;
        for (const std::string& strPiece : c.pieces) {
            const Lines got = splitter.Add(strPiece);
            lines.insert(lines.end(), got.begin(), got.end());
        }
        EXPECT_EQ(lines, c.expected);
        EXPECT_EQ(splitter.Pending(), c.strPending);
    }
}

TEST(ModemLineSplitter, KeepsAnEndlessLineBounded) {
    CModemLineSplitter splitter;
    const std::string strChunk(4096, 'x');
    // 100 chunks of 4096 bytes, 409600 in all, with no line end must leave at most 64 KiB pending,
    // and the following "\r\nOK\r\n" still yields two lines: the cut long line and OK.
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(splitter.Add(strChunk).empty());
    }
    EXPECT_LE(splitter.Pending().size(), 64u * 1024u);
    EXPECT_EQ(splitter.Add("\r\nOK\r\n").size(), 2u);
}

TEST(ModemPortFilter, KeepsPrintableTextAndOneLineEndPerRunOfCr) {
    struct Case {
        const char* pszName;
        std::vector<std::string> polls;
        std::string strExpected;
    };
    // Each run of CRs becomes one "\r\n" and LFs are dropped, so CR CR LF and a blank line between
    // answers both collapse. The previous poll's last character is remembered, which keeps a CR
    // run split across polls to a single line end.
    const Case cases[] = {
        {"OK CR CR LF gives one line end", {"OK\r\r\n"}, "OK\r\n"},
        {"a CR at the very start is dropped", {"\rOK\r\n"}, "OK\r\n"},
        {"the last character carries over between polls", {"OK\r", "\r\nAT\r"}, "OK\r\nAT\r\n"},
        {"LF, control and 8-bit bytes are dropped",
         {"A\nB\x01\x7F\xC3\xA9"
          "C\r"},
         "ABC\r\n"},
        {"an empty line between answers collapses", {"+CPIN: READY\r\n\r\nOK\r\n"}, "+CPIN: READY\r\nOK\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CModemPortFilter filter;
        std::string strText;
        for (const std::string& strPoll : c.polls) {
            const std::vector<std::uint8_t> bytes(strPoll.begin(), strPoll.end());
            strText += filter.Filter(bytes);
        }
        EXPECT_EQ(strText, c.strExpected);
    }
    // Only the first 1022 bytes of a poll are looked at.
    CModemPortFilter filter;
    // 2000 printable bytes come out as 1022, the most a single poll is looked at.
    const std::vector<std::uint8_t> big(2000, 'x');
    EXPECT_EQ(filter.Filter(big).size(), 1022u);
}

TEST_F(ModemSessionTest, ApnReadJudgesTheContextLinesBeforeTheFinalOk) {
    struct Case {
        const char* pszName;
        std::string strCmdCid;
        Lines lines;
        int nState;
        std::string strCid, strPdpType, strApn;
    };
    // Each row feeds lines straight to a fresh read matcher and compares the numeric state it
    // settles in. Only 21 hands out a result; in any other state GetApnResult returns false and
    // leaves the three strings empty. Only upper-case context lines count, the final OK may be in
    // any case, the first line with the searched CID wins, an unquoted APN is taken, and an APN
    // containing a blank fails.
    const Case cases[] = {
        {"context of CID 1 with further fields", "", {MY_APN_LINE, "OK"}, 21, "1", "IP", "my.apn-1"},
        {"nothing decided before OK", "", {MY_APN_LINE}, 16, "", "", ""},
        {"only another CID", "", {"+CGDCONT: 2,\"IP\",\"two\"", "OK"}, 19, "", "", ""},
        {"no context line at all", "", {"OK"}, 18, "", "", ""},
        {"an APN with a blank fails the pattern",
         "",
         {"+CGDCONT: 1,\"IP\",\"my apn\"", "OK"},
         20,
         "",
         "",
         ""},
        {"CID 10 is collected but never parsed", "10", {"+CGDCONT: 10,\"IP\",\"ten\"", "OK"}, 20, "", "", ""},
        {"CID 11 is", "11", {"+CGDCONT: 11,\"IP\",\"eleven\"", "OK"}, 21, "11", "IP", "eleven"},
        {"the CID of the command strings is searched",
         "3",
         {MY_APN_LINE, "+CGDCONT: 3,\"IPV6\",\"three\"", "OK"},
         21,
         "3",
         "IPV6",
         "three"},
        {"the first line of the CID counts",
         "",
         {MY_APN_LINE, "+CGDCONT: 1,\"IP\",\"later\"", "OK"},
         21,
         "1",
         "IP",
         "my.apn-1"},
        {"an empty PDP type and an unquoted APN",
         "",
         {"+CGDCONT: 1,\"\",plain.apn", "OK"},
         21,
         "1",
         "",
         "plain.apn"},
        {"the final line in any letter case", "", {MY_APN_LINE, "ok"}, 21, "1", "IP", "my.apn-1"},
        {"a lower-case context line is not one", "", {"+cgdcont: 1,\"IP\",\"x\"", "OK"}, 18, "", "", ""},
        {"echo and blank answers around it",
         "",
         {"AT+CGDCONT?", MY_APN_LINE, "OK"},
         21,
         "1",
         "IP",
         "my.apn-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A new session per row gives each read matcher the CID of that row's command strings.
        CSessionAPN& session = ApnSession(c.strCmdCid);
        CResponseAPNRead read(session);
        for (const std::string& strLine : c.lines) {
            read.AddLine(strLine);
        }
        EXPECT_EQ(read.State(), c.nState);
        std::string strCid, strPdpType, strApn;
        EXPECT_EQ(read.GetApnResult(strCid, strPdpType, strApn), c.nState == 21);
        EXPECT_EQ(strCid, c.strCid);
        EXPECT_EQ(strPdpType, c.strPdpType);
        EXPECT_EQ(strApn, c.strApn);
    }
}

TEST_F(ModemSessionTest, ADecisionDropsLaterLinesAndPendingResends) {
    CSessionAPN& session = ApnSession();
    // A context line after the OK comes too late: the decision cleared the lines.
    CResponseAPNRead read(session);
    read.AddLine("OK");
    read.AddLine(MY_APN_LINE);
    read.AddLine("OK");
    EXPECT_EQ(read.State(), ModemState::NoApnResult);

    // A SIM check with four sends that is answered after the second sends no more.
    CResponseSIMCard sim(session);
    EXPECT_TRUE(sim.IsSendDue());
    EXPECT_EQ(sim.TakeCommand(), "AT+CPIN?");
    // Five seconds is the resend gap, the same as in the send times of
    // UnansweredCommandsAreResentThenTimeOut.
    m_host.m_tNow += 5;
    EXPECT_TRUE(sim.IsSendDue());
    EXPECT_EQ(sim.TakeCommand(), "AT+CPIN?");
    sim.AddLine("+CPIN: READY");
    EXPECT_EQ(sim.State(), ModemState::SimCardPlugged);
    m_host.m_tNow += 5;
    EXPECT_FALSE(sim.IsSendDue());
    EXPECT_EQ(sim.TakeCommand(), "");
    // A send asked for before its time is refused with a log line.
    CResponseAT at(session, false);
    EXPECT_EQ(at.TakeCommand(), "AT");
    EXPECT_FALSE(at.IsSendDue());
    EXPECT_TRUE(Logged("Resend Command expired"));
}

TEST_F(ModemSessionTest, SimCheckAnswersLeadToTheirStates) {
    struct Case {
        const char* pszAnswer;
        int nState;
        int nFinal;
    };
    // nState is the first state published for the answer and nFinal is the state the session ends
    // in. READY in either letter case goes on from 13 to 14, the error and the PIN or PUK answers
    // go on to 25, and the PH-SIM PIN answer stays at 10.
    const Case cases[] = {
        {"+CPIN: READY", 13, 14},    {"+cpin: ready", 13, 14},      {"+CME ERROR: 10", 11, 25},
        {"+CPIN: SIM PIN", 12, 25},  {"+CPIN: SIM PIN2", 12, 25},   {"+CPIN: SIM PUK", 12, 25},
        {"+CPIN: SIM PUK2", 12, 25}, {"+CPIN: PH-SIM PIN", 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszAnswer);
        CSessionAPN& session = ApnSession();
        Receive("*Port ready\r\nRDY\r\nOK\r\n");
        ASSERT_EQ(session.GetState(), ModemState::CheckingSimCard);
        // Clears the earlier states so m_states holds only what this answer publishes.
        m_host.m_states.clear();
        Receive(std::string(c.pszAnswer) + "\r\n");
        EXPECT_EQ(session.GetState(), c.nFinal);
        if (c.nState != c.nFinal) {
            EXPECT_EQ(m_host.m_states, (std::vector<int>{c.nState, c.nFinal}));
        }
        EXPECT_EQ(session.IsSimReached(), c.nState == 13);
    }
}

TEST_F(ModemSessionTest, UnansweredCommandsAreResentThenTimeOut) {
    struct Case {
        const char* pszName;
        bool bApnSession;
        std::string strBefore; // brings the session to the command
        std::string strCommand;
        std::vector<int> sendTimes; // seconds after the first send
        int nSecondsToTimeout;      // after the first send
        int nTimeoutState;
        int nFinal;
    };
    // Each command is resent every 5 seconds and times out 5 seconds after its last send. AT is
    // sent three times and times out at 15; the SIM check is sent four times and times out at 20.
    // The open session then goes on to state 9, whose status text is "AT Command Ready". The APN
    // session passes 8 or 11 and ends in 25, which logs the request to enter an APN.
    const Case cases[] = {
        {"open session goes on without an answer to AT",
         false,
         "*Port ready\r\nRDY\r\n",
         "AT",
         {0, 5, 10},
         15,
         9,
         9},
        {"APN session gives up on AT", true, "*Port ready\r\nRDY\r\n", "AT", {0, 5, 10}, 15, 8, 25},
        {"SIM check", true, "*Port ready\r\nRDY\r\nOK\r\n", "AT+CPIN?", {0, 5, 10, 15}, 20, 11, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_host.m_log.clear();
        m_host.m_states.clear();
        if (c.bApnSession) {
            ApnSession();
        } else {
            OpenSession();
        }
        Receive(c.strBefore);
        // The first command goes out during the Receive above, so send times are measured from
        // this moment.
        const std::int64_t tFirst = m_host.m_tNow;
        int nSeconds = 0;
        std::vector<int> sendTimes;
        while (m_pSession->GetState() != c.nFinal && nSeconds < 60) {
            // Sends made since the last round are checked and timed before TakeSent forgets them.
            for (std::size_t i = 0; i < m_sent.size(); ++i) {
                EXPECT_EQ(m_sent[i], c.strCommand);
                sendTimes.push_back(static_cast<int>(m_sentAt[i] - tFirst));
            }
            TakeSent();
            Tick();
            ++nSeconds;
        }
        EXPECT_EQ(sendTimes, c.sendTimes);
        EXPECT_EQ(nSeconds, c.nSecondsToTimeout);
        EXPECT_NE(std::find(m_host.m_states.begin(), m_host.m_states.end(), c.nTimeoutState),
                  m_host.m_states.end());
        EXPECT_EQ(Logged("Please enter APN for updating command strings"), c.nFinal == 25);
    }
}

TEST_F(ModemSessionTest, PortAndModemReadiness) {
    // A power-down notice before the port line gives port state 2 and a 30-second modem wait. A
    // plain port line gives state 3 and a 15-second wait, after which "AT" is sent.
    for (const bool bPowerDown : {false, true}) {
        SCOPED_TRACE(bPowerDown);
        OpenSession();
        EXPECT_EQ(m_pSession->GetState(), ModemState::WaitingPortReady);
        EXPECT_FALSE(m_pSession->IsBeyondPortWait());
        if (bPowerDown) {
            Receive("*please wait for TELEMETRY to be powered down\r");
            // The upper-case port line is recognised just as the mixed-case one is.
            Receive("\n*PORT READY\r");
        } else {
            Receive("*Port ready\r");
        }
        // The port line is complete only with the next character.
        EXPECT_EQ(m_pSession->GetState(), ModemState::WaitingPortReady);
        Receive("\n");
        EXPECT_EQ(m_pSession->GetState(), ModemState::WaitingModemReady);
        EXPECT_EQ(m_host.m_states.front(), bPowerDown ? 2 : 3);
        EXPECT_TRUE(Logged(bPowerDown ? "Port ready: 2" : "Port ready: 3"));
        EXPECT_EQ(TicksUntil(ModemState::WaitingAtReady), bPowerDown ? 30 : 15);
        EXPECT_EQ(TakeSent(), Lines{"AT"});
        m_host.m_states.clear();
        m_host.m_log.clear();
    }
    // Any ready line of the configuration ends the wait at once; "Modem In Use" fails it.
    OpenSession();
    Receive("*Port ready\r\n+cpin: ready\r\n");
    EXPECT_EQ(m_pSession->GetState(), ModemState::WaitingAtReady);
    OpenSession();
    // "Modem In Use" ends the session in EnterApn instead of leaving it waiting.
    Receive("*Port ready\r\nModem In Use\r\n");
    EXPECT_EQ(m_pSession->GetState(), ModemState::EnterApn);
    // The port may also refuse, without a line end.
    OpenSession();
    // This refusal passes through state 6 before EnterApn, as the search below checks.
    Receive("Not Available, uploading");
    EXPECT_EQ(m_host.m_states.back(), ModemState::EnterApn);
    EXPECT_NE(std::find(m_host.m_states.begin(), m_host.m_states.end(), 6), m_host.m_states.end());
}

TEST_F(ModemSessionTest, AChattyPortBeforeReadyKeepsBoundedLines) {
    OpenSession();
    // 5000 lines that match nothing must not grow the response's line store past 512, and the port
    // line after them must still be recognised.
    for (int i = 0; i < 5000; ++i) {
        Receive("noise " + std::to_string(i) + "\r\n");
    }
    ASSERT_NE(m_pSession->Response(), nullptr);
    EXPECT_LE(m_pSession->Response()->LineCount(), 512u);
    EXPECT_EQ(m_pSession->GetState(), ModemState::WaitingPortReady);
    Receive("*Port ready\r\n");
    EXPECT_EQ(m_pSession->GetState(), ModemState::WaitingModemReady);
}

TEST_F(ModemSessionTest, StatusIsPublishedOnceWithALogLine) {
    OpenSession();
    Receive("*Port ready\r\n");
    Receive("RDY\r\n");
    Receive("RDY\r\n"); // nothing changes: nothing published
    // Port ready and the first RDY publish these four states; the second RDY adds none.
    EXPECT_EQ(m_host.m_states, (std::vector<int>{3, 4, 5, 7}));
    EXPECT_TRUE(Logged("Modem Status: 7 Waiting AT Command Ready"));
    EXPECT_TRUE(Logged("Modem Ready"));
    Receive("OK\r\n");
    EXPECT_EQ(m_pSession->GetState(), ModemState::AtReady);
    // The open session's chain ends here: free commands get no further state.
    Receive("+CSQ: 20,0\r\nOK\r\n");
    EXPECT_EQ(m_host.m_states.back(), ModemState::AtReady);

    // Legacy mode starts ready for commands; a line without a response is a bug, not a crash.
    m_host.m_states.clear();
    // A legacy session publishes no states while starting, so m_states stays empty through the
    // unmatched OK as well.
    OpenSession(true);
    EXPECT_EQ(m_pSession->GetState(), ModemState::AtReady);
    EXPECT_TRUE(m_pSession->CanSendCommand("AT"));
    Receive("OK\r\n");
    EXPECT_TRUE(m_host.m_states.empty());
}

TEST_F(ModemSessionTest, CommandsAreAllowedOnlyOnceThePortIsReady) {
    // While the modem is not ready only commands for the probe's port (a leading backslash) may go.
    struct Case {
        const char* pszCommand;
        bool bPortWait, bModemWait, bReady;
    };
    // A command beginning with a backslash may go while waiting for the modem and for AT, but not
    // before the port is ready. Only the first character counts, so " \\x" waits for AT like any
    // other command, and an empty command is refused until AT is ready.
    const Case cases[] = {
        {"AT", false, false, true}, {"\\port", false, true, true}, {"\\", false, true, true},
        {"", false, false, true},   {" \\x", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszCommand);
        OpenSession();
        EXPECT_EQ(m_pSession->CanSendCommand(c.pszCommand), c.bPortWait);
        Receive("*Port ready\r\n");
        ASSERT_EQ(m_pSession->GetState(), ModemState::WaitingModemReady);
        EXPECT_EQ(m_pSession->CanSendCommand(c.pszCommand), c.bModemWait);
        // Fifteen seconds end the modem wait, as in PortAndModemReadiness.
        Tick(15);
        ASSERT_EQ(m_pSession->GetState(), ModemState::WaitingAtReady);
        EXPECT_EQ(m_pSession->CanSendCommand(c.pszCommand), c.bModemWait);
        Receive("OK\r\n");
        ASSERT_EQ(m_pSession->GetState(), ModemState::AtReady);
        EXPECT_EQ(m_pSession->CanSendCommand(c.pszCommand), c.bReady);
    }
}

TEST_F(ModemSessionTest, ApnSessionReadsTheApnAndNotifiesOncePerChange) {
    CSessionAPN& session = ApnSession();
    ReachApnRead(true);
    EXPECT_TRUE(Logged("SIM Card Present"));
    // Before the read has answered, the display text is empty rather than the given fallback.
    EXPECT_EQ(session.GetApnForDisplay("default.apn"), "");
    Receive(std::string(MY_APN_LINE) + "\r\n\r\nOK\r\n");
    EXPECT_EQ(session.GetState(), ModemState::ApnRetrieved);
    EXPECT_EQ(m_host.m_nApnNotices, 1);
    EXPECT_TRUE(Logged("Send message APN Changed"));
    EXPECT_EQ(session.GetApnToApply(), "my.apn-1");
    EXPECT_FALSE(session.IsApnUnread());
    EXPECT_TRUE(session.IsIdle());
    EXPECT_EQ(session.GetApnForDisplay("default.apn"), "my.apn-1");
    EXPECT_FALSE(session.DiffersFromModemApn("my.apn-1"));
    // The comparison with the modem's APN is case-sensitive.
    EXPECT_TRUE(session.DiffersFromModemApn("MY.APN-1"));

    // Writing reads the APN back; the same answer again notifies nobody, a new PDP type does.
    WriteApn(session, "other.apn");
    EXPECT_EQ(TakeSent(), Lines{"AT+CGDCONT=1,\"IP\",\"other.apn\""});
    EXPECT_EQ(session.GetState(), ModemState::WritingApn);
    EXPECT_FALSE(session.IsIdle());
    Receive("OK\r\n");
    EXPECT_EQ(TakeSent(), Lines{"AT+CGDCONT?"});
    Receive(std::string(MY_APN_LINE) + "\r\nOK\r\n");
    EXPECT_EQ(m_host.m_nApnNotices, 1);
    WriteApn(session, "other.apn");
    Receive("OK\r\n");
    Receive("+CGDCONT: 1,\"IPV6\",\"my.apn-1\"\r\nOK\r\n");
    EXPECT_EQ(TakeSent(), (Lines{"AT+CGDCONT=1,\"IP\",\"other.apn\"", "AT+CGDCONT?"}));
    // A changed PDP type alone counts as a change and notifies again.
    EXPECT_EQ(m_host.m_nApnNotices, 2);
    EXPECT_EQ(session.GetPdpType(), "IPV6");
}

// The command strings must never claim an APN the modem did not take: they follow only what is
// read back after a write.
TEST_F(ModemSessionTest, AWrittenApnCountsOnlyOnceReadBack) {
    struct Case {
        const char* pszName;
        std::string strWriteAnswer; // to the write
        std::string strReadAnswer;  // to the read that follows, if any
        int nState;
        int nNotices;
        std::string strApnToApply;
    };
    // strOther is a read-back showing the new APN. Only that row gives a second notice and moves
    // GetApnToApply. A refused or unanswered write ends in 24, an unanswered read-back in 25, and
    // a read-back still showing my.apn-1 settles in 21 with the old APN.
    const std::string strOther = "+CGDCONT: 1,\"IP\",\"other.apn\",\"0.0.0.0\",0,0\r\nOK\r\n";
    const Case cases[] = {
        {"accepted and read back", "OK\r\n", strOther, 21, 2, "other.apn"},
        {"refused", "ERROR\r\n", "", 24, 1, "my.apn-1"},
        {"accepted but not kept", "OK\r\n", std::string(MY_APN_LINE) + "\r\nOK\r\n", 21, 1, "my.apn-1"},
        {"accepted, read back unanswered", "OK\r\n", "", 25, 1, "my.apn-1"},
        {"unanswered", "", "", 24, 1, "my.apn-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_host.m_nApnNotices = 0;
        CSessionAPN& session = ApnSession();
        ReachApnRead();
        Receive(std::string(MY_APN_LINE) + "\r\nOK\r\n");
        ASSERT_EQ(m_host.m_nApnNotices, 1);
        WriteApn(session, "other.apn");
        Receive(c.strWriteAnswer);
        EXPECT_EQ(m_host.m_nApnNotices, 1); // an OK alone proves nothing
        Receive(c.strReadAnswer);
        // A limit of 30 seconds leaves time for resends to run out in the unanswered rows.
        TicksUntil(c.nState, 30);
        EXPECT_EQ(session.GetState(), c.nState);
        EXPECT_EQ(m_host.m_nApnNotices, c.nNotices);
        EXPECT_EQ(session.GetApnToApply(), c.strApnToApply);
        EXPECT_TRUE(session.IsIdle());
    }
}

TEST_F(ModemSessionTest, ValuesToApplyComeFromStringsModemOrDefaults) {
    struct Case {
        const char* pszName;
        std::string strCmdCid, strCmdPdpType, strModemLine;
        std::string strCid, strPdpType;
    };
    // The CID of the command strings beats the modem's, and the modem's PDP type beats the
    // strings' unless it is empty. With no context line the values fall back to 1 and IP.
    const Case cases[] = {
        {"strings win the CID, the modem the type", "3", "IP", "+CGDCONT: 3,\"IPV6\",\"x\"", "3", "IPV6"},
        {"CID from the modem", "", "", "+CGDCONT: 1,\"IPV4V6\",\"x\"", "1", "IPV4V6"},
        {"type from the strings when the modem gives none", "", "PPP", "+CGDCONT: 1,\"\",\"x\"", "1", "PPP"},
        {"defaults without a read", "", "", "", "1", "IP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CSessionAPN& session = ApnSession(c.strCmdCid, c.strCmdPdpType);
        ReachApnRead();
        // An empty modem line sends only the final OK, so the read finds no context line.
        Receive(c.strModemLine + (c.strModemLine.empty() ? "" : "\r\n") + "OK\r\n");
        EXPECT_EQ(session.GetCid(), c.strCid);
        EXPECT_EQ(session.GetPdpType(), c.strPdpType);
        // The write uses them.
        WriteApn(session, "new.apn");
        EXPECT_EQ(TakeSent(), Lines{"AT+CGDCONT=" + c.strCid + ",\"" + c.strPdpType + "\",\"new.apn\""});
    }
}

TEST_F(ModemSessionTest, WithoutAModemOnlyTheStringsTakeTheUsersApn) {
    CSessionAPN& session = ApnSession();
    // A refusal without a line end puts the APN session straight into EnterApn with no modem read.
    Receive("Not Available,");
    ASSERT_EQ(session.GetState(), ModemState::EnterApn);
    EXPECT_TRUE(session.IsIdle());
    EXPECT_TRUE(session.IsApnUnread());
    EXPECT_EQ(session.GetApnForDisplay("from.strings"), "from.strings");
    // Every press notifies, also with the same APN; nothing goes to the modem.
    WriteApn(session, "typed.apn");
    WriteApn(session, "typed.apn");
    EXPECT_EQ(m_host.m_nApnNotices, 2);
    EXPECT_EQ(session.GetApnToApply(), "typed.apn");
    EXPECT_EQ(session.GetApnForDisplay("from.strings"), "typed.apn");
    EXPECT_TRUE(TakeSent().empty());

    // After a SIM check whose APN read failed, the APN the user typed is applied, not an empty one.
    CSessionAPN& failed = ApnSession();
    ReachApnRead();
    // With no answer to the APN read, 5 seconds move the session to EnterApn while the SIM stays
    // reached.
    Tick(5);
    ASSERT_EQ(failed.GetState(), ModemState::EnterApn);
    EXPECT_TRUE(failed.IsSimReached());
    WriteApn(failed, "typed.apn");
    EXPECT_EQ(failed.GetApnToApply(), "typed.apn");
    EXPECT_TRUE(failed.IsApnUnread());

    // Writing the APN the modem already holds needs no write; the strings follow the modem.
    CSessionAPN& same = ApnSession();
    ReachApnRead();
    Receive(std::string(MY_APN_LINE) + "\r\nOK\r\n");
    const int nNotices = m_host.m_nApnNotices;
    WriteApn(same, "my.apn-1");
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(same.GetState(), ModemState::ApnRetrieved);
    EXPECT_EQ(m_host.m_nApnNotices, nNotices + 1);
}

TEST_F(ModemSessionTest, StatusTexts) {
    struct Case {
        bool bApn;
        std::string strCmdCid;
        int nState;
        const char* pszText;
    };
    // In the open session, states 3 and 25 have no text and 6 begins with an extra line end. In
    // the APN session, 21 has no text and 19 names the CID it searched: the default 1, or 3 from
    // the command strings.
    const Case cases[] = {
        {false, "", 1, "[Open Session] Waiting Port Ready\r\n"},
        {false, "", 3, ""},
        {false, "", 9, "[Open Session] AT Command Ready\r\n"},
        {false, "", 6, "\r\n[Open Session] Modem Not Available\r\n"},
        {false, "", 25, ""},
        {true, "", 25, "[APN Session] Please enter APN for updating command strings\r\n"},
        {true, "", 21, ""},
        {true, "", 24, "[APN Session] APN Write Failed\r\n"},
        {true, "", 19, "[APN Session] No APN Result Match (Default CID value: 1)\r\n"},
        {true, "3", 19, "[APN Session] No APN Result Match (CID value in Command String: 3)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bApn << " " << c.nState);
        if (c.bApn) {
            ApnSession(c.strCmdCid);
        } else {
            OpenSession();
        }
        EXPECT_EQ(m_pSession->GetStatusText(c.nState), c.pszText);
    }
    // 26 lies outside the named states and gets "Unknown", while states 1 and 2 share one name.
    EXPECT_STREQ(ModemState::Name(14), "Waiting 0-2 seconds");
    EXPECT_STREQ(ModemState::Name(2), ModemState::Name(1));
    EXPECT_STREQ(ModemState::Name(26), "Unknown");
}

} // namespace
