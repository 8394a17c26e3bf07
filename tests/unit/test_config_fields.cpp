// The field tables against the records they describe: every field a user can set is previewed under
// the name people read, named so by the file comparison, and survives a trip through a configuration file.

#include "controller/ProbeConfigGroups.h"
#include "model/CConfigDiff.h"
#include "model/CConfigFileCompare.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"
#include "model/ConfigFields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

namespace {

// Two full configurations that differ in every field a user or a probe sets, each value storable.
// The sensor's opaque byte is the probe's own and no field of the file, so both carry the same.
CONFIGFILESTRUCT First() {
    CONFIGFILESTRUCT c;
    SENSORINFOSTRUCT sensor;
    sensor.byRecordLength = 24;
    sensor.bySensorType = SENSOR_TYPE_MOISTURE;
    sensor.byOpaque = 3;
    sensor.byAddress = 1;
    sensor.fDepth = 5.0f;
    sensor.wWaterCount = 1200;
    sensor.wAirCount = 3400;
    sensor.fA = 0.25f;
    sensor.fB = 0.5f;
    sensor.fC = 0.125f;
    sensor.fD = 0.75f;
    sensor.bTotal = 0;
    c.aSensors = {sensor};
    c.aOutputs = {{1, 1, 0.0f, 0.4f, 60.0f, 2.0f, 2.5f, OUTPUT_TYPE_VOLTAGE}};
    c.modbus = MODBUSSETTINGSSTRUCT{0, 5, 0, 250, 3600};
    c.internet = INTERNETSETTINGSSTRUCT{"LOG0042", 60, 30, 12, 5, 0, "", "5-Mar-2024_07:08:09", 3600};
    c.network = NETWORKSETTINGSSTRUCT{"user", "secret", "AT+A", "A", "AT+B", "B",
                                      "AT+C", "C",      "AT+D", "D", "AT+E", "E"};
    c.kavri =
        KAVRISETTINGSSTRUCT{1, 0, 1, 0, 10.0f, 20.5f, PULSE_TYPE_RAINFALL, PULSE_TYPE_FLOW, 0.25f, 0.5f};
    c.supply = SUPPLYSETTINGSSTRUCT{10.5f, 11.8f, 11.0f, 0};
    c.powerLog = POWERLOGSETTINGSSTRUCT{1, 0, 1, 0};
    c.clockInterval = CLOCKINTERVALSTRUCT{900};
    c.probe = PROBESETTINGSSTRUCT{12, "XK123456"};
    return c;
}

CONFIGFILESTRUCT Second() {
    CONFIGFILESTRUCT c;
    SENSORINFOSTRUCT sensor;
    sensor.byRecordLength = 28;
    sensor.bySensorType = SENSOR_TYPE_SALINITY;
    sensor.byOpaque = 3;
    sensor.byAddress = 2;
    sensor.fDepth = 15.5f;
    sensor.wWaterCount = 1000;
    sensor.wAirCount = 3000;
    sensor.fA = 1.5f;
    sensor.fB = 2.5f;
    sensor.fC = -3.5f;
    sensor.fD = 4.5f;
    sensor.bTotal = 1;
    c.aSensors = {sensor};
    c.aOutputs = {{2, 3, 1.0f, 0.5f, 45.0f, 2.5f, 0.0f, OUTPUT_TYPE_CURRENT}};
    c.modbus = MODBUSSETTINGSSTRUCT{1, 6, 2, 500, 60};
    c.internet = INTERNETSETTINGSSTRUCT{
        "LOG0099", 120, 45, 24, 7, 2, "http://example.org/up", "6-Apr-2025_01:02:03", 7200};
    c.network = NETWORKSETTINGSSTRUCT{"admin", "other", "AT+F", "F", "AT+G", "G",
                                      "AT+H",  "H",     "AT+I", "I", "AT+J", "J"};
    c.kavri = KAVRISETTINGSSTRUCT{0,     1,   0, 1, 30.5f, 40.0f, PULSE_TYPE_IRRIGATION, PULSE_TYPE_RAINFALL,
                                  0.75f, 1.5f};
    c.supply = SUPPLYSETTINGSSTRUCT{9.5f, 12.5f, 10.0f, 1};
    c.powerLog = POWERLOGSETTINGSSTRUCT{0, 1, 0, 1};
    c.clockInterval = CLOCKINTERVALSTRUCT{1800};
    c.probe = PROBESETTINGSSTRUCT{34, "XK654321"};
    return c;
}

template <typename R> void CopyField(const CONFIGFIELDSTRUCT<R>& field, const R& from, R& to) {
    std::visit([&](auto pMember) { to.*pMember = from.*pMember; }, field.member);
}

// Calls check(prefix, fields, record) for every record the tables describe: the prefix names a
// sensor's or output's fields ("Sensor 1"), record(config) gives the record in a configuration.

template <typename F> void ForEveryRecord(F&& check) {
    check("Sensor 1", SENSOR_FIELDS, [](CONFIGFILESTRUCT& c) -> SENSORINFOSTRUCT& { return c.aSensors[0]; });
    check("Output 1", OUTPUT_FIELDS,
          [](CONFIGFILESTRUCT& c) -> SENSOROPINFOSTRUCT& { return c.aOutputs[0]; });
    ForEachConfigRecord([&check](ESection, const auto pRecord, const auto& aFields) {
        check(
            "", aFields, [pRecord](CONFIGFILESTRUCT & c) -> auto& { return *(c.*pRecord); });
    });
}

// Every member a record compares is in its table: setting each table field from the second
// record turns the first into the second.
TEST(ConfigFields, TablesCoverEveryFieldOfTheirRecords) {
    ForEveryRecord([](const std::string& strPrefix, const auto& aFields, auto record) {
        CONFIGFILESTRUCT first = First();
        CONFIGFILESTRUCT second = Second();
        SCOPED_TRACE(strPrefix.empty() ? aFields[0].pszName : strPrefix);
        auto& to = record(first);
        for (const auto& field : aFields)
            CopyField(field, record(second), to);
        EXPECT_TRUE(to == record(second)) << "a member is missing from the table";
    });
}

TEST(ConfigFields, EveryFieldIsPreviewedAndComparedUnderItsName) {
    // Fields a restore never changes, so no preview shows them: the keys sensors and outputs are
    // matched by, what the probe alone decides, and the serial number.
    const std::set<std::string> NOT_PREVIEWED = {"Sensor 1 address", "Sensor 1 record length",
                                                 "Output 1 number", "Output 1 type", "Serial number"};
    std::set<std::string> notPreviewed;
    ForEveryRecord([&notPreviewed](const std::string& strPrefix, const auto& aFields, auto record) {
        for (const auto& field : aFields) {
            const std::string strName = strPrefix.empty() ? field.pszName : strPrefix + " " + field.pszName;
            SCOPED_TRACE(strName);
            const CONFIGFILESTRUCT current = First();
            CONFIGFILESTRUCT file = First();
            CONFIGFILESTRUCT second = Second();
            CopyField(field, record(second), record(file));

            if (field.eFile != FILE_NONE) {
                EXPECT_EQ(CConfigFileCompare::FirstDifference(current, file), strName);
            }
            if (field.eShow == SHOW_NONE) {
                notPreviewed.insert(strName);
                continue;
            }
            const std::vector<CONFIGDIFFSTRUCT> diffs = CConfigDiff::Compare(current, file);
            ASSERT_EQ(diffs.size(), 1u);
            EXPECT_EQ(diffs[0].strField, strName);
            const std::string strLine = CConfigDiff::PreviewLine(diffs[0]);
            EXPECT_EQ(strLine.rfind(diffs[0].strPage + ", " + strName + ": probe ", 0), 0u) << strLine;
            EXPECT_EQ(CConfigDiff::NotKeptLine(diffs[0]).rfind(strName + ": wrote ", 0), 0u);
        }
    });
    EXPECT_EQ(notPreviewed, NOT_PREVIEWED);
}

// A file changed in one field at a time reads back with exactly that change, as the file stores it.
TEST(ConfigFields, EveryStoredFieldSurvivesTheFile) {
    ForEveryRecord([](const std::string& strPrefix, const auto& aFields, auto record) {
        for (const auto& field : aFields) {
            if (field.eFile == FILE_NONE)
                continue;
            SCOPED_TRACE(strPrefix + " " + field.pszName);
            CONFIGFILESTRUCT config = First();
            CONFIGFILESTRUCT second = Second();
            CopyField(field, record(second), record(config));
            ASSERT_EQ(CConfigurationWriter::CheckStorable(config), "");

            CConfigurationReader reader;
            reader.SetText(CConfigurationWriter::Text(config));
            ASSERT_TRUE(reader.Parse()) << reader.ErrorText();
            CONFIGFILESTRUCT expected = CConfigFileCompare::AsStored(config);
            CONFIGFILESTRUCT read = reader.Configuration();
            // The records' own comparisons, which know nothing of the tables.
            EXPECT_TRUE(record(read) == record(expected));
            CONFIGFILESTRUCT unchanged = CConfigFileCompare::AsStored(First());
            EXPECT_FALSE(record(read) == record(unchanged)) << "the change did not reach the file";
            EXPECT_EQ(read.aSensors, expected.aSensors);
            EXPECT_EQ(read.aOutputs, expected.aOutputs);
            EXPECT_EQ(read.modbus, expected.modbus);
            EXPECT_EQ(read.internet, expected.internet);
            EXPECT_EQ(read.network, expected.network);
            EXPECT_EQ(read.kavri, expected.kavri);
            EXPECT_EQ(read.supply, expected.supply);
            EXPECT_EQ(read.powerLog, expected.powerLog);
            EXPECT_EQ(read.clockInterval, expected.clockInterval);
            EXPECT_EQ(read.probe, expected.probe);
        }
    });
}

// Each group's descriptor points at its own record and section.
TEST(ProbeConfigGroups, EachGroupCopiesItsOwnRecordOnly) {
    std::uint32_t dwSeen = 0;
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS) {
        SCOPED_TRACE(group.Page());
        EXPECT_EQ(dwSeen & group.eGroup, 0u);
        dwSeen |= group.eGroup;
        EXPECT_EQ(ProbeConfigGroup(group.eGroup), &group);
        EXPECT_EQ(ProbeConfigGroupOf(group.eSection), group.eGroup);

        PROBECONFIGSTRUCT values;
        group.MarkPresent(values);
        EXPECT_TRUE(group.Present(values));
        PROBECONFIGSTRUCT copy;
        group.Copy(values, copy);
        EXPECT_TRUE(copy == values);
        for (const PROBECONFIGGROUPSTRUCT& other : PROBECONFIG_GROUPS)
            EXPECT_EQ(other.Present(copy), &other == &group) << other.Page();
    }
    EXPECT_EQ(dwSeen, static_cast<std::uint32_t>(PROBECONFIG_ALL));
    EXPECT_EQ(ProbeConfigGroup(PROBECONFIG_ALL), nullptr);
}

TEST(ProbeConfigGroups, SettingsGoToTheFileOnlyForGroupsHeld) {
    PROBECONFIGSTRUCT values;
    values.modbus.bPresent = true;
    values.modbus.settings = MODBUSSETTINGSSTRUCT{1, 6, 2, 500, 60};
    values.inputs.bPresent = true;
    values.inputs.settings.fT1Depth = 12.5f;
    values.logger.settings.strLoggerId = "NOT READ"; // not present: not taken
    const CONFIGFILESTRUCT file = ProbeSettingsAsFile(values);
    EXPECT_EQ(file.modbus, values.modbus.settings);
    EXPECT_EQ(file.kavri, values.inputs.settings);
    EXPECT_FALSE(file.internet.has_value());
    EXPECT_FALSE(file.network.has_value());
}

} // namespace
