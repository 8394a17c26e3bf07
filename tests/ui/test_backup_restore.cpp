// Backup Configuration, Restore Configuration and the production line through the main window,
// against the real simulator. The file dialogs are replaced by answers the test gives; message
// boxes take their default answer (offscreen) and land in the log with it.

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "app/CCommandLineParser.h"
#include "controller/CBackupRestore.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"
#include "pages/CAnalogOPPage.h"
#include "pages/CConfigurationPage.h"
#include "shell/CSettingsStore.h"
#include "window/CBackupRestoreController.h"
#include "window/CMainDlg.h"
#include "window/CTmlProdDialog.h"
#include "window/CWorkflowController.h"

namespace {

using namespace std::chrono_literals;

// Fixture on the shared window base that connects to a simulator profile, reads the simulator's
// request transcript and keeps every file it writes in the fixture's dir folder.
class BackupRestoreUiTest : public uitest::CWindowTestBase {
protected:
    // The choosers and the answer hook are static, so they are cleared after the base teardown;
    // without this a hook installed by one test would answer the dialogs of the next, even when
    // that test stopped at a failed assertion.
    void TearDown() override {
        CWindowTestBase::TearDown();
        CBackupRestoreController::SetChoosers({});
        CTmlProdDialog::SetAnswerHook({});
    }
    // Connects to the simulator with the profile and waits until the window is idle again.
    void ConnectTo(const std::string& profile, std::vector<std::string> args = {}) {
        // An empty port means the simulator did not start; the assertion that follows stops the
        // test before Open runs without a port.
        const std::string port = StartSim(SimProfile(profile));
        ASSERT_FALSE(port.empty());
        // The port option goes in front of the caller's own options, such as /tmlprod or
        // /backupdir.
        args.insert(args.begin(), "/port:" + port);
        Open(std::move(args));
        // On failure the window log is printed, since it holds the reason the connection failed.
        ASSERT_TRUE(Connect(90s)) << LogText();
        // Being connected is not enough: the test goes on only once the window is idle and Read
        // From Probe is enabled, so the clicks that follow are not lost while the connect work
        // still runs.
        ASSERT_TRUE(WaitFor([&] { return Idle() && Button(CMainDlg::IDC_READ)->isEnabled(); })) << LogText();
    }
    // Backups and restores take their time on a loaded machine.
    template <typename Condition> static bool WaitFor(Condition condition) {
        // Every wait in this fixture allows 90 seconds.
        return uitest::WaitFor(condition, 90s);
    }
    // The payloads of the requests in the simulator's transcript.
    std::vector<std::string> Requests() const {
        // Each payload's bytes become a std::string so the tests can search them with find and
        // rfind.
        std::vector<std::string> requests;
        for (const uitest::REQUESTSTRUCT& request : Transcript())
            requests.emplace_back(request.payload.begin(), request.payload.end());
        return requests;
    }
    QPushButton* Button(int nId) const { return Control<QPushButton>(nId); }
    // Paths chosen here set the folder the controller remembers, which the tests compare with
    // dir.path().
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// The save chooser records the folder and name it is offered and answers with a path without
// extension; the open chooser answers with the edited copy written later in the test.
TEST_F(BackupRestoreUiTest, ButtonsBackUpAndRestoreThroughTheirFoldersAndDialogs) {
    QString offeredFolder, offeredName;
    CBackupRestoreController::CHOOSERSSTRUCT choosers;
    choosers.saveFile = [&](const QString& folder, const QString& name) {
        offeredFolder = folder;
        offeredName = name;
        return Path("mine"); // the extension is added
    };
    choosers.openFile = [&](const QString&) { return Path("edited.cfg"); };
    CBackupRestoreController::SetChoosers(choosers);
    ASSERT_NO_FATAL_FAILURE(ConnectTo("logger"));
    ASSERT_TRUE(Button(CMainDlg::IDC_BACKUP)->isEnabled());
    ASSERT_TRUE(Button(CMainDlg::IDC_RESTORE)->isEnabled());

    // The backup has finished by the time click returns, since the file is looked for right after
    // it.
    Button(CMainDlg::IDC_BACKUP)->click();
    EXPECT_TRUE(offeredName.endsWith(QStringLiteral("_LGR12A20417"))) << offeredName.toStdString();
    const std::string saved = Path("mine.cfg").toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0) << LogText();
    // Only the owner may read and write the backup: the permission bits must be exactly 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(CSettingsStore::BackupPath(), dir.path()) << "the chosen folder is the next starting folder";

    // The copy moves sensor 2 and carries a thirteenth sensor the probe does not have.
    CConfigurationReader reader;
    ASSERT_TRUE(reader.Load(saved));
    // Address 2 moves to 25 and a copy of the first sensor is added at address 30, giving 13
    // sensors against the probe's 12.
    CONFIGFILESTRUCT edited = reader.Configuration();
    for (SENSORINFOSTRUCT& sensor : edited.aSensors)
        if (sensor.byAddress == 2)
            sensor.fDepth = 25.0f;
    SENSORINFOSTRUCT extra = edited.aSensors.front();
    extra.byAddress = 30;
    edited.aSensors.push_back(extra);
    CConfigurationWriter writer;
    ASSERT_TRUE(writer.Save(Path("edited.cfg").toStdString(), edited)) << writer.ErrorText();

    // Write To Probe is disabled before the restore, so its being enabled later comes from the
    // restored values.
    EXPECT_FALSE(Button(CMainDlg::IDC_WRITE)->isEnabled());
    Button(CMainDlg::IDC_RESTORE)->click();
    const std::string log = LogText();
    EXPECT_NE(log.find("There are 13 sensors in the configuration file and 12 in the probe."),
              std::string::npos)
        << log;
    EXPECT_EQ(CSettingsStore::RestorePath(), dir.path());
    auto* pConfiguration = Page<CConfigurationPage>();
    EXPECT_TRUE(pConfiguration->IsPageDirty());
    // The restore keeps the probe's 12 rows; address 30 only shows up in the count message above.
    EXPECT_EQ(pConfiguration->Rows().size(), 12u) << "a sensor the probe does not have is not added";
    ASSERT_TRUE(pConfiguration->Validate());
    // Validate has to succeed before SensorsToWrite is read; only address 2 changed, so it is the
    // one sensor to write.
    ASSERT_EQ(pConfiguration->SensorsToWrite().size(), 1u);
    EXPECT_EQ(pConfiguration->SensorsToWrite()[0].byAddress, 2);
    EXPECT_EQ(pConfiguration->SensorsToWrite()[0].fDepth, 25.0f);
    EXPECT_TRUE(Button(CMainDlg::IDC_WRITE)->isEnabled()) << "the restored values wait for Write To Probe";
}

// Calls the controller's Backup and RestoreFromFile directly instead of the buttons and choosers.
TEST_F(BackupRestoreUiTest, OutputsOfAnotherTypeAreLoadedOnlyWhenTheUserAgrees) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo("analog"));
    auto* pOutputs = Page<CAnalogOPPage>();
    ASSERT_NE(pOutputs, nullptr);
    ASSERT_FALSE(pOutputs->Record().aOutputs.empty());
    ASSERT_TRUE(dlg->Workflow().BackupRestore().Backup(Path("analog.cfg").toStdString()));

    CConfigurationReader reader;
    ASSERT_TRUE(reader.Load(Path("analog.cfg").toStdString()));
    CONFIGFILESTRUCT edited = reader.Configuration();
    // The probe's output type is the one its classification gives it.
    const std::uint32_t dwOther =
        dlg->ProbeClass().dwOutputType == OUTPUT_TYPE_CURRENT ? OUTPUT_TYPE_FREQUENCY : OUTPUT_TYPE_CURRENT;
    for (SENSOROPINFOSTRUCT& output : edited.aOutputs) {
        output.dwOutputType = dwOther;
        // Raising each upper value makes loaded outputs differ from the probe's, so a clean page
        // shows they were not loaded.
        output.fUpperValue += 1.0f;
    }
    CConfigurationWriter writer;
    ASSERT_TRUE(writer.Save(Path("other.cfg").toStdString(), edited));

    ASSERT_TRUE(dlg->Workflow().BackupRestore().RestoreFromFile(Path("other.cfg")));
    const std::string log = LogText();
    EXPECT_NE(
        log.find("The analog output type in the file you are using differs from the probe's output type."),
        std::string::npos)
        << log;
    // Offscreen, the type question takes its default answer, which the log shows in brackets as
    // "[No]".
    EXPECT_NE(log.find("[No]"), std::string::npos) << log;
    EXPECT_FALSE(pOutputs->IsPageDirty()) << "No keeps the probe's outputs";
}

TEST_F(BackupRestoreUiTest, ProductionDialogTakesOnlyAUsableSerialNumber) {
    // Built directly, without a probe; the constructor's flag sets whether the Halomet button
    // starts checked, as the last line checks.
    CTmlProdDialog dialog(false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tamlet Configuration"));
    EXPECT_FALSE(dialog.HalometButton()->isChecked()) << "Moisture at the first opening";
    struct Case {
        const char* serial;
        bool bOkEnabled;
        bool bAccepted;
    } const cases[] = {{"TL1234", false, false}, {"TL-12345", true, false}, {"TL12345", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        // The result is reset to Rejected before each case, so an earlier acceptance cannot pass
        // for this one.
        dialog.setResult(QDialog::Rejected);
        dialog.SerialEdit()->setText(QString::fromLatin1(c.serial));
        EXPECT_EQ(dialog.OkButton()->isEnabled(), c.bOkEnabled);
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.bAccepted);
    }
    EXPECT_EQ(CTmlProdDialog(true).HalometButton()->isChecked(), true);
}

TEST_F(BackupRestoreUiTest, ProductionGivesAZelp2ProbeTheFiveDigitSerialNumber) {
    // The hook fills in the dialog in place of the user, and its true return is taken as the
    // user's acceptance.
    CTmlProdDialog::SetAnswerHook([](CTmlProdDialog& dialog) {
        dialog.SerialEdit()->setText(QStringLiteral("TL12345"));
        dialog.HalometButton()->setChecked(true);
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(
        ConnectTo("logger", {"/tmlprod", "/baud:9600", "/backupdir:" + dir.path().toStdString()}));
    // Five digits are padded to the probe's form with a leading zero: "TL12345" becomes
    // "TL012345".
    EXPECT_EQ(dlg->Identity().strSerialNumber, "TL012345");
    bool bSent = false;
    // "HSN", the kind letter, then the serial number.
    for (const std::string& payload : Requests())
        if (payload.rfind("HSN", 0) == 0)
            bSent = payload.find("HSNSTL012345") == 0;
    EXPECT_TRUE(bSent) << "the probe was given the serial number with its kind letter";

    // At disconnect the accepted probe is backed up under its production name.
    dlg->OnConnectButton();
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsConnected(); }));
    bool bFound = false;
    // The file is found by "-TL012345-" in its name, as the rest of the name is not checked.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        bFound = bFound || entry.path().filename().string().find("-TL012345-") != std::string::npos;
    EXPECT_TRUE(bFound) << LogText();
}

TEST_F(BackupRestoreUiTest, UntestedTamletIsBackedUpButGetsNoGroupId) {
    CTmlProdDialog::SetAnswerHook([](CTmlProdDialog& dialog) {
        dialog.SerialEdit()->setText(QStringLiteral("TL12345"));
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(
        ConnectTo("tamlet", {"/tmlprod:1234", "/backupdir:" + dir.path().toStdString(), "/logsdi12"}));
    EXPECT_EQ(dlg->Identity().strSerialNumber, "TL012345") << LogText();

    dlg->OnConnectButton();
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsConnected(); }));
    const std::string log = LogText();
    EXPECT_NE(
        log.find("You have not completed all necessary steps for production. Group ID will not be written."),
        std::string::npos)
        << log;
    bool bBackedUp = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        bBackedUp =
            bBackedUp || entry.path().filename().string().find("TL012345-PASS-240311-") != std::string::npos;
    EXPECT_TRUE(bBackedUp) << log;
    // Neither the group ID request nor its confirmation appears in the log, so the warning also
    // stopped the write.
    EXPECT_EQ(log.find("0XG"), std::string::npos) << "no group ID was sent\n" << log;
    EXPECT_EQ(log.find("Group ID set"), std::string::npos) << log;
}

} // namespace
