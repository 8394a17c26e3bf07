// Backup and restore rules without a window: what a backup takes from the pages' values, what a
// restored file does to the connected probe's pages, default names, production serial numbers and
// the completeness check; and a backup killed while it is being written.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "controller/CBackupRestore.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"
#include "model/CNormalisationCheck.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds a sensor whose depth is ten times its address, so rows stay distinguishable by depth,
// with the same A, B, C and D in every sensor; air and water counts default to zero for kinds that
// do not use them.
SENSORINFOSTRUCT Sensor(std::uint8_t byKind, std::uint8_t byAddress, std::uint16_t wAir = 0,
                        std::uint16_t wWater = 0) {
    SENSORINFOSTRUCT sensor;
    sensor.bySensorType = byKind;
    sensor.byAddress = byAddress;
    sensor.fDepth = 10.0f * byAddress;
    sensor.wAirCount = wAir;
    sensor.wWaterCount = wWater;
    sensor.fA = 0.0625f;
    sensor.fB = 0.5f;
    sensor.fC = -40.0f;
    sensor.fD = 0.25f;
    return sensor;
}

// The same source is collected twice, once as a plain probe and once as a Tamlet with a Duon or
// Kavri and clock-interval support, so each flag's effect shows as the difference between the two
// results.
TEST(BackupCollect, TakesEachPagesRecordAndOnlyWhatTheProbeHas) {
    BACKUPSOURCESTRUCT source;
    source.aRows = {Sensor(SENSOR_TYPE_MOISTURE, 1, 30000, 2500), Sensor(SENSOR_TYPE_TEMPERATURE, 2)};
    source.probe = {3, "TL012345"};
    source.values.power.bPresent = true;
    source.values.power.supply.fDisableProbe = 8.0f;
    source.values.power.supply.bLowerThreshold = 1;
    source.values.power.logFlags.bLogBatteryVoltage = 1;
    source.values.clock.bPresent = true;
    source.values.clock.interval.dwInterval = 900;
    source.values.logger.bPresent = true;
    source.values.logger.settings.strLoggerId = "NORTH-3";

    struct Case {
        const char* name;
        bool bTamlet;
        bool bDuonOrKavri;
        bool bIntervalSupported;
    } const cases[] = {{"plain probe", false, false, false},
                       {"Tamlet, Duon with interval", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.bTamlet = c.bTamlet;
        source.bDuonOrKavri = c.bDuonOrKavri;
        source.bIntervalSupported = c.bIntervalSupported;
        // Only the three flags change between rounds; every other field of the source stays as set
        // above.
        const CONFIGFILESTRUCT config = CBackupRestore::Collect(source);

        ASSERT_EQ(config.aSensors.size(), 2u);
        // Row 0 is moisture and must come back unchanged; row 1 is temperature, and its B and D
        // depend on the Tamlet flag.
        EXPECT_EQ(config.aSensors[0], source.aRows[0]) << "moisture rows are taken as shown";
        // A Tamlet temperature sensor is stored in its two-number form: B is 1 and there is no D.
        EXPECT_EQ(config.aSensors[1].fB, c.bTamlet ? 1.0f : 0.5f);
        // D is compared with std::isnan because a missing D is stored as NaN, which never compares
        // equal to anything.
        EXPECT_EQ(std::isnan(config.aSensors[1].fD), c.bTamlet);
        EXPECT_TRUE(config.aOutputs.empty()) << "no outputs page, no outputs section";
        ASSERT_TRUE(config.supply);
        EXPECT_EQ(config.supply->fDisableProbe, 8.0f);
        // The source sets the lower threshold to 1, but the backup keeps it only with a Duon or
        // Kavri and stores 0 otherwise.
        EXPECT_EQ(config.supply->bLowerThreshold, c.bDuonOrKavri ? 1 : 0);
        ASSERT_TRUE(config.powerLog);
        EXPECT_EQ(config.powerLog->bLogBatteryVoltage, 1);
        // The clock page is present in both rounds, yet its interval reaches the backup only when
        // bIntervalSupported is set.
        EXPECT_EQ(config.clockInterval.has_value(), c.bIntervalSupported);
        ASSERT_TRUE(config.internet);
        EXPECT_EQ(config.internet->strLoggerId, "NORTH-3");
        // The Modbus, network and Kavri pages were never marked present, so none of those sections
        // may appear.
        EXPECT_FALSE(config.modbus || config.network || config.kavri);
        ASSERT_TRUE(config.probe);
        EXPECT_EQ(*config.probe, source.probe);
    }

    // Outputs as read carry no kind: the backup gives them the probe's, so the file restores onto
    // the same probe without the output-type question.
    source.values.outputs.bPresent = true;
    // Two default outputs read from the page, with no kind of their own until Collect stamps
    // dwOutputType onto each.
    source.values.outputs.aOutputs.resize(2);
    source.dwOutputType = OUTPUT_TYPE_CURRENT;
    const CONFIGFILESTRUCT config = CBackupRestore::Collect(source);
    ASSERT_EQ(config.aOutputs.size(), 2u);
    for (const SENSOROPINFOSTRUCT& output : config.aOutputs)
        EXPECT_EQ(output.dwOutputType, OUTPUT_TYPE_CURRENT);
    RESTORETARGETSTRUCT target;
    target.bOutputsPage = true;
    target.dwOutputType = OUTPUT_TYPE_CURRENT;
    // The target reports the same output type that Collect wrote, so PlanRestore loads the outputs
    // without asking.
    EXPECT_TRUE(CBackupRestore::PlanRestore(config, target).bLoadOutputs);
}

// A backup lists the sensors as the configuration list shows them, whatever order they came in:
// by kind, then depth, then address with 'a'..'p' taken as 'A'..'P'; sensors that order alike
// keep the order they came in.
TEST(BackupCollect, ListsTheSensorsInTheConfigurationListsOrder) {
    // Overrides the depth Sensor derives from the address, so depth and address can be ordered
    // against each other.
    auto at = [](std::uint8_t byKind, std::uint8_t byAddress, float fDepth) {
        SENSORINFOSTRUCT sensor = Sensor(byKind, byAddress);
        sensor.fDepth = fDepth;
        return sensor;
    };
    struct Case {
        const char* name;
        std::vector<SENSORINFOSTRUCT> aRows;
        std::vector<std::uint8_t> abyAddresses; // of the file's rows, in order
    } const cases[] = {
        {"already in order", {at(1, 1, 10), at(1, 2, 20), at(3, 12, 0), at(4, 9, 10)}, {1, 2, 12, 9}},
        {"a probe's own order: kind 3 last",
         {at(1, 1, 10), at(1, 2, 20), at(4, 9, 10), at(3, 12, 0)},
         {1, 2, 12, 9}},
        {"depth before address", {at(1, 1, 40), at(1, 2, 20), at(1, 3, 10)}, {3, 2, 1}},
        {"lower-case addresses with their capitals",
         {at(1, 'b', 10), at(1, 'C', 10), at(1, 'A', 10)},
         {'A', 'b', 'C'}},
        {"alike keep their order",
         {at(1, 'a', 10), at(1, 'A', 10), at(1, 33, 10), at(1, 1, 10)},
         {33, 1, 'a', 'A'}},
        {"no sensors", {}, {}},
    };
    // Example, "depth before address": depths 40, 20 and 10 on addresses 1, 2 and 3 sort by depth
    // to 3, 2, 1, although address order alone would give 1, 2, 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh source each round, so only the rows differ and no other page is present.
        BACKUPSOURCESTRUCT source;
        source.aRows = c.aRows;
        std::vector<std::uint8_t> abyAddresses;
        for (const SENSORINFOSTRUCT& sensor : CBackupRestore::Collect(source).aSensors)
            abyAddresses.push_back(sensor.byAddress);
        EXPECT_EQ(abyAddresses, c.abyAddresses);
    }
}

// The fourth target value marks a Tamlet, the fifth and sixth give the probe's address and serial;
// the third is compared with the file's three sensors, as the "file without outputs" row shows
// with 2 raising the count notice.
TEST(RestorePlan, QuestionsAndNoticesFollowTheFileAndTheProbe) {
    CONFIGFILESTRUCT file;
    file.aSensors = {Sensor(1, 1), Sensor(1, 2), Sensor(2, 3)};
    SENSOROPINFOSTRUCT output;
    output.dwOutputType = OUTPUT_TYPE_CURRENT;
    PROBESETTINGSSTRUCT probe{7, "TL000111"};

    struct Case {
        const char* name;
        bool bFileOutputs;
        bool bFileProbe;
        RESTORETARGETSTRUCT target;
        bool bLoadOutputs, bAsk, bCountNotice, bTakeAddress, bAddressChanged, bSerialWarning;
    } const cases[] = {
        {"same output type, same count",
         true,
         false,
         {true, OUTPUT_TYPE_CURRENT, 3, false, 1, "A"},
         true,
         false,
         false,
         false,
         false,
         false},
        {"other output type asks",
         true,
         false,
         {true, OUTPUT_TYPE_VOLTAGE, 3, false, 1, "A"},
         false,
         true,
         false,
         false,
         false,
         false},
        {"no outputs page: nothing to ask",
         true,
         false,
         {false, OUTPUT_TYPE_VOLTAGE, 3, false, 1, "A"},
         false,
         false,
         false,
         false,
         false,
         false},
        {"file without outputs",
         false,
         false,
         {true, OUTPUT_TYPE_VOLTAGE, 2, false, 1, "A"},
         false,
         false,
         true,
         false,
         false,
         false},
        {"probe section ignored on other probes",
         true,
         true,
         {true, OUTPUT_TYPE_CURRENT, 3, false, 1, "A"},
         true,
         false,
         false,
         false,
         false,
         false},
        {"Tamlet: other address and serial",
         false,
         true,
         {false, 0, 3, true, 1, "TL000222"},
         false,
         false,
         false,
         true,
         true,
         true},
        {"Tamlet: its own backup",
         false,
         true,
         {false, 0, 3, true, 7, "TL000111"},
         false,
         false,
         false,
         true,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is reset each round, because aOutputs and probe vary between cases while
        // aSensors stays at three.
        file.aOutputs =
            c.bFileOutputs ? std::vector<SENSOROPINFOSTRUCT>{output} : std::vector<SENSOROPINFOSTRUCT>{};
        file.probe = c.bFileProbe ? std::optional<PROBESETTINGSSTRUCT>(probe) : std::nullopt;
        const RESTOREPLANSTRUCT plan = CBackupRestore::PlanRestore(file, c.target);
        EXPECT_EQ(plan.bLoadOutputs, c.bLoadOutputs);
        EXPECT_EQ(plan.bAskOutputType, c.bAsk);
        EXPECT_EQ(plan.bSensorCountNotice, c.bCountNotice);
        // Always 3, since no case touches the file's sensors.
        EXPECT_EQ(plan.nFileSensors, 3);
        EXPECT_EQ(plan.bTakeAddress, c.bTakeAddress);
        EXPECT_EQ(plan.bAddressChanged, c.bAddressChanged);
        EXPECT_EQ(plan.bSerialWarning, c.bSerialWarning);
        if (c.bTakeAddress) {
            // The Tamlet cases take the file's address 7 whatever the probe had; the address
            // counts as changed only when the probe's own address was 1, and the serial warning
            // appears only when TL000222 differs from the file's TL000111.
            EXPECT_EQ(plan.nAddress, 7);
        }
    }
    // A file without sensors says nothing about their number.
    file.aSensors.clear();
    // A probe count of 10 against an empty file would differ, yet no notice is raised.
    EXPECT_FALSE(CBackupRestore::PlanRestore(file, {false, 0, 10, false, 1, ""}).bSensorCountNotice);
}

// tm_year counts from 1900 and tm_mon from 0, so 124 and 2 are March 2024, and the stamp below
// reads 240305-070809.
TEST(BackupNames, DefaultNamesAndFolders) {
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min = 8;
    time.tm_sec = 9;
    // The plain form is identification, underscore, serial; the production flag, the "PASS-1" text
    // and the time are not used in it.
    EXPECT_EQ(CBackupRestore::DefaultName("Mirelda LGR-12", "LGR12A20417", false, "", time),
              "Mirelda LGR-12_LGR12A20417");
    // One file in the chosen folder, whatever the identification holds.
    EXPECT_EQ(CBackupRestore::DefaultName("Probe A/B\\C", "S1", false, "", time), "Probe A_B_C_S1");
    // With the flag set the name joins identification, serial, the extra text and a yymmdd-hhmmss
    // stamp with hyphens.
    EXPECT_EQ(CBackupRestore::DefaultName("TORVAK  TL-Moist TORVAK  x", "TL012345", true, "PASS-1", time),
              "TL-Moist x-TL012345-PASS-1-240305-070809");

    // InFolder joins folder and name without doubling a trailing slash, keeps an absolute name as
    // it is, and with no folder returns the name alone.
    EXPECT_EQ(CBackupRestore::InFolder("/backups", "out.cfg"), "/backups/out.cfg");
    EXPECT_EQ(CBackupRestore::InFolder("/backups/", "out.cfg"), "/backups/out.cfg");
    EXPECT_EQ(CBackupRestore::InFolder("/backups", "/elsewhere/out.cfg"), "/elsewhere/out.cfg");
    EXPECT_EQ(CBackupRestore::InFolder("", "out.cfg"), "out.cfg");
    // FolderOf gives the parent, "/" for a file in the root, and an empty string for a bare name.
    EXPECT_EQ(CBackupRestore::FolderOf("/backups/out.cfg"), "/backups");
    EXPECT_EQ(CBackupRestore::FolderOf("/out.cfg"), "/");
    EXPECT_EQ(CBackupRestore::FolderOf("out.cfg"), "");
}

// "TL" followed by five digits gains a zero to become six (TL12345 to TL012345); other prefixes
// and other lengths are used as given, even when they fail the other checks.
TEST(ProductionSerial, LengthCharactersAndTheFiveDigitForm) {
    struct Case {
        const char* serial;
        bool bLongEnough;
        bool bAlphanumeric;
        const char* used;
    } const cases[] = {
        {"TL12345", true, true, "TL012345"},
        {"TL123456", true, true, "TL123456"},
        {"AB12345", true, true, "AB12345"},
        {"TL1234", false, true, "TL1234"},
        {"  TL1234  ", false, false, "  TL1234  "},
        {"TL-12345", true, false, "TL-12345"},
        {"TL12345678901", true, true, "TL12345678901"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(CBackupRestore::SerialLongEnough(c.serial), c.bLongEnough);
        EXPECT_EQ(CBackupRestore::SerialAlphanumeric(c.serial), c.bAlphanumeric);
        EXPECT_EQ(CBackupRestore::ProductionSerial(c.serial), c.used);
    }
    // The flag passed in selects 'S' when true and 'M' when false.
    EXPECT_EQ(CBackupRestore::ProbeKind(true), 'S');
    EXPECT_EQ(CBackupRestore::ProbeKind(false), 'M');
}

// A configured check with moisture count ranges, and a default-built one with none, so both
// count-range outcomes can be shown.
TEST(ProductionChecks, EveryStepMustHaveBeenDone) {
    CAddressRangeMap<CNormalRanges> normal;
    CAddressRangeMap<CNormalSpan> spans;
    CAddressRangeMap<CSFRange> sf;
    normal.moistureDefault = {20000, 40000, 1000, 5000};
    spans.moistureDefault = {10000, 40000};
    const CNormalisationCheck configured(normal, spans, sf);
    const CNormalisationCheck unconfigured;
    // Indexed by sensor kind; only moisture gets a reading range of 0.5 to 60, which the salinity
    // case relies on.
    std::array<CFloatRange, 7> ranges{};
    ranges[SENSOR_TYPE_MOISTURE] = {0.5f, 60.0f};

    CBackupRestore::PRODUCTIONSTATESTRUCT good;
    good.bSensorTestPage = true;
    good.strIdentification = "TORVAK  TL-M3";
    good.aRows = {Sensor(1, 1, 30000, 2500), Sensor(1, 2, 31000, 2400)};
    good.aTestedSensors = good.aRows;
    good.afCalibrated = {20.0f, 25.0f};
    // The baseline must pass, so that each failing case below is caused by its single change
    // alone.
    ASSERT_TRUE(CBackupRestore::ProductionChecksPass(good, configured, ranges));

    struct Case {
        const char* name;
        std::function<void(CBackupRestore::PRODUCTIONSTATESTRUCT&)> change;
    } const cases[] = {
        {"no sensor test page", [](auto& s) { s.bSensorTestPage = false; }},
        {"model never written", [](auto& s) { s.strIdentification = "TORVAK  TL  "; }},
        {"no sensors", [](auto& s) { s.aRows.clear(); }},
        {"air count outside its range", [](auto& s) { s.aRows[1].wAirCount = 45000; }},
        {"not tested",
         [](auto& s) {
             // NaN readings count as "never tested", even though the tested rows are still
             // present.
             s.afCalibrated = {kNaN, kNaN};
         }},
        {"no test rows", [](auto& s) { s.aTestedSensors.clear(), s.afCalibrated.clear(); }},
        {"reading outside its range", [](auto& s) { s.afCalibrated[0] = 80.0f; }},
        {"kind without a range", [](auto& s) { s.aTestedSensors[0].bySensorType = SENSOR_TYPE_SALINITY; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a copy of the passing state and breaks exactly one rule.
        CBackupRestore::PRODUCTIONSTATESTRUCT state = good;
        c.change(state);
        EXPECT_FALSE(CBackupRestore::ProductionChecksPass(state, configured, ranges));
    }
    // Without configured ranges the strict count checks fail every moisture sensor.
    EXPECT_FALSE(CBackupRestore::ProductionChecksPass(good, unconfigured, ranges));
}

// A backup process killed at any moment leaves either the previous file or the complete new one:
// never a half-written backup, and never nothing.
TEST(BackupKilled, ThePreviousFileSurvivesAKillAtAnyMoment) {
    // mkdtemp replaces the Xs and creates the directory, giving each run its own folder.
    char pattern[] = "/tmp/vendrix-backup-kill-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    const std::string path = (dir / "probe.cfg").string();

    CONFIGFILESTRUCT oldConfig;
    oldConfig.aSensors = {Sensor(1, 1, 30000, 2500)};
    CONFIGFILESTRUCT newConfig = oldConfig;
    // Thirty-eight extra sensors and an internet section make the new text much longer than the
    // old, so a partly written file would match neither text.
    for (std::uint8_t i = 2; i < 40; ++i)
        newConfig.aSensors.push_back(Sensor(1, i, 30000, 2500));
    newConfig.internet = INTERNETSETTINGSSTRUCT{};
    const std::string oldText = CConfigurationWriter::Text(oldConfig);
    const std::string newText = CConfigurationWriter::Text(newConfig);

    // A fixed seed repeats the same kill times on every run.
    std::mt19937 random(12345);
    int nKilledBeforeEnd = 0;
    for (int nRound = 0; nRound < 40; ++nRound) {
        CConfigurationWriter writer;
        ASSERT_TRUE(writer.Save(path, oldConfig)) << writer.ErrorText();
        // The child saves in an endless loop and never exits by itself, so the signal always
        // arrives while it is working.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CConfigurationWriter child;
            for (;;)
                child.Save(path, newConfig);
        }
        // A random pause of 0 to 2999 microseconds varies where in the save the kill lands.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(pid, SIGKILL);
        int nStatus = 0;
        ::waitpid(pid, &nStatus, 0);
        // Counts rounds ended by a signal; the final check requires all 40, proving every child
        // was killed rather than finishing.
        nKilledBeforeEnd += WIFSIGNALED(nStatus) ? 1 : 0;

        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The whole file, byte for byte, must equal one of the two complete texts.
        ASSERT_TRUE(text.str() == oldText || text.str() == newText) << "round " << nRound;
        CConfigurationReader reader;
        // The surviving file must also load through the reader, not merely match one of the texts.
        EXPECT_TRUE(reader.Load(path)) << reader.ErrorText();
    }
    EXPECT_EQ(nKilledBeforeEnd, 40);
    // Removes the temporary folder and the file left in it.
    std::filesystem::remove_all(dir);
}

} // namespace
