// The logger page and the destination URL dialog: on their own with a small owner, and through the
// main window against the simulator (logger profile), whose transcript shows what reached the probe.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CDateTimeCD.h"
#include "framework/CKeystrokeValidator.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CLoggerPage.h"
#include "pages/CUrlDialog.h"
#include "pages/CUrlParts.h"
#include "shell/CMessageBox.h"

namespace {

using uitest::CShownMessages;
using uitest::REQUESTSTRUCT;
using uitest::WaitFor;

// ---- Splitting and joining -------------------------------------------------------------------------

TEST(UrlParts, SplitDecodesThePartsAndJoinEncodesThemAgain) {
    struct CASESTRUCT {
        const char* pszName;
        QString text;
        URLPARTSSTRUCT parts; // server, path, port, user, password
        QString joined;
    };
    const std::vector<CASESTRUCT> cases = {
        {"plain",
         QStringLiteral("ftp://north:field03@ftp.example.net/uploads/north"),
         {QStringLiteral("ftp.example.net"), QStringLiteral("/uploads/north"), 21, QStringLiteral("north"),
          QStringLiteral("field03")},
         QStringLiteral("ftp://north:field03@ftp.example.net/uploads/north")},
        {"at sign in the user name",
         QStringLiteral("ftp://us%40er:pw@h.example/in"),
         {QStringLiteral("h.example"), QStringLiteral("/in"), 21, QStringLiteral("us@er"),
          QStringLiteral("pw")},
         QStringLiteral("ftp://us%40er:pw@h.example/in")},
        {"two at signs split at the last",
         QStringLiteral("ftp://a@b:c@d@h.example/in"),
         {QStringLiteral("h.example"), QStringLiteral("/in"), 21, QStringLiteral("a@b"),
          QStringLiteral("c@d")},
         QStringLiteral("ftp://a%40b:c%40d@h.example/in")},
        {"the query is lost",
         QStringLiteral("ftp://h.example/in?user=x&y=1#top"),
         {QStringLiteral("h.example"), QStringLiteral("/in"), 21, {}, {}},
         QStringLiteral("ftp://h.example/in")},
        {"port, blanks around, space in the path",
         QStringLiteral("  ftp://h.example:2121/my%20files \t"),
         {QStringLiteral("h.example"), QStringLiteral("/my files"), 2121, {}, {}},
         QStringLiteral("ftp://h.example:2121/my%20files")},
        {"a Latin-1 escape survives",
         QStringLiteral("ftp://h.example/caf%E9"),
         {QStringLiteral("h.example"), QStringLiteral("/caf%E9"), 21, {}, {}},
         QStringLiteral("ftp://h.example/caf%E9")},
        {"safe characters in the password",
         QStringLiteral("ftp://u:$-_.+!*'(),@h.example"),
         {QStringLiteral("h.example"), {}, 21, QStringLiteral("u"), QStringLiteral("$-_.+!*'(),")},
         QStringLiteral("ftp://u:$-_.+!*'(),@h.example")},
        {"another scheme's default port",
         QStringLiteral("http://h.example/x"),
         {QStringLiteral("h.example"), QStringLiteral("/x"), 80, {}, {}},
         QStringLiteral("ftp://h.example:80/x")},
    };
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.pszName);
        URLPARTSSTRUCT parts;
        ASSERT_TRUE(CUrlParts::Split(c.text, parts));
        EXPECT_EQ(parts.strServer, c.parts.strServer);
        EXPECT_EQ(parts.strPath, c.parts.strPath);
        EXPECT_EQ(parts.nPort, c.parts.nPort);
        EXPECT_EQ(parts.strUser, c.parts.strUser);
        EXPECT_EQ(parts.strPassword, c.parts.strPassword);
        EXPECT_EQ(CUrlParts::Join(parts), c.joined);
    }
}

TEST(UrlParts, JoinEncodesTypedPartsAndRefusesWhatMakesNoUrl) {
    URLPARTSSTRUCT parts{QStringLiteral("h.example"), QStringLiteral("data/in box"), 21,
                         QStringLiteral("me and\xE9"), QStringLiteral("p@ss:w/rd")};
    EXPECT_EQ(CUrlParts::Join(parts),
              QStringLiteral("ftp://me%20and%C3%A9:p%40ss%3Aw%2Frd@h.example/data/in%20box"));

    URLPARTSSTRUCT badServer{QStringLiteral("bad host"), {}, 21, {}, {}};
    EXPECT_EQ(CUrlParts::Join(badServer), QString());
    URLPARTSSTRUCT badPort{QStringLiteral("h.example"), {}, 70000, {}, {}};
    EXPECT_EQ(CUrlParts::Join(badPort), QString());

    URLPARTSSTRUCT untouched{QStringLiteral("keep"), QStringLiteral("/me"), 99, {}, {}};
    EXPECT_FALSE(CUrlParts::Split(QStringLiteral("no url at all"), untouched));
    EXPECT_FALSE(CUrlParts::Split(QString(), untouched));
    EXPECT_EQ(untouched.strServer, QStringLiteral("keep"));
    EXPECT_EQ(untouched.nPort, 99);
}

TEST(UrlDialog, ShowsThePartsAndRefusesAnEmptyServerOrABadPort) {
    CShownMessages shown;
    CUrlDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Destination URL Components"));
    auto field = [&](int nId) { return dialog.findChild<QLineEdit*>(QStringLiteral("idc%1").arg(nId)); };
    EXPECT_EQ(field(CUrlDialog::IDC_PORT)->text(), QStringLiteral("21"));
    ASSERT_TRUE(dialog.SetUrl(QStringLiteral("ftp://a@b:pw@h.example:990/in")));
    EXPECT_EQ(field(CUrlDialog::IDC_SERVER)->text(), QStringLiteral("h.example"));
    EXPECT_EQ(field(CUrlDialog::IDC_PATH)->text(), QStringLiteral("/in"));
    EXPECT_EQ(field(CUrlDialog::IDC_PORT)->text(), QStringLiteral("990"));
    EXPECT_EQ(field(CUrlDialog::IDC_USER)->text(), QStringLiteral("a@b"));
    EXPECT_EQ(field(CUrlDialog::IDC_PASSWORD)->text(), QStringLiteral("pw"));
    EXPECT_EQ(field(CUrlDialog::IDC_PASSWORD)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.GetUrl(), QStringLiteral("ftp://a%40b:pw@h.example:990/in"));

    dialog.show();
    field(CUrlDialog::IDC_PORT)->setText(QStringLiteral("65536"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    field(CUrlDialog::IDC_PORT)->setText(QStringLiteral("21"));
    field(CUrlDialog::IDC_SERVER)->clear();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(shown.Take(),
              (QStringList{QStringLiteral("Enter an integer between 0 and 65535."),
                           QStringLiteral("Please enter the domain name or IP address of your FTP server")}));
    field(CUrlDialog::IDC_SERVER)->setText(QStringLiteral("h.example"));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// ---- The page on its own --------------------------------------------------------------------------

class CTestOwner : public CPageOwner {
public:
    std::optional<std::uint32_t> SamplingInterval() const override { return interval; }
    void StartDeleteReadings() override { ++nDeletes; }
    void LogDiagnostic(const QString& text) override { log << text; }

    std::optional<std::uint32_t> interval = 900;
    int nDeletes = 0;
    QStringList log;
};

// The page with its questions and the URL dialog answered by the test.
class CTestLoggerPage : public CLoggerPage {
public:
    QStringList questions;
    bool bAnswer = true;
    std::function<bool(CUrlDialog&)> runDialog;

protected:
    bool Confirm(const QString& text, bool) override {
        questions << text;
        return bAnswer;
    }
    bool RunUrlDialog(CUrlDialog& dialog) override { return runDialog ? runDialog(dialog) : false; }
};

PROBECONFIGSTRUCT::LOGGERSTRUCT ProbeRecord() {
    PROBECONFIGSTRUCT::LOGGERSTRUCT logger;
    logger.bPresent = true;
    INTERNETSETTINGSSTRUCT& s = logger.settings;
    s.strLoggerId = "NORTH_03";
    s.nConnectionTimeout = 60;
    s.nResponseTimeout = 30;
    s.nUploadCount = 24;
    s.byBaudRate = 5;
    s.byParity = 2;
    s.strDestinationUrl = "ftp://north:pw@ftp.example.net/in";
    s.strUploadOrigin = "05-Mar-2024_06:30:00";
    s.nUptime = 0;
    logger.sampleOrigin = {2024, 3, 5, 6, 30, 0};
    logger.bSampleOriginRead = true;
    logger.bSampleOriginValid = true;
    logger.strLastResponse = "42 Test file transferred";
    return logger;
}

class LoggerPageAlone : public ::testing::Test {
protected:
    void SetUp() override {
        page = new CTestLoggerPage;
        page->SetOwner(&owner);
        sheet.AddPage(page);
        page->SetSupport(true, true);
        page->LoadRecord(ProbeRecord());
        page->UpdateControls(true);
    }
    template <typename T = QWidget> T* Control(int nId) const {
        return page->findChild<T*>(QStringLiteral("idc%1").arg(nId));
    }
    QLineEdit* Edit(int nId) const { return Control<QLineEdit>(nId); }
    QString Text(int nId) const { return CCheckDirtyBase::WindowText(Control(nId)); }
    void Type(int nId, const QString& text) {
        QLineEdit* pEdit = Edit(nId);
        pEdit->setFocus();
        pEdit->selectAll();
        QTest::keyClick(pEdit, Qt::Key_Delete);
        QTest::keyClicks(pEdit, text);
        pEdit->clearFocus();
        QCoreApplication::processEvents();
    }
    void SetUptime(int nSeconds) {
        auto* pUptime = Control<CDateTimeCD>(CLoggerPage::IDC_UPTIME);
        pUptime->setTime(QTime(0, 0).addSecs(nSeconds));
        QCoreApplication::processEvents();
    }
    bool TabDirty() const { return sheet.tabText(0).endsWith(QStringLiteral(" *")); }

    CTestOwner owner;
    CPropertySheetBase sheet;
    CTestLoggerPage* page = nullptr;
    CShownMessages shown;
};

TEST_F(LoggerPageAlone, ControlsShowTheRecordCleanAndAnEditMarksItsLabelUntilItIsUndone) {
    EXPECT_EQ(Text(CLoggerPage::IDC_LOGGER_ID), QStringLiteral("NORTH_03"));
    EXPECT_EQ(Text(CLoggerPage::IDC_SAMPLE_COUNT), QStringLiteral("24"));
    EXPECT_EQ(Text(CLoggerPage::IDC_URL), QStringLiteral("ftp://north:pw@ftp.example.net/in"));
    EXPECT_EQ(Text(CLoggerPage::IDC_CONNECTION_TIMEOUT), QStringLiteral("60"));
    EXPECT_EQ(Text(CLoggerPage::IDC_RESPONSE_TIMEOUT), QStringLiteral("30"));
    EXPECT_EQ(Text(CLoggerPage::IDC_BAUD), QStringLiteral("9600"));
    EXPECT_EQ(Text(CLoggerPage::IDC_PARITY), QStringLiteral("Even"));
    EXPECT_EQ(Text(CLoggerPage::IDC_SAMPLE_ORIGIN), QStringLiteral("05-Mar-2024 06:30:00"));
    EXPECT_EQ(Text(CLoggerPage::IDC_UPTIME), QStringLiteral("0:00:00"));
    EXPECT_EQ(Control<QLineEdit>(CLoggerPage::IDC_LAST_RESPONSE)->text(),
              QStringLiteral("42 Test file transferred"));
    EXPECT_EQ(page->SummaryText(), QStringLiteral("Probe will upload 24 readings every 6 hours "));
    EXPECT_FALSE(TabDirty());

    Type(CLoggerPage::IDC_LOGGER_ID, QStringLiteral("SOUTH_07"));
    EXPECT_TRUE(TabDirty());
    EXPECT_EQ(Text(CLoggerPage::IDC_LOGGER_ID), QStringLiteral("SOUTH_07"));
    const auto labels = page->findChildren<QLabel*>();
    const auto marked = std::count_if(labels.begin(), labels.end(),
                                      [](QLabel* p) { return p->text() == QStringLiteral("Logger ID: *"); });
    EXPECT_EQ(marked, 1);

    // A server response arriving meanwhile is shown and leaves the edit alone; it is no setting.
    page->OnServerResponse("55 Login incorrect");
    EXPECT_EQ(Control<QLineEdit>(CLoggerPage::IDC_LAST_RESPONSE)->text(),
              QStringLiteral("55 Login incorrect"));
    EXPECT_EQ(Text(CLoggerPage::IDC_LOGGER_ID), QStringLiteral("SOUTH_07"));

    Type(CLoggerPage::IDC_LOGGER_ID, QStringLiteral("NORTH_03"));
    EXPECT_FALSE(TabDirty());
    EXPECT_FALSE(page->RecordDiffers());
}

TEST_F(LoggerPageAlone, ValidationRefusesInOrderAndAsksOnlyAboutWhatChanged) {
    const QString url140 = QStringLiteral("ftp://h.example/") + QString(124, QLatin1Char('a'));
    struct CASESTRUCT {
        const char* pszName;
        std::function<void()> edit;
        bool bAnswer;
        bool bValid;
        QStringList messages;
        QStringList questions;
        QString url; // the field afterwards
    };
    const QString original = QStringLiteral("ftp://north:pw@ftp.example.net/in");
    // An ID against the rule cannot be typed (that keystroke is refused); it is set here the way a
    // restored file brings it into the field.
    const std::vector<CASESTRUCT> cases = {
        {"nothing changed", [] {}, true, true, {}, {}, original},
        {"ID with a blank",
         [&] { Edit(CLoggerPage::IDC_LOGGER_ID)->setText(QStringLiteral("NORTH 03")); },
         true,
         false,
         {QStringLiteral("Logger Id can only contain alpha-numeric characters and underscore")},
         {},
         original},
        {"ID with a hyphen",
         [&] { Edit(CLoggerPage::IDC_LOGGER_ID)->setText(QStringLiteral("NORTH-03")); },
         true,
         false,
         {QStringLiteral("Logger Id can only contain alpha-numeric characters and underscore")},
         {},
         original},
        {"empty ID",
         [&] { Type(CLoggerPage::IDC_LOGGER_ID, QString()); },
         true,
         false,
         {QStringLiteral("Please enter a Logger Id")},
         {},
         original},
        {"underscores only",
         [&] { Type(CLoggerPage::IDC_LOGGER_ID, QStringLiteral("___")); },
         true,
         true,
         {},
         {},
         original},
        {"blanks and an upper-case scheme",
         [&] { Type(CLoggerPage::IDC_URL, QStringLiteral("  FTP://H.example/Up  ")); },
         true,
         true,
         {},
         {},
         QStringLiteral("ftp://H.example/Up")},
        {"percent in the last two places",
         [&] { Type(CLoggerPage::IDC_URL, QStringLiteral("Ftp://h.example/a%4")); },
         true,
         false,
         {QStringLiteral("The url contains an invalid sequence of a % followed by non-Hex characters")},
         {},
         QStringLiteral("ftp://h.example/a%4")},
        {"not FTP",
         [&] { Type(CLoggerPage::IDC_URL, QStringLiteral("http://h.example/")); },
         true,
         false,
         {QStringLiteral("Only the FTP protocol is supported")},
         {},
         QStringLiteral("http://h.example/")},
        {"no server that splits",
         [&] { Type(CLoggerPage::IDC_URL, QStringLiteral("ftp://bad host/")); },
         true,
         false,
         {QStringLiteral("Please enter a valid URL")},
         {},
         QStringLiteral("ftp://bad host/")},
        {"140 characters", [&] { Type(CLoggerPage::IDC_URL, url140); }, true, true, {}, {}, url140},
        {"141 characters",
         [&] { Type(CLoggerPage::IDC_URL, QLatin1Char(' ') + url140 + QStringLiteral("b")); },
         true,
         false,
         {QStringLiteral(
             "URL exceeds 140 character limit (special characters expand to three characters). Please "
             "shorten the URL.")},
         {},
         QString()}, // the field's own limit cut the typing at 140
        {"emptied URL, OK",
         [&] { Type(CLoggerPage::IDC_URL, QString()); },
         true,
         true,
         {},
         {QStringLiteral(
             "An empty destination URL will disable all upload processing and may result in a loss of "
             "data")},
         QString()},
        {"count 0, Cancel",
         [&] { Type(CLoggerPage::IDC_SAMPLE_COUNT, QStringLiteral("0")); },
         false,
         false,
         {},
         {QStringLiteral("A sample upload count of zero will disable uploading of accumulated readings.")},
         original},
        {"uptime, Cancel",
         [&] { SetUptime(5400); },
         false,
         false,
         {},
         {QStringLiteral(
             "Use of the Dial-In Uptime feature will reduce battery life. Do you want to proceed?")},
         original},
    };
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.pszName);
        page->LoadRecord(ProbeRecord());
        page->UpdateControls(true);
        shown.Take();
        page->questions.clear();
        page->bAnswer = c.bAnswer;
        c.edit();
        EXPECT_EQ(page->Validate(), c.bValid);
        EXPECT_EQ(shown.Take(), c.messages);
        EXPECT_EQ(page->questions, c.questions);
        if (!c.url.isNull()) {
            EXPECT_EQ(Text(CLoggerPage::IDC_URL), c.url);
        }
        if (c.bValid) {
            EXPECT_EQ(page->Record().settings.strDestinationUrl, Text(CLoggerPage::IDC_URL).toStdString());
        }
    }
}

TEST_F(LoggerPageAlone, AWriteCarriesOnlyTheValuesWhoseControlsChanged) {
    // The probe held no valid origin: the picker's placeholder must not be written.
    auto record = ProbeRecord();
    record.settings.strUploadOrigin.clear();
    record.bSampleOriginValid = false;
    page->LoadRecord(record);
    page->UpdateControls(true);

    Type(CLoggerPage::IDC_LOGGER_ID, QStringLiteral("SOUTH_07"));
    Type(CLoggerPage::IDC_URL, QStringLiteral("ftp://h.example/new"));
    ASSERT_TRUE(page->Validate());
    WRITEREQUESTSTRUCT request;
    page->Snapshot(request);
    EXPECT_TRUE(request.bLoggerIdChanged);
    EXPECT_TRUE(request.bUrlChanged);
    EXPECT_FALSE(request.bConnectionTimeoutChanged || request.bResponseTimeoutChanged ||
                 request.bPortParamsChanged || request.bSampleCountChanged || request.bUptimeChanged ||
                 request.bSampleOriginChanged);
    EXPECT_EQ(request.config.logger.settings.strLoggerId, "SOUTH_07");
    EXPECT_EQ(request.config.logger.settings.strDestinationUrl, "ftp://h.example/new");

    // The picker, once changed, gives the origin in the record's text form and for the probe.
    auto* pOrigin = Control<CDateTimeCD>(CLoggerPage::IDC_SAMPLE_ORIGIN);
    pOrigin->setDateTime(QDateTime(QDate(2025, 7, 9), QTime(8, 5, 1)));
    SetUptime(3600);
    Type(CLoggerPage::IDC_CONNECTION_TIMEOUT, QStringLiteral("120"));
    Control<QComboBox>(CLoggerPage::IDC_PARITY)->setCurrentIndex(1);
    ASSERT_TRUE(page->Validate());
    page->Snapshot(request);
    EXPECT_TRUE(request.bSampleOriginChanged && request.bUptimeChanged && request.bConnectionTimeoutChanged &&
                request.bPortParamsChanged);
    EXPECT_EQ(request.config.logger.settings.strUploadOrigin, "09-Jul-2025_08:05:01");
    EXPECT_EQ(request.config.logger.sampleOrigin, (ZELP2DATETIMESTRUCT{2025, 7, 9, 8, 5, 1}));
    EXPECT_EQ(request.config.logger.settings.nUptime, 3600);
    EXPECT_EQ(request.config.logger.settings.nConnectionTimeout, 120);
    EXPECT_EQ(request.config.logger.settings.byParity, 1);
}

TEST_F(LoggerPageAlone, OriginTextsAndPicksAreKeptToWhatTheProbeCounts) {
    // A configuration file may hold a blank instead of the underscore.
    auto record = ProbeRecord();
    record.settings.strUploadOrigin = "17-Nov-2023 23:59:58";
    page->SetRecord(record);
    EXPECT_EQ(Text(CLoggerPage::IDC_SAMPLE_ORIGIN), QStringLiteral("17-Nov-2023 23:59:58"));
    EXPECT_TRUE(TabDirty());
    EXPECT_EQ(owner.log.last(), QStringLiteral("RestoreConfiguration Baud 5"));

    // A date before 2000 keeps its month, day and time in 2000.
    auto* pOrigin = Control<CDateTimeCD>(CLoggerPage::IDC_SAMPLE_ORIGIN);
    pOrigin->setDateTime(QDateTime(QDate(1999, 2, 28), QTime(4, 5, 6)));
    EXPECT_EQ(Text(CLoggerPage::IDC_SAMPLE_ORIGIN), QStringLiteral("28-Feb-2000 04:05:06"));
}

// The logger ID takes letters, digits and underscores as they are typed; anything else beeps and
// is not taken. An ID the probe holds against the rule can still be corrected in place.
TEST_F(LoggerPageAlone, AnIdCharacterOutsideTheRuleIsRefusedAsItIsTyped) {
    int nBeeps = 0;
    const auto previous = CKeystrokeValidator::SetBeepHandler([&] { ++nBeeps; });
    const struct {
        const char* szHeld;  // the ID the probe holds
        const char* szTyped; // typed at the end of it
        const char* szShown;
        int nBeeps;
    } kCases[] = {
        {"NORTH_03", "_A-b 9", "NORTH_03_Ab9", 2},
        {"NORTH_03", ". *", "NORTH_03", 3},
        {"A-B", "C-", "A-BC", 1}, // the probe's own hyphen stays, a second one is refused
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.szHeld + std::string(" + ") + test.szTyped);
        PROBECONFIGSTRUCT::LOGGERSTRUCT record = ProbeRecord();
        record.settings.strLoggerId = test.szHeld;
        page->LoadRecord(record);
        page->UpdateControls(true);
        nBeeps = 0;
        QLineEdit* pId = Edit(CLoggerPage::IDC_LOGGER_ID);
        pId->setFocus();
        pId->end(false);
        QTest::keyClicks(pId, QString::fromUtf8(test.szTyped));
        EXPECT_EQ(pId->text().toStdString(), test.szShown);
        EXPECT_EQ(nBeeps, test.nBeeps);
    }
    CKeystrokeValidator::SetBeepHandler(previous);
}

TEST_F(LoggerPageAlone, SummaryFollowsTheFieldsAndTheClockPage) {
    Type(CLoggerPage::IDC_SAMPLE_COUNT, QStringLiteral("96"));
    EXPECT_EQ(page->SummaryText(), QStringLiteral("Probe will upload 96 readings every 1 day "));
    Type(CLoggerPage::IDC_URL, QString());
    SetUptime(5400);
    EXPECT_EQ(page->SummaryText(),
              QStringLiteral("Dial-in will be enabled for 1 hour 30 minutes every 1 day "));
    EXPECT_FALSE(page->WillUpload());
    owner.interval.reset();
    page->OnSetActive();
    EXPECT_EQ(page->SummaryText(),
              QStringLiteral("Dial-in will be enabled for 1 hour 30 minutes every 96 sampling intervals "));
}

TEST_F(LoggerPageAlone, OvinAndVorProbesKeepTheirModemLinkAndAnOvinIsNotAskedAboutUploading) {
    struct CASESTRUCT {
        bool bOvin, bVOR, bDialIn;
        bool bModemLink, bCount, bUptime;
    };
    for (const CASESTRUCT& c : std::vector<CASESTRUCT>{{false, false, true, true, true, true},
                                                       {false, true, false, false, true, false},
                                                       {true, false, false, false, false, false},
                                                       {true, false, true, false, true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "Ovin " << c.bOvin << " VOR " << c.bVOR << " dial-in " << c.bDialIn);
        page->SetSupport(true, c.bDialIn);
        page->SetFamily(c.bOvin, c.bVOR);
        for (int nId :
             {CLoggerPage::IDC_URL, CLoggerPage::IDC_EDIT_URL, CLoggerPage::IDC_BAUD, CLoggerPage::IDC_PARITY,
              CLoggerPage::IDC_CONNECTION_TIMEOUT, CLoggerPage::IDC_RESPONSE_TIMEOUT})
            EXPECT_EQ(Control(nId)->isEnabled(), c.bModemLink) << nId;
        EXPECT_EQ(Control(CLoggerPage::IDC_SAMPLE_COUNT)->isEnabled(), c.bCount);
        EXPECT_EQ(Control(CLoggerPage::IDC_UPTIME)->isEnabled(), c.bUptime);
    }

    // An Ovin with count 0 and no URL validates without a question.
    page->SetSupport(true, false);
    page->SetFamily(true, false);
    Edit(CLoggerPage::IDC_SAMPLE_COUNT)->setText(QStringLiteral("0"));
    Edit(CLoggerPage::IDC_URL)->clear();
    page->questions.clear();
    EXPECT_TRUE(page->Validate());
    EXPECT_TRUE(page->questions.isEmpty()) << page->questions.join('|').toStdString();
    EXPECT_TRUE(shown.Take().isEmpty());
    EXPECT_EQ(page->Record().settings.nUptime, INTERNET_NO_DIAL_IN);
}

TEST_F(LoggerPageAlone, EditButtonSplitsTheFieldIntoTheDialogAndTakesItsUrlOnOk) {
    QStringList seen;
    page->runDialog = [&](CUrlDialog& dialog) {
        auto field = [&](int nId) { return dialog.findChild<QLineEdit*>(QStringLiteral("idc%1").arg(nId)); };
        seen << field(CUrlDialog::IDC_SERVER)->text() << field(CUrlDialog::IDC_USER)->text()
             << field(CUrlDialog::IDC_PASSWORD)->text() << field(CUrlDialog::IDC_PORT)->text();
        field(CUrlDialog::IDC_USER)->setText(QStringLiteral("north@field"));
        field(CUrlDialog::IDC_PATH)->setText(QStringLiteral("/in box"));
        return true;
    };
    Control<QPushButton>(CLoggerPage::IDC_EDIT_URL)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ftp.example.net"), QStringLiteral("north"),
                                 QStringLiteral("pw"), QStringLiteral("21")}));
    EXPECT_EQ(Text(CLoggerPage::IDC_URL), QStringLiteral("ftp://north%40field:pw@ftp.example.net/in%20box"));
    EXPECT_TRUE(TabDirty());

    // Cancel changes nothing; a field that is no URL opens the dialog empty with port 21.
    Edit(CLoggerPage::IDC_URL)->setText(QStringLiteral("not a url"));
    seen.clear();
    page->runDialog = [&](CUrlDialog& dialog) {
        for (int nId :
             {CUrlDialog::IDC_SERVER, CUrlDialog::IDC_USER, CUrlDialog::IDC_PASSWORD, CUrlDialog::IDC_PORT})
            seen << dialog.findChild<QLineEdit*>(QStringLiteral("idc%1").arg(nId))->text();
        return false;
    };
    Control<QPushButton>(CLoggerPage::IDC_EDIT_URL)->click();
    EXPECT_EQ(seen, (QStringList{QString(), QString(), QString(), QStringLiteral("21")}));
    EXPECT_EQ(Text(CLoggerPage::IDC_URL), QStringLiteral("not a url"));
}

TEST_F(LoggerPageAlone, DeleteReadingsAsksFirstAndStartsOnlyOnOk) {
    const QString question = QStringLiteral(
        "This command will delete all stored readings on your probe\r\nAre you certain you wish to "
        "proceed ?");
    page->bAnswer = false;
    Control<QPushButton>(CLoggerPage::IDC_DELETE_READINGS)->click();
    EXPECT_EQ(owner.nDeletes, 0);
    page->bAnswer = true;
    Control<QPushButton>(CLoggerPage::IDC_DELETE_READINGS)->click();
    EXPECT_EQ(owner.nDeletes, 1);
    EXPECT_EQ(page->questions, (QStringList{question, question}));
    EXPECT_EQ(owner.log.count(QStringLiteral("[Delete Readings]")), 2);
}

// ---- Through the window, against the simulator ----------------------------------------------------

class LoggerWindowTest : public uitest::CWindowTestBase {
protected:
    void AfterRead() override {
        page = Page<CLoggerPage>();
        ASSERT_NE(page, nullptr);
    }
    template <typename T = QWidget> T* PageControl(int nId) const {
        return page->findChild<T*>(QStringLiteral("idc%1").arg(nId));
    }
    QString TabText() {
        auto* pSheet = Control<CPropertySheetBase>(CMainDlg::IDC_SHEET);
        return pSheet->tabText(pSheet->indexOf(page));
    }
    std::vector<REQUESTSTRUCT> RequestsFrom(std::size_t nFrom) const {
        const auto all = Transcript();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(nFrom, all.size())), all.end()};
    }
    static std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t nFrom) {
        return nFrom < bytes.size()
                   ? std::string(bytes.begin() + static_cast<std::ptrdiff_t>(nFrom), bytes.end())
                   : std::string();
    }

    CLoggerPage* page = nullptr;
};

TEST_F(LoggerWindowTest, EditedIdAndUrlAreWrittenAloneAndTheReadAfterLeavesTheTabClean) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger")));
    Control<CPropertySheetBase>(CMainDlg::IDC_SHEET)->SetActivePage(page);
    EXPECT_EQ(page->SummaryText(), QStringLiteral("Probe will upload 24 readings every 6 hours "));

    auto* pId = PageControl<QLineEdit>(CLoggerPage::IDC_LOGGER_ID);
    pId->selectAll();
    QTest::keyClicks(pId, QStringLiteral("SOUTH_07"));
    // The URL through the dialog, as the user edits it.
    QTimer::singleShot(0, [] {
        auto* pDialog = qobject_cast<CUrlDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDialog, nullptr);
        pDialog->findChild<QLineEdit*>(QStringLiteral("idc%1").arg(CUrlDialog::IDC_PATH))
            ->setText(QStringLiteral("/uploads/south 7"));
        pDialog->accept();
    });
    PageControl<QPushButton>(CLoggerPage::IDC_EDIT_URL)->click();
    const std::string url = "ftp://northfield:field03@ftp.example.net/uploads/south%207";
    EXPECT_EQ(PageControl<QLineEdit>(CLoggerPage::IDC_URL)->text().toStdString(), url);
    ASSERT_TRUE(WaitFor([&] { return TabText() == QStringLiteral("Logger *"); }));

    const std::size_t nBefore = Transcript().size();
    auto* pWrite = Control<QPushButton>(CMainDlg::IDC_WRITE);
    ASSERT_TRUE(pWrite->isEnabled());
    pWrite->click();
    ASSERT_TRUE(WaitForReads(2)) << LogText();

    // The logger's writes are exactly the two edited values.
    std::vector<REQUESTSTRUCT> writes;
    for (const REQUESTSTRUCT& r : RequestsFrom(nBefore))
        if (r.strCommand == "UNM" || r.strCommand == "URL" || r.strCommand == "URT" ||
            r.strCommand == "UPL" || r.strCommand == "UPD" || r.strCommand == "UPS" ||
            r.strCommand == "upf" || (r.strCommand == "B" && r.payload.size() > 1 && r.payload[1] == 0x02))
            writes.push_back(r);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].strCommand, "UNM");
    EXPECT_EQ(Text(writes[0].payload, 3), "\"SOUTH_07\"");
    EXPECT_EQ(writes[1].strCommand, "URL");
    EXPECT_EQ(writes[1].payload[3], 0);
    EXPECT_EQ(writes[1].payload[4], 0) << "token 0 stores the URL";
    EXPECT_EQ(Text(writes[1].payload, 5), "\"" + url + "\"");

    // The read that follows shows what the probe now holds, and nothing is left to write.
    EXPECT_EQ(page->Record().settings.strLoggerId, "SOUTH_07");
    EXPECT_EQ(page->Record().settings.strDestinationUrl, url);
    EXPECT_EQ(pId->text(), QStringLiteral("SOUTH_07"));
    EXPECT_EQ(TabText(), QStringLiteral("Logger"));
    EXPECT_FALSE(page->IsPageDirty());
    const auto labels = page->findChildren<QLabel*>();
    EXPECT_TRUE(
        std::none_of(labels.begin(), labels.end(), [](QLabel* p) { return p->text().endsWith(" *"); }));
    EXPECT_EQ(Control<QComboBox>(CMainDlg::IDC_ID)->currentText(), QStringLiteral("SOUTH_07"));
    EXPECT_FALSE(pWrite->isEnabled());
}

// A logger ID against the rule (as a file restored into the page may bring it) is told before the
// user is asked to confirm the write, and nothing is written.
TEST_F(LoggerWindowTest, AnInvalidIdIsToldBeforeTheWriteConfirmation) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger")));
    EXPECT_EQ(PageControl<QLineEdit>(CLoggerPage::IDC_LOGGER_ID)->text(), QStringLiteral("NORTHFIELD_03"));
    PageControl<QLineEdit>(CLoggerPage::IDC_LOGGER_ID)->setText(QStringLiteral("SOUTH-07"));
    ASSERT_TRUE(WaitFor([&] { return TabText() == QStringLiteral("Logger *"); }));
    const std::size_t nLogFrom = LogText().size();
    const std::size_t nBefore = Transcript().size();
    dlg->OnWriteButton();
    QTest::qWait(300);
    const std::string log = LogText().substr(nLogFrom);
    const std::size_t nRefused =
        log.find("Logger Id can only contain alpha-numeric characters and underscore");
    ASSERT_NE(nRefused, std::string::npos) << log;
    EXPECT_EQ(log.find("Are you sure you want to write"), std::string::npos) << log;
    for (const REQUESTSTRUCT& r : RequestsFrom(nBefore))
        EXPECT_TRUE(r.strCommand.empty() || !std::isupper(static_cast<unsigned char>(r.strCommand[0])))
            << r.strCommand;
    EXPECT_EQ(PageControl<QLineEdit>(CLoggerPage::IDC_LOGGER_ID)->text(), QStringLiteral("SOUTH-07"));
}

TEST_F(LoggerWindowTest, DeleteReadingsRepeatsUntilTheProbeIsDoneAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(
        ConnectAndRead(Profile("logger", {{"\"deleteNotYet\": 2", "\"deleteNotYet\": 3"}})));
    const std::size_t nBefore = Transcript().size();
    PageControl<QPushButton>(CLoggerPage::IDC_DELETE_READINGS)->click(); // the question takes OK
    auto* pProgress = Control<QLabel>(CMainDlg::IDC_PROGRESS);
    ASSERT_TRUE(WaitFor([&] { return pProgress->text() == QStringLiteral("Data files deleted"); }))
        << LogText();
    EXPECT_TRUE(WaitFor([&] { return dlg->State().IsIdle(); }));

    std::vector<REQUESTSTRUCT> deletes;
    for (const REQUESTSTRUCT& r : RequestsFrom(nBefore))
        if (r.strCommand == "upf")
            deletes.push_back(r);
    ASSERT_EQ(deletes.size(), 4u) << "three answers of \"not yet\", then done";
    for (const REQUESTSTRUCT& r : deletes)
        EXPECT_EQ(r.payload, (std::vector<std::uint8_t>{'u', 'p', 'f', 0, 0}));
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled());

    // A server response a worker reports to the window reaches the page's box.
    dlg->Listener().OnServerResponse("42 Test file transferred");
    auto* pResponse = PageControl<QLineEdit>(CLoggerPage::IDC_LAST_RESPONSE);
    EXPECT_TRUE(WaitFor([&] { return pResponse->text() == QStringLiteral("42 Test file transferred"); }));
    EXPECT_FALSE(page->IsPageDirty());
    const std::string log = LogText();
    EXPECT_NE(log.find("[Delete Readings]"), std::string::npos);
    EXPECT_NE(log.find("This command will delete all stored readings on your probe"), std::string::npos);
}

TEST_F(LoggerWindowTest, ADeletionTheProbeRefusesIsReportedAndHandsTheWindowBack) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger", {{"\"UPL\", \"upf\",", "\"UPL\","}})));
    CShownMessages shown;
    PageControl<QPushButton>(CLoggerPage::IDC_DELETE_READINGS)->click();
    ASSERT_TRUE(WaitFor([&] { return dlg->State().IsIdle(); })) << LogText();
    ASSERT_TRUE(WaitFor([&] { return Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled(); }));
    EXPECT_TRUE(shown.Take().contains(QStringLiteral(
        "An unsupported command was sent to the probe while flushing or purging stored data")));
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_PROGRESS)->text(), QString());
    EXPECT_TRUE(dlg->IsConnected());
}

} // namespace
