// The network page: its fields, limits and validation on its own, the APN rules over the command
// strings as edited and as loaded, and a write of an edited command string through the main window
// against the simulator (logger profile), whose transcript shows what reached the probe.

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CEditCD.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CNetworkPage.h"

namespace {

using uitest::WaitFor;

// Record order of the fields.
enum : std::size_t {
    // The indexes follow the record order, so the same number picks a field through page->Field
    // and through CNetworkFieldRules::Fields; the validation table writes with one and checks
    // focus with the other.
    USERNAME,
    PASSWORD,
    TELEM_ENABLE,
    TELEM_ENABLE_R,
    TELEM_DISABLE,
    TELEM_DISABLE_R,
    INIT,
    INIT_R,
    CONNECT,
    CONNECT_R,
    DISCONNECT,
    DISCONNECT_R
};

// Fills every command together with its response, so no pair starts half blank and the record
// passes validation as loaded. The init string carries a CGDCONT context and ends in a separator,
// and the connect string dials CID 1; the APN tests read both back.
PROBECONFIGSTRUCT::NETWORKSTRUCT ProbeRecord() {
    PROBECONFIGSTRUCT::NETWORKSTRUCT network;
    network.bPresent = true;
    NETWORKSETTINGSSTRUCT& s = network.settings;
    s.strUsername = "telemetry";
    s.strPassword = "field03";
    s.strTelemEnable = "AT+CNMI=2,1";
    s.strTelemEnableResponse = "OK";
    s.strTelemDisable = "AT+CNMI=0,0";
    s.strTelemDisableResponse = "OK";
    s.strInit = "AT&F;AT+CGDCONT=1,\"IP\",\"internet.example\";";
    s.strInitResponse = "OK";
    s.strConnect = "ATD*99***1#";
    s.strConnectResponse = "CONNECT";
    s.strDisconnect = "ATH";
    s.strDisconnectResponse = "OK";
    return network;
}

// The page with its refusals collected instead of shown.
class CTestNetworkPage : public CNetworkPage {
public:
    // One entry per Refuse call, so a test can check that a failed Validate stops at one refusal
    // and what its text is.
    QStringList refusals;

protected:
    // Collects the message instead of showing it, but still moves focus to the named widget, so
    // the tests can see which field a refusal points at.
    void Refuse(const QString& text, QWidget* pFocus) override {
        refusals << text;
        if (pFocus)
            pFocus->setFocus();
    }
};

// Holds one page inside a sheet. The page is added and the sheet shown before the support flags
// are set and the record is loaded.
class NetworkPageAlone : public ::testing::Test {
protected:
    void SetUp() override {
        page = new CTestNetworkPage;
        sheet.AddPage(page);
        sheet.show();
        // Network and dial-in on, OVIN off: by the first capability case this enables all twelve
        // fields, so typing and validation can reach each one.
        page->SetSupport(true, true, false);
        Load(ProbeRecord());
    }
    // Refreshing with a baseline makes the loaded values the point that dirtiness is measured
    // from, so the page starts clean, as the first test checks.
    void Load(const PROBECONFIGSTRUCT::NETWORKSTRUCT& record) {
        page->LoadRecord(record);
        page->UpdateControls(true);
    }
    QString Text(std::size_t nField) const { return page->Field(nField)->text(); }
    void Set(std::size_t nField, const QString& text) { page->Field(nField)->setText(text); }
    // A changed field's label gains " *"; an empty result means no field is marked.
    std::vector<std::string> MarkedLabels() const {
        std::vector<std::string> marked;
        for (const QLabel* pLabel : page->findChildren<QLabel*>())
            if (pLabel->text().endsWith(QStringLiteral(" *")))
                marked.push_back(pLabel->text().toStdString());
        return marked;
    }

    CPropertySheetBase sheet;
    CTestNetworkPage* page = nullptr;
};

// Password entry is masked. Keystrokes past 40 are dropped, so 45 typed p's leave 40, and 41 r's
// in a response leave 40.
TEST_F(NetworkPageAlone, FieldsShowTheRecordCleanTypingStopsAtTheLimitAndTheWriteCarriesOnlyChangedPairs) {
    EXPECT_EQ(Text(USERNAME), QStringLiteral("telemetry"));
    EXPECT_EQ(page->Field(PASSWORD)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Text(CONNECT), QStringLiteral("ATD*99***1#"));
    EXPECT_FALSE(page->IsPageDirty());
    EXPECT_TRUE(MarkedLabels().empty());

    // Typing past a field's limit is refused; the password takes 40 characters.
    QLineEdit* pPassword = page->Field(PASSWORD);
    // Selecting all makes the typed characters replace the loaded value rather than add to it.
    pPassword->setFocus();
    pPassword->selectAll();
    QTest::keyClicks(pPassword, QString(45, QLatin1Char('p')));
    EXPECT_EQ(pPassword->text().size(), 40);
    QLineEdit* pResponse = page->Field(CONNECT_R);
    pResponse->selectAll();
    QTest::keyClicks(pResponse, QString(41, QLatin1Char('r')));
    EXPECT_EQ(pResponse->text().size(), 40);
    // Lets queued events run before the dirty state is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->IsPageDirty());

    // 40 characters is at the limit, not past it, so validation passes and Snapshot can follow.
    ASSERT_TRUE(page->Validate());
    WRITEREQUESTSTRUCT request;
    page->Snapshot(request);
    EXPECT_TRUE(request.bPasswordChanged);
    // Only the connect response changed, yet its pair is flagged; the username, init, disconnect
    // and dial-in pairs stay unflagged.
    EXPECT_TRUE(request.bConnectChanged) << "a changed response sends its pair";
    EXPECT_FALSE(request.bUsernameChanged);
    EXPECT_FALSE(request.bInitChanged);
    EXPECT_FALSE(request.bDisconnectChanged);
    EXPECT_FALSE(request.bDialInEnableChanged);
    EXPECT_FALSE(request.bDialInDisableChanged);
    EXPECT_EQ(request.config.network.settings.strPassword, std::string(40, 'p'));
}

// Each case loads a record with one field altered and expects either no refusal or exactly one
// message with focus on the named field.
TEST_F(NetworkPageAlone, ValidationRefusesTheFirstBadFieldAndFocusesIt) {
    struct CASESTRUCT {
        const char* pszName;
        std::size_t nField; // the field set to strValue
        std::string strValue;
        const char* pszMessage; // null: accepted
        std::size_t nFocus;
    };
    // A null message means the value is accepted, and nFocus is then unused. The cases put 80 as
    // the username limit and 40 for passwords and responses. A blank half of a filled pair is
    // refused on the blank field, and a response of spaces alone counts as blank.
    const std::vector<CASESTRUCT> cases = {
        {"password of 41 from the record", PASSWORD, std::string(41, 'x'),
         "Enter no more than 40 characters.", PASSWORD},
        {"username of 80", USERNAME, std::string(80, 'u'), nullptr, 0},
        {"username of 81", USERNAME, std::string(81, 'u'), "Enter no more than 80 characters.", USERNAME},
        {"response of 41", INIT_R, std::string(41, 'r'), "Enter no more than 40 characters.", INIT_R},
        {"tab inside a command", INIT, "AT\tZ",
         "Only printable, non-extended ASCII characters may be entered", INIT},
        {"accented letter in the password", PASSWORD, "caf\xc3\xa9",
         "Only printable, non-extended ASCII characters may be entered", PASSWORD},
        {"response without its command", TELEM_DISABLE, "",
         "This field cannot be blank when its corresponding field contains information", TELEM_DISABLE},
        {"command without its response", DISCONNECT_R, "",
         "This field cannot be blank when its corresponding field contains information", DISCONNECT_R},
        {"trailing blanks alone leave a response empty", CONNECT_R, "   ",
         "This field cannot be blank when its corresponding field contains information", CONNECT_R},
    };
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A fresh record each pass, so only the one field differs from a record that validates.
        PROBECONFIGSTRUCT::NETWORKSTRUCT record = ProbeRecord();
        *CNetworkFieldRules::Fields(record.settings)[c.nField] = c.strValue;
        Load(record);
        // Cleared after Load, so the count covers this Validate alone.
        page->refusals.clear();
        const bool bValid = page->Validate();
        if (!c.pszMessage) {
            EXPECT_TRUE(bValid);
            EXPECT_TRUE(page->refusals.isEmpty());
            continue;
        }
        EXPECT_FALSE(bValid);
        ASSERT_EQ(page->refusals.size(), 1);
        EXPECT_EQ(page->refusals.front().toStdString(), c.pszMessage);
        // Checks that Refuse moved focus to the offending field.
        EXPECT_EQ(sheet.focusWidget(), page->Field(c.nFocus));
    }
}

// Validation trims trailing spaces and tabs and writes the trimmed text into both the edit and the
// record: "AT&F \t" becomes "AT&F".
TEST_F(NetworkPageAlone, TrailingBlanksAreTrimmedIntoTheFieldsAndTheRecord) {
    Set(USERNAME, QStringLiteral("telemetry2  "));
    Set(INIT, QStringLiteral("AT&F \t"));
    ASSERT_TRUE(page->Validate());
    EXPECT_EQ(Text(USERNAME), QStringLiteral("telemetry2"));
    EXPECT_EQ(Text(INIT), QStringLiteral("AT&F"));
    EXPECT_EQ(page->Record().settings.strUsername, "telemetry2");
    EXPECT_EQ(page->Record().settings.strInit, "AT&F");
}

// By the table, the credential, connect and disconnect fields need network support and no OVIN,
// the telemetry fields need dial-in, and the init pair needs network. With OVIN on, the four
// telemetry fields and the init pair stay enabled while the other six are disabled.
TEST_F(NetworkPageAlone, FieldsAreEnabledByCapabilityAndAnOvinKeepsCredentialsAndConnectStrings) {
    struct CASESTRUCT {
        bool bNetwork, bDialIn, bOvin;
        bool bCredentials, bDialInFields, bInit;
    };
    const std::vector<CASESTRUCT> cases = {
        {true, true, false, true, true, true},
        {true, false, false, true, false, true},
        {false, true, false, false, true, false},
        {true, true, true, false, true, true},
    };
    for (const CASESTRUCT& c : cases) {
        // Prints the three flags as digits, for example "110" for the first case.
        SCOPED_TRACE(testing::Message() << c.bNetwork << c.bDialIn << c.bOvin);
        page->SetSupport(c.bNetwork, c.bDialIn, c.bOvin);
        for (std::size_t nField : {USERNAME, PASSWORD, CONNECT, CONNECT_R, DISCONNECT, DISCONNECT_R})
            EXPECT_EQ(page->Field(nField)->isEnabled(), c.bCredentials) << nField;
        for (std::size_t nField : {TELEM_ENABLE, TELEM_ENABLE_R, TELEM_DISABLE, TELEM_DISABLE_R})
            EXPECT_EQ(page->Field(nField)->isEnabled(), c.bDialInFields) << nField;
        EXPECT_EQ(page->Field(INIT)->isEnabled(), c.bInit);
        EXPECT_EQ(page->Field(INIT_R)->isEnabled(), c.bInit);
    }
}

// As loaded, the CID comes from "ATD*99***1#" and the type and APN from the CGDCONT in the init
// string.
TEST_F(NetworkPageAlone, ApnRulesSeeTheEditedStringsFirstAndTheLoadedOnesAfter) {
    // As loaded: the dial command's CID and the context's type and APN.
    APNSETTINGSSTRUCT found = page->GetApnSettings();
    EXPECT_EQ(found.strCid, "1");
    EXPECT_EQ(found.strPdpType, "IP");
    EXPECT_EQ(found.strApn, "internet.example");

    // An edited context wins; a dial command on an earlier string gives the CID.
    Set(INIT, QStringLiteral("AT+CGDCONT=2,\"IPV6\",\"edited.apn\""));
    Set(DISCONNECT, QStringLiteral("ATH;ATD*99***3#"));
    // The dial in the edited disconnect string gives CID 3, although the connect field still dials
    // 1.
    found = page->GetApnSettings();
    EXPECT_EQ(found.strCid, "3");
    EXPECT_EQ(found.strPdpType, "IPV6");
    EXPECT_EQ(found.strApn, "edited.apn");

    // With the context gone from the edits, the loaded strings fill the gaps; the edited APN is gone too.
    Set(INIT, QStringLiteral("AT&F"));
    Set(DISCONNECT, QStringLiteral("ATH"));
    // The CID is not checked here; only the type and APN fall back to the loaded init string.
    found = page->GetApnSettings();
    EXPECT_EQ(found.strPdpType, "IP");
    EXPECT_EQ(found.strApn, "internet.example");
}

// WouldApnChange compares the rewritten strings with the current ones, so an identical APN still
// counts as a change when the rewrite would alter the text.
TEST_F(NetworkPageAlone, ApplyingAnApnRewritesTheFieldsMarksThemAndRefusesWhatWouldBeTooLong) {
    const APNSETTINGSSTRUCT same{"1", "IP", "internet.example"};
    // Only the trailing separator of the initialization string would go.
    EXPECT_TRUE(page->WouldApnChange(same));

    const APNSETTINGSSTRUCT other{"1", "IP", "other.apn"};
    ASSERT_TRUE(page->WouldApnChange(other));
    // The APN is replaced inside the CGDCONT of the init string, which also loses its trailing
    // separator. The connect string is left as it is, and the record is updated along with the
    // field.
    const auto result = page->ApplyApn(other);
    EXPECT_FALSE(result.bTooLong);
    EXPECT_TRUE(result.bChanged);
    EXPECT_EQ(Text(INIT), QStringLiteral("AT&F;AT+CGDCONT=1,\"IP\",\"other.apn\""));
    EXPECT_EQ(Text(CONNECT), QStringLiteral("ATD*99***1#"));
    EXPECT_EQ(page->Record().settings.strInit, "AT&F;AT+CGDCONT=1,\"IP\",\"other.apn\"");
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->IsPageDirty());
    // Only the init field is marked, and the Snapshot below flags only the init pair.
    EXPECT_EQ(MarkedLabels(), std::vector<std::string>{"Initialization: *"});
    WRITEREQUESTSTRUCT request;
    page->Snapshot(request);
    EXPECT_TRUE(request.bInitChanged);
    EXPECT_FALSE(request.bConnectChanged);

    // A result over 80 characters changes no field.
    const QString before = Text(INIT);
    // Traced: "AT&F;AT+CGDCONT=1,\"IP\",\"" is 24 characters, plus 60 a's and the closing quote
    // gives 85, which is over 80.
    const auto tooLong = page->ApplyApn({"1", "IP", std::string(60, 'a')});
    EXPECT_TRUE(tooLong.bTooLong);
    EXPECT_EQ(Text(INIT), before);
}

// ---- Through the window, against the simulator ------------------------------------------------------

class NetworkWindowTest : public uitest::CWindowTestBase {
protected:
    // Runs once the window has read the probe; every later step needs the network page, so a
    // missing page fails at once.
    void AfterRead() override {
        page = Page<CNetworkPage>();
        ASSERT_NE(page, nullptr);
    }
    // The tab caption gains " *" when the page is dirty.
    QString TabText() {
        auto* pSheet = Control<CPropertySheetBase>(CMainDlg::IDC_SHEET);
        return pSheet->tabText(pSheet->indexOf(page));
    }

    CNetworkPage* page = nullptr;
};

// The logger profile's simulator supplies "ATD*99#" as the connect string. A new dial with
// trailing blanks is typed, and the test waits until the tab is marked.
TEST_F(NetworkWindowTest, AnEditedConnectStringIsWrittenAloneAndTheReadAfterLeavesTheTabClean) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger")));
    Control<CPropertySheetBase>(CMainDlg::IDC_SHEET)->SetActivePage(page);
    EXPECT_EQ(page->Field(CONNECT)->text(), QStringLiteral("ATD*99#"));
    EXPECT_EQ(page->Field(INIT)->text(), QStringLiteral("AT+CGDCONT=1,\"IP\",\"internet.example\""));

    QLineEdit* pConnect = page->Field(CONNECT);
    pConnect->setFocus();
    pConnect->selectAll();
    QTest::keyClicks(pConnect, QStringLiteral("ATD*99***1#  "));
    ASSERT_TRUE(WaitFor([&] { return TabText() == QStringLiteral("Network *"); }));
    // Saves a screenshot of the window beside the binary directory.
    EXPECT_TRUE(dlg->grab().save(
        QDir(QStringLiteral(VENDRIX_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("network-page.png"))));

    // Transcript entries before this index belong to the read; only the entries after it come from
    // the write.
    const std::size_t nBefore = Transcript().size();
    auto* pWrite = Control<QPushButton>(CMainDlg::IDC_WRITE);
    ASSERT_TRUE(pWrite->isEnabled());
    pWrite->click();
    // The write is followed by a read. The test waits for it before looking at the transcript, and
    // the log text is shown if the wait fails.
    ASSERT_TRUE(WaitForReads(2)) << LogText();

    // The network writes by their three-letter command at the start of the payload.
    std::vector<std::string> writes;
    const auto all = Transcript();
    for (std::size_t i = nBefore; i < all.size(); ++i) {
        const std::string payload(all[i].payload.begin(), all[i].payload.end());
        // rfind at position 0 is a starts-with test on each network command.
        for (const char* pszCommand : {"NUS", "NPW", "NIS", "NCS", "NDS", "NTE", "NTD"})
            if (payload.rfind(pszCommand, 0) == 0)
                writes.push_back(payload);
    }
    // Only the edited pair may be sent: one write, led by NCS, with the trimmed dial and no
    // trailing blank.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].substr(0, 3), "NCS");
    EXPECT_NE(writes[0].find("ATD*99***1#"), std::string::npos);
    EXPECT_EQ(writes[0].find("ATD*99***1# "), std::string::npos) << "the trailing blanks were trimmed";

    // After the read back, the record, the field and the tab all agree with the trimmed value, and
    // nothing is marked.
    EXPECT_EQ(page->Record().settings.strConnect, "ATD*99***1#");
    EXPECT_EQ(pConnect->text(), QStringLiteral("ATD*99***1#"));
    EXPECT_EQ(TabText(), QStringLiteral("Network"));
    EXPECT_FALSE(page->IsPageDirty());
}

} // namespace
