// The Modem page: its two combo boxes, and against the simulated logger (its modem behind the
// probe's external port and its upload server) the APN session that carries the modem's APN into
// the network command strings and to the probe, the SIM card's refusals, and Upload and Test.

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "UiTestSupport.h"
#include "framework/CConfirmDialog.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "model/CBackupHistory.h"
#include "model/CBackupStore.h"
#include "model/CConfigurationReader.h"
#include "pages/CAPNCombo.h"
#include "pages/CATCommandsCombo.h"
#include "pages/CModemPage.h"
#include "pages/CNetworkPage.h"
#include "telemetry/CSessionAPN.h"
#include "telemetry/ModemState.h"

namespace {

using namespace std::chrono_literals;

TEST(ApnCombo, TakesOnlyWhatAnApnCanHoldAndShowsItsDescriptionsInTheList) {
    CAPNCombo combo;
    combo.SetApns({{"internet", "Generic", "Most networks"}, {"iot.example.net", "IoT SIM", ""}});
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("my_apn x.1-Z/"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("myapnx.1-Z"));
    QTest::keyClick(combo.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(combo.currentText(), QStringLiteral("myapnx.1-"));

    // The list shows the long form; a choice puts the APN alone into the field.
    EXPECT_EQ(CAPNCombo::ItemText(combo.Apns()[0]), QStringLiteral("internet [Generic, Most networks]"));
    EXPECT_EQ(CAPNCombo::ItemText(combo.Apns()[1]), QStringLiteral("iot.example.net [IoT SIM, ]"));
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("iot.example.net"));
}

TEST(AtCommandsCombo, SentCommandsFormTheHistoryAheadOfThePreparedOnes) {
    QSettings(QStringLiteral("Torvak"), QStringLiteral("Vendrix")).clear();
    CATCommandsCombo combo;
    combo.SetProfile(QStringLiteral("History"), QStringLiteral("ATCommands"));
    combo.SetIniCommands({{"AT+CSQ", "Signal quality"}, {"ATI", ""}});
    combo.LoadHistory();
    ASSERT_EQ(combo.count(), 2);

    for (const char* pszSent : {"AT+COPS?", "AT+CREG?", "AT+COPS?"}) {
        combo.setEditText(QString::fromLatin1(pszSent));
        combo.SaveAndReload(CATCommandsCombo::kHistoryMax);
    }
    // The newest on top, no copies, the prepared commands after the history and never part of it.
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, (QStringList{"AT+COPS?", "AT+CREG?", "AT+CSQ", "ATI"}));
    EXPECT_EQ(combo.HistoryCount(), 2);
    EXPECT_FALSE(combo.itemData(1, CATCommandsCombo::kIniCommandRole).toBool());
    EXPECT_TRUE(combo.itemData(2, CATCommandsCombo::kIniCommandRole).toBool());
    EXPECT_EQ(combo.Description(QStringLiteral("AT+CSQ")), QStringLiteral("Signal quality"));
    EXPECT_EQ(combo.lineEdit()->maxLength(), CATCommandsCombo::kMaxChars);

    // A prepared command that is sent joins the history; the prepared list stays whole.
    combo.setEditText(QStringLiteral("AT+CSQ"));
    combo.SaveAndReload(CATCommandsCombo::kHistoryMax);
    EXPECT_EQ(combo.HistoryCount(), 3);
    EXPECT_EQ(combo.count(), 5);
}

// What the page's buttons see of the window: the probe family and the logger page's URL.
class CContextOwner : public CPageOwner {
public:
    MODEMCONTEXTSTRUCT context;
    MODEMCONTEXTSTRUCT ModemContext() const override { return context; }
};

TEST(ModemPageAlone, ServerCommandsAndTheApnSessionFollowTheProbeFamilyAndTheDestinationUrl) {
    struct CASESTRUCT {
        const char* pszCase;
        CPageOwner::MODEMCONTEXTSTRUCT context; // Ovin, VOR, URL present, URL clean
        bool bUpload, bTest, bApnSession;
    };
    const CASESTRUCT cases[] = {
        {"URL as loaded", {false, false, true, true}, true, true, true},
        // An upload goes to the URL the probe holds; a test may try the edited one.
        {"URL edited", {false, false, true, false}, false, true, true},
        {"no URL", {false, false, false, true}, false, false, true},
        {"VOR: no URL needed, no APN session", {false, true, false, false}, true, true, false},
        {"Ovin: no server commands", {true, false, true, true}, false, false, false},
    };
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CContextOwner owner;
        owner.context = c.context;
        CModemPage page;
        page.SetOwner(&owner);
        page.RefreshButtons();
        auto button = [&](int nId) { return page.findChild<QPushButton*>(QStringLiteral("idc%1").arg(nId)); };
        EXPECT_EQ(button(CModemPage::IDC_UPLOAD)->isEnabled(), c.bUpload);
        EXPECT_EQ(button(CModemPage::IDC_TEST)->isEnabled(), c.bTest);
        EXPECT_EQ(button(CModemPage::IDC_APN_SESSION)->isEnabled(), c.bApnSession);
        EXPECT_TRUE(button(CModemPage::IDC_OPEN_SESSION)->isEnabled());
        EXPECT_EQ(button(CModemPage::IDC_APN_SESSION)->text(), QStringLiteral("APN Session"));
        // Without a session nothing can be sent or changed.
        EXPECT_FALSE(button(CModemPage::IDC_SEND)->isEnabled());
        EXPECT_FALSE(button(CModemPage::IDC_CHANGE)->isEnabled());
        EXPECT_FALSE(page.findChild<CAPNCombo*>()->isEnabled());
        EXPECT_TRUE(page.OnKillActive());
    }
}

class ModemWindowTest : public uitest::CWindowTestBase {
protected:
    void AfterRead() override {
        modem = Page<CModemPage>();
        network = Page<CNetworkPage>();
        ASSERT_TRUE(modem);
        ASSERT_TRUE(network);
        ASSERT_TRUE(dlg->Sheet().SetActivePage(modem));
    }

    template <typename T> T* ModemControl(int nId) const {
        return modem->findChild<T*>(QStringLiteral("idc%1").arg(nId));
    }
    QString ModemResponse() const {
        return ModemControl<QPlainTextEdit>(CModemPage::IDC_MODEM_RESPONSE)->toPlainText();
    }
    QString ServerResponse() const {
        return ModemControl<QPlainTextEdit>(CModemPage::IDC_SERVER_RESPONSE)->toPlainText();
    }
    void Click(int nId) {
        auto* pButton = ModemControl<QPushButton>(nId);
        ASSERT_TRUE(pButton);
        ASSERT_TRUE(pButton->isEnabled()) << pButton->text().toStdString();
        pButton->click();
    }
    int SessionState() const {
        const CSessionBase* pSession = modem->Session();
        return pSession ? pSession->GetState() : -1;
    }
    bool ApnIdleIn(int nState) const {
        const auto* pApn = dynamic_cast<const CSessionAPN*>(modem->Session());
        return pApn && pApn->IsIdle() && SessionState() == nState;
    }
    // Payloads written to the modem through the probe's external port, as text.
    std::vector<std::string> ModemWrites() const {
        std::vector<std::string> writes;
        for (const uitest::REQUESTSTRUCT& request : Transcript()) {
            // "B" 0x03 0x0000 0x01 then the data.
            if (request.strCommand == "B" && request.payload.size() > 5)
                writes.emplace_back(request.payload.begin() + 5, request.payload.end());
        }
        return writes;
    }
    // The probe was told to end the modem's work ("can") after the last command for the modem;
    // the connection's capability check sends one too, before any session.
    bool CancelledAfterLastModemWrite() const {
        const auto requests = Transcript();
        bool bCancelled = false;
        for (const uitest::REQUESTSTRUCT& request : requests) {
            if (request.strCommand == "B")
                bCancelled = false;
            else if (request.strCommand == "can")
                bCancelled = true;
        }
        return bCancelled;
    }
    static bool AnyContains(const std::vector<std::string>& texts, const std::string& strPart) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.find(strPart) != std::string::npos; });
    }

    // The probe's automatic backups, newest first, and the modem command string a backup holds.
    static std::vector<std::string> Backups() {
        return CBackupStore(CBackupStore::DefaultRoot()).List("LGR12A20417");
    }
    static std::string InitIn(const std::string& strPath) {
        CConfigurationReader reader;
        EXPECT_TRUE(reader.Load(strPath)) << reader.ErrorText();
        const CONFIGFILESTRUCT config = reader.Configuration();
        return config.network ? config.network->strInit : std::string("(no network section)");
    }

    CModemPage* modem = nullptr;
    CNetworkPage* network = nullptr;
};

TEST_F(ModemWindowTest, AnApnSessionCarriesTheModemsApnIntoTheCommandStringsAndAChangeToTheModemAndProbe) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    ASSERT_EQ(network->Record().settings.strInit, "AT+CGDCONT=1,\"IP\",\"internet.example\"");
    auto* pRead = Control<QPushButton>(CMainDlg::IDC_READ);

    Click(CModemPage::IDC_APN_SESSION);
    ASSERT_TRUE(modem->HasSession());
    EXPECT_FALSE(pRead->isEnabled()) << "the probe belongs to the session";
    EXPECT_EQ(ModemControl<QPushButton>(CModemPage::IDC_APN_SESSION)->text(),
              QStringLiteral("Close Session"));
    EXPECT_FALSE(ModemControl<QPushButton>(CModemPage::IDC_OPEN_SESSION)->isEnabled());
    EXPECT_FALSE(ModemControl<QPushButton>(CModemPage::IDC_UPLOAD)->isEnabled());
    // The page cannot be left while the session runs.
    EXPECT_FALSE(dlg->Sheet().SetActivePage(0));

    // The modem's context 1 is read; the strings follow it, the user confirms (headless: OK), and
    // the probe receives them and is read back.
    ASSERT_TRUE(uitest::WaitFor([&] { return messages.Count(EV_APN_WRITTEN) >= 1; }, 90s)) << LogText();
    EXPECT_EQ(messages.Params(EV_APN_WRITTEN).back(), 1);
    EXPECT_EQ(network->Record().settings.strInit, "AT+CGDCONT=1,\"IP\",\"my.apn-1\"");
    EXPECT_FALSE(network->IsPageDirty()) << "the strings were read back from the probe";
    // Like every write, it went after the automatic backup of what the probe held.
    ASSERT_EQ(Backups().size(), 1u) << LogText();
    EXPECT_EQ(InitIn(Backups()[0]), "AT+CGDCONT=1,\"IP\",\"internet.example\"");
    EXPECT_EQ(dlg->Sheet().GetActivePage(), modem);
    // The session's lines: what went to the modem and what it answered, with the session's states.
    EXPECT_TRUE(ModemResponse().contains(QStringLiteral("SEND: AT+CGDCONT?\n[APN Session] Reading APN\n")))
        << ModemResponse().toStdString();
    EXPECT_TRUE(ModemResponse().contains(QStringLiteral("+CGDCONT: 1,\"IP\",\"my.apn-1\"")));
    EXPECT_TRUE(uitest::WaitFor([&] { return ApnIdleIn(ModemState::ApnRetrieved); }, 10s));
    auto* pApn = ModemControl<CAPNCombo>(CModemPage::IDC_APN);
    EXPECT_TRUE(pApn->isEnabled());
    EXPECT_EQ(pApn->currentText(), QStringLiteral("my.apn-1"));
    EXPECT_FALSE(ModemControl<QPushButton>(CModemPage::IDC_CHANGE)->isEnabled())
        << "the modem and the strings hold this APN already";
    EXPECT_TRUE(dlg->grab().save(QDir(QStringLiteral(VENDRIX_BIN_DIR "/.."))
                                     .absoluteFilePath(QStringLiteral("modem-apn-session.png"))));

    // A new APN goes to the modem, is read back from it, and the strings follow again.
    pApn->setEditText(QStringLiteral("other.apn"));
    ASSERT_TRUE(ModemControl<QPushButton>(CModemPage::IDC_CHANGE)->isEnabled());
    // Enter as the keyboard delivers it: to the box that has the focus.
    QTest::keyClick(pApn, Qt::Key_Return);
    ASSERT_TRUE(uitest::WaitFor([&] { return messages.Count(EV_APN_WRITTEN) >= 2; }, 90s)) << LogText();
    EXPECT_TRUE(AnyContains(ModemWrites(), "AT+CGDCONT=1,\"IP\",\"other.apn\""));
    EXPECT_EQ(network->Record().settings.strInit, "AT+CGDCONT=1,\"IP\",\"other.apn\"");
    EXPECT_FALSE(network->IsPageDirty());
    // The second write's backup holds the first APN, and a revert's list says what came after it.
    ASSERT_EQ(Backups().size(), 2u) << LogText();
    EXPECT_EQ(InitIn(Backups()[0]), "AT+CGDCONT=1,\"IP\",\"my.apn-1\"");
    const CONFIGFILESTRUCT now = dlg->Workflow().LastRead().Config();
    const std::vector<BACKUPENTRYSTRUCT> history = CBackupHistory::List(CBackupStore(), "LGR12A20417", &now);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(
        CBackupHistory::Summary(history[0]).substr(21),
        "then changed: Initialization AT+CGDCONT=1,\"IP\",\"my.apn-1\" -> AT+CGDCONT=1,\"IP\",\"other.apn\"");

    // "Show Page" of an APN confirmation while the session runs: the session is the user's work
    // with the modem, so it is not ended without asking (without a display the answer is No).
    {
        uitest::CShownMessages shown;
        CConfirmDialog confirm({{network->Caption(), network->IncludeFlag(), network}},
                               CConfirmDialog::MODE_APN_FROM_MODEM, dlg.get(), dlg.get());
        confirm.show();
        QCoreApplication::processEvents();
        confirm.OnShowPage();
        confirm.reject();
        EXPECT_TRUE(modem->HasSession()) << "the session was kept";
        EXPECT_EQ(dlg->Sheet().GetActivePage(), modem);
        const QStringList texts = shown.Take();
        ASSERT_EQ(texts.size(), 1) << texts.join('\n').toStdString();
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The APN session is still open.")))
            << texts[0].toStdString();
    }

    Click(CModemPage::IDC_APN_SESSION);
    EXPECT_FALSE(modem->HasSession());
    EXPECT_TRUE(pRead->isEnabled());
    ASSERT_TRUE(dlg->Sheet().SetActivePage(network));
    EXPECT_TRUE(dlg->grab().save(QDir(QStringLiteral(VENDRIX_BIN_DIR "/.."))
                                     .absoluteFilePath(QStringLiteral("network-after-apn.png"))));
    ASSERT_TRUE(uitest::WaitFor([&] { return !dlg->WorkerRunning(); }, 20s));
    const std::string log = LogText();
    EXPECT_NE(log.find("[Open APN Session]"), std::string::npos);
    EXPECT_NE(log.find("[Close APN Session]"), std::string::npos);
    EXPECT_NE(log.find("The APN in the Command Strings have been updated to match the APN in the modem."),
              std::string::npos);
    // Closing switched the telemetry off ("P" 0) and cancelled ("can").
    EXPECT_TRUE(CancelledAfterLastModemWrite());
}

TEST_F(ModemWindowTest, ASimCardTheModemCannotUseEndsTheApnSessionWithItsStatus) {
    struct CASESTRUCT {
        const char* pszSimState;
        int nState;
    };
    for (const CASESTRUCT& c : {CASESTRUCT{"pin", ModemState::SimPinNotSupported},
                                CASESTRUCT{"absent", ModemState::SimCardNotPresent}}) {
        SCOPED_TRACE(c.pszSimState);
        const std::string profile = Profile(
            "logger", {{"\"simState\": \"ready\"", std::string("\"simState\": \"") + c.pszSimState + "\""}});
        if (dlg) {
            dlg->OnExit();
            dlg.reset();
        }
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead(profile));
        Click(CModemPage::IDC_APN_SESSION);
        const QString status =
            QStringLiteral("[APN Session] ") + QString::fromLatin1(ModemState::Name(c.nState));
        ASSERT_TRUE(uitest::WaitFor([&] { return ModemResponse().contains(status); }, 60s))
            << ModemResponse().toStdString();
        // Nothing was read: the strings stay, and the user may type an APN for them.
        EXPECT_EQ(network->Record().settings.strInit, "AT+CGDCONT=1,\"IP\",\"internet.example\"");
        EXPECT_EQ(messages.Count(EV_APN_WRITTEN), 0u);
        Click(CModemPage::IDC_APN_SESSION);
        EXPECT_FALSE(modem->HasSession());
    }
}

TEST_F(ModemWindowTest, UploadAndTestEndWithTheServersResult) {
    struct CASESTRUCT {
        const char* pszResult;
        const char* pszFinalText;
        std::intptr_t nTestResult;
    };
    for (const CASESTRUCT& c :
         {CASESTRUCT{"pass", "42 Test file transferred", 1}, CASESTRUCT{"fail", "55 Login incorrect", 0}}) {
        SCOPED_TRACE(c.pszResult);
        const std::string profile =
            Profile("logger", {{"\"result\": \"pass\"", std::string("\"result\": \"") + c.pszResult + "\""}});
        if (dlg) {
            dlg->OnExit();
            dlg.reset();
        }
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead(profile));

        // Upload while an open session runs: the session is closed first.
        Click(CModemPage::IDC_OPEN_SESSION);
        ASSERT_TRUE(modem->HasSession());
        EXPECT_FALSE(ModemControl<QPushButton>(CModemPage::IDC_UPLOAD)->isEnabled());
        modem->OnUploadButton();
        EXPECT_FALSE(modem->HasSession());
        EXPECT_TRUE(modem->IsUploading());
        EXPECT_EQ(ModemControl<QPushButton>(CModemPage::IDC_UPLOAD)->text(), QStringLiteral("&Cancel"));
        EXPECT_FALSE(ModemControl<QPushButton>(CModemPage::IDC_TEST)->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled());
        ASSERT_TRUE(uitest::WaitFor([&] { return !modem->IsUploading(); }, 60s)) << LogText();
        EXPECT_EQ(messages.Params(EV_UPLOAD_FINISHED), std::vector<std::intptr_t>{0});
        EXPECT_EQ(ServerResponse(), QString::fromLatin1(c.pszFinalText));
        EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled());

        Click(CModemPage::IDC_TEST);
        EXPECT_TRUE(modem->IsTesting());
        ASSERT_TRUE(uitest::WaitFor([&] { return !modem->IsTesting(); }, 60s)) << LogText();
        EXPECT_EQ(messages.Params(EV_SERVER_TEST_FINISHED), std::vector<std::intptr_t>{c.nTestResult});
        EXPECT_EQ(ServerResponse(), QString::fromLatin1(c.pszFinalText));

        const std::string log = LogText();
        const auto close = log.find("[Close Session]");
        const auto upload = log.find("[Upload]");
        ASSERT_NE(close, std::string::npos);
        EXPECT_LT(close, upload);
        EXPECT_NE(log.find("[Test]"), std::string::npos);
    }
}

TEST_F(ModemWindowTest, AnOpenSessionSendsTypedCommandsAndShowsTheModemsAnswer) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    Click(CModemPage::IDC_OPEN_SESSION);
    auto* pAt = ModemControl<CATCommandsCombo>(CModemPage::IDC_AT_COMMANDS);
    // The command box opens once the modem is past the port wait.
    ASSERT_TRUE(uitest::WaitFor([&] { return pAt->isEnabled(); }, 60s)) << ModemResponse().toStdString();
    ASSERT_TRUE(uitest::WaitFor([&] { return SessionState() == ModemState::AtReady; }, 60s))
        << ModemResponse().toStdString();

    // Not printable: refused with its message, nothing sent.
    uitest::CShownMessages shown;
    pAt->setEditText(QStringLiteral("AT\u00e9"));
    modem->OnSendButton();
    EXPECT_EQ(shown.Take(), QStringList{"Only printable, non-extended ASCII characters may be entered"});

    pAt->setEditText(QStringLiteral("  AT+CPIN?  "));
    QTest::keyClick(pAt, Qt::Key_Return);
    EXPECT_TRUE(pAt->currentText().isEmpty());
    EXPECT_EQ(pAt->itemText(0), QStringLiteral("AT+CPIN?"));
    ASSERT_TRUE(
        uitest::WaitFor([&] { return ModemResponse().contains(QStringLiteral("+CPIN: READY\nOK")); }, 30s))
        << ModemResponse().toStdString();
    EXPECT_TRUE(ModemResponse().contains(QStringLiteral("SEND: AT+CPIN?\n")));
    EXPECT_TRUE(AnyContains(ModemWrites(), "AT+CPIN?\r"));

    // A closed session hands the modem back: the next one is announced and reaches the modem again.
    Click(CModemPage::IDC_OPEN_SESSION);
    EXPECT_FALSE(modem->HasSession());
    EXPECT_FALSE(pAt->isEnabled());
    ASSERT_TRUE(uitest::WaitFor([&] { return !dlg->WorkerRunning(); }, 20s));
    Click(CModemPage::IDC_OPEN_SESSION);
    ASSERT_TRUE(uitest::WaitFor([&] { return SessionState() == ModemState::AtReady; }, 60s))
        << ModemResponse().toStdString();
    EXPECT_TRUE(ModemResponse().startsWith(QStringLiteral("*Port ready\n")));

    // Leaving with the session open is refused; the exit closes it and the probe hears it.
    EXPECT_FALSE(dlg->Sheet().SetActivePage(0));
    dlg->OnExit();
    dlg.reset();
    EXPECT_TRUE(CancelledAfterLastModemWrite());
}

TEST_F(ModemWindowTest, ASessionOfSeveralCommandsRunsOnTheWorkerItOpenedWith) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    Click(CModemPage::IDC_OPEN_SESSION);
    auto* pAt = ModemControl<CATCommandsCombo>(CModemPage::IDC_AT_COMMANDS);
    ASSERT_TRUE(uitest::WaitFor([&] { return SessionState() == ModemState::AtReady; }, 60s))
        << ModemResponse().toStdString();
    const unsigned nStarts = dlg->WorkerStarts();

    struct CASESTRUCT {
        const char* pszCommand;
        const char* pszAnswer;
    };
    for (const CASESTRUCT& c : {CASESTRUCT{"AT+CPIN?", "+CPIN: READY\nOK"}, CASESTRUCT{"AT", "AT\nOK"},
                                CASESTRUCT{"AT+CGDCONT?", "+CGDCONT: 1,\"IP\""}}) {
        SCOPED_TRACE(c.pszCommand);
        const qsizetype nFrom = ModemResponse().size();
        pAt->setEditText(QString::fromLatin1(c.pszCommand));
        modem->OnSendButton();
        ASSERT_TRUE(uitest::WaitFor(
            [&] { return ModemResponse().mid(nFrom).contains(QString::fromLatin1(c.pszAnswer)); }, 30s))
            << ModemResponse().toStdString();
        EXPECT_TRUE(AnyContains(ModemWrites(), std::string(c.pszCommand) + "\r"));
    }
    // Each command went to the session's worker: none cost a thread of its own.
    EXPECT_EQ(dlg->WorkerStarts(), nStarts);
    EXPECT_TRUE(dlg->WorkerRunning());

    // The close goes the same way, and the probe hears it.
    Click(CModemPage::IDC_OPEN_SESSION);
    EXPECT_FALSE(modem->HasSession());
    ASSERT_TRUE(uitest::WaitFor([&] { return !dlg->WorkerRunning(); }, 20s));
    EXPECT_EQ(dlg->WorkerStarts(), nStarts);
    EXPECT_TRUE(CancelledAfterLastModemWrite());
}

TEST_F(ModemWindowTest, DisconnectWithAnOpenSessionClosesItFirstWhileTheWindowKeepsWorking) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    Click(CModemPage::IDC_OPEN_SESSION);
    ASSERT_TRUE(uitest::WaitFor([&] { return SessionState() == ModemState::AtReady; }, 60s))
        << ModemResponse().toStdString();
    int nTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++nTicks; });
    ticker.start(20);
    const auto t0 = std::chrono::steady_clock::now();
    dlg->OnConnectButton();
    // The modem's close and the goodbye are jobs: the command returns before either ended.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);
    EXPECT_TRUE(dlg->IsDisconnecting());
    ASSERT_TRUE(uitest::WaitFor([&] { return !dlg->IsDisconnecting(); }, 20s)) << LogText();
    ticker.stop();
    EXPECT_GE(nTicks, 1) << "the window's timers stood still while the modem was let go";
    EXPECT_FALSE(dlg->IsConnected());
    EXPECT_TRUE(CancelledAfterLastModemWrite());
    // The close reached the probe before the goodbye.
    const auto requests = Transcript();
    std::vector<std::string> tail;
    for (const uitest::REQUESTSTRUCT& request : requests)
        if (request.strCommand == "can" || request.strCommand == "dis")
            tail.push_back(request.strCommand);
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(tail.end() - 2, tail.end()), (std::vector<std::string>{"can", "dis"}));
    const std::string log = LogText();
    EXPECT_LT(log.find("[Close Session]"), log.find("Disconnected")) << log;
}

TEST_F(ModemWindowTest, AProbeThatStopsAnsweringEndsTheSessionOrTheUploadButNotTheConnection) {
    // How many requests the connection and its read take, so the probe can fall silent right after.
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    const std::size_t nBeforeSession = Transcript().size();
    dlg->OnExit();
    dlg.reset();

    for (const bool bUpload : {false, true}) {
        SCOPED_TRACE(bUpload ? "upload" : "open session");
        // The upload's first answers arrive before the silence, so there is a last response to show.
        const std::size_t nAnswered = nBeforeSession + (bUpload ? 4 : 2);
        ASSERT_NO_FATAL_FAILURE(
            ConnectAndRead(SimProfile("logger"), {}, {"--mute-after", std::to_string(nAnswered)}));
        uitest::CShownMessages shown;
        Click(bUpload ? CModemPage::IDC_UPLOAD : CModemPage::IDC_OPEN_SESSION);
        // The time-out question is answered Cancel (headless): the work ends, the window stays.
        ASSERT_TRUE(uitest::WaitFor([&] { return !modem->IsBusy(); }, 60s)) << LogText();
        if (bUpload) {
            EXPECT_EQ(messages.Params(EV_UPLOAD_FINISHED), std::vector<std::intptr_t>{1});
            const QString text = ServerResponse();
            EXPECT_TRUE(text.startsWith(QStringLiteral("Problem connecting to the probe, the last server "
                                                       "response was:\n")) ||
                        text == QStringLiteral("There was a problem connecting to the probe"))
                << text.toStdString();
        } else {
            EXPECT_EQ(messages.Count(EV_MODEM_SESSION_FAILED), 1u);
        }
        ASSERT_FALSE(shown.Take().isEmpty());
        EXPECT_TRUE(dlg->IsConnected());
        EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled());
        EXPECT_TRUE(ModemControl<QPushButton>(CModemPage::IDC_OPEN_SESSION)->isEnabled());
        EXPECT_EQ(ModemControl<QPushButton>(CModemPage::IDC_OPEN_SESSION)->text(),
                  QStringLiteral("&Open Session"));
        EXPECT_EQ(ModemControl<QPushButton>(CModemPage::IDC_UPLOAD)->text(), QStringLiteral("&Upload"));
        EXPECT_TRUE(dlg->Sheet().SetActivePage(0)) << "nothing holds the page any more";
        dlg->OnExit();
        dlg.reset();
    }
}

} // namespace
