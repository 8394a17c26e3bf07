// The main window connects to the real simulator over a pseudo-terminal, as a technician would.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

#include "UiTestSupport.h"

#include "controller/CSessionState.h"
#include "framework/CPropertyPageBase.h"
#include "window/CMainDlg.h"

namespace {

using namespace std::chrono_literals;
using uitest::WaitFor;

class ConnectionTest : public uitest::CWindowTestBase {
protected:
    // A copy of a 9600 baud profile at another baud rate.
    std::string AtBaud(const std::string& profile, int nBaud) {
        return Profile(profile, {{"\"baudRate\": 9600", "\"baudRate\": " + std::to_string(nBaud)}});
    }

    QStringList Captions() const {
        QStringList captions;
        for (CPropertyPageBase* pPage : dlg->Pages())
            captions << pPage->Caption();
        return captions;
    }
};

TEST_F(ConnectionTest, AutoBaudTriesEveryRateInOrderAndFindsTheProbe) {
    const std::string port = StartSim(AtBaud("logger", 19200));
    Open({"/port:" + port, "/timeout:1000"});
    ASSERT_TRUE(Connect()) << LogText();
    EXPECT_EQ(messages.Params(EV_PROGRESS_BAUD), (std::vector<std::intptr_t>{1200, 9600, 38400, 19200}));
    EXPECT_EQ(Control<QLineEdit>(CMainDlg::IDC_TYPE)->text(), QStringLiteral("Mirelda LGR-12 Logger"));
    EXPECT_EQ(Control<QLineEdit>(CMainDlg::IDC_SERIAL)->text(), QStringLiteral("LGR12A20417"));
    EXPECT_EQ(Control<QLineEdit>(CMainDlg::IDC_ADDRESS)->text(), QStringLiteral("417"));
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_VERSION)->text(), QStringLiteral("2.7.408\n1.3.0"));
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_STATUS)->text(), QStringLiteral("Connected"));
    auto* pBaud = Control<QComboBox>(CMainDlg::IDC_BAUD);
    EXPECT_EQ(pBaud->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(pBaud->findText(QStringLiteral("Auto")), -1);
    const std::string log = LogText();
    EXPECT_NE(log.find("Connecting on " + port + ", auto baud"), std::string::npos) << log;
    EXPECT_NE(log.find("Connected at 19200"), std::string::npos) << log;

    // Disconnecting tells the probe and brings "Auto" back, selected again.
    Control<QPushButton>(CMainDlg::IDC_CONNECT)->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsDisconnecting(); }, 5s));
    EXPECT_FALSE(dlg->IsConnected());
    EXPECT_EQ(pBaud->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Configuration")});
    EXPECT_NE(LogText().find("Disconnected"), std::string::npos);

    // Connecting again on the same port goes straight to the rate found, and the same probe with
    // the same firmware is not asked for its capabilities again.
    messages.Clear();
    ASSERT_TRUE(Connect()) << LogText();
    EXPECT_EQ(messages.Params(EV_PROGRESS_BAUD), (std::vector<std::intptr_t>{19200}));
    EXPECT_NE(LogText().find("Capabilities of LGR12A20417 as read at its last connection"),
              std::string::npos);
    EXPECT_EQ(Captions(),
              (QStringList{QStringLiteral("Configuration"), QStringLiteral("Sensor Test"),
                           QStringLiteral("Clock"), QStringLiteral("Logger"), QStringLiteral("Network"),
                           QStringLiteral("Modem"), QStringLiteral("Power")}));
}

TEST_F(ConnectionTest, EachProfileGetsItsPageSet) {
    struct Case {
        const char* profile;
        const char* baud;
        QStringList pages;
    } const cases[] = {
        {"logger", "9600", {"Configuration", "Sensor Test", "Clock", "Logger", "Network", "Modem", "Power"}},
        {"analog", "9600", {"Configuration", "Sensor Test", "Clock", "Analog Outputs"}},
        {"modbus", "19200", {"Configuration", "Sensor Test", "Clock", "Modbus"}},
        // No answer but "unsupported" to the voltage settings: no power page.
        {"basic", "9600", {"Configuration", "Sensor Test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        const std::string port = StartSim(SimProfile(c.profile));
        Open({"/port:" + port, std::string("/baud:") + c.baud});
        ASSERT_TRUE(Connect()) << LogText();
        EXPECT_EQ(Captions(), c.pages);
        dlg->OnExit();
        dlg.reset();
    }
}

TEST_F(ConnectionTest, RejectedLoggerIdAsksForABlankId) {
    const std::string port = StartSim(SimProfile("logger"));
    Open({"/port:" + port, "/baud:9600", "/id:WRONG-ID"});
    EXPECT_FALSE(Connect());
    EXPECT_NE(LogText().find("The probe requires that you connect using a blank ID."), std::string::npos);
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_STATUS)->text(), QStringLiteral("Not Connected"));
}

TEST_F(ConnectionTest, UnpluggedProbeIsReportedAsALostPortAndDisconnects) {
    const std::string port = StartSim(SimProfile("basic"));
    Open({"/port:" + port, "/baud:9600", "/timeout:1000"});
    ASSERT_TRUE(Connect());
    sim->Signal(SIGTERM);
    sim->Wait(5s);
    // Within one timer period the check finds the port gone: one message, no time-out question.
    const std::string lost = "Lost the connection: the port " + port + " was closed or unplugged.";
    EXPECT_TRUE(WaitFor([&] { return !dlg->IsConnected(); }, 6s)) << LogText();
    const std::string log = LogText();
    EXPECT_NE(log.find(lost), std::string::npos) << log;
    EXPECT_NE(log.find("Disconnected", log.find(lost)), std::string::npos) << log;
    EXPECT_EQ(log.find("Timeout occurred"), std::string::npos) << log;
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_STATUS)->text(), QStringLiteral("Not Connected"));
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_CONNECT)->isEnabled());
}

TEST_F(ConnectionTest, KeepAliveTimeoutAnsweredWithCancelDisconnects) {
    const std::string port = StartSim(SimProfile("basic"));
    Open({"/port:" + port, "/baud:9600", "/timeout:500", "/retries:0"});
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitFor([&] { return !messages.Params(EV_READ_FINISHED).empty(); }, 20s)) << LogText();
    // The probe falls silent but its line stays: the check's question is answered with its
    // default, Cancel, and the window must not go on claiming a connection it no longer checks.
    sim->Signal(SIGSTOP);
    EXPECT_TRUE(WaitFor([&] { return !dlg->IsConnected() && !dlg->IsDisconnecting(); }, 10s)) << LogText();
    sim->Signal(SIGCONT);
    const std::string log = LogText();
    const auto question = log.find("Timeout occurred while getting the probe type");
    ASSERT_NE(question, std::string::npos) << log;
    EXPECT_NE(log.find("[Cancel]", question), std::string::npos) << log;
    EXPECT_NE(log.find("Disconnected", question), std::string::npos) << log;
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_CONNECT)->isEnabled());
}

TEST_F(ConnectionTest, FailedConnectLeavesTheWindowReadyToTryAgain) {
    struct Case {
        const char* szName;
        bool bSilentProbe; // otherwise the port does not exist
    };
    for (const Case& c : {Case{"no such port", false}, Case{"silent probe", true}}) {
        SCOPED_TRACE(c.szName);
        std::string port = dir.filePath(QStringLiteral("nothing-here")).toStdString();
        if (c.bSilentProbe)
            port = StartSim(SimProfile("basic"), {"--mute-after", "0"});
        // Port and baud chosen in the window, as a person would (from the command line they stay locked).
        Open({"/timeout:1000", "/retries:0"});
        auto* pPort = Control<QComboBox>(CMainDlg::IDC_PORT);
        pPort->setEditText(QString::fromStdString(port));
        Control<QComboBox>(CMainDlg::IDC_BAUD)->setCurrentIndex(2); // 9600
        EXPECT_FALSE(Connect());
        EXPECT_EQ(dlg->State().State(), ESessionState::NotConnected);
        EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_CONNECT)->isEnabled());
        EXPECT_TRUE(pPort->isEnabled());
        EXPECT_TRUE(Control<QComboBox>(CMainDlg::IDC_BAUD)->isEnabled());
        EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_STATUS)->text(), QStringLiteral("Not Connected"));

        // The same window connects once a probe answers on the port.
        pPort->setEditText(QString::fromStdString(StartSim(SimProfile("basic"))));
        EXPECT_TRUE(Connect()) << LogText();
        dlg->OnExit();
        dlg.reset();
    }
}

TEST_F(ConnectionTest, DisconnectFromASilentProbeKeepsTheWindowAlive) {
    const std::string port = StartSim(SimProfile("basic"));
    Open({"/port:" + port, "/baud:9600"});
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitFor([&] { return !messages.Params(EV_READ_FINISHED).empty(); }, 20s)) << LogText();
    // The goodbye goes unanswered for its full second; meanwhile the window's own timers must run.
    sim->Signal(SIGSTOP);
    int nTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++nTicks; });
    ticker.start(50);
    const auto t0 = std::chrono::steady_clock::now();
    dlg->OnConnectButton();
    // The goodbye is a job whose end is an event: the command returns at once, busy meanwhile.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
    EXPECT_TRUE(dlg->IsDisconnecting());
    EXPECT_FALSE(Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled());
    dlg->OnReadButton(); // nothing new starts meanwhile
    EXPECT_EQ(dlg->State().State(), ESessionState::Disconnecting);
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsDisconnecting(); }, 6s));
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    ticker.stop();
    sim->Signal(SIGCONT);
    EXPECT_FALSE(dlg->IsConnected());
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 3s);
    EXPECT_GE(nTicks, 10) << "the event loop stood still while the probe was asked to let go";
}

TEST_F(ConnectionTest, SwappedProbeRaisesTheSerialNumberQuestion) {
    const std::string port = StartSim(SimProfile("basic"), {"--swap-serial-after", "7"});
    Open({"/port:" + port, "/baud:9600"});
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(WaitFor(
        [&] {
            return LogText().find("A probe with a different serial number has been detected.") !=
                   std::string::npos;
        },
        12s))
        << LogText();
}

TEST_F(ConnectionTest, BaudChangeKeepsTalking) {
    const std::string port = StartSim(SimProfile("logger"));
    Open({"/port:" + port, "/timeout:1000"});
    Control<QComboBox>(CMainDlg::IDC_BAUD)->setCurrentIndex(2); // 9600
    ASSERT_TRUE(Connect());
    // The baud rate changes between workflows: after the read that follows the connection.
    ASSERT_TRUE(WaitFor([&] { return !messages.Params(EV_READ_FINISHED).empty(); }, 20s)) << LogText();
    auto* pBaud = Control<QComboBox>(CMainDlg::IDC_BAUD);
    const int n38400 = pBaud->findText(QStringLiteral("38400"));
    pBaud->setCurrentIndex(n38400);
    emit pBaud->activated(n38400);
    ASSERT_TRUE(WaitFor([&] { return !messages.Params(EV_BAUD_CHANGED).empty(); }, 10s)) << LogText();
    EXPECT_EQ(messages.Params(EV_BAUD_CHANGED).back(), 38400);
    EXPECT_EQ(pBaud->currentText(), QStringLiteral("38400"));
    // The periodic checks at the new rate find the probe: no time-out question.
    WaitFor([] { return false; }, 4s);
    const std::string log = LogText();
    EXPECT_NE(log.find("[Baud Rate 38400]"), std::string::npos);
    EXPECT_EQ(log.find("Timeout occurred"), std::string::npos) << log;
    EXPECT_TRUE(dlg->IsConnected());
}

TEST_F(ConnectionTest, ClosingTheWindowWhileConnectingNeverHangs) {
    const std::string port = StartSim(AtBaud("logger", 1200));
    Open({"/port:" + port});
    dlg->OnConnectButton();
    // A moment into the connect, before its first request is on the line (that takes over a second).
    WaitFor([] { return false; }, 300ms);
    ASSERT_TRUE(dlg->IsConnecting());
    const auto t0 = std::chrono::steady_clock::now();
    dlg->OnExit();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_FALSE(dlg->WorkerRunning());
    dlg.reset();
}

} // namespace
