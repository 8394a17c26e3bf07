/*
 * Tests the main window's start-up, its exit paths, and the shared message box, single-instance
 * and help classes it uses. MainWindowTest clears the stored settings and points XDG_STATE_HOME
 * into a temporary directory before each test. Its Start parses the arguments into a new window's
 * options, hands the same arguments over as its command line, and runs pending events before the
 * test looks at the window. Log files are read back through LogTexts, which drops each line's time
 * stamp so lines can be compared exactly.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "app/CCommandLineParser.h"
#include "shell/CMessageBox.h"
#include "shell/CSettingsStore.h"
#include "shell/CSingleInstance.h"
#include "window/CHelpViewer.h"
#include "window/CMainDlg.h"

namespace {

// Returns an empty string when the file cannot be opened, so a missing log reaches LogTexts as one
// empty line rather than an error.
QString ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Lines of the log file without their time stamps.
QStringList LogTexts(const QString& path) {
    QStringList texts;
    // Splits on CRLF only, so a file with bare line feeds would come back as a single line; the
    // loop variable is a copy because remove changes it.
    for (QString line : ReadAll(path).split(QStringLiteral("\r\n"))) {
        // Static, so the pattern is built once; it is anchored at the start and removes a
        // "YYYY-MM-DD hh:mm:ss " prefix, leaving lines without one untouched.
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
        texts << line.remove(stamp);
    }
    return texts;
}

// Looks a control up by its object name, "idc" followed by the id, and returns null if no child of
// type T has that name.
template <typename T> T* Control(CMainDlg& dlg, int nId) {
    return dlg.findChild<T*>(QStringLiteral("idc%1").arg(nId));
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the stored settings makes each test start from defaults, so a baud index or
        // placement stored by an earlier test cannot leak in.
        QSettings(QStringLiteral("Torvak"), QStringLiteral("Vendrix")).clear();
        // Points the state directory at the temporary directory, so state files written by the
        // window stay inside this test's directory.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
        logPath = dir.filePath(QStringLiteral("vendrix.log"));
    }

    // Parses the arguments into a new window and lets it finish its start-up.
    std::unique_ptr<CMainDlg> Start(std::vector<std::string> args) {
        auto dlg = std::make_unique<CMainDlg>();
        // The parser fills the window's options first; SetCommandLine then receives the raw
        // arguments, which show up in the log header (see the header check in the first test).
        CCommandLineParser::Parse(args, dlg->Options());
        QStringList qargs;
        for (const auto& a : args)
            qargs << QString::fromStdString(a);
        dlg->SetCommandLine(qargs);
        // Lets posted events run, so start-up work such as reporting command-line errors has
        // happened before Start returns.
        QCoreApplication::processEvents();
        return dlg;
    }

    QTemporaryDir dir;
    QString logPath;
};

TEST_F(MainWindowTest, CommandLineErrorsAreShownOnceAndLoggedWithTheAnswer) {
    // Both values are out of range: 10 is above retries' 0..9 and 600 is above the preamble's
    // 0..500 milliseconds, giving one box with two errors.
    auto dlg = Start({"/retries:10", "/preamble:50,600", "/log:" + logPath.toStdString()});
    dlg->CloseLog();

    const QStringList lines = LogTexts(logPath);
    // On failure, prints the whole log so the test output shows what was actually written.
    ASSERT_GE(lines.size(), 4) << ReadAll(logPath).toStdString();
    EXPECT_EQ(lines[0], QString()); // the empty line before the header
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" (1.0.0.1) /retries:10 /preamble:50,600 /log:")))
        << lines[1].toStdString();
    // The box's text is one log line: its line feeds become blanks.
    EXPECT_EQ(lines[2], QStringLiteral("Error on command-line: /RETRIES: valid range is 0..9 "
                                       "/PREAMBLE: valid range is 0..500 milliseconds"));
    // Without a display the box takes its only button, and its answer is logged on the line after
    // its text.
    EXPECT_EQ(lines[3], QStringLiteral("[OK]"));
    EXPECT_TRUE(ReadAll(logPath).contains(
        QStringLiteral("Error on command-line: /RETRIES: valid range is 0..9 /PREAMBLE:")));
}

TEST_F(MainWindowTest, ProductionModeShowsInTheStatusFromTheStart) {
    // Runs both modes in one test; SCOPED_TRACE tags each failure with the mode that produced it.
    for (const bool bProduction : {false, true}) {
        SCOPED_TRACE(bProduction);
        auto dlg = Start(bProduction ? std::vector<std::string>{"/tmlprod"} : std::vector<std::string>{});
        EXPECT_EQ(Control<QLabel>(*dlg, CMainDlg::IDC_STATUS)->text(),
                  bProduction ? QStringLiteral("Not Connected TMLPROD") : QStringLiteral("Not Connected"));
    }
}

TEST_F(MainWindowTest, StartupOptionsFillAndLockTheCommunicationBoxes) {
    auto dlg = Start({"/port:/dev/ttyUSB0", "/baud:115200", "/id:LOG42"});
    auto* pPort = Control<QComboBox>(*dlg, CMainDlg::IDC_PORT);
    auto* pBaud = Control<QComboBox>(*dlg, CMainDlg::IDC_BAUD);
    auto* pId = Control<QComboBox>(*dlg, CMainDlg::IDC_ID);
    EXPECT_EQ(pPort->currentText(), QStringLiteral("/dev/ttyUSB0")); // case kept
    // The baud list still holds its seven entries when the rate comes from the command line.
    EXPECT_EQ(pBaud->count(), 7);
    EXPECT_EQ(pBaud->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(pId->currentText(), QStringLiteral("LOG42"));
    EXPECT_FALSE(pPort->isEnabled());
    EXPECT_FALSE(pBaud->isEnabled());
    EXPECT_FALSE(pId->isEnabled());
    EXPECT_EQ(Control<QLabel>(*dlg, CMainDlg::IDC_STATUS)->text(), QStringLiteral("Not Connected"));
}

TEST_F(MainWindowTest, WithoutOptionsTheStoredSelectionsComeBack) {
    // Index 2 of the baud list is 9600, as the check below expects.
    CSettingsStore::SetBaudRateIndex(2);
    CSettingsStore::SetLoggerIdHistory({QStringLiteral("A1"), QStringLiteral("B2")});
    auto dlg = Start({});
    auto* pBaud = Control<QComboBox>(*dlg, CMainDlg::IDC_BAUD);
    EXPECT_EQ(pBaud->currentText(), QStringLiteral("9600"));
    EXPECT_TRUE(pBaud->isEnabled());
    auto* pId = Control<QComboBox>(*dlg, CMainDlg::IDC_ID);
    EXPECT_EQ(pId->count(), 2);
    EXPECT_EQ(pId->lineEdit()->maxLength(), 16);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vendrix"));
}

TEST_F(MainWindowTest, WindowKeepsItsWidthAndGrowsAtMostFourTimesInHeight) {
    auto dlg = Start({});
    const QSize initial = dlg->size();
    EXPECT_EQ(dlg->minimumSize(), initial);
    EXPECT_EQ(dlg->maximumWidth(), initial.width());
    EXPECT_EQ(dlg->maximumHeight(), initial.height() * 4);
}

TEST_F(MainWindowTest, ExitStoresThePlacementAndEndSessionReportsFailure) {
    {
        auto dlg = Start({"/log:" + logPath.toStdString()});
        dlg->show();
        // An end of session gives exit code -1 and still stores the window's placement.
        dlg->OnEndSession();
        EXPECT_EQ(dlg->ExitCode(), -1);
        EXPECT_FALSE(CSettingsStore::Placement().isEmpty());
    }
    // The first window has been destroyed here, and the end of session must not have logged an
    // "[Exit]" line.
    EXPECT_FALSE(LogTexts(logPath).contains(QStringLiteral("[Exit]")));
    auto dlg = Start({});
    // The Exit button, unlike the end of session, gives exit code 0 and an accepted dialog.
    Control<QPushButton>(*dlg, CMainDlg::IDC_EXIT)->click();
    EXPECT_EQ(dlg->ExitCode(), 0);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

struct BoxCase {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    const char* answer;
};

TEST(MessageBoxTest, HeadlessBoxesTakeTheDefaultAndLogTextThenAnswer) {
    // With no default button, the expected answer is the first button in the set: OK for Ok alone,
    // Yes for Yes|No.
    const BoxCase cases[] = {
        {QMessageBox::Ok, QMessageBox::NoButton, "[OK]"},
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, "[No]"},
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, "[Yes]"},
        {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel, "[Cancel]"},
        {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Ignore, "[Ignore]"},
    };
    ASSERT_TRUE(CMessageBox::IsHeadless());
    for (const BoxCase& c : cases) {
        QStringList logged;
        // Each case gets a fresh capture list; the function is reset after the loop so nothing
        // later writes into a list that no longer exists.
        CMessageBox::SetLogFunction([&](const QString& t) { logged << t; });
        const auto answer = CMessageBox::Show(nullptr, QStringLiteral("Question?"), QStringLiteral("Vendrix"),
                                              c.buttons, c.defaultButton);
        EXPECT_EQ(logged, QStringList({QStringLiteral("Question?"), QString::fromLatin1(c.answer)}));
        EXPECT_EQ(CMessageBox::AnswerText(answer), QString::fromLatin1(c.answer));
    }
    CMessageBox::SetLogFunction({});
}

TEST(SingleInstanceTest, SecondCopyIsRefusedAndAsksTheFirstToRaise) {
    QTemporaryDir runtime;
    // Both instances run with the runtime directory set to a fresh temporary directory, so no
    // other running copy takes part.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    CSingleInstance first(QStringLiteral("Vendrix Test Instance"));
    ASSERT_TRUE(first.Acquire());
    QSignalSpy raised(&first, &CSingleInstance::raiseRequested);

    CSingleInstance second(QStringLiteral("Vendrix Test Instance"));
    EXPECT_FALSE(second.Acquire());
    // Waits up to 2000 ms for the refused second copy's request to reach the first.
    EXPECT_TRUE(raised.wait(2000));
}

TEST(HelpTopics, EveryPagesTopicLoadsAndIsNotEmpty) {
    // The topics are compiled into the program's static library: they exist only once registered.
    const int topics[] = {CMainDlg::kMainHelpTopic, 130, 132, 141, 145, 150, 152, 154, 157, 204, 205, 209};
    CHelpViewer viewer;
    for (int nTopic : topics) {
        SCOPED_TRACE(nTopic);
        EXPECT_TRUE(CHelpViewer::HasTopic(nTopic));
        EXPECT_TRUE(viewer.ShowTopicPage(nTopic));
        EXPECT_FALSE(viewer.DocumentText().trimmed().isEmpty());
    }
    // An unknown topic falls back to the main one instead of a blank page.
    EXPECT_FALSE(CHelpViewer::HasTopic(999));
    // An unknown topic still returns true, because the viewer shows the main topic instead.
    EXPECT_TRUE(viewer.ShowTopicPage(999));
    EXPECT_FALSE(viewer.DocumentText().trimmed().isEmpty());
}

// F1 (the Help menu's "Help Topics" key) opens the help, and a topic's "Back to the main window"
// link does what it says: the viewer closes and the window it was opened from is in front again.
TEST_F(MainWindowTest, F1OpensTheHelpAndItsBackLinkReturnsToTheWindow) {
    auto dlg = Start({});
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // Returns the first visible help viewer among the top-level widgets, or null if none is shown.
    auto viewer = [] {
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            if (auto* pViewer = qobject_cast<CHelpViewer*>(pWidget); pViewer && pViewer->isVisible())
                return pViewer;
        // The cast gives both return statements the same type, so the lambda's return type can be
        // deduced.
        return static_cast<CHelpViewer*>(nullptr);
    };
    ASSERT_EQ(viewer(), nullptr);
    // F1 is sent to a child button of the active window, so whatever handles the key must act for
    // the whole window, not only for the focused control.
    QTest::keyClick(Control<QPushButton>(*dlg, CMainDlg::IDC_CONNECT), Qt::Key_F1);
    CHelpViewer* pViewer = viewer();
    ASSERT_NE(pViewer, nullptr) << "F1 opened no help";
    EXPECT_TRUE(pViewer->DocumentText().startsWith(QStringLiteral("Vendrix")));

    // A page's topic: its general-help link opens the main topic, its back link closes the viewer.
    pViewer->ShowTopicPage(154);
    auto* pBrowser = pViewer->findChild<QTextBrowser*>();
    ASSERT_NE(pBrowser, nullptr);
    QMap<QString, QString> links; // link text -> target
    // Collects every anchor fragment of the page as link text and target; if two links share a
    // text, the later one wins.
    for (QTextBlock block = pBrowser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                links[it.fragment().text()] = it.fragment().charFormat().anchorHref();
    ASSERT_TRUE(links.contains(QStringLiteral("General help"))) << links.keys().join('|').toStdString();
    ASSERT_TRUE(links.contains(QStringLiteral("Back to the main window")));
    // Emitting the signal directly acts like a click on the link without placing the mouse over
    // it.
    emit pBrowser->anchorClicked(QUrl(links[QStringLiteral("General help")]));
    EXPECT_TRUE(pViewer->DocumentText().startsWith(QStringLiteral("Vendrix")));
    EXPECT_TRUE(pViewer->isVisible());
    // The general-help link replaced the page with the main topic, so topic 154 is loaded again;
    // the targets collected earlier stay valid.
    pViewer->ShowTopicPage(154);
    emit pBrowser->anchorClicked(QUrl(links[QStringLiteral("Back to the main window")]));
    EXPECT_EQ(viewer(), nullptr) << "the help stays in front";
}

} // namespace
