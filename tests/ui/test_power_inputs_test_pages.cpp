// The Power, Inputs and Test pages: their rules on their own, and through the main window against
// the real simulator (kavri: battery, solar and inputs with moving values; logger: a probe without
// them; tamlet: SDI-12), whose transcript shows what reached the probe.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

#include "UiTestSupport.h"

#include "controller/LIVEVALUESSTRUCT.h"
#include "framework/CHistoryCombo.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CKavriPage.h"
#include "pages/CPageFields.h"
#include "pages/CPowerPage.h"
#include "pages/CTestPage.h"
#include "pages/OUTPUTKINDSTRUCT.h"
#include "shell/CMessageBox.h"

namespace {

// The window prints numbers as C's printf does, in every locale: an exact tie rounds to even
// (18.25 is exactly representable, so "%.1f" gives 18.2), and the decimal point stays a point.
TEST(WindowNumbers, TiesRoundTheCWayAndThePointStaysAPoint) {
    // Temperatures are marked valid; with the flag false TemperatureText shows "Unavail", as the
    // inputs rules test below expects.
    INPUTLIVESTRUCT live;
    live.bTemperaturesValid = true;
    PROBECLASSSTRUCT current;
    // A 4–20 current class gives the whole-number output kind, whose Level is traced in the
    // szWhole column.
    current.dwOutputType = OUTPUT_TYPE_CURRENT;
    current.outputRange = {'I', 4.0, 20.0};
    const OUTPUTKINDSTRUCT whole = OUTPUTKINDSTRUCT::FromClass(current);
    QLineEdit edit;
    // Worked ties: 18.75 rounds to "18.8" because 8 is even. 0.125 with "%.2f" gives "0.12". 2.5
    // with "%4.0f" gives "   2", trimmed to "2". -0.25 keeps its sign: "-0.2" and "-0".
    const struct {
        float fValue;
        const char* szTemperature; // "%.1f C"
        const char* szVolts;       // "%.1f Volts"
        const char* szWhole;       // "%4.0f", trimmed
        const char* szField;       // "%.2f"
    } kCases[] = {
        {18.25f, "18.2 C", "18.2 Volts", "18", "18.25"}, {18.75f, "18.8 C", "18.8 Volts", "19", "18.75"},
        {2.5f, "2.5 C", "2.5 Volts", "2", "2.50"},       {3.5f, "3.5 C", "3.5 Volts", "4", "3.50"},
        {0.125f, "0.1 C", "0.1 Volts", "0", "0.12"},     {-0.25f, "-0.2 C", "-0.2 Volts", "-0", "-0.25"},
    };
    // In the German and French locales C's own formatting uses a comma as the decimal point, so
    // these two catch any formatting that follows the process locale.
    const char* const kLocales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8"};
    // The name is copied into a std::string because the buffer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* szLocale : kLocales) {
        // setlocale returns null for a locale that is not installed. The loop then skips it, so on
        // a machine with only "C" just that locale is checked.
        if (!std::setlocale(LC_ALL, szLocale))
            continue; // not installed here
        for (const auto& test : kCases) {
            SCOPED_TRACE(std::string(szLocale) + " " + std::to_string(test.fValue));
            live.afTemperature[0] = test.fValue;
            EXPECT_EQ(CKavriPage::TemperatureText(live, 0).toStdString(), test.szTemperature);
            EXPECT_EQ(CRecordPageBase::Volts(test.fValue).toStdString(), test.szVolts);
            EXPECT_EQ(whole.Level(test.fValue).toStdString(), test.szWhole);
            edit.clear();
            PageFields::ShowValue(&edit, test.fValue, "%.2f");
            EXPECT_EQ(edit.text().toStdString(), test.szField);
        }
    }
    // Restores the saved locale so later tests format in the locale they started with.
    std::setlocale(LC_ALL, previous.c_str());
}

using namespace std::chrono_literals;
using uitest::REQUESTSTRUCT;
using uitest::WaitFor;

// NaN stands for an empty threshold field in the power cases and for a failed reading in the
// inputs cases.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// findChild searches all descendants by object name and returns null when no child of type T has
// that name.
template <typename T> T* Child(QWidget* pParent, const char* pszName) {
    return pParent->findChild<T*>(QString::fromLatin1(pszName));
}

// Tries a line edit first, then a label. A missing widget yields a "(no name)" string, so a bad
// name shows up as a readable EXPECT_EQ mismatch.
std::string Text(QWidget* pParent, const char* pszName) {
    if (auto* pEdit = Child<QLineEdit>(pParent, pszName))
        return pEdit->text().toStdString();
    if (auto* pLabel = Child<QLabel>(pParent, pszName))
        return pLabel->text().toStdString();
    return "(no " + std::string(pszName) + ")";
}

// Message boxes say what they say into the log function; on the offscreen platform they take their
// default answer at once.
class CMessageLog {
public:
    // The lambda captures this, so the log must outlive any box shown while it is installed. The
    // destructor restores an empty function.
    CMessageLog() {
        CMessageBox::SetLogFunction([this](const QString& text) { lines.push_back(text.toStdString()); });
    }
    ~CMessageLog() { CMessageBox::SetLogFunction({}); }
    // Matches a whole logged line exactly, so a refusal text must be given in full.
    bool Said(const std::string& strText) const {
        return std::find(lines.begin(), lines.end(), strText) != lines.end();
    }
    std::vector<std::string> lines;
};

// The record starts at the recommended thresholds. In each voltage entry the last two numbers act
// as the range the page checks: disable 6.0–12.0, enable 6.5–13.0, telemetry 8.0–13.0. The refusal
// texts and range labels confirm these ranges.
PROBECONFIGSTRUCT::POWERSTRUCT PowerRecord(float fDisable, float fEnable, float fTelemetry, bool bLower) {
    PROBECONFIGSTRUCT::POWERSTRUCT power;
    power.bPresent = true;
    power.aVoltages[0] = {true, 12.6f, 0.0f, 20.0f};
    power.aVoltages[1] = {true, fDisable, 6.0f, 12.0f};
    power.aVoltages[2] = {true, fEnable, 6.5f, 13.0f};
    power.aVoltages[3] = {true, fTelemetry, 8.0f, 13.0f};
    power.fSupplyVoltage = 12.6f;
    // The supply settings repeat the three thresholds, with the bool turned into the 1 or 0 the
    // record stores.
    power.supply = {fDisable, fEnable, fTelemetry, bLower ? 1 : 0};
    return power;
}

TEST(PowerPageRules, ThresholdsAreCheckedAndRecommendedAsTheProbeAllows) {
    struct CASESTRUCT {
        const char* pszName;
        float fDisable, fEnable, fTelemetry;
        bool bLower;
        bool bNoBatteryWarning;
        const char* pszRefusal; // null: accepted
        bool bRecommend;
    };
    // Traces: enable 13.5 exceeds the 13.0 top of its range; disable 5.5 is below 6.0; NaN fails
    // every comparison, so telemetry "empty" is refused against its 8.0 lower bound. Disable 8.5
    // equal to enable 8.5 is refused, yet it passes when the no-warning option is on.
    const CASESTRUCT cases[] = {
        {"as recommended", 8.0f, 8.5f, 11.0f, false, false, nullptr, false},
        {"lower threshold, telemetry above 10.9", 8.0f, 8.5f, 10.95f, true, false, nullptr, true},
        {"lower threshold, telemetry 9.0", 8.0f, 8.5f, 9.0f, true, false, nullptr, false},
        {"disable below 8.0", 7.5f, 8.5f, 11.0f, false, false, nullptr, true},
        {"disable equal to enable", 8.5f, 8.5f, 11.0f, false, false,
         "Probe disable must be less than probe enable", false},
        {"enable above its range", 8.0f, 13.5f, 11.0f, false, false,
         "Probe enable must be less than or equal to 13.0 Volts for this probe", false},
        {"disable below its range", 5.5f, 8.5f, 11.0f, false, false,
         "Probe disable must be greater than or equal to 6.0 Volts for this probe", true},
        {"telemetry empty", 8.0f, 8.5f, kNaN, false, false,
         "Telemetry disable must be greater than or equal to 8.0 Volts for this probe", false},
        {"/nobatterywarning checks nothing", 8.5f, 8.5f, 20.0f, false, true, nullptr, false},
    };
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A fresh log per case keeps one case's messages from satisfying another's Said or empty
        // check.
        CMessageLog messages;
        CPowerPage page;
        // The sixth option flag is the case's bNoBatteryWarning; the other five are all on.
        page.SetOptions({true, true, true, true, true, c.bNoBatteryWarning});
        page.LoadRecord(PowerRecord(8.0f, 8.5f, 11.0f, false));
        // Edits go through SetRecord after LoadRecord, so the page judges them against the loaded
        // record.
        PROBECONFIGSTRUCT::POWERSTRUCT edited = page.Record();
        edited.supply = {c.fDisable, c.fEnable, c.fTelemetry, c.bLower ? 1 : 0};
        page.SetRecord(edited);
        EXPECT_EQ(page.Validate(), c.pszRefusal == nullptr);
        if (c.pszRefusal) {
            EXPECT_TRUE(messages.Said(c.pszRefusal)) << testing::PrintToString(messages.lines);
        } else {
            EXPECT_TRUE(messages.lines.empty()) << testing::PrintToString(messages.lines);
        }
        // RecommendationNeeded writes a telemetry value into its argument, which the test does not
        // check. The call is skipped when the no-warning option is set.
        float fTelemetry = 0.0f;
        if (!c.bNoBatteryWarning) {
            EXPECT_EQ(page.RecommendationNeeded(fTelemetry), c.bRecommend);
        }
    }
}

TEST(PowerPageRules, ADisableThresholdAtTheSupplyIsAskedAbout) {
    CMessageLog messages;
    CPowerPage page;
    // Disable 12.0 exceeds the 11.9 supply, while enable is raised to 12.5 so disable stays below
    // enable. The only message expected is the question about the supply.
    page.SetOptions({true, true, false, false, false, false});
    page.LoadRecord(PowerRecord(8.0f, 8.5f, 11.0f, false));
    PROBECONFIGSTRUCT::POWERSTRUCT edited = page.Record();
    edited.supply.fDisableProbe = 12.0f;
    edited.supply.fEnableProbe = 12.5f;
    edited.fSupplyVoltage = 11.9f; // the battery runs down
    page.SetRecord(edited);
    EXPECT_TRUE(page.Validate()); // the default answer is OK
    EXPECT_TRUE(messages.Said(
        "Are you sure you want to set probe disable voltage greater than the current voltage?"));
}

TEST(PowerPageRules, TheLowerThresholdIsOfferedOffAboveTwelvePointEightVolts) {
    // 12.8 itself is not above 12.8, because the float compared with 12.8f is equal, so only 13.2
    // draws the offer.
    for (const float fSupply : {12.8f, 13.2f}) {
        SCOPED_TRACE(fSupply);
        CMessageLog messages;
        CPowerPage page;
        page.SetOptions({true, true, true, true, true, false});
        PROBECONFIGSTRUCT::POWERSTRUCT power = PowerRecord(8.0f, 8.5f, 9.0f, true);
        power.fSupplyVoltage = fSupply;
        page.LoadRecord(power);
        // Delivers the events posted to this page right away, so the recommendation has run before
        // the checks.
        QCoreApplication::sendPostedEvents(&page); // the recommendation follows the read
        const bool bAbove = fSupply > 12.8f;
        EXPECT_EQ(
            messages.Said("Enable Lower Threshold should not be selected when the Probe Supply Voltage is "
                          "greater than 12.8V.\n\nChange now to this recommended setting?\n\n        "
                          "Disable Low Threshold"),
            bAbove);
        // Taken (the default answer): the box is cleared and waits to be written.
        EXPECT_EQ(page.Record().supply.bLowerThreshold, bAbove ? 0 : 1);
        // The checkbox follows the record: unchecked once the offer is taken, still checked at
        // 12.8.
        EXPECT_EQ(Child<QCheckBox>(&page, "lowerThreshold")->isChecked(), !bAbove);
        // Taking the offer changes the record against its baseline, which is what marks the page
        // dirty.
        EXPECT_EQ(page.IsPageDirty(), bAbove);
    }
}

TEST(PowerPageRules, WhatTheProbeCannotMeasureOrLogIsDisabledWithoutCaption) {
    CPowerPage page;
    // Only the first option flag is on, so telemetry, the lower threshold and every logged box are
    // switched off.
    page.SetOptions({true, false, false, false, false, false});
    PROBECONFIGSTRUCT::POWERSTRUCT power = PowerRecord(8.0f, 8.5f, 11.0f, false);
    page.LoadRecord(power);
    EXPECT_FALSE(Child<QLineEdit>(&page, "disableTelemetry")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(&page, "disableProbe")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(&page, "lowerThreshold")->isEnabled());
    // Each logged box is disabled and carries no caption at all.
    for (const char* pszName : {"supplyLogged", "batteryLogged", "solarVoltageLogged", "solarChargeLogged"}) {
        SCOPED_TRACE(pszName);
        EXPECT_FALSE(Child<QCheckBox>(&page, pszName)->isEnabled());
        EXPECT_TRUE(Child<QCheckBox>(&page, pszName)->text().isEmpty());
    }
    EXPECT_FALSE(Child<QLineEdit>(&page, "battery")->isEnabled());
    // With those options off, battery and solar charge show "Unavail". The supply is formatted
    // with "%.1f" from fSupplyVoltage, giving "12.6 Volts".
    EXPECT_EQ(Text(&page, "battery"), "Unavail");
    EXPECT_EQ(Text(&page, "solarCharge"), "Unavail");
    EXPECT_EQ(Text(&page, "supply"), "12.6 Volts");
    EXPECT_EQ(Text(&page, "disableProbeRange"), "(6.0 - 12.0 Volts)");

    // Typing a threshold changes the record and marks its caption.
    auto* pEnable = Child<QLineEdit>(&page, "enableProbe");
    // selectAll makes the typed text replace the old value. Each keystroke updates the record, so
    // after "9.5" it holds 9.5.
    pEnable->selectAll();
    QTest::keyClicks(pEnable, "9.5");
    EXPECT_FLOAT_EQ(page.Record().supply.fEnableProbe, 9.5f);
    EXPECT_TRUE(page.IsPageDirty());
    // The caption is found by its prefix because a changed field appends " *" to it. The loop
    // keeps the last match.
    QLabel* pCaption = nullptr;
    for (QLabel* pLabel : page.findChildren<QLabel*>())
        if (pLabel->text().startsWith(QStringLiteral("Enable Probe:")))
            pCaption = pLabel;
    ASSERT_NE(pCaption, nullptr);
    EXPECT_EQ(pCaption->text(), QStringLiteral("Enable Probe: *"));
}

TEST(InputsPageRules, LiveValuesShowCountsStatusAndTemperatures) {
    struct CASESTRUCT {
        const char* pszName;
        INPUTLIVESTRUCT values;
        const char* apszShown[6]; // t1, t2, count 1, status 1, count 2, status 2
    };
    // Each 32-bit word is split: the low 24 bits become the count and the top byte the status. So
    // 0x82000010 gives count 16 with status byte 0x82, and 0x02000005 gives count 5 with status
    // byte 0x02.
    const auto Values = [](bool bCounts, std::uint32_t dw1, std::uint32_t dw2, bool bTemps, float f1,
                           float f2) {
        INPUTLIVESTRUCT v;
        v.bCountsValid = bCounts;
        v.adwCount = {dw1 & 0xFFFFFFu, dw2 & 0xFFFFFFu};
        v.abyStatus = {static_cast<std::uint8_t>(dw1 >> 24), static_cast<std::uint8_t>(dw2 >> 24)};
        v.bTemperaturesValid = bTemps;
        v.afTemperature = {f1, f2};
        return v;
    };
    // A NaN temperature shows "Error" while 0.0 shows "0.0 C". A zero status byte shows an empty
    // status. With both valid flags false every field shows "Unavail" and both statuses are empty,
    // whatever the values.
    const CASESTRUCT cases[] = {
        {"error and stuck",
         Values(true, 0x82000010, 0x02000005, true, 18.5f, -3.4f),
         {"18.5 C", "-3.4 C", "16", "Error", "5", "Stuck"}},
        {"plain",
         Values(true, 0x00000000, 0x00FFFFFF, true, kNaN, 0.0f),
         {"Error", "0.0 C", "0", "", "16777215", ""}},
        {"nothing valid",
         Values(false, 7, 7, false, 1.0f, 1.0f),
         {"Unavail", "Unavail", "Unavail", "", "Unavail", ""}},
    };
    // One page serves every case, so each case also proves that the previous case's texts are
    // overwritten.
    CKavriPage page;
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.pszName);
        page.OnInputValues(c.values);
        const char* apszFields[] = {"t1Value", "t2Value", "p1Count", "p1Status", "p2Count", "p2Status"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Text(&page, apszFields[i]), c.apszShown[i]) << apszFields[i];
    }
}

TEST(InputsPageRules, FlowCountsInLitresTheOthersInMillimetres) {
    CKavriPage page;
    PROBECONFIGSTRUCT::INPUTSSTRUCT inputs;
    inputs.settings.byP1Type = PULSE_TYPE_FLOW;
    inputs.settings.fP1Pulse = 10.0f;
    page.LoadRecord(inputs);
    EXPECT_EQ(Text(&page, "p1Unit"), "L");
    EXPECT_EQ(Text(&page, "p2Unit"), "mm");
    auto* pType = Child<QComboBox>(&page, "p1Type");
    EXPECT_EQ(pType->itemText(0), QStringLiteral("Rainfall"));
    EXPECT_EQ(pType->itemText(1), QStringLiteral("Irrigation"));
    EXPECT_EQ(pType->itemText(2), QStringLiteral("Flow"));
    // The combo index is written straight into byP1Type. Index 2 is flow, in litres; rainfall and
    // irrigation use millimetres.
    for (const auto& [nIndex, pszUnit] : {std::pair{0, "mm"}, std::pair{1, "mm"}, std::pair{2, "L"}}) {
        pType->setCurrentIndex(nIndex);
        EXPECT_EQ(Text(&page, "p1Unit"), pszUnit) << nIndex;
        EXPECT_EQ(page.Record().settings.byP1Type, nIndex);
    }
    // Dirtiness compares the record with the baseline, so going back to the type that was read
    // leaves the page clean.
    EXPECT_FALSE(page.IsPageDirty()); // back on Flow, as read
    EXPECT_FLOAT_EQ(page.Record().settings.fP1Pulse, 10.0f);
}

// ---- through the window ----

std::vector<REQUESTSTRUCT> From(const std::vector<REQUESTSTRUCT>& requests, std::size_t nFrom) {
    // nFrom is clamped to the size, so a start past the end gives an empty vector instead of an
    // invalid iterator.
    return {requests.begin() + static_cast<std::ptrdiff_t>(std::min(nFrom, requests.size())), requests.end()};
}

// Counts requests whose command matches exactly, so "Gs" is not counted under "G".
std::size_t CountOf(const std::vector<REQUESTSTRUCT>& requests, const std::string& strCommand) {
    return static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(),
                      [&](const REQUESTSTRUCT& r) { return r.strCommand == strCommand; }));
}

class LivePagesTest : public uitest::CWindowTestBase {
protected:
    // Live values are read only for pages the user can see.
    void BeforeConnect() override { dlg->show(); }
    // A read counts as settled once the window's worker has stopped.
    bool ReadSettled() override { return !dlg->WorkerRunning(); }
    CPropertySheetBase* Sheet() const { return dlg->findChild<CPropertySheetBase*>(); }
    // A tab is dirty when its text ends in " *", the same mark the page captions use.
    QStringList DirtyTabs() const {
        QStringList tabs;
        for (int i = 0; i < Sheet()->count(); ++i)
            if (Sheet()->tabText(i).endsWith(QStringLiteral(" *")))
                tabs << Sheet()->tabText(i);
        return tabs;
    }
    // Returns false without clicking when Write is disabled. Otherwise it waits until one more
    // read-finished event has arrived than before the click.
    bool Write() {
        auto* pWrite = Control<QPushButton>(CMainDlg::IDC_WRITE);
        if (!pWrite->isEnabled())
            return false;
        const std::size_t nReads = messages.Count(EV_READ_FINISHED);
        pWrite->click();
        return WaitForReads(nReads + 1);
    }
};

TEST_F(LivePagesTest, PowerShowsKavriValuesMovingAndWritesOneChangedThreshold) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("kavri")));
    auto* pPage = Page<CPowerPage>();
    ASSERT_NE(pPage, nullptr);
    // These texts come from the simulator's kavri profile as read at connection.
    EXPECT_EQ(Text(pPage, "disableProbe"), "8.0");
    EXPECT_EQ(Text(pPage, "enableProbeRange"), "(6.5 - 13.0 Volts)");
    EXPECT_EQ(Text(pPage, "disableTelemetryRange"), "(8.0 - 13.0 Volts)");
    // The simulator's solar voltage swings by 0.5 V between measurements.
    EXPECT_TRUE(Text(pPage, "solarVoltage") == "18.4 Volts" || Text(pPage, "solarVoltage") == "18.9 Volts")
        << Text(pPage, "solarVoltage");
    EXPECT_EQ(Text(pPage, "solarCharge"), "320 mA");
    EXPECT_TRUE(Child<QCheckBox>(pPage, "batteryLogged")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(pPage, "lowerThreshold")->isEnabled());

    // Visible, the page's supply and battery swing between two values with every check.
    Sheet()->SetActivePage(pPage);
    std::set<std::string> supplies, batteries;
    // Polls for up to 15 seconds until supply and battery have each shown at least two different
    // texts.
    ASSERT_TRUE(WaitFor(
        [&] {
            supplies.insert(Text(pPage, "supply"));
            batteries.insert(Text(pPage, "battery"));
            return supplies.size() >= 2 && batteries.size() >= 2;
        },
        15s))
        << testing::PrintToString(supplies);
    EXPECT_TRUE(supplies.count("12.6 Volts") && supplies.count("12.9 Volts"));
    // Live values replace the shown readings without marking any tab dirty.
    EXPECT_TRUE(DirtyTabs().isEmpty()) << DirtyTabs().join(',').toStdString();

    auto* pTelemetry = Child<QLineEdit>(pPage, "disableTelemetry");
    pTelemetry->selectAll();
    QTest::keyClicks(pTelemetry, "11.5");
    EXPECT_EQ(DirtyTabs(), QStringList{QStringLiteral("Power *")});
    // The transcript length is recorded before the write, so only requests caused by the write are
    // examined.
    const std::size_t nBefore = Transcript().size();
    ASSERT_TRUE(Write()) << LogText();
    const auto written = From(Transcript(), nBefore);
    // Of the power settings only the changed threshold goes out: no lower-threshold byte, no logged
    // flags ("Gs" 2). (The inputs page, included since the read, sends its two groups as well.)
    EXPECT_EQ(CountOf(written, "V"), 1u);
    EXPECT_EQ(CountOf(written, "UPM"), 0u);
    // Counts "Gs" requests whose third payload byte is 2, the logged-flags group named above.
    EXPECT_EQ(
        std::count_if(written.begin(), written.end(),
                      [](const REQUESTSTRUCT& r) { return r.strCommand == "Gs" && r.payload.at(2) == 2; }),
        0);
    const auto set =
        std::find_if(written.begin(), written.end(), [](auto& r) { return r.strCommand == "V"; });
    ASSERT_NE(set, written.end());
    EXPECT_EQ(set->payload, (std::vector<std::uint8_t>{'V', 3, 0x41, 0x38, 0x00, 0x00})); // 11.5
    // After the write and the read that follows it, no tab is dirty and the field keeps the
    // written value.
    EXPECT_TRUE(DirtyTabs().isEmpty()) << DirtyTabs().join(',').toStdString();
    EXPECT_EQ(Text(pPage, "disableTelemetry"), "11.5");
}

TEST_F(LivePagesTest, PowerOfALoggerWithoutBatteryShowsUnavailAndIsNotRefreshed) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("logger")));
    auto* pPage = Page<CPowerPage>();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Text(pPage, "battery"), "Unavail");
    EXPECT_FALSE(Child<QLineEdit>(pPage, "battery")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(pPage, "batteryLogged")->text().isEmpty());
    EXPECT_TRUE(Child<QCheckBox>(pPage, "supplyLogged")->text().isEmpty());
    EXPECT_FALSE(Child<QCheckBox>(pPage, "lowerThreshold")->isEnabled());
    // Its supply cannot be logged: the periodic check only identifies the probe.
    Sheet()->SetActivePage(pPage);
    const std::size_t nBefore = Transcript().size();
    ASSERT_TRUE(WaitFor([&] { return CountOf(From(Transcript(), nBefore), "e") >= 2; }, 10s));
    EXPECT_EQ(CountOf(From(Transcript(), nBefore), "v"), 0u);
}

TEST_F(LivePagesTest, InputsCountWhileVisibleAndWriteBothGroups) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("kavri")));
    auto* pPage = Page<CKavriPage>();
    ASSERT_NE(pPage, nullptr);
    // These settings come from the kavri profile: input 1 counts in millimetres and input 2 in
    // litres.
    EXPECT_EQ(Text(pPage, "t1Depth"), "15");
    EXPECT_EQ(Text(pPage, "p1Pulse"), "0.2");
    EXPECT_EQ(Text(pPage, "p1Unit"), "mm");
    EXPECT_EQ(Text(pPage, "p2Unit"), "L");

    Sheet()->SetActivePage(pPage);
    // Activating the tab writes "[Inputs Tab]" to the log.
    EXPECT_NE(LogText().find("[Inputs Tab]"), std::string::npos);
    std::set<std::string> counts;
    ASSERT_TRUE(WaitFor(
        [&] {
            counts.insert(Text(pPage, "p1Count"));
            return counts.size() >= 3; // empty at activation, then moving on
        },
        15s));
    // The simulator's second input reports "Stuck" with a zero count.
    EXPECT_EQ(Text(pPage, "p2Status"), "Stuck");
    EXPECT_EQ(Text(pPage, "p2Count"), "0");
    EXPECT_NE(Text(pPage, "t1Value").find(" C"), std::string::npos);

    // Out of sight, nothing more is measured.
    Sheet()->SetActivePage(0);
    // Waiting for the worker to stop means no "Gd" request started while the page was visible is
    // counted after nHidden.
    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning(); }, 5s));
    const std::size_t nHidden = Transcript().size();
    ASSERT_TRUE(WaitFor([&] { return CountOf(From(Transcript(), nHidden), "e") >= 2; }, 10s));
    EXPECT_EQ(CountOf(From(Transcript(), nHidden), "Gd"), 0u);

    // Passing PULSE_TYPE_FLOW as an index relies on the combo index equalling the type value, as
    // the rules test above showed.
    Child<QComboBox>(pPage, "p1Type")->setCurrentIndex(PULSE_TYPE_FLOW);
    EXPECT_EQ(Text(pPage, "p1Unit"), "L");
    EXPECT_EQ(DirtyTabs(), QStringList{QStringLiteral("Inputs *")});
    const std::size_t nBefore = Transcript().size();
    ASSERT_TRUE(Write()) << LogText();
    std::vector<REQUESTSTRUCT> written;
    for (const REQUESTSTRUCT& r : From(Transcript(), nBefore))
        if (r.strCommand == "Gs")
            written.push_back(r);
    // Exactly two "Gs" requests go out: the pulse group and the temperature group.
    ASSERT_EQ(written.size(), 2u);
    // Pulse group: logged, flow, 0.2; second input as read. Then the temperatures as read.
    EXPECT_EQ(written[0].payload,
              (std::vector<std::uint8_t>{'G', 's', 0, 1, 2, 0x3E, 0x4C, 0xCC, 0xCD, 0, 2, 0x41, 0x20, 0, 0}));
    EXPECT_EQ(written[1].payload,
              (std::vector<std::uint8_t>{'G', 's', 1, 1, 0x41, 0x70, 0, 0, 1, 0x42, 0x34, 0, 0}));
    EXPECT_TRUE(DirtyTabs().isEmpty()) << DirtyTabs().join(',').toStdString();
    EXPECT_EQ(Text(pPage, "p1Unit"), "L");
}

TEST_F(LivePagesTest, TestPageSendsCombinationAndTextAndShowsTheAnswers) {
    // The "/test" option adds the Test page for this logger probe.
    ASSERT_NO_FATAL_FAILURE(ConnectAndRead(SimProfile("logger"), {"/test"}));
    auto* pPage = Page<CTestPage>();
    ASSERT_NE(pPage, nullptr);
    Sheet()->SetActivePage(pPage);
    auto* pType = Child<QLineEdit>(pPage, "messageType");
    auto* pData = Child<QPlainTextEdit>(pPage, "returnedData");

    // In a combination entry, quoted text is sent as its characters, "12" as the single byte 0x0C
    // and "x05" as 0x05, in entry order.
    pPage->ComboBox()->setEditText(QStringLiteral("\"AbCd\",12,x05"));
    std::size_t nBefore = Transcript().size();
    pPage->OnSendCombo();
    // The send is asynchronous. Waiting stays true until the answer has been shown.
    ASSERT_TRUE(WaitFor([&] { return !pPage->Waiting(); }, 10s));
    auto sent = From(Transcript(), nBefore);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().payload, (std::vector<std::uint8_t>{0x41, 0x62, 0x43, 0x64, 0x0C, 0x05}));
    // The answer is shown as a row of hex bytes, then a row of characters aligned under them.
    EXPECT_EQ(pData->toPlainText(), QStringLiteral("4F 4B \nO  K  "));
    EXPECT_EQ(pType->text().size(), 4);

    pPage->TextBox()->setEditText(QStringLiteral("ver"));
    nBefore = Transcript().size();
    pPage->OnSendText();
    ASSERT_TRUE(WaitFor([&] { return !pPage->Waiting(); }, 10s));
    sent = From(Transcript(), nBefore);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().payload, (std::vector<std::uint8_t>{'v', 'e', 'r'}));
    EXPECT_TRUE(pData->toPlainText().startsWith(QStringLiteral("4C 47 52 2D 31 32 ")));

    // Nothing to send sends nothing; an entry no comma introduces is no byte.
    ASSERT_TRUE(WaitFor([&] { return !dlg->WorkerRunning(); }, 5s));
    nBefore = Transcript().size();
    // An empty text sends nothing. "12" is not introduced by a comma, so it yields no byte, and
    // neither send sets Waiting.
    pPage->TextBox()->setEditText(QString());
    pPage->OnSendText();
    pPage->ComboBox()->setEditText(QStringLiteral("12"));
    pPage->OnSendCombo();
    EXPECT_FALSE(pPage->Waiting());
    // One second gives any stray request time to show up. Only the periodic "e" may appear.
    QTest::qWait(1000);
    for (const REQUESTSTRUCT& r : From(Transcript(), nBefore))
        EXPECT_EQ(r.strCommand, "e") << "only the periodic check may have asked anything";

    // The text history is stored newest first in the History/TestText setting. The combo history
    // is also newest first, and it keeps "12" even though nothing was sent.
    const QSettings settings(QStringLiteral("Torvak"), QStringLiteral("Vendrix"));
    EXPECT_EQ(settings.value(QStringLiteral("History/TestText")).toString().split('\n').first(),
              QStringLiteral("ver"));
    EXPECT_EQ(pPage->ComboBox()->itemText(0), QStringLiteral("12"));
    EXPECT_EQ(pPage->ComboBox()->itemText(1), QStringLiteral("\"AbCd\",12,x05"));
    const std::string log = LogText();
    EXPECT_NE(log.find("[Send Combo]"), std::string::npos);
    EXPECT_NE(log.find("[Send Text]"), std::string::npos);
}

TEST_F(LivePagesTest, TestPageSendsAnSdi12CommandAsText) {
    // This test starts the simulator and connects by hand at 1200 baud instead of using
    // ConnectAndRead, then waits for the first read.
    const std::string port = StartSim(SimProfile("tamlet"));
    ASSERT_FALSE(port.empty());
    Open({"/port:" + port, "/baud:1200", "/test"});
    dlg->show();
    ASSERT_TRUE(Connect()) << LogText();
    ASSERT_TRUE(WaitForReads(1)) << LogText();
    auto* pPage = Page<CTestPage>();
    ASSERT_NE(pPage, nullptr);
    Sheet()->SetActivePage(pPage);
    // Send Combo is disabled for this probe, so only text can be sent.
    for (QPushButton* pButton : pPage->findChildren<QPushButton*>()) {
        if (pButton->text() == QStringLiteral("Send Combo")) {
            EXPECT_FALSE(pButton->isEnabled());
        }
    }

    pPage->TextBox()->setEditText(QStringLiteral("0XS!"));
    pPage->OnSendText();
    // Waiting is already true right after the call, because the answer comes back later.
    EXPECT_TRUE(pPage->Waiting());
    ASSERT_TRUE(WaitFor([&] { return !pPage->Waiting(); }, 15s));
    EXPECT_EQ(Child<QPlainTextEdit>(pPage, "returnedData")->toPlainText(), QStringLiteral("0SELFTEST OK"));
}

} // namespace
