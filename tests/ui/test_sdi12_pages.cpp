// The main window with a probe behind an SDI-12 interface (the simulator's Tamlet and XKRE probes):
// the configuration page after the read, a write that reaches the probe, the probe's own
// normalisation from a count header, a read that fails and disconnects, and the sensor test page's
// live values.

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "UiTestSupport.h"

#include "app/CCommandLineParser.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CConfigurationList.h"
#include "pages/CConfigurationPage.h"
#include "pages/CSensorTestList.h"
#include "pages/CSensorTestPage.h"
#include "window/CBackupRestoreController.h"
#include "window/CMainDlg.h"
#include "window/CRestorePreviewDialog.h"
#include "window/CWorkflowController.h"

namespace {

using L = CConfigurationList;

QStringList Column(const CConfigurationList& list, int nColumn) {
    QStringList texts;
    for (int nRow = 0; nRow < list.RowCount(); ++nRow)
        texts << list.ItemText(nRow, nColumn);
    return texts;
}

using uitest::WaitFor;

class Sdi12WindowTest : public uitest::CWindowTestBase {
protected:
    // Connects at 1200 baud with SDI-12 logging and waits for the first read.
    void ConnectSdi12(const std::string& profilePath, const std::vector<std::string>& simArgs = {}) {
        const std::string port = StartSim(profilePath, simArgs);
        ASSERT_FALSE(port.empty());
        Open({"/port:" + port, "/baud:1200", "/logsdi12"});
        dlg->OnConnectButton();
        // A read that fails disconnects: the first read's end is what is waited for.
        ASSERT_TRUE(WaitFor([&] { return !dlg->IsConnecting() && ReadsDone(1); })) << LogText();
        config = Page<CConfigurationPage>();
        ASSERT_NE(config, nullptr);
        list = config->List();
    }
    // A copy of a profile with one text replaced.
    std::string Profile(const std::string& name, const std::string& from, const std::string& to) {
        return CWindowTestBase::Profile(name, {{from, to}});
    }
    std::string StatePath() const { return dir.filePath(QStringLiteral("state.json")).toStdString(); }

    CConfigurationPage* config = nullptr;
    CConfigurationList* list = nullptr;
};

TEST_F(Sdi12WindowTest, TamletRowsAreReadAndAWrittenDepthReachesTheProbe) {
    ASSERT_NO_FATAL_FAILURE(ConnectSdi12(SimProfile("tamlet"), {"--state-out", StatePath()}));
    ASSERT_TRUE(dlg->IsConnected());
    EXPECT_EQ(Column(*list, L::COL_ADDRESS),
              (QStringList{"1", "2", "3", "4", "65", "66", "67", "68", "129", "130", "131", "132"}));
    EXPECT_FALSE(config->IsPageDirty());
    EXPECT_EQ(list->ItemText(0, L::COL_AIR), QStringLiteral("30980"));
    EXPECT_EQ(list->ItemText(0, L::COL_WATER), QStringLiteral("2520"));
    EXPECT_EQ(list->ItemText(0, L::COL_EQUATION), QStringLiteral("0.1957; 0.404; 0.02852; 0.5"));
    EXPECT_EQ(list->ItemText(3, L::COL_DEPTH), QStringLiteral("35.0"));
    EXPECT_EQ(list->ItemText(8, L::COL_EQUATION), QStringLiteral("0.0625; -40.0"));
    const std::string log = LogText();
    for (const char* szCommand : {"0XA01!", "0XA04!", "0XW04!", "0XE04!", "0XT04!"})
        EXPECT_NE(log.find(szCommand), std::string::npos) << szCommand;

    // A new depth and air count of level 1 go out with the next write and come back with the read.
    list->SetItemText(0, L::COL_DEPTH, QStringLiteral("12.5"));
    list->ReportChange(0, L::COL_DEPTH);
    list->SetItemText(0, L::COL_AIR, QStringLiteral("31234"));
    list->ReportChange(0, L::COL_AIR);
    auto* pWrite = Control<QPushButton>(CMainDlg::IDC_WRITE);
    ASSERT_TRUE(pWrite->isEnabled());
    pWrite->click();
    ASSERT_TRUE(WaitFor([&] { return ReadsDone(2); })) << LogText();
    EXPECT_EQ(list->ItemText(0, L::COL_DEPTH), QStringLiteral("12.5"));
    EXPECT_EQ(list->ItemText(0, L::COL_AIR), QStringLiteral("31234"));
    EXPECT_FALSE(config->IsPageDirty());

    dlg->OnExit();
    dlg.reset();
    sim->Signal(SIGTERM); // the simulator saves its state as it ends
    sim->Wait(std::chrono::seconds(5));
    std::ifstream in(StatePath());
    const auto state = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(state.is_object());
    EXPECT_EQ(state["sdi12"]["levels"][0]["air"][0], 31234);
    EXPECT_FLOAT_EQ(state["sdi12"]["levels"][0]["equation"][5].get<float>(), 12.5f);
}

TEST_F(Sdi12WindowTest, TamletHeaderMakesTheProbeNormaliseAndShowsItsCounts) {
    ASSERT_NO_FATAL_FAILURE(ConnectSdi12(SimProfile("tamlet")));
    QHeaderView* pHeader = list->horizontalHeader();
    const QPoint caption(pHeader->sectionViewportPosition(L::COL_AIR) + 10, pHeader->height() / 2);
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier, caption);
    // The probe's own air readings (the profile's inAir) become the stored counts: nothing to write.
    ASSERT_TRUE(WaitFor([&] { return list->ItemText(0, L::COL_AIR) == QLatin1String("31012"); }))
        << LogText();
    ASSERT_TRUE(WaitFor([&] { return list->ItemText(7, L::COL_AIR) == QLatin1String("28470"); }));
    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning(); }));
    EXPECT_FALSE(config->IsPageDirty());
    const std::string log = LogText();
    EXPECT_NE(log.find("[High/Air]"), std::string::npos);
    EXPECT_NE(log.find("The probe will perform air normalization"), std::string::npos);
    EXPECT_NE(log.find("0XA!"), std::string::npos);
}

TEST_F(Sdi12WindowTest, AnUnexpectedSensorMixFailsTheReadAndDisconnects) {
    ASSERT_NO_FATAL_FAILURE(ConnectSdi12(
        Profile("tamlet", "\"values\": [0.52, 0.61, 0.48, 0.7]", "\"values\": [0.52, 0.61, 0.48]")));
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsConnected(); })) << LogText();
    EXPECT_NE(LogText().find("Unexpected number of salinity sensors"), std::string::npos);
    EXPECT_EQ(list->RowCount(), 0);
}

TEST_F(Sdi12WindowTest, XkreRowsCarryFixedCountsAndSensorTestShowsTheProfilesValues) {
    // The profile's first moisture value changed, so the value shown must be the probe's.
    ASSERT_NO_FATAL_FAILURE(ConnectSdi12(Profile("xkre", "\"values\": [24.8,", "\"values\": [21.5,")));
    ASSERT_EQ(list->RowCount(), 19);
    for (int nRow = 0; nRow < 6; ++nRow) {
        const SENSORINFOSTRUCT row = list->RowRecord(nRow);
        EXPECT_EQ(row.wAirCount, 65535);
        EXPECT_EQ(row.wWaterCount, 0);
    }
    EXPECT_EQ(list->ItemText(18, L::COL_ADDRESS), QStringLiteral("193"));
    EXPECT_FALSE(config->IsPageDirty()); // as read: nothing to write

    CSensorTestPage* pTest = Page<CSensorTestPage>();
    ASSERT_NE(pTest, nullptr);
    Control<CPropertySheetBase>(CMainDlg::IDC_SHEET)->SetActivePage(pTest);
    pTest->findChild<QPushButton*>(QStringLiteral("queryAll"))->click();
    const CSensorTestList& testList = *pTest->List();
    const auto Shown = [&](std::uint8_t byAddress) {
        return testList.ItemText(testList.RowOfAddress(byAddress), CSensorTestList::COLUMN_CALIBRATED);
    };
    ASSERT_TRUE(WaitFor([&] { return Shown(1) == QLatin1String("21.5"); })) << LogText();
    EXPECT_EQ(Shown(6), QStringLiteral("33"));
    pTest->findChild<QPushButton*>(QStringLiteral("stopQuerying"))->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(WaitFor([&] { return Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled(); }));
}

// An XKRE answers standard measurements only: what its rows carry beyond them are stand-ins, not
// the probe's values. Nothing is loaded onto it, compared with it or written to it, and the window
// says so in the words the command line uses.
TEST_F(Sdi12WindowTest, AnXkreTakesNoFileAndNoWriteAndSaysWhyInTheCommandLinesWords) {
    ASSERT_NO_FATAL_FAILURE(ConnectSdi12(SimProfile("xkre")));
    const QString refusal = QString::fromLatin1(PROBEIDENTITYSTRUCT::READ_ONLY_TEXT);
    EXPECT_EQ(refusal.toStdString(),
              "This SDI-12 probe takes no settings: only Tamlet probes are written over SDI-12.");
    EXPECT_FALSE(Control<QPushButton>(CMainDlg::IDC_WRITE)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(CMainDlg::IDC_ADDRESS)->isEnabled()) << "no address to edit";

    // A file of this very probe, as its backup wrote it.
    const QString file = dir.filePath(QStringLiteral("xkre.cfg"));
    CBackupRestoreController::CHOOSERSSTRUCT choosers;
    choosers.saveFile = [file](const QString&, const QString&) { return file; };
    choosers.openFile = [file](const QString&) { return file; };
    CBackupRestoreController::SetChoosers(choosers);
    Control<QPushButton>(CMainDlg::IDC_BACKUP)->click();
    ASSERT_TRUE(QFileInfo::exists(file)) << LogText();

    bool bPreviewShown = false;
    CRestorePreviewDialog::SetAnswerer([&](CRestorePreviewDialog& dialog) {
        bPreviewShown = true;
        dialog.accept();
    });
    struct CASESTRUCT {
        const char* szCommand;
        std::function<void()> run;
    } const cases[] = {
        {"Restore Configuration", [&] { Control<QPushButton>(CMainDlg::IDC_RESTORE)->click(); }},
        {"Revert to Last Backup",
         [&] { dlg->findChild<QAction*>(QStringLiteral("actionRevert"))->trigger(); }},
        {"Write To Probe", [&] { dlg->OnWriteButton(); }},
    };
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.szCommand);
        uitest::CShownMessages shown;
        const std::size_t nRequests = Transcript().size();
        c.run();
        EXPECT_EQ(shown.Take(), QStringList{refusal});
        EXPECT_FALSE(bPreviewShown) << "no value of the file is set against a stand-in";
        EXPECT_FALSE(config->IsPageDirty());
        EXPECT_EQ(dlg->Outcome(), refusal);
        EXPECT_EQ(Transcript().size(), nRequests) << "nothing went to the probe";
    }
    EXPECT_EQ(LogText().find("65535"), std::string::npos) << LogText();
    CBackupRestoreController::SetChoosers({});
    CRestorePreviewDialog::SetAnswerer({});
}

// Behind an SDI-12 interface the window offers only what SDI-12 carries, whatever the family: no
// auto-detect, no periodic check while idle and no goodbye job on the way out (both are ZELP2
// commands), and the status says which link it is.
class Sdi12FamilyWindowTest : public Sdi12WindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Sdi12FamilyWindowTest, StartsNoZelp2WorkWhileConnectedNorOnItsWayOut) {
    ASSERT_NO_FATAL_FAILURE(ConnectSdi12(SimProfile(GetParam())));
    ASSERT_TRUE(dlg->IsConnected());
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_STATUS)->text(), QStringLiteral("Connected (SDI-12)"));
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(CMainDlg::IDC_AUTODETECT)->isEnabled());

    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning(); }));
    const unsigned nStarts = dlg->WorkerStarts();
    // Longer than timer 1's period: a periodic check would have started by now.
    WaitFor([] { return false; }, std::chrono::milliseconds(CMainDlg::kTimer1Ms + 1500));
    EXPECT_EQ(dlg->WorkerStarts(), nStarts) << "a worker started while the window was idle";

    dlg->OnConnectButton();
    ASSERT_TRUE(
        WaitFor([&] { return !dlg->IsConnected() && !dlg->IsDisconnecting(); }, std::chrono::seconds(10)))
        << LogText();
    EXPECT_EQ(dlg->WorkerStarts(), nStarts) << "the disconnect ran a job";
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_STATUS)->text(), QStringLiteral("Not Connected"));
    EXPECT_NE(LogText().find("Disconnected"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Families, Sdi12FamilyWindowTest, ::testing::Values("tamlet", "xkre"));

} // namespace
