// One probe, one edited file, two front ends: an unattended restore by the window and a restore by
// vendrix-cli must end alike and name the same values the probe did not keep. A value the probe
// answered OK to but dropped is not kept; a sensor the probe refused is reported as refused, by
// both, and not listed again as not kept; a new address the probe took is no loss.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"

namespace {

using namespace e2etest;

const std::string kCli = VENDRIX_BIN_DIR "/vendrix-cli";

struct BOTHFRONTENDSCASESTRUCT {
    const char* szName;
    std::vector<std::string> simArgs;
    const char* szTypeText;               // the probe's type text; null: the logger's own
    bool bSensor2Refuses;                 // the profile's sensor 2 answers its write with a refusal
    bool bNewAddress;                     // the file also moves the probe to address 5
    int nExit;                            // of both runs
    std::vector<std::string> astrNotKept; // the lines both must name, in order
    const char* szSaid;                   // what the window's log and the tool's output both hold
};

void PrintTo(const BOTHFRONTENDSCASESTRUCT& c, std::ostream* pOut) {
    *pOut << c.szName;
}

// The not-kept lines of a log (after its time stamp) or of the tool's output (after "  Not kept: "):
// "FIELD: wrote VALUE, the probe kept VALUE", in their order.
std::vector<std::string> NotKeptLines(const std::string& text) {
    static const std::regex kLine(
        R"(^(?:\d{4}-\d\d-\d\d \d\d:\d\d:\d\d |  Not kept: )([^:]+: wrote .*, the probe kept .*)$)");
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::smatch match;
        if (std::regex_match(line, match, kLine))
            lines.push_back(match[1]);
    }
    return lines;
}

class BothFrontEndsVerify : public CE2eTestBase,
                            public ::testing::WithParamInterface<BOTHFRONTENDSCASESTRUCT> {
protected:
    struct RUNSTRUCT {
        int nExit = -99;
        std::string strOut;
        std::string strErr;
    };
    RUNSTRUCT Run(const std::string& program, const std::vector<std::string>& args) {
        CChildProcess child;
        EXPECT_TRUE(child.Start(program, args, env));
        RUNSTRUCT run;
        run.nExit = child.Wait(std::chrono::seconds(90));
        run.strOut = child.Out();
        run.strErr = child.Err();
        return run;
    }
};

TEST_P(BothFrontEndsVerify, WindowAndCliNameTheSameValuesNotKept) {
    const BOTHFRONTENDSCASESTRUCT& c = GetParam();
    std::ifstream in(std::string(VENDRIX_SOURCE_DIR) + "/data/sim/logger.json");
    nlohmann::json profile = nlohmann::json::parse(in);
    if (c.szTypeText)
        profile["identity"]["typeText"] = c.szTypeText;
    for (nlohmann::json& sensor : profile["sensors"])
        if (sensor["address"] == 2 && c.bSensor2Refuses)
            sensor["rejectWrite"] = true;
    const std::string strProfile = (dir / "probe.json").string();
    std::ofstream(strProfile) << profile.dump();
    ASSERT_NO_FATAL_FAILURE(StartSim(c.simArgs, strProfile));

    // The probe's own configuration with sensor 2 moved deeper (and the probe to another address).
    const fs::path before = dir / "before.cfg";
    const RUNSTRUCT backup = Run(kCli, {"backup", link.string(), before.string()});
    ASSERT_EQ(backup.nExit, 0) << backup.strOut;
    CConfigurationReader reader;
    ASSERT_TRUE(reader.Load(before.string())) << reader.ErrorText();
    CONFIGFILESTRUCT file = reader.Configuration();
    bool bFound = false;
    for (SENSORINFOSTRUCT& sensor : file.aSensors)
        if (sensor.byAddress == 2) {
            sensor.fDepth = 45.0f;
            bFound = true;
        }
    ASSERT_TRUE(bFound);
    if (c.bNewAddress) {
        ASSERT_TRUE(file.probe.has_value());
        file.probe->nAddress = 5;
    }
    const fs::path edited = dir / "edited.cfg";
    CConfigurationWriter writer;
    ASSERT_TRUE(writer.Save(edited.string(), file)) << writer.ErrorText();

    const RUNSTRUCT window = Run(kVendrix, {"/port:" + link.string(), "/restorecfg:" + edited.string(),
                                            "/log:" + log.string(), "/exit"});
    const std::string strWindowLog = ReadFile(log);
    EXPECT_EQ(window.nExit, c.nExit) << strWindowLog;

    // The tool meets the probe as the window did.
    sim.reset();
    ASSERT_NO_FATAL_FAILURE(StartSim(c.simArgs, strProfile));
    const fs::path cliLog = dir / "cli.log";
    const RUNSTRUCT cli = Run(kCli, {"restore", link.string(), edited.string(), "--log", cliLog.string()});
    const std::string strCliLog = ReadFile(cliLog);
    EXPECT_EQ(cli.nExit, c.nExit) << cli.strOut << strCliLog;

    const std::vector<std::string> fromWindow = NotKeptLines(strWindowLog);
    EXPECT_EQ(fromWindow, c.astrNotKept) << strWindowLog;
    EXPECT_EQ(NotKeptLines(strCliLog), fromWindow) << strCliLog;
    EXPECT_EQ(NotKeptLines(cli.strOut), fromWindow) << cli.strOut;
    EXPECT_NE(strWindowLog.find(c.szSaid), std::string::npos) << strWindowLog;
    EXPECT_NE((cli.strOut + cli.strErr).find(c.szSaid), std::string::npos) << cli.strOut << cli.strErr;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BothFrontEndsVerify,
    ::testing::Values(
        BOTHFRONTENDSCASESTRUCT{"IgnoredDepth", {"--ignore-write", "sensor.2.depth"}, nullptr, false, false, 1,
                                {"Sensor 2 depth: wrote 45.0, the probe kept 20.0"},
                                "Sensor 2 depth: probe 20.0, file 45.0"},
        BOTHFRONTENDSCASESTRUCT{"RefusedSensor", {}, nullptr, true, false, 1, {},
                                "Sensor 2 was rejected, the configuration may not be compatible."},
        // A probe that takes its address from the file: the address it answers at is its own
        // report, and the depth it kept is checked as ever.
        BOTHFRONTENDSCASESTRUCT{"NewAddressTaken", {}, "Mirelda XKRD Logger", false, true, 0, {},
                                "Probe, Probe address: probe 417, file 5"}),
    [](const ::testing::TestParamInfo<BOTHFRONTENDSCASESTRUCT>& p) { return std::string(p.param.szName); });
// clang-format on

} // namespace
