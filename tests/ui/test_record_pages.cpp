// The record pages and the records they compare: a page is clean while its record holds the settings
// it was loaded with, even when some of them are absent (NaN), and dirty as soon as one of them
// changes, on its tab and in its list of values.

#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "controller/PROBECONFIGSTRUCT.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CClockPage.h"
#include "pages/CKavriPage.h"
#include "pages/CModbusPage.h"
#include "pages/CNetworkPage.h"
#include "pages/CPowerPage.h"

namespace {

// A quiet NaN marks a setting the probe did not report. Under plain float comparison NaN never
// equals NaN, so the record comparisons below pass only if the records' operator== treats two
// absent values as equal.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// ---- Record comparison ----------------------------------------------------------------------------

template <typename T> struct FIELDEDITSTRUCT {
    // Printed with a failing expectation, so the report names the field whose change went
    // unnoticed.
    const char* pszField;
    // A plain function pointer; the capture-free lambdas in the tables below convert to it.
    void (*edit)(T&);
};

// The record equals its copy, and changing any one field makes the two differ (both ways round).
template <typename T>
void ExpectEveryFieldCounts(const T& base, const std::vector<FIELDEDITSTRUCT<T>>& edits) {
    // With NaN fields in base, this copy check passes only if the record treats absent as equal to
    // absent.
    const T copy = base;
    EXPECT_TRUE(copy == base);
    for (const FIELDEDITSTRUCT<T>& e : edits) {
        // Each edit starts from a fresh copy of base, so exactly one field differs from base at a
        // time.
        T changed = base;
        e.edit(changed);
        // Both orders are checked, so an operator== that looks at only one side's fields fails on
        // one of the two lines.
        EXPECT_FALSE(changed == base) << e.pszField;
        EXPECT_FALSE(base == changed) << e.pszField;
    }
}

// Every float starts absent: an absent value must equal another absent value and differ from any
// number, 0 included.
TEST(RecordEquality, EveryFieldCountsAndAbsentFloatsAreEqual) {
    // Some edits move a value by one step (1200 to 1201, 30000 to 29999), so even a small change
    // must count. fA and fD go from absent to 0.0, so absent must differ from zero.
    SENSORINFOSTRUCT sensor{28, 1, 4, 3, NaN, 1200, 30000, NaN, NaN, NaN, NaN, 1};
    ExpectEveryFieldCounts<SENSORINFOSTRUCT>(sensor,
                                             {
                                                 {"byRecordLength", [](auto& r) { r.byRecordLength = 24; }},
                                                 {"bySensorType", [](auto& r) { r.bySensorType = 2; }},
                                                 {"byOpaque", [](auto& r) { r.byOpaque = 5; }},
                                                 {"byAddress", [](auto& r) { r.byAddress = 4; }},
                                                 {"fDepth", [](auto& r) { r.fDepth = 10.0f; }},
                                                 {"wWaterCount", [](auto& r) { r.wWaterCount = 1201; }},
                                                 {"wAirCount", [](auto& r) { r.wAirCount = 29999; }},
                                                 {"fA", [](auto& r) { r.fA = 0.0f; }},
                                                 {"fB", [](auto& r) { r.fB = 1.0f; }},
                                                 {"fC", [](auto& r) { r.fC = -1.0f; }},
                                                 {"fD", [](auto& r) { r.fD = 0.0f; }},
                                                 {"bTotal", [](auto& r) { r.bTotal = 0; }},
                                             });

    // All five float settings start absent. Each edit turns one of them into a number, 0.0
    // included for fLowerCalib.
    SENSOROPINFOSTRUCT output{1, 3, NaN, NaN, NaN, NaN, NaN, OUTPUT_TYPE_CURRENT};
    ExpectEveryFieldCounts<SENSOROPINFOSTRUCT>(
        output, {
                    {"byOutput", [](auto& r) { r.byOutput = 2; }},
                    {"byAddress", [](auto& r) { r.byAddress = 0; }},
                    {"fLowerCalib", [](auto& r) { r.fLowerCalib = 0.0f; }},
                    {"fLowerValue", [](auto& r) { r.fLowerValue = 4.0f; }},
                    {"fUpperCalib", [](auto& r) { r.fUpperCalib = 50.0f; }},
                    {"fUpperValue", [](auto& r) { r.fUpperValue = 20.0f; }},
                    {"fErrorValue", [](auto& r) { r.fErrorValue = 2.0f; }},
                    {"dwOutputType", [](auto& r) { r.dwOutputType = OUTPUT_TYPE_VOLTAGE; }},
                });

    // The four flags start as 1, 0, 1, 0, and each edit flips one of them. The depths and pulse
    // values start absent.
    KAVRISETTINGSSTRUCT inputs{1, 0, 1, 0, NaN, NaN, PULSE_TYPE_RAINFALL, PULSE_TYPE_FLOW, NaN, NaN};
    ExpectEveryFieldCounts<KAVRISETTINGSSTRUCT>(
        inputs, {
                    {"bT1Log", [](auto& r) { r.bT1Log = 0; }},
                    {"bT2Log", [](auto& r) { r.bT2Log = 1; }},
                    {"bP1Log", [](auto& r) { r.bP1Log = 0; }},
                    {"bP2Log", [](auto& r) { r.bP2Log = 1; }},
                    {"fT1Depth", [](auto& r) { r.fT1Depth = 0.0f; }},
                    {"fT2Depth", [](auto& r) { r.fT2Depth = 20.0f; }},
                    {"byP1Type", [](auto& r) { r.byP1Type = PULSE_TYPE_IRRIGATION; }},
                    {"byP2Type", [](auto& r) { r.byP2Type = PULSE_TYPE_RAINFALL; }},
                    {"fP1Pulse", [](auto& r) { r.fP1Pulse = 0.2f; }},
                    {"fP2Pulse", [](auto& r) { r.fP2Pulse = 1.0f; }},
                });

    // Only the flag is present; each float edit turns an absent threshold into a number.
    SUPPLYSETTINGSSTRUCT supply{NaN, NaN, NaN, 1};
    ExpectEveryFieldCounts<SUPPLYSETTINGSSTRUCT>(
        supply, {
                    {"fDisableProbe", [](auto& r) { r.fDisableProbe = 8.0f; }},
                    {"fEnableProbe", [](auto& r) { r.fEnableProbe = 8.5f; }},
                    {"fDisableTelem", [](auto& r) { r.fDisableTelem = 0.0f; }},
                    {"bLowerThreshold", [](auto& r) { r.bLowerThreshold = 0; }},
                });

    // Built from defaults. Setting bLogSupplyVoltage to 0 or any other flag to 1 can only differ
    // if the default turns on supply-voltage logging and leaves the other three off, which
    // FlagsCompareAsTruthValues also relies on.
    ExpectEveryFieldCounts<POWERLOGSETTINGSSTRUCT>(
        POWERLOGSETTINGSSTRUCT{}, {
                                      {"bLogSupplyVoltage", [](auto& r) { r.bLogSupplyVoltage = 0; }},
                                      {"bLogBatteryVoltage", [](auto& r) { r.bLogBatteryVoltage = 1; }},
                                      {"bLogSolarVoltage", [](auto& r) { r.bLogSolarVoltage = 1; }},
                                      {"bLogSolarCharge", [](auto& r) { r.bLogSolarCharge = 1; }},
                                  });

    using VOLTAGE = PROBECONFIGSTRUCT::VOLTAGESTRUCT;
    // Only the read flag is present here; each float edit replaces an absent value.
    ExpectEveryFieldCounts<VOLTAGE>(VOLTAGE{true, NaN, NaN, NaN},
                                    {
                                        {"bRead", [](auto& r) { r.bRead = false; }},
                                        {"fValue", [](auto& r) { r.fValue = 12.0f; }},
                                        {"fMinimum", [](auto& r) { r.fMinimum = 7.0f; }},
                                        {"fMaximum", [](auto& r) { r.fMaximum = 9.0f; }},
                                    });

    // A power record as a probe without battery or solar measurement leaves it: readings absent.
    PROBECONFIGSTRUCT::POWERSTRUCT power;
    // Fields left at their defaults (the four readings, the read flags, the log flags and the
    // transfer method) are expected to differ from the values the edits put in.
    power.bPresent = true;
    // Absent limits in one array element must still compare equal; the aVoltages edit then changes
    // only that element's maximum.
    power.aVoltages[3] = VOLTAGE{true, NaN, NaN, NaN};
    // Reuses the supply record above, so its absent thresholds reach the nested comparison.
    power.supply = supply;
    ExpectEveryFieldCounts<PROBECONFIGSTRUCT::POWERSTRUCT>(
        power, {
                   {"bPresent", [](auto& r) { r.bPresent = false; }},
                   {"aVoltages", [](auto& r) { r.aVoltages[3].fMaximum = 14.0f; }},
                   {"supply", [](auto& r) { r.supply.fEnableProbe = 9.0f; }},
                   {"fSupplyVoltage", [](auto& r) { r.fSupplyVoltage = 12.5f; }},
                   {"fBatteryVoltage", [](auto& r) { r.fBatteryVoltage = 12.5f; }},
                   {"fSolarVoltage", [](auto& r) { r.fSolarVoltage = 18.0f; }},
                   {"fSolarCharge", [](auto& r) { r.fSolarCharge = 40.0f; }},
                   {"bLogFlagsRead", [](auto& r) { r.bLogFlagsRead = true; }},
                   {"logFlags", [](auto& r) { r.logFlags.bLogSolarCharge = 1; }},
                   {"bTransferMethodRead", [](auto& r) { r.bTransferMethodRead = true; }},
                   {"byTransferMethod", [](auto& r) { r.byTransferMethod = 0x40; }},
               });

    // The whole configuration compares through its groups, absent values included.
    PROBECONFIGSTRUCT config;
    // Each edit reaches one level down into a different group, including defaulted groups and
    // string fields. A group left out of the whole-record comparison therefore makes its row fail.
    config.sensors.aSensors = {sensor};
    config.outputs.aOutputs = {output};
    config.inputs.settings = inputs;
    config.power = power;
    ExpectEveryFieldCounts<PROBECONFIGSTRUCT>(
        config,
        {
            {"sensor D", [](auto& r) { r.sensors.aSensors[0].fD = 0.0f; }},
            {"output error", [](auto& r) { r.outputs.aOutputs[0].fErrorValue = 1.0f; }},
            {"input depth", [](auto& r) { r.inputs.settings.fT2Depth = 5.0f; }},
            {"supply reading", [](auto& r) { r.power.fSupplyVoltage = 12.0f; }},
            {"clock interval", [](auto& r) { r.clock.interval.dwInterval = 60; }},
            {"modbus delay", [](auto& r) { r.modbus.settings.dwSampleDelay = 5; }},
            {"logger origin", [](auto& r) { r.logger.settings.strUploadOrigin = "1-Jan-2024_00:00:00"; }},
            {"network password", [](auto& r) { r.network.settings.strPassword = "x"; }},
            {"probe serial", [](auto& r) { r.address.probe.strSerial = "A1"; }},
        });
}

// A 32-bit flag is a truth value: any two non-zero values are the same setting.
TEST(RecordEquality, FlagsCompareAsTruthValues) {
    // Default-constructed pairs that differ only in which non-zero value a flag holds.
    KAVRISETTINGSSTRUCT inputs1, inputs2;
    inputs1.bP2Log = 1;
    inputs2.bP2Log = 2;
    EXPECT_TRUE(inputs1 == inputs2);
    SUPPLYSETTINGSSTRUCT supply1, supply2;
    supply1.bLowerThreshold = 1;
    // A value of -1, which has all bits set, still counts as the same "on" as 1.
    supply2.bLowerThreshold = -1;
    EXPECT_TRUE(supply1 == supply2);
    POWERLOGSETTINGSSTRUCT log1, log2;
    // The default for this flag is non-zero, so 255 is the same setting and 0 is a different one.
    log2.bLogSupplyVoltage = 255;
    EXPECT_TRUE(log1 == log2);
    log2.bLogSupplyVoltage = 0;
    EXPECT_FALSE(log1 == log2);
}

// ---- The pages --------------------------------------------------------------------------------------

// One page in a sheet of its own, seen through its record-free interface so that one table can run
// every page through the same steps.
struct PAGECASESTRUCT {
    const char* pszName;
    std::string strEditedRow; // the value the edit changes, as the page lists it
    // Returns a newly allocated page; the test adds it to a sheet and deletes it itself at the
    // end.
    std::function<CRecordPageBase*()> create;
    std::function<void(CRecordPageBase*)> loadProbe;   // the record as read from the probe
    std::function<void(CRecordPageBase*)> edit;        // the user changes one setting
    std::function<void(CRecordPageBase*)> revert;      // and sets it back
    std::function<void(CRecordPageBase*)> notASetting; // a reading or a read-status flag changes
};

// Adapts one page type to the record-free case table. loadProbe sets the baseline with LoadRecord.
// revert puts the probe record back with SetRecord, leaving the baseline as it is. edit and
// notASetting read the page's current record, change it and set it back. setUp is optional and
// runs right after construction.
template <typename TPage>
PAGECASESTRUCT PageCase(const char* pszName, std::string strEditedRow, typename TPage::RECORD probe,
                        void (*edit)(typename TPage::RECORD&), void (*notASetting)(typename TPage::RECORD&),
                        void (*setUp)(TPage&)) {
    auto apply = [](void (*change)(typename TPage::RECORD&)) {
        return [change](CRecordPageBase* pPage) {
            auto* p = static_cast<TPage*>(pPage);
            // Read-modify-write, so an edit lands on top of whatever the page currently holds
            // rather than on the probe record.
            typename TPage::RECORD record = p->Record();
            change(record);
            p->SetRecord(record);
        };
    };
    return {pszName,
            std::move(strEditedRow),
            [setUp]() -> CRecordPageBase* {
                auto* p = new TPage;
                // A null setUp, as most cases pass, leaves the page as constructed.
                if (setUp)
                    setUp(*p);
                return p;
            },
            [probe](CRecordPageBase* p) { static_cast<TPage*>(p)->LoadRecord(probe); },
            apply(edit),
            [probe](CRecordPageBase* p) { static_cast<TPage*>(p)->SetRecord(probe); },
            apply(notASetting)};
}

// Several records carry absent values that the edit itself touches. On the power page the
// telemetry threshold goes from absent to 11. On the inputs page the second depth goes from absent
// to 25. A page must therefore both ignore NaN against NaN and notice NaN against a number.
std::vector<PAGECASESTRUCT> PageCases() {
    PROBECONFIGSTRUCT::POWERSTRUCT power; // supply, battery and solar readings absent
    power.bPresent = true;
    power.supply = {8.0f, 8.5f, NaN, 0}; // the telemetry threshold was not reported
    // The power case's notASetting changes this element's maximum and the supply reading, and the
    // page is expected to stay clean.
    power.aVoltages[1] = {true, 8.0f, 6.0f, 10.0f};

    PROBECONFIGSTRUCT::INPUTSSTRUCT inputs;
    inputs.bPresent = true;
    inputs.bPulseRead = true;
    inputs.settings = {1, 1, 1, 0, 10.0f, NaN, PULSE_TYPE_FLOW, PULSE_TYPE_RAINFALL, 0.5f, 0.2f};

    PROBECONFIGSTRUCT::MODBUSSTRUCT modbus;
    modbus.bPresent = true;
    modbus.settings = {1, 5, 2, 500, 0};
    modbus.bTurnaroundPresent = true;

    PROBECONFIGSTRUCT::CLOCKSTRUCT clock;
    clock.bPresent = true;
    clock.bClockRead = true;
    clock.dateTime = {2024, 3, 14, 9, 26, 53};
    clock.bIntervalRead = true;
    clock.interval.dwInterval = 600;

    PROBECONFIGSTRUCT::NETWORKSTRUCT network;
    network.bPresent = true;
    network.settings.strUsername = "probe";
    network.settings.strPassword = "secret";

    using POWER = PROBECONFIGSTRUCT::POWERSTRUCT;
    using INPUTS = PROBECONFIGSTRUCT::INPUTSSTRUCT;
    using MODBUS = PROBECONFIGSTRUCT::MODBUSSTRUCT;
    using CLOCK = PROBECONFIGSTRUCT::CLOCKSTRUCT;
    using NETWORK = PROBECONFIGSTRUCT::NETWORKSTRUCT;
    // Each strEditedRow must match, without its marker, the name the page shows for the value that
    // edit changes: "Depth:" for the second depth.
    return {
        PageCase<CPowerPage>(
            "power", "Disable Telemetry:", power, [](POWER& r) { r.supply.fDisableTelem = 11.0f; },
            [](POWER& r) {
                r.fSupplyVoltage = 12.6f;
                r.aVoltages[1].fMaximum = 11.0f;
            },
            [](CPowerPage& page) {
                // Configures the power page before it joins a sheet.
                page.SetOptions({true, true, true, true, true, false});
            }),
        PageCase<CKavriPage>(
            "inputs", "Depth:", inputs, [](INPUTS& r) { r.settings.fT2Depth = 25.0f; },
            [](INPUTS& r) { r.bTemperatureRead = true; }, nullptr),
        PageCase<CModbusPage>(
            "modbus", "Baud rate:", modbus, [](MODBUS& r) { r.settings.byBaudRate = 6; },
            [](MODBUS& r) { r.bPresent = false; }, nullptr),
        PageCase<CClockPage>(
            "clock", "Sampling Interval:", clock, [](CLOCK& r) { r.interval.dwInterval = 900; },
            [](CLOCK& r) { r.bPresent = false; }, [](CClockPage& page) { page.SetSupport(true, true); }),
        PageCase<CNetworkPage>(
            "network", "Password:", network, [](NETWORK& r) { r.settings.strPassword = "other"; },
            [](NETWORK& r) { r.bPresent = false; }, nullptr),
    };
}

// The names in the page's list of values that carry the changed marker; on a page with controls of
// its own, the captions that carry it.
std::vector<std::string> MarkedRows(const CRecordPageBase* pPage) {
    std::vector<std::string> marked;
    // Pages that list their values do so in a child table named "values".
    const auto* pTable = pPage->findChild<QTableWidget*>(QStringLiteral("values"));
    if (!pTable) {
        // A page with controls of its own marks the captions of its changed values.
        for (const QLabel* pLabel : pPage->findChildren<QLabel*>())
            if (pLabel->text().endsWith(QStringLiteral(" *")))
                marked.push_back(pLabel->text().chopped(2).toStdString());
        // A page with neither a table nor labels yields a placeholder entry. The empty list that
        // expectClean wants then fails instead of matching by default.
        if (marked.empty() && pPage->findChildren<QLabel*>().isEmpty())
            return {"(no list of values)"};
        return marked;
    }
    // Column 0 holds the value's name; the marker is a trailing " *", so "Depth: *" is reported as
    // "Depth:".
    for (int nRow = 0; nRow < pTable->rowCount(); ++nRow) {
        const QString name = pTable->item(nRow, 0)->text();
        if (name.endsWith(QStringLiteral(" *")))
            marked.push_back(name.chopped(2).toStdString());
    }
    return marked;
}

TEST(RecordPages, CleanAfterLoadingAbsentValuesDirtyOnlyWhileASettingDiffers) {
    for (const PAGECASESTRUCT& c : PageCases()) {
        SCOPED_TRACE(c.pszName);
        // Each case gets its own sheet, and the page is always tab 0.
        CPropertySheetBase sheet;
        CRecordPageBase* pPage = c.create();
        sheet.AddPage(pPage);
        // Taken before any change, so it is the unmarked caption the clean checks compare with.
        const std::string caption = pPage->Caption().toStdString();
        // Attached before loading, so the spy counts any signal emitted by the load itself.
        QSignalSpy dirtySignals(pPage, &CRecordPageBase::dirtyChanged);
        auto expectClean = [&](const char* pszStep) {
            SCOPED_TRACE(pszStep);
            EXPECT_FALSE(pPage->RecordDiffers());
            EXPECT_FALSE(pPage->IsPageDirty());
            EXPECT_EQ(sheet.tabText(0).toStdString(), caption);
            EXPECT_EQ(MarkedRows(pPage), std::vector<std::string>());
        };
        auto expectDirty = [&](const char* pszStep) {
            SCOPED_TRACE(pszStep);
            EXPECT_TRUE(pPage->RecordDiffers());
            EXPECT_TRUE(pPage->IsPageDirty());
            // A dirty page's tab shows its caption with " *" appended, and only the edited value
            // is marked.
            EXPECT_EQ(sheet.tabText(0).toStdString(), caption + " *");
            EXPECT_EQ(MarkedRows(pPage), std::vector<std::string>{c.strEditedRow});
        };

        // Loading sets the baseline, so a record with absent values must not read as changed
        // against itself.
        c.loadProbe(pPage);
        expectClean("loaded from the probe");
        c.notASetting(pPage);
        expectClean("a reading or a read-status flag changed");
        c.edit(pPage);
        expectDirty("edited");
        c.revert(pPage);
        expectClean("set back");

        // After a write the probe holds the edit: setting the old value back is now a change.
        c.edit(pPage);
        // The test takes UpdateControls(true) as the write. The edited record becomes the new
        // baseline and the page reads clean again.
        pPage->UpdateControls(true);
        expectClean("written");
        // Putting the probe's values back now differs from the written baseline, so the page is
        // dirty again.
        c.revert(pPage);
        expectDirty("the old value again");

        std::vector<bool> signalled;
        for (const QList<QVariant>& args : dirtySignals)
            signalled.push_back(args.at(0).toBool());
        // The signal is expected only on transitions. Edit gives true, revert false, the second
        // edit true, the write false and the final revert true. Loading and notASetting add none.
        EXPECT_EQ(signalled, (std::vector<bool>{true, false, true, false, true}));
        // The page leaves the sheet before it is deleted; the sheet itself goes out of scope when
        // this case ends.
        sheet.RemovePage(pPage);
        delete pPage;
    }
}

} // namespace
