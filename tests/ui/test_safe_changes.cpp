// Safe configuration changes through the main window, against the simulator: the preview before a
// file reaches the pages, the automatic backup before every write and the revert to it, the read
// after a write compared with what was written, and another probe's identity left with that probe.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "controller/CBackupRestore.h"
#include "controller/CProbeConfigPlan.h"
#include "controller/CSessionState.h"
#include "model/CBackupHistory.h"
#include "model/CBackupStore.h"
#include "model/CConfigDiff.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"
#include "pages/CConfigurationPage.h"
#include "pages/CLoggerPage.h"
#include "window/CBackupRestoreController.h"
#include "window/CPageTransfer.h"
#include "window/CRestorePreviewDialog.h"
#include "window/CRevertDialog.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kSerial = "LGR12A20417";

class SafeChangesTest : public uitest::CWindowTestBase {
protected:
    void TearDown() override {
        CWindowTestBase::TearDown();
        CBackupRestoreController::SetChoosers({});
        CRestorePreviewDialog::SetAnswerer({});
        CRevertDialog::SetAnswerer({});
    }

    void ConnectTo(const std::vector<std::string>& simArgs = {}) {
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("logger"), {}, simArgs));
        ASSERT_TRUE(uitest::WaitFor([&] { return Ready(); }, 60s));
    }

    // What the pages hold now, as a backup would save it.
    CONFIGFILESTRUCT PagesNow() const {
        return CProbeConfigPlan::Backup(dlg->State().Profile(), CPageTransfer::PageValues(dlg->PageSet()));
    }

    // The probe's configuration saved to a file, changed by edit, and chosen for the next restore.
    template <typename Edit> QString EditedBackup(Edit edit) {
        const QString path = dir.filePath(QStringLiteral("edited.cfg"));
        CONFIGFILESTRUCT config = PagesNow();
        edit(config);
        CConfigurationWriter writer;
        EXPECT_TRUE(writer.Save(path.toStdString(), config)) << writer.ErrorText();
        CBackupRestoreController::CHOOSERSSTRUCT choosers;
        choosers.openFile = [path](const QString&) { return path; };
        CBackupRestoreController::SetChoosers(choosers);
        return path;
    }

    static SENSORINFOSTRUCT& Sensor(CONFIGFILESTRUCT& config, int nAddress) {
        for (SENSORINFOSTRUCT& sensor : config.aSensors)
            if (sensor.byAddress == nAddress)
                return sensor;
        ADD_FAILURE() << "no sensor " << nAddress;
        return config.aSensors.front();
    }

    // The preview's answer: its lines are kept, the identity box set, then Load or Cancel.
    void AnswerPreview(bool bLoad, bool bTickIdentity = false) {
        CRestorePreviewDialog::SetAnswerer([this, bLoad, bTickIdentity](CRestorePreviewDialog& dialog) {
            previewShown = true;
            identityOffered = dialog.IdentityBox() != nullptr;
            if (bTickIdentity && dialog.IdentityBox())
                dialog.IdentityBox()->setChecked(true);
            previewLines = dialog.Lines();
            previewDiffs = dialog.Differences();
            bLoad ? dialog.accept() : dialog.reject();
        });
    }

    void Restore() { Control<QPushButton>(CMainDlg::IDC_RESTORE)->click(); }
    void Write() {
        ASSERT_TRUE(Control<QPushButton>(CMainDlg::IDC_WRITE)->isEnabled()) << LogText();
        Control<QPushButton>(CMainDlg::IDC_WRITE)->click();
        ASSERT_TRUE(uitest::WaitFor([&] { return !dlg->State().IsIdle(); }, 5s) || Ready());
        ASSERT_TRUE(uitest::WaitFor([&] { return Ready(); }, 90s)) << LogText();
    }
    bool Ready() const {
        return dlg->State().IsIdle() && Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled();
    }
    std::vector<std::string> Backups() const {
        return CBackupStore(CBackupStore::DefaultRoot()).List(kSerial);
    }

    bool previewShown = false;
    bool identityOffered = false;
    QStringList previewLines;
    std::vector<CONFIGDIFFSTRUCT> previewDiffs;
};

TEST_F(SafeChangesTest, PreviewListsExactlyWhatTheLoadChangesAndCancelChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo());
    EditedBackup([](CONFIGFILESTRUCT& config) {
        Sensor(config, 2).fDepth = 45.0f;
        Sensor(config, 3).fA = 0.5f;
        config.internet->strDestinationUrl = "ftp://northfield:field03@ftp.example.net/other";
    });
    const CONFIGFILESTRUCT before = PagesNow();

    AnswerPreview(false);
    Restore();
    ASSERT_TRUE(previewShown);
    EXPECT_EQ(previewLines.join('\n').toStdString(),
              "Configuration, Sensor 2 depth: probe 20.0, file 45.0\n"
              "Configuration, Sensor 3 A: probe 0.1098, file 0.5\n"
              // The preview may be on a shared screen: the URL's password is never shown.
              "Logger, Destination URL: probe ftp://northfield:***@ftp.example.net/uploads/northfield, file "
              "ftp://northfield:***@ftp.example.net/other");
    EXPECT_FALSE(identityOffered) << "the file is this probe's own";
    EXPECT_TRUE(CConfigDiff::Compare(before, PagesNow()).empty()) << "Cancel loads nothing";
    EXPECT_FALSE(Page<CConfigurationPage>()->IsPageDirty());
    EXPECT_NE(LogText().find("[Cancel]"), std::string::npos);

    AnswerPreview(true);
    Restore();
    // What the load did to the pages is what the preview said, field for field.
    EXPECT_EQ(CConfigDiff::Compare(before, PagesNow()), previewDiffs);
    EXPECT_TRUE(Page<CConfigurationPage>()->IsPageDirty());
    const std::string log = LogText();
    for (const QString& line : previewLines)
        EXPECT_NE(log.find(line.toStdString()), std::string::npos) << "the log holds " << line.toStdString();

    // Loaded once more, the same file has nothing left to change, and says so.
    Restore();
    EXPECT_EQ(previewLines.join('\n').toStdString(), CConfigDiff::NO_DIFFERENCES_TEXT);
}

TEST_F(SafeChangesTest, AnotherProbesFileKeepsTheLoggerIdUnlessIdentityIsIncluded) {
    struct CASESTRUCT {
        bool bInclude;
        const char* szLoggerIdAfter;
    };
    for (const CASESTRUCT& c : {CASESTRUCT{false, "NORTHFIELD_03"}, CASESTRUCT{true, "SOUTHFIELD_09"}}) {
        SCOPED_TRACE(c.bInclude ? "identity included" : "identity kept");
        ASSERT_NO_FATAL_FAILURE(ConnectTo());
        EditedBackup([](CONFIGFILESTRUCT& config) {
            config.probe->strSerial = "LGR12A99999";
            config.internet->strLoggerId = "SOUTHFIELD_09";
            Sensor(config, 2).fDepth = 45.0f;
        });
        AnswerPreview(true, c.bInclude);
        Restore();
        ASSERT_TRUE(identityOffered);
        const bool bListsId = previewLines.join('\n').contains(QStringLiteral("Logger ID"));
        EXPECT_EQ(bListsId, c.bInclude) << previewLines.join('\n').toStdString();
        EXPECT_TRUE(previewLines.join('\n').contains(QStringLiteral("Sensor 2 depth")));
        EXPECT_EQ(Page<CLoggerPage>()->Record().settings.strLoggerId, c.szLoggerIdAfter);
        dlg->OnExit();
        dlg.reset();
    }
}

TEST_F(SafeChangesTest, EveryWriteLeavesABackupAndRevertBringsTheLastOneBack) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo());
    ASSERT_TRUE(Backups().empty());
    EditedBackup([](CONFIGFILESTRUCT& config) { Sensor(config, 2).fDepth = 45.0f; });
    AnswerPreview(true);
    Restore();
    ASSERT_NO_FATAL_FAILURE(Write());

    // The backup holds the probe as it was before the write, in a folder and file of the owner's.
    std::vector<std::string> backups = Backups();
    ASSERT_EQ(backups.size(), 1u) << LogText();
    EXPECT_EQ(fs::status(backups[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fs::path(backups[0]).parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    CConfigurationReader reader;
    ASSERT_TRUE(reader.Load(backups[0])) << reader.ErrorText();
    CONFIGFILESTRUCT saved = reader.Configuration();
    EXPECT_EQ(Sensor(saved, 2).fDepth, 20.0f);
    EXPECT_NE(LogText().find("Automatic backup saved to " + backups[0]), std::string::npos);
    EXPECT_FALSE(Page<CConfigurationPage>()->IsPageDirty()) << "the probe kept what was written";

    // Revert: the newest backup goes through the preview into the pages, and a write puts it back;
    // that write leaves its own backup beside the first.
    dlg->findChild<QAction*>(QStringLiteral("actionRevert"))->trigger();
    EXPECT_EQ(previewLines.join('\n').toStdString(), "Configuration, Sensor 2 depth: probe 45.0, file 20.0");
    ASSERT_NO_FATAL_FAILURE(Write());
    backups = Backups();
    ASSERT_EQ(backups.size(), 2u);
    ASSERT_TRUE(reader.Load(backups[0]));
    saved = reader.Configuration();
    EXPECT_EQ(Sensor(saved, 2).fDepth, 45.0f) << "the newest backup is the state before the revert's write";
    CONFIGFILESTRUCT now = PagesNow();
    EXPECT_EQ(Sensor(now, 2).fDepth, 20.0f) << "read back from the probe after the write";

    // The revert's own backup says which backup it went back to.
    const std::string strFirst = fs::path(backups[1]).filename().string();
    EXPECT_EQ(CBackupHistory::RevertOf(backups[0]), strFirst);
    EXPECT_EQ(CBackupHistory::RevertOf(backups[1]), "");

    // Reverting again offers the backup from before the change, not the revert's own: the 45 the
    // first revert undid does not come back. The person sees every backup, newest first.
    QStringList revertLines;
    std::optional<std::size_t> offered;
    std::optional<std::size_t> choose;
    CRevertDialog::SetAnswerer([&](CRevertDialog& dialog) {
        revertLines = dialog.Lines();
        offered = dialog.Chosen();
        if (!choose) {
            dialog.List()->expandAll();
            EXPECT_TRUE(dialog.grab().save(QDir(QStringLiteral(VENDRIX_BIN_DIR "/.."))
                                               .absoluteFilePath(QStringLiteral("revert-dialog.png"))));
        }
        if (choose)
            dialog.Choose(*choose);
        dialog.accept();
    });
    QAction* pRevert = dlg->findChild<QAction*>(QStringLiteral("actionRevert"));
    pRevert->trigger();
    EXPECT_EQ(offered, std::optional<std::size_t>(1));
    ASSERT_EQ(revertLines.size(), 2);
    EXPECT_TRUE(
        revertLines[0].endsWith(QString::fromStdString("(" + CBackupHistory::RevertText(strFirst) + ")")))
        << revertLines[0].toStdString();
    EXPECT_TRUE(revertLines[1].startsWith(QStringLiteral("* ")) &&
                revertLines[1].contains(QStringLiteral("then changed: Sensor 2 depth 20.0 -> 45.0")))
        << revertLines[1].toStdString();
    EXPECT_EQ(previewLines.join('\n').toStdString(), CConfigDiff::NO_DIFFERENCES_TEXT);
    EXPECT_FALSE(Page<CConfigurationPage>()->IsPageDirty());

    // Any backup can be chosen: the revert's own one brings the 45 back, on purpose.
    choose = 0;
    pRevert->trigger();
    EXPECT_EQ(previewLines.join('\n').toStdString(), "Configuration, Sensor 2 depth: probe 20.0, file 45.0");
}

// The status line's last field says what finished and how it went; while a read fills the sensor
// table, the empty table says so rather than asking to connect.
TEST_F(SafeChangesTest, EveryCommandEndsWithAWordOnTheStatusLine) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo());
    auto* pOutcome = Control<QLabel>(CMainDlg::IDC_STATUS2);
    const QString backupFile = dir.filePath(QStringLiteral("manual.cfg"));
    QString tableDuringRead;
    struct CASESTRUCT {
        const char* szCommand;
        std::function<void()> run;
        const char* szOutcome;
    } const cases[] = {
        {"Backup Configuration",
         [&] {
             CBackupRestoreController::CHOOSERSSTRUCT choosers;
             choosers.saveFile = [backupFile](const QString&, const QString&) { return backupFile; };
             CBackupRestoreController::SetChoosers(choosers);
             Control<QPushButton>(CMainDlg::IDC_BACKUP)->click();
         },
         "Backed up to manual.cfg"},
        {"Write To Probe",
         [&] {
             EditedBackup([](CONFIGFILESTRUCT& config) { Sensor(config, 2).fDepth = 45.0f; });
             AnswerPreview(true);
             Restore();
             Control<QPushButton>(CMainDlg::IDC_WRITE)->click();
             ASSERT_TRUE(uitest::WaitFor(
                 [&] { return dlg->Workflow().Running() == CWorkflowController::WORKFLOW_READ; }, 60s))
                 << LogText();
             tableDuringRead = Page<CConfigurationPage>()->EmptyText();
             ASSERT_TRUE(uitest::WaitFor([&] { return Ready(); }, 90s)) << LogText();
         },
         "Write verified: the probe holds every value written."},
        {"Auto-detect Sensors",
         [&] {
             Control<QPushButton>(CMainDlg::IDC_AUTODETECT)->click();
             ASSERT_TRUE(uitest::WaitFor([&] { return !Ready(); }, 5s));
             ASSERT_TRUE(uitest::WaitFor([&] { return Ready(); }, 90s)) << LogText();
         },
         "Auto-detect finished: 12 sensor(s) found."},
        {"Baud rate",
         [&] {
             auto* pBaud = Control<QComboBox>(CMainDlg::IDC_BAUD);
             const int n38400 = pBaud->findText(QStringLiteral("38400"));
             pBaud->setCurrentIndex(n38400);
             emit pBaud->activated(n38400);
             ASSERT_TRUE(uitest::WaitFor(
                 [&] {
                     return Ready() && !pOutcome->text().isEmpty() &&
                            pOutcome->text().startsWith(QStringLiteral("Baud"));
                 },
                 20s))
                 << LogText();
         },
         "Baud rate changed to 38400."},
    };
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.szCommand);
        ASSERT_NO_FATAL_FAILURE(c.run());
        EXPECT_EQ(pOutcome->text().toStdString(), c.szOutcome) << LogText();
    }
    EXPECT_EQ(tableDuringRead.toStdString(), "Reading the sensors from the probe...");
}

// A port that goes away takes the pages with it: the edits the probe never received are counted,
// kept in a configuration file on request, and that file restores them after the reconnect.
TEST_F(SafeChangesTest, ALostConnectionOffersToKeepTheUnsavedChangesInAFileRestoreLoads) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo());
    EditedBackup([](CONFIGFILESTRUCT& config) {
        Sensor(config, 2).fDepth = 45.0f;
        config.internet->strLoggerId = "NORTHFIELD_04";
    });
    AnswerPreview(true);
    Restore();
    ASSERT_TRUE(Page<CConfigurationPage>()->IsPageDirty());
    const QString kept = dir.filePath(QStringLiteral("kept.cfg"));
    CBackupRestoreController::CHOOSERSSTRUCT choosers;
    choosers.saveFile = [kept](const QString&, const QString&) { return kept; };
    CBackupRestoreController::SetChoosers(choosers);

    const std::string port = dlg->State().ConnectRequest().strPortName;
    {
        uitest::CShownMessages shown;
        sim->Signal(SIGTERM);
        sim->Wait(5s);
        ASSERT_TRUE(uitest::WaitFor([&] { return !dlg->IsConnected(); }, 10s)) << LogText();
        EXPECT_EQ(
            shown.Take(),
            QStringList{QString::fromStdString(
                "Lost the connection: the port " + port +
                " was closed or unplugged.\n\n2 change(s) were not written to the probe. Save them to a "
                "file? After you reconnect, Restore Configuration loads it.")});
    }
    ASSERT_TRUE(QFileInfo::exists(kept)) << LogText();
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_STATUS2)->text(),
              QStringLiteral("Lost the connection; the unsaved changes are in ") +
                  QFileInfo(kept).absoluteFilePath());

    // Back on the probe, the file goes through the preview like any other and brings both edits.
    dlg->OnExit();
    dlg.reset();
    ASSERT_NO_FATAL_FAILURE(ConnectTo());
    choosers.openFile = [kept](const QString&) { return kept; };
    CBackupRestoreController::SetChoosers(choosers);
    AnswerPreview(true);
    Restore();
    EXPECT_EQ(previewLines.join('\n').toStdString(),
              "Configuration, Sensor 2 depth: probe 20.0, file 45.0\n"
              "Logger, Logger ID: probe NORTHFIELD_03, file NORTHFIELD_04");
}

// A field the probe answers OK to but does not keep, on three pages.
struct NOTKEPTCASESTRUCT {
    const char* szName;
    const char* szIgnored; // the simulator's --ignore-write field
    const char* szLine;    // what the message and the log say
};

void PrintTo(const NOTKEPTCASESTRUCT& c, std::ostream* pOut) {
    *pOut << c.szName;
}

class NotKeptTest : public SafeChangesTest, public ::testing::WithParamInterface<NOTKEPTCASESTRUCT> {};

TEST_P(NotKeptTest, AValueTheProbeDidNotKeepIsNamedAndStaysUnsaved) {
    const NOTKEPTCASESTRUCT& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ConnectTo({"--ignore-write", c.szIgnored}));
    uitest::CShownMessages shown;
    EditedBackup([](CONFIGFILESTRUCT& config) {
        Sensor(config, 2).fDepth = 45.0f;
        Sensor(config, 3).fDepth = 50.0f;
        config.internet->strLoggerId = "NORTHFIELD_04";
        config.clockInterval->dwInterval = 600;
    });
    AnswerPreview(true);
    Restore();
    shown.Take();
    ASSERT_NO_FATAL_FAILURE(Write());

    const QStringList shownTexts = shown.Take();
    ASSERT_EQ(shownTexts.size(), 1) << shownTexts.join('\n').toStdString();
    EXPECT_TRUE(shownTexts[0].endsWith(QString::fromLatin1(c.szLine))) << shownTexts[0].toStdString();
    EXPECT_NE(LogText().find(c.szLine), std::string::npos);

    // Only the dropped field waits for the next write, as the user left it; the rest was kept.
    const CONFIGFILESTRUCT now = PagesNow();
    const std::vector<CONFIGDIFFSTRUCT> unsaved =
        CConfigDiff::Compare(now, dlg->Workflow().LastRead().Config());
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(CConfigDiff::NotKeptLine(unsaved[0]), c.szLine) << "the page holds what was written";
    const auto pages = dlg->Pages();
    EXPECT_EQ(
        std::count_if(pages.begin(), pages.end(), [](CPropertyPageBase* p) { return p->IsPageDirty(); }), 1);
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_WRITE)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NotKeptTest,
    ::testing::Values(
        NOTKEPTCASESTRUCT{"SensorDepth", "sensor.2.depth", "Sensor 2 depth: wrote 45.0, the probe kept 20.0"},
        NOTKEPTCASESTRUCT{"LoggerId", "loggerId",
                          "Logger ID: wrote NORTHFIELD_04, the probe kept NORTHFIELD_03"},
        NOTKEPTCASESTRUCT{"Interval", "interval", "Sampling interval: wrote 600 s, the probe kept 900 s"}),
    [](const ::testing::TestParamInfo<NOTKEPTCASESTRUCT>& p) { return std::string(p.param.szName); });

TEST_F(SafeChangesTest, AFailedAutomaticBackupStopsTheWriteUnlessTheUserWritesAnyway) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo());
    EditedBackup([](CONFIGFILESTRUCT& config) { Sensor(config, 2).fDepth = 45.0f; });
    AnswerPreview(true);
    Restore();
    // The data folder cannot be made: a plain file stands where it would go.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile(blocked).open(QIODevice::WriteOnly);
    qputenv("XDG_DATA_HOME", blocked.toLocal8Bit());
    const std::size_t nRequests = Transcript().size();

    // Without a display the question takes its default, No: nothing reaches the probe.
    Control<QPushButton>(CMainDlg::IDC_WRITE)->click();
    ASSERT_TRUE(uitest::WaitFor([&] { return Ready(); }, 30s));
    const std::string log = LogText();
    EXPECT_NE(log.find("The automatic backup before the write failed: "), std::string::npos) << log;
    EXPECT_NE(log.find("The probe was not written: its automatic backup failed."), std::string::npos);
    EXPECT_EQ(Transcript().size(), nRequests) << "no request after the failed backup";
    EXPECT_TRUE(Page<CConfigurationPage>()->IsPageDirty()) << "the edit is still there for the next try";
}

} // namespace
