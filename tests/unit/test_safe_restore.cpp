// Safe configuration changes without a window: the field-by-field comparison behind the restore
// preview and the verified write, the rule that keeps a probe's identity, and the write a file turns
// into (only the fields that change, under the restore's rules).

#include "controller/CBackupRestore.h"
#include "controller/CPageSetPlan.h"
#include "controller/CProbeConfigPlan.h"
#include "controller/CRestoreFileCheck.h"
#include "controller/CRestoreWrite.h"
#include "controller/CSafeWrite.h"
#include "controller/CWrittenFields.h"
#include "model/CConfigDiff.h"
#include "model/CUrlPassword.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

SENSORINFOSTRUCT Sensor(std::uint8_t byType, std::uint8_t byAddress, float fDepth, float fD = NaN) {
    SENSORINFOSTRUCT sensor;
    sensor.bySensorType = byType;
    sensor.byAddress = byAddress;
    sensor.byRecordLength = SensorRecordLength(byType, !std::isnan(fD));
    sensor.fDepth = fDepth;
    if (SensorKindHasCounts(byType)) {
        sensor.wAirCount = 31000;
        sensor.wWaterCount = 2500;
    }
    sensor.fA = 0.1957f;
    sensor.fB = 0.404f;
    sensor.fC = 0.02852f;
    sensor.fD = fD;
    sensor.bTotal = byType == SENSOR_TYPE_MOISTURE ? 1 : 0;
    return sensor;
}

// A logger's whole configuration, as a backup file holds it.
CONFIGFILESTRUCT LoggerFile() {
    CONFIGFILESTRUCT config;
    config.aSensors = {Sensor(SENSOR_TYPE_MOISTURE, 1, 10.0f),
                       Sensor(SENSOR_TYPE_MOISTURE, 2, 40.0f, 0.0012f),
                       Sensor(SENSOR_TYPE_SALINITY, 3, 10.0f), Sensor(SENSOR_TYPE_TEMPERATURE, 4, 10.0f)};
    SENSOROPINFOSTRUCT output;
    output.byOutput = 1;
    output.byAddress = 1;
    output.fUpperCalib = 50.0f;
    output.fUpperValue = 5.0f;
    output.dwOutputType = OUTPUT_TYPE_VOLTAGE;
    config.aOutputs = {output};
    config.modbus = MODBUSSETTINGSSTRUCT{1, 5, 0, 500, 0};
    INTERNETSETTINGSSTRUCT internet;
    internet.strLoggerId = "NORTHFIELD-03";
    internet.nConnectionTimeout = 60;
    internet.nResponseTimeout = 30;
    internet.nUploadCount = 24;
    internet.byBaudRate = 5;
    internet.strDestinationUrl = "ftp://example.net/up";
    internet.strUploadOrigin = "01-Jan-2024_00:00:00";
    internet.nUptime = 3600;
    config.internet = internet;
    NETWORKSETTINGSSTRUCT network;
    network.strUsername = "telemetry";
    network.strPassword = "field03";
    network.strConnect = "ATD*99#";
    network.strConnectResponse = "CONNECT";
    config.network = network;
    config.kavri = KAVRISETTINGSSTRUCT{};
    config.supply = SUPPLYSETTINGSSTRUCT{8.0f, 8.5f, 11.0f, 0};
    config.powerLog = POWERLOGSETTINGSSTRUCT{};
    config.clockInterval = CLOCKINTERVALSTRUCT{900};
    config.probe = PROBESETTINGSSTRUCT{417, "LGR12A20417"};
    return config;
}

// ---------------------------------------------------------------------------------------------
// The comparison: one line per field the user could see differ, named as the user knows it.

struct DIFFCASESTRUCT {
    const char* pszName;
    std::function<void(CONFIGFILESTRUCT&)> edit;
    std::vector<CONFIGDIFFSTRUCT> expected; // eSection and nItem as well as the texts and numbers
};

class ConfigDiffCases : public ::testing::TestWithParam<DIFFCASESTRUCT> {};

TEST_P(ConfigDiffCases, NamesExactlyTheChangedFields) {
    const CONFIGFILESTRUCT current = LoggerFile();
    CONFIGFILESTRUCT file = current;
    GetParam().edit(file);
    EXPECT_EQ(CConfigDiff::Compare(current, file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ConfigDiffCases,
    ::testing::Values(
        DIFFCASESTRUCT{"Same", [](CONFIGFILESTRUCT&) {}, {}},
        DIFFCASESTRUCT{"SensorDepthByAddress",
                       [](CONFIGFILESTRUCT& f) { f.aSensors[1].fDepth = 45.0f; },
                       {{SECTION_SENSORS, "Configuration", 2, "Sensor 2 depth", "40.0", "45.0", "40.0", "45.0", ""}}},
        // The file lists its sensors in another order: they still pair by address.
        DIFFCASESTRUCT{"SensorOrderIsNoDifference",
                       [](CONFIGFILESTRUCT& f) { std::swap(f.aSensors[0], f.aSensors[3]); },
                       {}},
        DIFFCASESTRUCT{"DAppearsAndTotalGoes",
                       [](CONFIGFILESTRUCT& f) {
                           f.aSensors[0].fD = 0.5f;
                           f.aSensors[0].bTotal = 0;
                       },
                       {{SECTION_SENSORS, "Configuration", 1, "Sensor 1 D", "none", "0.5", "", "0.5", ""},
                        {SECTION_SENSORS, "Configuration", 1, "Sensor 1 total", "on", "off", "", "", ""}}},
        // Differences below what a file or a cell can show are none.
        DIFFCASESTRUCT{"BelowPrintedPrecision", [](CONFIGFILESTRUCT& f) { f.aSensors[0].fA += 1e-8f; }, {}},
        DIFFCASESTRUCT{
            "SensorOnlyInFile",
            [](CONFIGFILESTRUCT& f) { f.aSensors.push_back(Sensor(SENSOR_TYPE_HUMIDITY, 9, 0.0f)); },
            {{SECTION_SENSORS, "Configuration", 9, "Sensor 9", "not on the probe", "humidity sensor", "", "", ""}}},
        DIFFCASESTRUCT{
            "OutputLimit",
            [](CONFIGFILESTRUCT& f) { f.aOutputs[0].fUpperCalib = 60.0f; },
            {{SECTION_ANALOG_OUTPUTS, "Analog Outputs", 1, "Output 1 upper limit", "50.0", "60.0", "50.0", "60.0",
              ""}}},
        DIFFCASESTRUCT{"ModbusIndexesAsText",
                       [](CONFIGFILESTRUCT& f) {
                           f.modbus->byBaudRate = 7;
                           f.modbus->byParity = 2;
                       },
                       {{SECTION_MODBUS, "Modbus", 0, "Baud rate", "9600", "38400", "9600", "38400", "baud"},
                        {SECTION_MODBUS, "Modbus", 0, "Parity", "none", "even", "", "", ""}}},
        // Numbers for scripts carry their unit; a value the list has no entry for has no number.
        DIFFCASESTRUCT{"ModbusTimesAndAnUnknownBaudRate",
                       [](CONFIGFILESTRUCT& f) {
                           f.modbus->byBaudRate = 12;
                           f.modbus->wTurnaroundMs = 250;
                           f.modbus->dwSampleDelay = 60;
                       },
                       {{SECTION_MODBUS, "Modbus", 0, "Baud rate", "9600", "#12", "9600", "", "baud"},
                        {SECTION_MODBUS, "Modbus", 0, "Turn-around time", "500 ms", "250 ms", "500", "250", "ms"},
                        {SECTION_MODBUS, "Modbus", 0, "Sample delay", "0 s", "60 s", "0", "60", "s"}}},
        DIFFCASESTRUCT{"LoggerId",
                       [](CONFIGFILESTRUCT& f) { f.internet->strLoggerId = "SOUTHFIELD-07"; },
                       {{SECTION_INTERNET, "Logger", 0, "Logger ID", "NORTHFIELD-03", "SOUTHFIELD-07", "", "", ""}}},
        // The upload URL's password is masked on both sides; only that it changes is said.
        DIFFCASESTRUCT{
            "UrlPasswordMasked",
            [](CONFIGFILESTRUCT& f) { f.internet->strDestinationUrl = "ftp://up:s3cret@example.net/up"; },
            {{SECTION_INTERNET, "Logger", 0, "Destination URL", "ftp://example.net/up",
              "ftp://up:***@example.net/up", "", "", ""}}},
        // A password is never shown, only that it changes.
        DIFFCASESTRUCT{"PasswordHidden",
                       [](CONFIGFILESTRUCT& f) { f.network->strPassword = "secret"; },
                       {{SECTION_NETWORK, "Network", 0, "Password", "(hidden)", "(hidden, another)", "", "", ""}}},
        DIFFCASESTRUCT{"UptimeNone",
                       [](CONFIGFILESTRUCT& f) { f.internet->nUptime = INTERNET_NO_DIAL_IN; },
                       {{SECTION_INTERNET, "Logger", 0, "Dial-in uptime", "3600 s", "no dial-in", "3600", "", "s"}}},
        DIFFCASESTRUCT{"PowerAndClock",
                       [](CONFIGFILESTRUCT& f) {
                           f.supply->fDisableTelem = 11.5f;
                           f.supply->bLowerThreshold = 1;
                           f.clockInterval->dwInterval = 1800;
                       },
                       {{SECTION_SUPPLY, "Power", 0, "Disable telemetry voltage", "11.0", "11.5", "11.0", "11.5", "V"},
                        {SECTION_SUPPLY, "Power", 0, "Lower threshold", "off", "on", "", "", ""},
                        {SECTION_CLOCK, "Clock", 0, "Sampling interval", "900 s", "1800 s", "900", "1800", "s"}}},
        // A section one side lacks says nothing: the file leaves that page alone.
        DIFFCASESTRUCT{"SectionMissingFromFile",
                       [](CONFIGFILESTRUCT& f) {
                           f.modbus.reset();
                           f.network.reset();
                           f.aOutputs.clear();
                       },
                       {}},
        DIFFCASESTRUCT{"SerialIsNoField", [](CONFIGFILESTRUCT& f) { f.probe->strSerial = "OTHER"; }, {}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszName); });

TEST(ConfigDiff, UrlsThatDifferOnlyInThePasswordSayNeither) {
    CONFIGFILESTRUCT current = LoggerFile();
    current.internet->strDestinationUrl = "ftp://up:old-pw@example.net/up";
    CONFIGFILESTRUCT file = current;
    file.internet->strDestinationUrl = "ftp://up:new-pw@example.net/up";
    const std::vector<CONFIGDIFFSTRUCT> diffs = CConfigDiff::Compare(current, file);
    ASSERT_EQ(diffs.size(), 1u);
    const std::string strLine = CConfigDiff::PreviewLine(diffs[0]);
    EXPECT_EQ(strLine, "Logger, Destination URL: probe ftp://up:***@example.net/up, file "
                       "ftp://up:(hidden, another)@example.net/up");
    EXPECT_EQ(CConfigDiff::NotKeptLine(diffs[0]).find("pw"), std::string::npos);
    EXPECT_TRUE(CConfigDiff::Compare(current, current).empty());
}

TEST(UrlPassword, MasksOnlyThePasswordOfTheCredentials) {
    const struct {
        const char* pszUrl;
        const char* pszMasked;
    } cases[] = {
        {"ftp://user:pw@host/path", "ftp://user:***@host/path"},
        {"ftp://user:p%40w@host:21/a@b", "ftp://user:***@host:21/a@b"}, // an at sign in the path stays
        {"ftp://us@r:p@ss:w@host/", "ftp://us@r:***@host/"},            // the last at sign ends them
        {"ftp://user:pw:more@host", "ftp://user:***@host"},             // the first colon starts it
        {"FTP://user:pw@host?x=1", "FTP://user:***@host?x=1"},
        {"user:pw@host/up", "user:***@host/up"}, // no scheme
        {"ftp://user@host/path", "ftp://user@host/path"},
        {"ftp://user:@host/", "ftp://user:@host/"},
        {"ftp://host:21/path", "ftp://host:21/path"},
        {"ftp://host/u:p@x", "ftp://host/u:p@x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUrlPassword::Mask(c.pszUrl), c.pszMasked) << c.pszUrl;
    EXPECT_EQ(CUrlPassword::Mask("ftp://u:pw@h/", "(hidden)"), "ftp://u:(hidden)@h/");
}

TEST(ConfigDiff, LinesReadAsTheUserIsTold) {
    const CONFIGDIFFSTRUCT diff{SECTION_SENSORS, "Configuration", 2, "Sensor 2 depth", "45.0", "40.0",
                                "45.0",          "40.0",          ""};
    EXPECT_EQ(CConfigDiff::NotKeptLine(diff), "Sensor 2 depth: wrote 45.0, the probe kept 40.0");
    EXPECT_EQ(CConfigDiff::PreviewLine(diff), "Configuration, Sensor 2 depth: probe 45.0, file 40.0");
}

// ---------------------------------------------------------------------------------------------
// Identity: a file from another probe never gives this probe that probe's logger ID or address.

struct IDENTITYCASESTRUCT {
    const char* pszName;
    const char* pszFileSerial; // null: the file has no probe section
    const char* pszProbeSerial;
    bool bIncludeIdentity;
    bool bReplaced;
};

class IdentityCases : public ::testing::TestWithParam<IDENTITYCASESTRUCT> {};

TEST_P(IdentityCases, KeepsTheProbesOwnIdentity) {
    const IDENTITYCASESTRUCT& c = GetParam();
    CONFIGFILESTRUCT file = LoggerFile();
    if (c.pszFileSerial == nullptr)
        file.probe.reset();
    else
        file.probe->strSerial = c.pszFileSerial;
    const bool bReplaced =
        CBackupRestore::KeepProbeIdentity(file, c.pszProbeSerial, "SOUTHFIELD-07", 12, c.bIncludeIdentity);
    EXPECT_EQ(bReplaced, c.bReplaced);
    EXPECT_EQ(file.internet->strLoggerId, c.bReplaced ? "SOUTHFIELD-07" : "NORTHFIELD-03");
    if (file.probe) {
        EXPECT_EQ(file.probe->nAddress, c.bReplaced ? 12 : 417);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Serials, IdentityCases,
    ::testing::Values(IDENTITYCASESTRUCT{"SameProbe", "LGR12A20417", "LGR12A20417", false, false},
                      IDENTITYCASESTRUCT{"BlanksAroundSerial", " LGR12A20417 ", "LGR12A20417", false, false},
                      IDENTITYCASESTRUCT{"OtherProbe", "LGR12A20999", "LGR12A20417", false, true},
                      IDENTITYCASESTRUCT{"OtherProbeIdentityIncluded", "LGR12A20999", "LGR12A20417", true,
                                         false},
                      // Nobody can tell whose file it is: the probe keeps its own.
                      IDENTITYCASESTRUCT{"FileWithoutSerial", "", "LGR12A20417", false, true},
                      IDENTITYCASESTRUCT{"FileWithoutProbeSection", nullptr, "LGR12A20417", false, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszName); });

TEST(Identity, NothingToReplaceWhenTheProbeAlreadyCarriesIt) {
    CONFIGFILESTRUCT file = LoggerFile();
    file.probe->strSerial = "OTHER";
    EXPECT_FALSE(CBackupRestore::KeepProbeIdentity(file, "LGR12A20417", "NORTHFIELD-03", 417, false));
}

// The serial-number warning of a restore and the identity rule take the same file for this
// probe's own: a probe that pads its serial number with blanks gets neither a warning nor its
// identity kept against its own backup.
TEST(Identity, SerialWarningAndIdentityRuleAgreeOnWhoseFileItIs) {
    struct Case {
        const char* name;
        const char* pszFileSerial;
        const char* pszProbeSerial;
        bool bAnotherProbe;
    } const cases[] = {
        {"same serial", "TL000111", "TL000111", false},
        {"probe pads its serial", "TL000111", "TL000111   ", false},
        {"blanks before", "TL000111", " TL000111", false},
        {"another probe", "TL000222", "TL000111", true},
        {"differs in case", "tl000111", "TL000111", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CONFIGFILESTRUCT file;
        file.probe = PROBESETTINGSSTRUCT{7, c.pszFileSerial};
        RESTORETARGETSTRUCT tamlet;
        tamlet.bTakesBackupAddress = true;
        tamlet.nProbeAddress = 7;
        tamlet.strProbeSerial = c.pszProbeSerial;
        EXPECT_EQ(CBackupRestore::FileIsFromAnotherProbe(file, c.pszProbeSerial), c.bAnotherProbe);
        EXPECT_EQ(CBackupRestore::PlanRestore(file, tamlet).bSerialWarning, c.bAnotherProbe);
        PROBEIDENTITYSTRUCT identity;
        identity.strSerialNumber = c.pszProbeSerial;
        EXPECT_EQ(CRestoreWrite::IdentityNote(identity, file).empty(), !c.bAnotherProbe);
    }
}

// The note the preview and the restore log show names both probes, or says the file's is unknown.
TEST(Identity, NoteNamesTheFilesProbeAndThisOne) {
    PROBEIDENTITYSTRUCT identity;
    identity.strSerialNumber = "LGR12A20417";
    CONFIGFILESTRUCT file = LoggerFile();
    file.probe->strSerial = "LGR12A20999";
    EXPECT_EQ(CRestoreWrite::IdentityNote(identity, file),
              "The file belongs to probe LGR12A20999; this probe (LGR12A20417) keeps its own logger ID and "
              "probe address.");
    file.probe.reset();
    EXPECT_EQ(CRestoreWrite::IdentityNote(identity, file),
              "The file belongs to probe (unknown); this probe (LGR12A20417) keeps its own logger ID and "
              "probe address.");
}

// ---------------------------------------------------------------------------------------------
// The write a file turns into.

class RestoreWrite : public ::testing::Test {
protected:
    RestoreWrite() {
        profile.identity.strIdentification = "Mirelda LGR-12 Logger";
        profile.identity.strSerialNumber = "LGR12A20417";
        profile.identity.wAddress = 417;
        profile.identity.dwCapabilities = CAP_CLOCK | CAP_INTERVAL | CAP_SAMPLE_ORIGIN |
                                          CAP_NETWORK_USERNAME | CAP_VOLTAGE | CAP_VOLTAGE_1 | CAP_VOLTAGE_3 |
                                          CAP_DIALIN_UPTIME;
        profile.probeClass.nInterfaceClass = INTERFACE_LOGGER;
        PAGESETINPUTSTRUCT input;
        input.strIdentification = profile.identity.strIdentification;
        input.dwCapabilities = profile.identity.dwCapabilities;
        input.probeClass = profile.probeClass;
        profile.plan = CPageSetPlan::Decide(input);

        // What a read of that probe brings back.
        const CONFIGFILESTRUCT config = LoggerFile();
        values.sensors.bPresent = true;
        values.sensors.aSensors = config.aSensors;
        values.sensors.bySensorCount = static_cast<std::uint8_t>(config.aSensors.size());
        values.sensors.abyTotalAddresses = {1, 2};
        values.clock.bPresent = true;
        values.clock.bIntervalRead = true;
        values.clock.interval = *config.clockInterval;
        values.logger.bPresent = true;
        values.logger.settings = *config.internet;
        values.network.bPresent = true;
        values.network.settings = *config.network;
        values.power.bPresent = true;
        values.power.supply = *config.supply;
        for (std::size_t i = 1; i < 4; ++i)
            values.power.aVoltages[i].bRead = true;
    }

    // The probe's own backup: restoring it changes nothing.
    CONFIGFILESTRUCT OwnFile() const { return CProbeConfigPlan::Backup(profile, values); }

    PROBEPROFILESTRUCT profile;
    PROBECONFIGSTRUCT values;
};

TEST_F(RestoreWrite, OwnBackupWritesNothing) {
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, OwnFile(), false);
    EXPECT_FALSE(plan.HasWrite());
    EXPECT_TRUE(plan.changes.empty());
    EXPECT_EQ(plan.expected.aSensors, plan.current.aSensors);
}

TEST_F(RestoreWrite, SendsOnlyTheChangedFields) {
    CONFIGFILESTRUCT file = OwnFile();
    file.aSensors[1].fDepth = 45.0f;
    file.clockInterval->dwInterval = 1800;
    file.network->strConnect = "ATD*98#";
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false);

    const WRITEREQUESTSTRUCT& request = plan.request;
    EXPECT_EQ(request.dwGroups, PROBECONFIG_SENSORS | PROBECONFIG_CLOCK | PROBECONFIG_NETWORK);
    ASSERT_EQ(request.config.sensors.aSensors.size(), 1u);
    EXPECT_EQ(request.config.sensors.aSensors[0].byAddress, 2);
    EXPECT_FLOAT_EQ(request.config.sensors.aSensors[0].fDepth, 45.0f);
    EXPECT_EQ(request.config.sensors.abyTotalAddresses, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(request.bIntervalChanged);
    EXPECT_EQ(request.config.clock.interval.dwInterval, 1800u);
    EXPECT_TRUE(request.bConnectChanged);
    EXPECT_FALSE(request.bUsernameChanged || request.bPasswordChanged || request.bInitChanged);
    EXPECT_FALSE(request.bLoggerIdChanged || request.bUrlChanged || request.bClockChanged);

    std::vector<std::string> astrFields;
    for (const CONFIGDIFFSTRUCT& diff : plan.changes)
        astrFields.push_back(diff.strField);
    EXPECT_EQ(astrFields, (std::vector<std::string>{"Sensor 2 depth", "Connect", "Sampling interval"}));
}

TEST_F(RestoreWrite, AnotherProbesFileKeepsTheLoggerId) {
    CONFIGFILESTRUCT file = OwnFile();
    file.probe->strSerial = "LGR12A20999";
    file.internet->strLoggerId = "SOUTHFIELD-07";
    file.internet->nUploadCount = 48;

    const RESTOREWRITESTRUCT kept = CRestoreWrite::Prepare(profile, values, file, false);
    EXPECT_TRUE(kept.bIdentityKept);
    EXPECT_FALSE(kept.request.bLoggerIdChanged);
    EXPECT_TRUE(kept.request.bSampleCountChanged);
    EXPECT_EQ(kept.request.config.logger.settings.strLoggerId, "NORTHFIELD-03");
    EXPECT_EQ(kept.expected.internet->strLoggerId, "NORTHFIELD-03");
    ASSERT_EQ(kept.astrNotes.size(), 1u);
    EXPECT_NE(kept.astrNotes[0].find("LGR12A20999"), std::string::npos);

    const RESTOREWRITESTRUCT taken = CRestoreWrite::Prepare(profile, values, file, true);
    EXPECT_FALSE(taken.bIdentityKept);
    EXPECT_TRUE(taken.request.bLoggerIdChanged);
    EXPECT_EQ(taken.request.config.logger.settings.strLoggerId, "SOUTHFIELD-07");
}

// The probe keeps no depth for a salinity sensor, and a file without D leaves the probe's D: neither
// may show as a change that the write then "fails" to make.
TEST_F(RestoreWrite, FieldsTheProbeDoesNotTakeAreNoChanges) {
    CONFIGFILESTRUCT file = OwnFile();
    file.aSensors[2].fDepth = 30.0f; // salinity
    file.aSensors[1].fD = NaN;       // moisture with D on the probe
    file.aSensors.push_back(Sensor(SENSOR_TYPE_MOISTURE, 20, 5.0f));
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false);
    EXPECT_FALSE(plan.HasWrite());
    EXPECT_TRUE(plan.changes.empty());
    EXPECT_EQ(plan.nFileSensorsSkipped, 1);
}

TEST_F(RestoreWrite, SalinityRowGoesOutWithoutDepth) {
    CONFIGFILESTRUCT file = OwnFile();
    file.aSensors[2].fA = 0.5f;
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false);
    ASSERT_EQ(plan.request.config.sensors.aSensors.size(), 1u);
    EXPECT_EQ(plan.request.config.sensors.aSensors[0].fDepth, 0.0f);
    EXPECT_FLOAT_EQ(plan.expected.aSensors[2].fDepth, 10.0f);
}

// What the verified write finds when the probe dropped a field: the field, what went out, what stayed.
TEST_F(RestoreWrite, ReadBackThatLostAFieldNamesIt) {
    CONFIGFILESTRUCT file = OwnFile();
    file.aSensors[1].fDepth = 45.0f;
    file.internet->nUploadCount = 48;
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false);

    PROBECONFIGSTRUCT readBack = plan.applied;
    readBack.sensors.aSensors[1].fDepth = 40.0f; // the probe answered OK and kept its depth
    const std::vector<CONFIGDIFFSTRUCT> notKept =
        CConfigDiff::Compare(plan.expected, CProbeConfigPlan::Backup(profile, readBack));
    ASSERT_EQ(notKept.size(), 1u);
    EXPECT_EQ(CConfigDiff::NotKeptLine(notKept[0]), "Sensor 2 depth: wrote 45.0, the probe kept 40.0");
    EXPECT_TRUE(CConfigDiff::Compare(plan.expected, CProbeConfigPlan::Backup(profile, plan.applied)).empty());
}

// An Ovin keeps its modem settings: a file cannot change them, so they are neither sent nor promised.
TEST_F(RestoreWrite, OvinKeepsItsModemSettings) {
    profile.plan.bOvin = true;
    CONFIGFILESTRUCT file = OwnFile();
    file.internet->strDestinationUrl = "ftp://elsewhere/";
    file.network->strUsername = "other";
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false);
    EXPECT_FALSE(plan.HasWrite());
    EXPECT_TRUE(plan.changes.empty());
}

// The rules a file meets before anything is written: what the pages refuse from a user and what
// the probe has no page for, each named by line and column. The probe's own backup passes.
TEST_F(RestoreWrite, FileCheckNamesWhatThePagesOrTheProbeRefuse) {
    std::array<int, SECTION_COUNT> anLines{};
    for (int i = 0; i < SECTION_COUNT; ++i)
        anLines[static_cast<std::size_t>(i)] = 20 + i;
    const struct {
        const char* pszName;
        std::function<void(CONFIGFILESTRUCT&, PROBECONFIGSTRUCT&)> edit;
        std::vector<std::string> expected;
    } cases[] = {
        {"own backup", [](CONFIGFILESTRUCT&, PROBECONFIGSTRUCT&) {}, {}},
        {"interval below 10 s",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.clockInterval->dwInterval = 5; },
         {"Line 26, column Interval: 5 is not an interval the probe takes (10 to 601200 seconds)."}},
        {"interval past a week",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.clockInterval->dwInterval = 601201; },
         {"Line 26, column Interval: 601201 is not an interval the probe takes (10 to 601200 seconds)."}},
        {"the probe's own odd interval stays",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT& v) {
             f.clockInterval->dwInterval = 5;
             v.clock.interval.dwInterval = 5;
         },
         {}},
        {"no interval on the probe",
         [](CONFIGFILESTRUCT&, PROBECONFIGSTRUCT& v) { v.clock.bIntervalRead = false; },
         {"Line 26: this probe takes no sampling interval, so the file's section [Clock Settings] cannot be "
          "restored."}},
        {"logger ID not ASCII",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.internet->strLoggerId = "NORD\xC3\xA9"; },
         {"Line 23, column Logger Id: Logger Id can only contain alpha-numeric characters and underscore"}},
        {"logger ID empty",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.internet->strLoggerId.clear(); },
         {"Line 23, column Logger Id: Please enter a Logger Id"}},
        {"password longer than the page takes",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.network->strPassword = std::string(45, 'p'); },
         {"Line 24, column Password: Enter no more than 40 characters."}},
        {"network string not printable",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.network->strConnect = "ATD\x01"; },
         {"Line 24, column Connect String: Only printable, non-extended ASCII characters may be entered"}},
        {"command without response",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.network->strConnectResponse.clear(); },
         {"Line 24, column Connect Response: This field cannot be blank when its corresponding field "
          "contains "
          "information"}},
        {"a salinity depth the probe reports itself",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.aSensors[2].fDepth = 25.0f; },
         {"Sensor 3, column Depth: the probe sets this sensor's depth itself (10.0), so the file's 25.0 "
          "cannot be restored."}},
        {"a moisture depth is the file's to set",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.aSensors[0].fDepth = 25.0f; },
         {}},
        {"a section for a page the probe lacks",
         [](CONFIGFILESTRUCT& f, PROBECONFIGSTRUCT&) { f.modbus = MODBUSSETTINGSSTRUCT{}; },
         {"Line 22: this probe has no Modbus page, so the file's section [Modbus Settings] cannot be "
          "restored."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        PROBECONFIGSTRUCT probe = values;
        CONFIGFILESTRUCT file = OwnFile();
        c.edit(file, probe);
        EXPECT_EQ(CRestoreFileCheck::Problems(file, anLines, profile, probe), c.expected);
    }
}

// A verified write compares, and a report lists, only the fields the write sent.
TEST_F(RestoreWrite, OnlyTheFieldsSentAreWrittenOrNotKept) {
    profile.plan.bOvin = true;
    CONFIGFILESTRUCT file = OwnFile();
    file.internet->strLoggerId = "NORTHFIELD_04";
    file.aSensors[1].fDepth = 45.0f;
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, true);
    ASSERT_TRUE(plan.request.bLoggerIdChanged);

    // The read after the write: the Ovin kept the new ID and depth, and shows modem settings of its
    // own that the page had never shown (the write did not send them).
    CONFIGFILESTRUCT readBack = plan.expected;
    readBack.internet->nConnectionTimeout = 90;
    readBack.internet->strDestinationUrl = "ftp://ovin.internal/";
    readBack.network->strUsername = "ovin";
    readBack.aSensors[0].fDepth = 12.0f; // not in the write
    const std::vector<CONFIGDIFFSTRUCT> all = CConfigDiff::Compare(plan.expected, readBack);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(CWrittenFields::OnlySent(plan.request, all).empty());

    readBack.internet->strLoggerId = "NORTHFIELD-03"; // the ID did not stick
    const std::vector<CONFIGDIFFSTRUCT> lost =
        CWrittenFields::OnlySent(plan.request, CConfigDiff::Compare(plan.expected, readBack));
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].strField, "Logger ID");

    std::vector<std::string> astrSent;
    for (const CONFIGDIFFSTRUCT& diff : CWrittenFields::OnlySent(plan.request, plan.changes))
        astrSent.push_back(diff.strField);
    EXPECT_EQ(astrSent, (std::vector<std::string>{"Sensor 2 depth", "Logger ID"}));
}

// The verified write's list of what the probe did not keep: what it answered OK to and dropped,
// never a value it refused (that has its own report) nor one the write did not send.
struct NOTKEPTCASESTRUCT {
    const char* szName;
    std::function<void(CONFIGFILESTRUCT&)> readBack; // what the read after the write found
    WRITEREFUSEDSTRUCT refused;
    std::vector<std::string> astrNotKept;
    std::vector<std::string> astrKept; // the fields the report lists as written
};

TEST_F(RestoreWrite, NotKeptNamesOnlyWhatTheProbeTookAndDropped) {
    const NOTKEPTCASESTRUCT kCases[] = {
        {"all kept",
         [](CONFIGFILESTRUCT&) {},
         {},
         {},
         {"Sensor 2 depth", "Output 1 upper output", "Upload count"}},
        {"depth dropped",
         [](CONFIGFILESTRUCT& c) { c.aSensors[1].fDepth = 40.0f; },
         {},
         {"Sensor 2 depth: wrote 45.0, the probe kept 40.0"},
         {"Output 1 upper output", "Upload count"}},
        {"refused sensor",
         [](CONFIGFILESTRUCT& c) { c.aSensors[1].fDepth = 40.0f; },
         {{2}, false},
         {},
         {"Output 1 upper output", "Upload count"}},
        {"another sensor refused",
         [](CONFIGFILESTRUCT& c) { c.aSensors[1].fDepth = 40.0f; },
         {{1}, false},
         {"Sensor 2 depth: wrote 45.0, the probe kept 40.0"},
         {"Output 1 upper output", "Upload count"}},
        {"refused outputs",
         [](CONFIGFILESTRUCT& c) { c.aOutputs[0].fUpperValue = 5.0f; },
         {{}, true},
         {},
         {"Sensor 2 depth", "Upload count"}},
        // A level's depth is every sensor's of that level: the one not sent moved with it.
        {"a sensor not sent moved",
         [](CONFIGFILESTRUCT& c) { c.aSensors[0].fDepth = 45.0f; },
         {},
         {},
         {"Sensor 2 depth", "Output 1 upper output", "Upload count"}},
        {"upload count dropped",
         [](CONFIGFILESTRUCT& c) { c.internet->nUploadCount = 24; },
         {{2}, false},
         {"Upload count: wrote 48, the probe kept 24"},
         {"Output 1 upper output"}},
    };
    profile.probeClass.nInterfaceClass = INTERFACE_ANALOG;
    profile.probeClass.dwOutputType = OUTPUT_TYPE_VOLTAGE;
    profile.plan.bAnalogOutputs = true;
    const CONFIGFILESTRUCT before = LoggerFile();
    values.outputs.bPresent = true;
    values.outputs.aOutputs = before.aOutputs;
    CONFIGFILESTRUCT file = OwnFile();
    file.aSensors[1].fDepth = 45.0f;
    file.internet->nUploadCount = 48;
    file.aOutputs[0].fUpperValue = 4.0f;
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false);
    ASSERT_TRUE(plan.request.Includes(PROBECONFIG_OUTPUTS));

    for (const NOTKEPTCASESTRUCT& test : kCases) {
        CONFIGFILESTRUCT readBack = plan.expected;
        test.readBack(readBack);
        const WRITECHECKSTRUCT check =
            CSafeWrite::Check(plan.expected, readBack, plan.request, test.refused, false);
        EXPECT_EQ(check.astrLines, test.astrNotKept) << test.szName;
        ASSERT_EQ(check.notKept.size(), check.astrLines.size()) << test.szName;
        std::vector<std::string> astrKept;
        for (const CONFIGDIFFSTRUCT& diff : CSafeWrite::Kept(plan.changes, plan.request, test.refused, check))
            astrKept.push_back(diff.strField);
        EXPECT_EQ(astrKept, test.astrKept) << test.szName;
    }
}

// What a write should leave: the written groups as written, the rest and the address as read back
// (the probe's answer to the address write tells whether it took).
TEST_F(RestoreWrite, ExpectedTakesTheWrittenGroupsOverTheReadBack) {
    BACKUPSOURCESTRUCT readBack = CProbeConfigPlan::BackupSource(profile, values);
    PROBECONFIGSTRUCT written = values;
    written.sensors.aSensors[1].fDepth = 45.0f;
    written.logger.settings.nUploadCount = 48;
    PROBEPROFILESTRUCT writtenProfile = profile;
    writtenProfile.identity.wAddress = 5;
    readBack.values.logger.settings.nUploadCount = 36; // the probe's own change: logger not written

    const CONFIGFILESTRUCT expected = CSafeWrite::Expected(
        readBack, CProbeConfigPlan::BackupSource(writtenProfile, written), PROBECONFIG_SENSORS);
    ASSERT_EQ(expected.aSensors.size(), 4u);
    EXPECT_EQ(expected.aSensors[1].fDepth, 45.0f);
    ASSERT_TRUE(expected.internet);
    EXPECT_EQ(expected.internet->nUploadCount, 36);
    ASSERT_TRUE(expected.probe);
    EXPECT_EQ(expected.probe->nAddress, 417);
}

} // namespace

namespace {

// A Tamlet's levels go out through SDI-12 commands that carry only part of each record; a file
// value no command carries is no change (else the verified write would report it as lost).
class TamletRestoreWrite : public ::testing::Test {
protected:
    TamletRestoreWrite() {
        profile.identity.strIdentification = "TORVAK  Tml-04";
        profile.identity.strSerialNumber = "TL040117";
        profile.identity.wAddress = '0';
        profile.identity.bSdi12 = true;
        profile.identity.bTamlet = true;
        PAGESETINPUTSTRUCT input;
        input.strIdentification = profile.identity.strIdentification;
        input.bCharacterAddress = true;
        profile.plan = CPageSetPlan::Decide(input);
        values.sensors.bPresent = true;
        values.sensors.aSensors = {Sensor(SENSOR_TYPE_MOISTURE, 1, 10.0f, 0.5f),
                                   Sensor(SENSOR_TYPE_SALINITY, 65, 10.0f),
                                   Sensor(SENSOR_TYPE_TEMPERATURE, 129, 10.0f)};
        for (SENSORINFOSTRUCT& sensor : values.sensors.aSensors)
            sensor.bTotal = 0;
        values.sensors.aSensors[2].fB = 1.0f;
    }
    CONFIGFILESTRUCT OwnFile() const { return CProbeConfigPlan::Backup(profile, values); }

    PROBEPROFILESTRUCT profile;
    PROBECONFIGSTRUCT values;
};

TEST_F(TamletRestoreWrite, OnlyWhatTheLevelCommandsCarryChanges) {
    CONFIGFILESTRUCT file = OwnFile();
    file.aSensors[0].fDepth = 12.0f; // the probe reported no depth for this level
    file.aSensors[1].fA = 0.7f;      // a salinity equation is not the probe's to take
    file.aSensors[2].fB = 3.0f;      // nor a temperature's B
    file.aSensors[0].bTotal = 1;     // nor a total over SDI-12
    EXPECT_FALSE(CRestoreWrite::Prepare(profile, values, file, false).HasWrite());

    file.aSensors[2].fC = -39.5f;
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false);
    ASSERT_EQ(plan.request.config.sensors.aSensors.size(), 1u);
    EXPECT_EQ(plan.request.config.sensors.aSensors[0].byAddress, 129);
    EXPECT_EQ(plan.changes.size(), 1u);
}

TEST_F(TamletRestoreWrite, AReportedDepthMovesTheWholeLevel) {
    CONFIGFILESTRUCT file = OwnFile();
    file.aSensors[0].fDepth = 12.0f;
    const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false, false, {1});
    std::vector<std::string> astrFields;
    for (const CONFIGDIFFSTRUCT& diff : plan.changes)
        astrFields.push_back(diff.strField);
    EXPECT_EQ(astrFields,
              (std::vector<std::string>{"Sensor 1 depth", "Sensor 65 depth", "Sensor 129 depth"}));
    ASSERT_EQ(plan.request.config.sensors.aSensors.size(), 1u);
}

TEST_F(TamletRestoreWrite, AddressComesFromTheFileOfThisProbeOnly) {
    CONFIGFILESTRUCT file = OwnFile();
    file.probe->nAddress = '1';
    EXPECT_EQ(CRestoreWrite::Prepare(profile, values, file, false).request.wNewAddress, '1');

    file.probe->strSerial = "TL049999";
    const RESTOREWRITESTRUCT other = CRestoreWrite::Prepare(profile, values, file, false);
    EXPECT_FALSE(other.request.HasNewAddress());
    EXPECT_TRUE(other.bIdentityKept);

    // An address no SDI-12 probe can answer to is not sent.
    file.probe->strSerial = "TL040117";
    file.probe->nAddress = 417;
    const RESTOREWRITESTRUCT bad = CRestoreWrite::Prepare(profile, values, file, false);
    EXPECT_FALSE(bad.request.HasNewAddress());
    ASSERT_FALSE(bad.astrNotes.empty());
    EXPECT_EQ(bad.astrNotes[0],
              "The file's probe address 417 is not one this probe can take; the address stays.");
}

// The preview names an SDI-12 address as the character the user types and the probe answers to,
// not as its character code.
TEST_F(TamletRestoreWrite, ThePreviewShowsAddressesAsTheirCharacters) {
    const struct {
        int nFileAddress;
        const char* szLine;
    } kCases[] = {
        {'1', "Probe, Probe address: probe 0, file 1"},
        {'z', "Probe, Probe address: probe 0, file z"},
    };
    for (const auto& test : kCases) {
        CONFIGFILESTRUCT file = OwnFile();
        file.probe->nAddress = test.nFileAddress;
        const RESTOREWRITESTRUCT plan = CRestoreWrite::Prepare(profile, values, file, false);
        std::vector<std::string> lines;
        for (const CONFIGDIFFSTRUCT& diff : plan.changes)
            lines.push_back(CConfigDiff::PreviewLine(diff));
        EXPECT_EQ(lines, std::vector<std::string>{test.szLine}) << test.nFileAddress;
    }
}

} // namespace
