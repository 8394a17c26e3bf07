// The probe profile is what the window builds its pages from and what the command-line tool reads,
// backs up and restores by: one classification, one page plan, one read request for both.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "controller/CProbeConfigPlan.h"
#include "model/CMapParser.h"

namespace {

// Records as the shipped name map has them, and one probe whose type text does not say its family
// but whose display name does.
constexpr const char* NAME_MAP = "[Mirelda LGR-%m Logger][Mirelda LGR-%m Logger][WEB]\n"
                                 "[Mirelda Duon-%m][Mirelda Duon %m][WEB]\n"
                                 "[Mirelda Kavri-%m][Mirelda Kavri %m][WEB]\n"
                                 "[KV%m][Mirelda Kavri %m][WEB]\n"
                                 "[Mirelda MBS-%n Modbus][Mirelda MBS-%n Modbus][M]\n"
                                 "[Mirelda SDX-%n Interface][Mirelda SDX-%n SDI-12][SDI]\n"
                                 "[Mirelda AOC-%n Analog*][Mirelda AOC-%n Analog][C][3.5,22.0][4-20 mA]\n";

PROBEIDENTITYSTRUCT Zelp2(const char* pszType, std::uint32_t dwCaps) {
    PROBEIDENTITYSTRUCT identity;
    identity.strIdentification = pszType;
    identity.strSerialNumber = "A1000017";
    identity.wAddress = 17;
    identity.dwCapabilities = dwCaps;
    return identity;
}

PROBEIDENTITYSTRUCT Sdi12(const char* pszType) {
    PROBEIDENTITYSTRUCT identity = Zelp2(pszType, 0);
    identity.bSdi12 = true;
    identity.bTamlet = PROBEIDENTITYSTRUCT::IsTamletIdentification(pszType);
    identity.bXkreXkru = PROBEIDENTITYSTRUCT::IsXkreXkruIdentification(pszType);
    identity.wAddress = '0';
    return identity;
}

constexpr std::uint32_t S = PROBECONFIG_SENSORS | PROBECONFIG_ADDRESS;
constexpr std::uint32_t C = PROBECONFIG_CLOCK;
constexpr std::uint32_t O = PROBECONFIG_OUTPUTS;
constexpr std::uint32_t M = PROBECONFIG_MODBUS;
constexpr std::uint32_t L = PROBECONFIG_LOGGER;
constexpr std::uint32_t N = PROBECONFIG_NETWORK;
constexpr std::uint32_t I = PROBECONFIG_INPUTS;
constexpr std::uint32_t P = PROBECONFIG_POWER;

TEST(ProbeProfile, PagesGroupsAndReadRequestOfEveryProbeKind) {
    struct Case {
        const char* name;
        PROBEIDENTITYSTRUCT identity;
        bool bNameMap;
        const char* pszDisplayName;
        int nClass;
        std::uint32_t dwGroups; // the pages, and what a read of all of them asks for
        bool bModem;
        int nAddressChars;
        // read request options: probe supply, telemetry, battery and solar, inputs page, Duon or Kavri
        bool bSupply, bTelemetry, bBattery, bInputsPage, bDuonOrKavri;
        bool bTakesSettings;
    } const cases[] = {
        {"ZELP2 logger", Zelp2("Mirelda LGR-12 Logger", 0x06F), true, "Mirelda LGR-12 Logger",
         INTERFACE_LOGGER, S | C | L | N | P, true, 5, true, false, false, false, false, true},
        {"ZELP2 logger, no name map", Zelp2("Mirelda LGR-12 Logger", 0x06F), false, "Mirelda LGR-12 Logger",
         INTERFACE_NONE, S | C | P, false, 5, true, false, false, false, false, true},
        {"analog current outputs", Zelp2("Mirelda AOC-3 Analog", 0), true, "Mirelda AOC-3 Analog",
         INTERFACE_ANALOG, S | O, false, 5, false, false, false, false, false, true},
        {"analog, no name map", Zelp2("Mirelda AOC-3 Analog", 0), false, "Mirelda AOC-3 Analog",
         INTERFACE_NONE, S, false, 5, false, false, false, false, false, true},
        {"Modbus", Zelp2("Mirelda MBS-2 Modbus", CAP_INTERVAL), true, "Mirelda MBS-2 Modbus",
         INTERFACE_MODBUS, S | C | M, false, 3, false, false, false, false, false, true},
        {"Duon", Zelp2("Mirelda Duon-7", CAP_VOLTAGE | CAP_VOLTAGE_3), true, "Mirelda Duon 7",
         INTERFACE_LOGGER, S | L | P, true, 5, false, true, false, false, true, true},
        {"Kavri", Zelp2("Mirelda Kavri-2", CAP_VOLTAGE | CAP_DIALIN_UPTIME), true, "Mirelda Kavri 2",
         INTERFACE_LOGGER, S | L | N | I | P, true, 5, false, false, true, true, true, true},
        {"Kavri by its display name only", Zelp2("KV2", CAP_VOLTAGE), true, "Mirelda Kavri 2",
         INTERFACE_LOGGER, S | L | I | P, true, 5, false, false, true, true, true, true},
        {"Kavri, no name map", Zelp2("Mirelda Kavri-2", CAP_VOLTAGE), false, "Mirelda Kavri-2",
         INTERFACE_NONE, S | P, false, 5, false, false, true, false, true, true},
        {"SDI-12 interface probe", Zelp2("Mirelda SDX-4 Interface", 0), true, "Mirelda SDX-4 SDI-12",
         INTERFACE_SDI12, S, false, 1, false, false, false, false, false, true},
        {"Tamlet over SDI-12", Sdi12("TORVAK  Tml-04"), true, "TORVAK  Tml-04", INTERFACE_NONE, S, false, 1,
         false, false, false, false, false, true},
        {"XKRE over SDI-12", Sdi12("TORVAK  XKRE-1"), true, "TORVAK  XKRE-1", INTERFACE_NONE, S, false, 1,
         false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapParser nameMap;
        ASSERT_EQ(nameMap.Parse(NAME_MAP), MAP_LOAD_OK);
        const PROBEPROFILESTRUCT profile =
            CProbeConfigPlan::Describe(c.identity, c.bNameMap ? &nameMap : nullptr);
        EXPECT_EQ(profile.strDisplayName, c.pszDisplayName);
        EXPECT_EQ(profile.probeClass.nInterfaceClass, c.nClass);
        EXPECT_EQ(CProbeConfigPlan::Groups(profile), c.dwGroups);
        const PAGESETPLANSTRUCT& plan = profile.plan;
        EXPECT_EQ(plan.bClock, (c.dwGroups & C) != 0);
        EXPECT_EQ(plan.bAnalogOutputs, (c.dwGroups & O) != 0);
        EXPECT_EQ(plan.bModbus, (c.dwGroups & M) != 0);
        EXPECT_EQ(plan.bLogger, (c.dwGroups & L) != 0);
        EXPECT_EQ(plan.bNetwork, (c.dwGroups & N) != 0);
        EXPECT_EQ(plan.bInputs, (c.dwGroups & I) != 0);
        EXPECT_EQ(plan.bPower, (c.dwGroups & P) != 0);
        EXPECT_EQ(plan.bModem, c.bModem);
        EXPECT_FALSE(plan.bTest);
        EXPECT_EQ(plan.nAddressChars, c.nAddressChars);
        EXPECT_EQ(profile.CharacterAddress(), c.nAddressChars == 1);

        const READREQUESTSTRUCT request = CProbeConfigPlan::ReadRequest(profile);
        EXPECT_EQ(request.dwGroups, c.dwGroups);
        EXPECT_EQ(request.bProbeSupplyOption, c.bSupply);
        EXPECT_EQ(request.bTelemetryOption, c.bTelemetry);
        EXPECT_EQ(request.bBatterySolar, c.bBattery);
        EXPECT_EQ(request.bHasInputsPage, c.bInputsPage);
        EXPECT_EQ(request.bDuonOrKavri, c.bDuonOrKavri);
        EXPECT_EQ(profile.identity.TakesSettings(), c.bTakesSettings);
    }
}

// The window reads the pages the user included, and the address only when it is included; a page
// the probe does not have is never asked for, whatever is wanted.
TEST(ProbeProfile, ReadRequestAsksForTheWantedGroupsTheProbeHas) {
    CMapParser nameMap;
    ASSERT_EQ(nameMap.Parse(NAME_MAP), MAP_LOAD_OK);
    const PROBEPROFILESTRUCT kavri =
        CProbeConfigPlan::Describe(Zelp2("Mirelda Kavri-2", CAP_VOLTAGE | CAP_VOLTAGE_1), &nameMap);
    struct Case {
        const char* name;
        std::uint32_t dwWanted, dwAsked;
    } const cases[] = {
        {"nothing", PROBECONFIG_NONE, PROBECONFIG_NONE},
        {"the address alone", PROBECONFIG_ADDRESS, PROBECONFIG_ADDRESS},
        {"power without the address", P, P},
        {"pages it lacks", C | O | M | N, PROBECONFIG_NONE},
        {"some it has, some it lacks", PROBECONFIG_SENSORS | I | M, PROBECONFIG_SENSORS | I},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const READREQUESTSTRUCT request = CProbeConfigPlan::ReadRequest(kavri, c.dwWanted);
        EXPECT_EQ(request.dwGroups, c.dwAsked);
        // The options follow the probe, not the selection.
        EXPECT_TRUE(request.bProbeSupplyOption);
        EXPECT_TRUE(request.bBatterySolar);
        EXPECT_TRUE(request.bHasInputsPage);
        EXPECT_TRUE(request.bDuonOrKavri);
    }
}

class ProbeProfileFile : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vendrix_profile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const char* pszName, const std::string& strText) {
        const std::filesystem::path path = dir / pszName;
        std::ofstream(path, std::ios::binary) << strText;
        return path.string();
    }
};

// The window warns with the load error and goes on with an unclassified probe; the command-line
// tool goes on the same way.
TEST_F(ProbeProfileFile, NameMapThatCannotBeLoadedLeavesTheProbeUnclassifiedAndSaysWhy) {
    const PROBEIDENTITYSTRUCT logger = Zelp2("Mirelda LGR-12 Logger", 0x06F);
    struct Case {
        const char* name;
        std::string strPath;
    } const cases[] = {
        {"missing", (dir / "none.nme").string()},
        {"a bracket inside a field", Write("broken.nme", "[Mirelda LGR-%m [Logger][x][WEB]\n")},
        {"only comments", Write("empty.nme", "{ nothing here }\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapParser parser;
        const int nResult = parser.Load(c.strPath);
        ASSERT_NE(nResult, MAP_LOAD_OK);
        const PROBEPROFILESTRUCT profile = CProbeConfigPlan::Describe(logger, c.strPath);
        EXPECT_EQ(profile.strNameMapError, CMapParser::LoadErrorText(nResult, parser));
        EXPECT_FALSE(profile.strNameMapError.empty());
        EXPECT_FALSE(profile.probeClass.bMatched);
        EXPECT_EQ(profile.strDisplayName, "Mirelda LGR-12 Logger");
        EXPECT_EQ(CProbeConfigPlan::Groups(profile), S | C | P);
    }

    const std::string strMap = Write("Mirelda.nme", NAME_MAP);
    const PROBEPROFILESTRUCT loaded = CProbeConfigPlan::Describe(logger, strMap, true);
    EXPECT_EQ(loaded.strNameMapError, "");
    EXPECT_EQ(CProbeConfigPlan::Groups(loaded), S | C | L | N | P);
    EXPECT_TRUE(loaded.plan.bTest);
}

// A probe that reports a new type later is renamed only by a record of the map.
TEST_F(ProbeProfileFile, DisplayNameOfALaterTypeComesFromTheMap) {
    const std::string strMap = Write("Mirelda.nme", NAME_MAP);
    EXPECT_EQ(CProbeConfigPlan::DisplayNameOfType("Mirelda Duon-9", strMap), "Mirelda Duon 9");
    EXPECT_EQ(CProbeConfigPlan::DisplayNameOfType("Unknown 9", strMap), std::nullopt);
    EXPECT_EQ(CProbeConfigPlan::DisplayNameOfType("Mirelda Duon-9", (dir / "none.nme").string()),
              std::nullopt);
}

// A backup takes the sensor rows and only the groups of pages the probe has, whatever else the
// values hold; an interval that was never read is not saved as supported.
TEST(ProbeProfile, BackupTakesOnlyThePagesTheProbeHas) {
    CMapParser nameMap;
    ASSERT_EQ(nameMap.Parse(NAME_MAP), MAP_LOAD_OK);
    const PROBEPROFILESTRUCT modbus =
        CProbeConfigPlan::Describe(Zelp2("Mirelda MBS-2 Modbus", CAP_INTERVAL), &nameMap);
    PROBECONFIGSTRUCT values;
    values.sensors.bPresent = true;
    values.sensors.aSensors.resize(2);
    values.sensors.aSensors[1].byAddress = 5;
    values.modbus.bPresent = true;
    values.modbus.settings.byBaudRate = 6;
    values.logger.bPresent = true; // a stray record: this probe has no logger page
    values.logger.settings.strLoggerId = "L1";
    values.clock.bPresent = true;
    values.clock.bIntervalRead = false;

    BACKUPSOURCESTRUCT source = CProbeConfigPlan::BackupSource(modbus, values);
    ASSERT_EQ(source.aRows.size(), 2U);
    EXPECT_EQ(source.aRows[1].byAddress, 5);
    EXPECT_TRUE(source.values.modbus.bPresent);
    EXPECT_EQ(source.values.modbus.settings.byBaudRate, 6);
    EXPECT_FALSE(source.values.logger.bPresent);
    EXPECT_TRUE(source.values.clock.bPresent);
    EXPECT_FALSE(source.bIntervalSupported);
    EXPECT_EQ(source.probe.nAddress, 17);
    EXPECT_EQ(source.probe.strSerial, "A1000017");

    values.clock.bIntervalRead = true;
    EXPECT_TRUE(CProbeConfigPlan::BackupSource(modbus, values).bIntervalSupported);
    EXPECT_FALSE(CProbeConfigPlan::Backup(modbus, values).internet.has_value());
}

} // namespace
