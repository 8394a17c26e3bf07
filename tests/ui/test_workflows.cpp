// Read From Probe, Write To Probe and Auto-detect Sensors through the main window, against the real
// simulator on a pseudo-terminal. The simulator's transcript shows what reached the probe.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

#include "UiTestSupport.h"

#include "framework/CPropertySheetBase.h"
#include "pages/CClockPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CPowerPage.h"
#include "pages/CSensorTestPage.h"
#include "shell/CSettingsStore.h"
#include "window/CAddressField.h"
#include "window/CMainDlg.h"

namespace {

using namespace std::chrono_literals;
using uitest::WaitFor;

// One request frame as the simulator received it.
using uitest::REQUESTSTRUCT;

class WorkflowTest : public uitest::CWindowTestBase {
protected:
    // Copies the command name of each request from index nFrom on. Tests pass the transcript size
    // taken just before an action, so only that action's requests are compared. An nFrom at or
    // past the end gives an empty list.
    static std::vector<std::string> Commands(const std::vector<REQUESTSTRUCT>& requests,
                                             std::size_t nFrom = 0) {
        std::vector<std::string> commands;
        for (std::size_t i = nFrom; i < requests.size(); ++i)
            commands.push_back(requests[i].strCommand);
        return commands;
    }

    // Every word is followed by a space, the last one included. The result is only used to make
    // failure messages readable.
    static std::string Join(const std::vector<std::string>& words) {
        std::string text;
        for (const std::string& word : words)
            text += word + " ";
        return text;
    }

    // Finds the page's title through its index in the main window's sheet. The " *" suffix on that
    // title is what marks unsaved changes.
    QString TabText(CPropertyPageBase* pPage) {
        auto* pSheet = Control<CPropertySheetBase>(CMainDlg::IDC_SHEET);
        return pSheet->tabText(pSheet->indexOf(pPage));
    }
    // A page counts as dirty if either its own flag or its tab title says so. A page whose flag
    // and title disagree still fails the emptiness checks. Names come out in the order of
    // dlg->Pages().
    QStringList DirtyTabs() {
        QStringList dirty;
        for (CPropertyPageBase* pPage : dlg->Pages())
            if (pPage->IsPageDirty() || TabText(pPage).endsWith(QStringLiteral(" *")))
                dirty << TabText(pPage);
        return dirty;
    }

    // Edits a copy of the rows and hands the whole table back through SetRows, so the page
    // compares it against what was loaded. Only moisture rows with the given address change. With
    // no match, the same rows are set back unchanged.
    void SetDepth(std::uint8_t byAddress, float fDepth) {
        auto* pConfiguration = Page<CConfigurationPage>();
        std::vector<SENSORINFOSTRUCT> rows = pConfiguration->Rows();
        for (SENSORINFOSTRUCT& row : rows)
            if (row.bySensorType == SENSOR_TYPE_MOISTURE && row.byAddress == byAddress)
                row.fDepth = fDepth;
        pConfiguration->SetRows(rows);
    }
    // The same copy-and-set round trip for the clock record. In these tests, 600 differs from the
    // 900 the probe reports, which is what marks the Clock tab as changed.
    void SetInterval(std::uint32_t dwInterval) {
        auto record = Page<CClockPage>()->Record();
        record.interval.dwInterval = dwInterval;
        Page<CClockPage>()->SetRecord(record);
    }
    // Selecting all first makes the typed text replace the field instead of appending to it. Empty
    // text uses Backspace to delete the selection, because typing an empty string would leave the
    // old value in place.
    void TypeAddress(const QString& text) {
        auto* pAddress = Control<QLineEdit>(CMainDlg::IDC_ADDRESS);
        pAddress->selectAll();
        if (text.isEmpty())
            QTest::keyClick(pAddress, Qt::Key_Backspace);
        else
            QTest::keyClicks(pAddress, text);
    }

    // The log lines from the first line containing text on, without time stamps.
    std::vector<std::string> LogLinesFrom(const std::string& text, std::size_t nCount) {
        std::vector<std::string> lines;
        std::istringstream in(LogText());
        bool bFound = false;
        // Stops once nCount lines are collected or the log ends. Lines before the first match are
        // skipped, and every line after it is kept, whatever it contains.
        for (std::string line; std::getline(in, line) && lines.size() < nCount;) {
            // Removes the carriage return of CRLF line endings so the comparisons see bare text.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The first 20 characters are dropped as the time stamp. A shorter line becomes empty,
            // and it can still be collected once the match has been found.
            line = line.size() > 20 ? line.substr(20) : std::string();
            if (!bFound && line.find(text) == std::string::npos)
                continue;
            bFound = true;
            lines.push_back(line);
        }
        return lines;
    }
};

// Identification, total-moisture list, sensor count and twelve sensors, clock, logger, network and
// power settings.
const std::vector<std::string> kLoggerRead = {
    "e",   "dtg", "k",   "k",   "k",   "k",   "k",   "k",   "k",    "k",    "k",   "k", "k",
    "k",   "k",   "t",   "i",   "can", "P",   "ure", "unm", "urtc", "urtr", "url", "b", "upl",
    "upd", "ups", "nus", "npw", "nis", "ncs", "nds", "nte", "ntd",  "v",    "v",   "v", "v"};

TEST_F(WorkflowTest, AfterConnectingEveryPageIsReadInOrderWithoutAQuestion) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger")));
    // std::search only needs kLoggerRead as one unbroken run somewhere in the transcript.
    // Connection requests before it, and periodic requests after it, do not matter.
    const std::vector<std::string> commands = Commands(Transcript());
    EXPECT_NE(std::search(commands.begin(), commands.end(), kLoggerRead.begin(), kLoggerRead.end()),
              commands.end())
        << Join(commands);

    std::string log = LogText();
    // The first read after connecting has nothing to overwrite, so no confirmation may be logged
    // at all.
    EXPECT_EQ(log.find("Are you sure"), std::string::npos) << log;
    EXPECT_TRUE(DirtyTabs().isEmpty()) << DirtyTabs().join(',').toStdString();
    const auto& rows = Page<CConfigurationPage>()->Rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].byAddress, 1); // moisture first, by depth
    EXPECT_EQ(rows.back().bySensorType, SENSOR_TYPE_TEMPERATURE);
    EXPECT_EQ(Page<CClockPage>()->Record().interval.dwInterval, 900u);
    EXPECT_EQ(Page<CSensorTestPage>()->SensorCountText(), QStringLiteral("12 sensors"));
    EXPECT_EQ(Control<QComboBox>(CMainDlg::IDC_ID)->currentText(), QStringLiteral("NORTHFIELD_03"));
    EXPECT_EQ(CSettingsStore::LoggerIdHistory(), QStringList{QStringLiteral("NORTHFIELD_03")});
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_READ)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_AUTODETECT)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(CMainDlg::IDC_WRITE)->isEnabled()); // nothing unsaved

    // Read From Probe asks only about pages with unsaved changes, and reads them back.
    SetInterval(600);
    // Editing the interval alone adds the " *" marker to the Clock tab and enables Write.
    EXPECT_EQ(TabText(Page<CClockPage>()), QStringLiteral("Clock *"));
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_WRITE)->isEnabled());
    Control<QPushButton>(CMainDlg::IDC_READ)->click();
    ASSERT_TRUE(WaitForReads(2)) << LogText();
    // The log records the question, the pages it lists and the answer given. Only Clock is listed
    // because it is the only page with unsaved changes.
    EXPECT_EQ(LogLinesFrom("[Read From Probe]", 4),
              (std::vector<std::string>{
                  "[Read From Probe]",
                  "Are you sure you want to overwrite the following items from the probe settings?",
                  "  Clock", "[OK]"}));
    // Reading back replaces the edited 600 with the probe's 900, and that clears the marker.
    EXPECT_EQ(Page<CClockPage>()->Record().interval.dwInterval, 900u);
    EXPECT_TRUE(DirtyTabs().isEmpty());
}

TEST_F(WorkflowTest, WriteSendsWhatChangedInOrderThenReadsItBack) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger")));
    SetDepth(3, 45.0f);
    SetInterval(600);
    // The probe reports 417 (see the address test), so 418 counts as a change. It is shown on the
    // address label, not on a tab.
    TypeAddress(QStringLiteral("418"));
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_ADDRESS_LABEL)->text(), QStringLiteral("Address: *"));
    // DirtyTabs covers pages only, so the address edit does not appear here.
    EXPECT_EQ(DirtyTabs(), (QStringList{QStringLiteral("Configuration *"), QStringLiteral("Clock *")}));

    const std::size_t nBefore = Transcript().size();
    auto* pWrite = Control<QPushButton>(CMainDlg::IDC_WRITE);
    ASSERT_TRUE(pWrite->isEnabled());
    pWrite->click();
    ASSERT_TRUE(WaitForReads(2)) << LogText();

    // The write: identification (twice with the clock page), interval, address, sensor count, the
    // one changed sensor and the total-moisture list; then the read of the written pages.
    const auto requests = Transcript();
    std::vector<std::string> commands = Commands(requests, nBefore);
    // The read-back starts at the first "dtg". kLoggerRead puts one "e" in front of it, so the
    // write ends at read - 1. If no "dtg" is found, the assertion stops the test before read - 1
    // is used.
    const auto read = std::find(commands.begin(), commands.end(), "dtg");
    ASSERT_NE(read, commands.end()) << Join(commands);
    std::vector<std::string> write(commands.begin(), read - 1);
    // Counts the "e" requests at the head of the write. For example, "e e I E k K dtc" gives 2,
    // and after the erase exactly "I E k K dtc" remains.
    const auto nLeadingE =
        std::find_if(write.begin(), write.end(), [](auto& c) { return c != "e"; }) - write.begin();
    EXPECT_GE(nLeadingE, 2) << Join(commands); // a periodic check may have begun just before
    EXPECT_LE(nLeadingE, 3) << Join(commands);
    write.erase(write.begin(), write.begin() + nLeadingE);
    // Only pages and fields that changed are written. The unchanged sensors and power settings
    // send nothing.
    EXPECT_EQ(write, (std::vector<std::string>{"I", "E", "k", "K", "dtc"})) << Join(commands);
    // Searches only the requests made since the write began, so the "K" found belongs to this
    // write.
    const auto sensor = std::find_if(requests.begin() + static_cast<std::ptrdiff_t>(nBefore), requests.end(),
                                     [](const REQUESTSTRUCT& r) { return r.strCommand == "K"; });
    ASSERT_NE(sensor, requests.end());
    // Byte 5 of the sensor request's payload is checked against the edited sensor's address.
    EXPECT_EQ(sensor->payload[5], 3) << "the sensor with address 3";
    // The slice starting at read - 1 must be exactly one full logger read, which proves every page
    // was read back after the write.
    EXPECT_EQ(std::vector<std::string>(read - 1, read + static_cast<std::ptrdiff_t>(kLoggerRead.size()) - 1),
              kLoggerRead);

    // The confirmation lists the probe address first, then the changed pages in tab order.
    EXPECT_EQ(LogLinesFrom("[Write To Probe]", 6),
              (std::vector<std::string>{"[Write To Probe]",
                                        "Are you sure you want to write the following items to the probe?",
                                        "  Probe address", "  Configuration", "  Clock", "[OK]"}));
    EXPECT_TRUE(DirtyTabs().isEmpty()) << DirtyTabs().join(',').toStdString();
    EXPECT_EQ(Control<QLabel>(CMainDlg::IDC_ADDRESS_LABEL)->text(), QStringLiteral("Address:"));
    // The values typed before the write survive the read-back, because the probe now reports them.
    // That is why the marker and the dirty state are gone.
    EXPECT_EQ(Control<QLineEdit>(CMainDlg::IDC_ADDRESS)->text(), QStringLiteral("418"));
    EXPECT_EQ(Page<CClockPage>()->Record().interval.dwInterval, 600u);
    const auto& rows = Page<CConfigurationPage>()->Rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.byAddress == 3; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->fDepth, 45.0f);
    EXPECT_FALSE(Control<QPushButton>(CMainDlg::IDC_WRITE)->isEnabled());
}

TEST_F(WorkflowTest, SensorTheProbeRejectsIsReportedAndStaysUnsaved) {
    // Each pair replaces text in the simulator profile. Here the pair adds rejectWrite to sensor
    // 3's entry, so the probe refuses writes to that sensor only.
    ASSERT_NO_FATAL_FAILURE(
        ConnectAndRead(Profile("logger", {{"\"address\": 3, \"depth\": 40,",
                                           "\"address\": 3, \"rejectWrite\": true, \"depth\": 40,"}})));
    SetDepth(2, 25.0f);
    SetDepth(3, 45.0f);
    Control<QPushButton>(CMainDlg::IDC_WRITE)->click();
    ASSERT_TRUE(WaitForReads(2)) << LogText();

    const std::string log = LogText();
    EXPECT_NE(log.find("Sensor 3 was rejected, the configuration may not be compatible."), std::string::npos)
        << log;
    auto* pConfiguration = Page<CConfigurationPage>();
    // The refusal leaves the page unsaved, so its tab keeps the marker.
    EXPECT_EQ(TabText(pConfiguration), QStringLiteral("Configuration *"));
    // Sensor 2 was taken and read back; sensor 3 keeps the edit the probe refused.
    for (const auto& [byAddress, fShown, fProbe] :
         {std::tuple{2, 25.0f, 25.0f}, std::tuple{3, 45.0f, 40.0f}}) {
        // Looks up a row by address and returns its depth.
        auto find = [&](const std::vector<SENSORINFOSTRUCT>& rows) {
            return std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.byAddress == byAddress; })
                ->fDepth;
        };
        // Rows holds what the page shows. BaselineRows holds what the probe reported, so only
        // sensor 3's shown depth differs from its baseline.
        EXPECT_EQ(find(pConfiguration->Rows()), fShown) << byAddress;
        EXPECT_EQ(find(pConfiguration->BaselineRows()), fProbe) << byAddress;
    }
    // Write stays enabled, so the refused edit can be sent again.
    EXPECT_TRUE(Control<QPushButton>(CMainDlg::IDC_WRITE)->isEnabled());
}

TEST_F(WorkflowTest, AddressFieldFollowsTheProbesRule) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger")));
    auto* pLabel = Control<QLabel>(CMainDlg::IDC_ADDRESS_LABEL);
    // Each case gives the typed text, whether the field then differs from the probe's 417, and
    // whether the range message is logged.
    struct Case {
        const char* typed;
        bool bChanged;
        bool bRuleShown;
    } const cases[] = {
        {"417", false, false}, {"12", true, false}, {"0", true, true},
        {"65535", true, true}, {"x", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case looks only at log text added after this point. This relies on the log only
        // growing.
        const std::string before = LogText();
        TypeAddress(QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg->AddressField().Changed(), c.bChanged);
        EXPECT_EQ(pLabel->text(), c.bChanged ? QStringLiteral("Address: *") : QStringLiteral("Address:"));
        const std::string added = LogText().substr(before.size());
        // For example, "0" and "65535" fall outside 1 to 65534 and "x" is not a number, so these
        // three log the rule. "12" is valid, so it only counts as changed.
        EXPECT_EQ(added.find("The probe address must be between 1 and 65534") != std::string::npos,
                  c.bRuleShown)
            << added;
    }

    // An invalid address stops a write before anything is sent.
    const std::size_t nBefore = Transcript().size();
    // Gives the write a changed page while the field still holds the invalid "x".
    SetInterval(600);
    Control<QPushButton>(CMainDlg::IDC_WRITE)->click();
    // A write that started anyway would hold the window until it ended, its requests sent.
    EXPECT_TRUE(WaitFor([&] {
        return LogText().find("Please type in a valid probe address, or click Cancel to use the original or "
                              "a default address.") != std::string::npos &&
               Idle() && !dlg->WorkerRunning();
    })) << LogText();
    // Only "e" requests, such as a periodic check, may appear after the refused write.
    const auto commands = Commands(Transcript(), nBefore);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](auto& c) { return c != "e"; }), 0)
        << Join(commands);

    // Leaving an empty field puts the probe's address back.
    TypeAddress(QString());
    // Emitting editingFinished stands in for focus leaving the field, which is when the empty text
    // is replaced.
    emit Control<QLineEdit>(CMainDlg::IDC_ADDRESS)->editingFinished();
    EXPECT_EQ(Control<QLineEdit>(CMainDlg::IDC_ADDRESS)->text(), QStringLiteral("417"));
    EXPECT_FALSE(dlg->AddressField().Changed());
}

TEST_F(WorkflowTest, DisconnectAndExitListWhatWouldBeLost) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger")));
    SetInterval(600);
    // The Connect button disconnects while connected. The clock edit makes it ask first.
    Control<QPushButton>(CMainDlg::IDC_CONNECT)->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsDisconnecting(); }));
    EXPECT_FALSE(dlg->IsConnected());
    EXPECT_EQ(
        LogLinesFrom("[Disconnect]", 4),
        (std::vector<std::string>{"[Disconnect]",
                                  "You will lose changes on the following pages. Are you sure you want to "
                                  "continue?",
                                  "  Clock", "[OK]"}));
    // Nothing is asked while not connected.
    dlg->OnExit();
    const std::string log = LogText();
    const std::string question = "You will lose changes on the following pages.";
    // The second search starts one past the first match, so a repeat of the question fails the
    // check. If the question never appeared, npos + 1 wraps to 0 and the search finds nothing
    // again.
    EXPECT_EQ(log.find(question, log.find(question) + 1), std::string::npos) << log;
    dlg.reset();
}

TEST_F(WorkflowTest, AutoDetectionReadsOnlyTheSensorsAgain) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger")));
    SetInterval(600);
    const std::size_t nBefore = Transcript().size();
    Control<QPushButton>(CMainDlg::IDC_AUTODETECT)->click();
    ASSERT_TRUE(WaitForReads(2)) << LogText();

    // The list has rows: the second question is asked (and answered OK without a display).
    EXPECT_NE(LogText().find(
                  "If sensors are not detected then their existing configurations will be lost. Do you wish "
                  "to proceed to with auto-detection of sensors?"),
              std::string::npos)
        << LogText();
    std::vector<std::string> commands = Commands(Transcript(), nBefore);
    // Drops every request before the first "s". If no "s" exists, the list ends up empty and the
    // comparison below fails.
    commands.erase(commands.begin(), std::find(commands.begin(), commands.end(), "s"));
    std::vector<std::string> expected = {"s", "e", "dtg"};
    // Thirteen "k", the same count the full logger read sends after "e" and "dtg".
    expected.insert(expected.end(), 13, "k");
    // std::min keeps the slice inside a list that is shorter than expected, so a short list
    // compares unequal instead of reading past its end.
    EXPECT_EQ(std::vector<std::string>(commands.begin(),
                                       commands.begin() + std::min(commands.size(), expected.size())),
              expected)
        << Join(commands);
    // The "t" that follows the sensor requests in a full read never appears here, because only the
    // sensors are read.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "t"), 0) << Join(commands);
    // The clock page was not read again: its edit survives.
    EXPECT_EQ(Page<CClockPage>()->Record().interval.dwInterval, 600u);
    EXPECT_EQ(DirtyTabs(), QStringList{QStringLiteral("Clock *")});
}

TEST_F(WorkflowTest, EquationDFromTheCommandLineIsWrittenAtOnce) {
    // The command-line values are the D values for the moisture and the salinity rows
    // respectively, as the loop below checks.
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(Profile("logger"), {"/tc:0.5,0.25"}));
    ASSERT_TRUE(WaitForReads(2)) << LogText();
    const std::vector<std::string> commands = Commands(Transcript());
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "K"), 8)
        << Join(commands); // moisture and salinity
    EXPECT_EQ(LogText().find("Are you sure"), std::string::npos);
    for (const SENSORINFOSTRUCT& row : Page<CConfigurationPage>()->Rows()) {
        if (row.bySensorType == SENSOR_TYPE_MOISTURE) {
            EXPECT_EQ(row.fD, 0.5f) << int{row.byAddress};
        } else if (row.bySensorType == SENSOR_TYPE_SALINITY) {
            EXPECT_EQ(row.fD, 0.25f) << int{row.byAddress};
        }
    }
    EXPECT_TRUE(DirtyTabs().isEmpty());
    // Written once per connection.
    WaitFor([] { return false; }, 500ms);
    // Exactly one write-finished message means the command-line values were not written again
    // after the read-back.
    EXPECT_EQ(messages.Count(EV_WRITE_FINISHED), 1u);
}

TEST_F(WorkflowTest, ReadThatTimesOutDisconnects) {
    // The probe answers the connection (nine requests at 9600) and then falls silent.
    const std::string port = StartSim(Profile("logger"), {"--mute-after", "9"});
    // Opens the window on the simulator's port with a short timeout, so the silent probe gives up
    // quickly.
    Open({"/port:" + port, "/baud:9600", "/timeout:1000"});
    dlg->OnConnectButton();
    ASSERT_TRUE(WaitForReads(1)) << LogText();
    // The goodbye to the silent probe is the disconnect's last job.
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsDisconnecting(); }, 5s)) << LogText();
    EXPECT_FALSE(dlg->IsConnected());
    const std::string log = LogText();
    EXPECT_NE(log.find("Timeout occurred while getting the probe type"), std::string::npos) << log;
    EXPECT_NE(log.find("Disconnected"), std::string::npos) << log;
    // After the failed read only one page remains, and the configuration page holds no rows.
    EXPECT_EQ(dlg->Pages().size(), 1);
    EXPECT_TRUE(Page<CConfigurationPage>()->Rows().empty());
}

TEST_F(WorkflowTest, DuonPowerChecksAfterReadingAndBeforeWriting) {
    // Each case gives the supply and disable values put into the profile, whether
    // /nobatterywarning is passed, and whether the low-battery warning and the threshold
    // recommendation are expected.
    struct Case {
        const char* supply;
        const char* disable;
        bool bNoWarningOption;
        bool bWarning;
        bool bRecommendation;
    } const cases[] = {
        {"12.6", "8.0", false, false, false},
        {"7.6", "7.5", false, true, true},
        {"7.6", "7.5", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.supply) + "/" + c.disable +
                     (c.bNoWarningOption ? " /nobatterywarning" : ""));
        std::vector<std::string> args;
        if (c.bNoWarningOption)
            args.push_back("/nobatterywarning");
        // Each case gets its own log file, named from its index in cases, so text from an earlier
        // case cannot match.
        logPath = dir.filePath(QStringLiteral("duon-%1.log").arg(&c - cases)).toStdString();
        // The substitutions change the profile's model name and set the supply and disable-probe
        // values for this case.
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead(
            Profile("logger",
                    {{"Mirelda LGR-12 Logger", "Mirelda Duon-12"},
                     {"\"supply\": {\"value\": 12.6", std::string("\"supply\": {\"value\": ") + c.supply},
                     {"\"disableProbe\": {\"value\": 8.0",
                      std::string("\"disableProbe\": {\"value\": ") + c.disable}}),
            args));
        EXPECT_EQ(LogText().find(
                      "The battery voltage is lower than the recommended operating voltage of 8.0. Please "
                      "disconnect immediately and replace the battery.") != std::string::npos,
                  c.bWarning);

        const std::size_t nBefore = Transcript().size();
        // An interval edit gives the write something to send, so the check that runs before
        // writing is reached.
        SetInterval(600);
        Control<QPushButton>(CMainDlg::IDC_WRITE)->click();
        ASSERT_TRUE(WaitForReads(2)) << LogText();
        EXPECT_EQ(LogText().find("Operating Thresholds are not set as recommended.") != std::string::npos,
                  c.bRecommendation);
        // "Yes" (the default) sends the recommended disable-probe threshold.
        const auto requests = Transcript();
        // Looks for a "V" request with payload byte 1 equal to 1, among only the requests made
        // since this case's write began.
        const bool bThresholdSent =
            std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(nBefore), requests.end(),
                        [](auto& r) { return r.strCommand == "V" && r.payload.at(1) == 1; });
        EXPECT_EQ(bThresholdSent, c.bRecommendation);
        // Exiting and destroying the window lets the next case connect with a fresh one.
        dlg->OnExit();
        dlg.reset();
    }
}

// The configuration page on its own: what it prepares for a write from its rows.
TEST(ConfigurationPageRecord, ValidatePreparesTheChangedRowsAndTheTotalList) {
    CPropertySheetBase sheet;
    // The sheet does not delete the page. It is removed and deleted by hand at the end.
    auto* pPage = new CConfigurationPage;
    sheet.AddPage(pPage);
    // Builds a row with the record length for its kind. Only kinds with counts get the water and
    // air counts of 2000 and 30000.
    auto sensor = [](std::uint8_t byKind, std::uint8_t byAddress, float fDepth, std::uint8_t bTotal) {
        SENSORINFOSTRUCT s;
        s.byRecordLength = SensorRecordLength(byKind, false);
        s.bySensorType = byKind;
        s.byAddress = byAddress;
        s.fDepth = fDepth;
        s.wWaterCount = SensorKindHasCounts(byKind) ? 2000 : 0;
        s.wAirCount = SensorKindHasCounts(byKind) ? 30000 : 0;
        s.bTotal = bTotal;
        return s;
    };
    // Clears the page before AddSensor starts a new list.
    pPage->PrepareForNewRows();
    // Arriving out of order, listed by kind, depth and address.
    for (const SENSORINFOSTRUCT& s :
         {sensor(2, 5, 10, 0), sensor(1, 2, 30, 1), sensor(1, 1, 10, 0), sensor(1, 3, 20, 1)})
        pPage->AddSensor(s);
    std::vector<int> order;
    for (const auto& row : pPage->Rows())
        order.push_back(row.byAddress);
    // Kind 1 comes first, ordered by depth 10, 20 and 30 (addresses 1, 3 and 2). The kind 2 sensor
    // at address 5 comes last.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 5}));
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Configuration"));
    ASSERT_TRUE(pPage->Validate());
    EXPECT_TRUE(pPage->SensorsToWrite().empty());
    // Rows with bTotal set, in row order: address 3 at depth 20, then address 2 at depth 30.
    EXPECT_EQ(pPage->TotalAddresses(), (std::vector<std::uint8_t>{3, 2}));

    // A changed salinity row goes out with depth 0; the unchanged rows stay home.
    std::vector<SENSORINFOSTRUCT> rows = pPage->Rows();
    // rows[3] is address 5 and rows[0] is address 1.
    rows[3].wWaterCount = 2500;
    rows[0].bTotal = 1;
    pPage->SetRows(rows);
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Configuration *"));
    ASSERT_TRUE(pPage->Validate());
    ASSERT_EQ(pPage->SensorsToWrite().size(), 2u);
    // The changed rows are prepared in row order.
    EXPECT_EQ(pPage->SensorsToWrite()[0].byAddress, 1);
    EXPECT_EQ(pPage->SensorsToWrite()[1].byAddress, 5);
    EXPECT_EQ(pPage->SensorsToWrite()[1].fDepth, 0.0f);
    // Address 1 now has bTotal set, and it leads the total list because it is the first row.
    EXPECT_EQ(pPage->TotalAddresses(), (std::vector<std::uint8_t>{1, 3, 2}));

    // Typing the loaded value back makes the page clean again.
    rows[3].wWaterCount = 2000;
    rows[0].bTotal = 0;
    pPage->SetRows(rows);
    // The page compares its rows with the loaded values, not with an edit flag, so restoring them
    // clears the marker.
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Configuration"));

    // Two moisture sensors at one depth cannot be written; marking the page clean takes its rows.
    rows[1].fDepth = 10;
    pPage->SetRows(rows);
    EXPECT_FALSE(pPage->Validate());
    // Marking the page clean makes its current rows the baseline, so the record no longer differs
    // and the marker goes away.
    pPage->SetDirty(false);
    EXPECT_FALSE(pPage->RecordDiffers());
    EXPECT_EQ(sheet.tabText(0), QStringLiteral("Configuration"));
    sheet.RemovePage(pPage);
    delete pPage;
}

} // namespace
