// The unattended restore of the real vendrix program made safe: the preview's lines in the log, an
// automatic backup before the write, the read after the write compared with what was written (a
// value the probe drops ends the run with 1), and another probe's logger ID left with that probe
// unless "/withidentity" is given.

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"

namespace {

using namespace e2etest;

struct SAFERESTORECASESTRUCT {
    const char* szName;
    std::vector<std::string> simArgs;
    bool bOtherProbe;   // the file carries another serial number and logger ID
    bool bWithIdentity; // "/withidentity"
    bool bDisplay;      // under a real (virtual) X display, where a dialog would wait for a person
    int nExit;
    const char* szLogLine;     // a line the run's log must hold
    const char* szLoggerAfter; // the probe's logger ID afterwards
    float fDepthAfter;         // sensor 2's depth afterwards
};

void PrintTo(const SAFERESTORECASESTRUCT& c, std::ostream* pOut) {
    *pOut << c.szName;
}

class SafeRestoreTest : public CE2eTestBase, public ::testing::WithParamInterface<SAFERESTORECASESTRUCT> {
protected:
    int Run(std::vector<std::string> args, const std::string& strDisplay = {}) {
        args.insert(args.begin(), "/port:" + link.string());
        args.push_back("/log:" + log.string());
        args.push_back("/exit");
        std::map<std::string, std::string> runEnv = env;
        if (!strDisplay.empty()) {
            runEnv["QT_QPA_PLATFORM"] = "xcb";
            runEnv["DISPLAY"] = strDisplay;
        }
        CChildProcess app;
        EXPECT_TRUE(app.Start(kVendrix, args, runEnv));
        const int nCode = app.Wait(std::chrono::seconds(90));
        out = app.Out();
        return nCode;
    }
    // The probe's configuration as an unattended backup reads it.
    CONFIGFILESTRUCT ProbeNow(const std::string& name) {
        const fs::path file = dir / name;
        EXPECT_EQ(Run({"/backupcfg:" + file.string()}), 0) << ReadFile(log);
        CConfigurationReader reader;
        EXPECT_TRUE(reader.Load(file.string())) << reader.ErrorText();
        return reader.Configuration();
    }
    static SENSORINFOSTRUCT* Sensor(CONFIGFILESTRUCT& config, int nAddress) {
        for (SENSORINFOSTRUCT& sensor : config.aSensors)
            if (sensor.byAddress == nAddress)
                return &sensor;
        return nullptr;
    }
    fs::path BackupFolder() const { return dir / ".local/share/Torvak/Vendrix/backups/LGR12A20417"; }
    std::string out;
};

TEST_P(SafeRestoreTest, RestoreIsPreviewedBackedUpAndVerified) {
    const SAFERESTORECASESTRUCT& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartSim(c.simArgs));
    CONFIGFILESTRUCT file = ProbeNow("before.cfg");
    ASSERT_NE(Sensor(file, 2), nullptr);
    Sensor(file, 2)->fDepth = 45.0f;
    if (c.bOtherProbe) {
        file.probe->strSerial = "LGR12A99999";
        file.internet->strLoggerId = "SOUTHFIELD_09";
    }
    CConfigurationWriter writer;
    ASSERT_TRUE(writer.Save((dir / "edited.cfg").string(), file)) << writer.ErrorText();

    std::vector<std::string> args = {"/restorecfg:" + (dir / "edited.cfg").string()};
    if (c.bWithIdentity)
        args.push_back("/withidentity");
    std::unique_ptr<CVirtualDisplay> pDisplay;
    if (c.bDisplay) {
        pDisplay = std::make_unique<CVirtualDisplay>();
        ASSERT_FALSE(pDisplay->Display().empty()) << "Xvfb did not start";
    }
    EXPECT_EQ(Run(args, pDisplay ? pDisplay->Display() : std::string()), c.nExit) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("Configuration, Sensor 2 depth: probe 20.0, file 45.0"), std::string::npos) << text;
    EXPECT_NE(text.find(c.szLogLine), std::string::npos) << text;
    EXPECT_EQ(out.rfind(c.nExit == 0 ? "Vendrix: done" : "Vendrix: failed", 0), 0u) << out;

    // The probe as it was before the write, in its own folder.
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(BackupFolder()))
        backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    CConfigurationReader reader;
    ASSERT_TRUE(reader.Load(backups[0].string())) << reader.ErrorText();
    CONFIGFILESTRUCT saved = reader.Configuration();
    EXPECT_EQ(Sensor(saved, 2)->fDepth, 20.0f);

    CONFIGFILESTRUCT after = ProbeNow("after.cfg");
    EXPECT_EQ(after.internet->strLoggerId, c.szLoggerAfter);
    EXPECT_EQ(Sensor(after, 2)->fDepth, c.fDepthAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeRestoreTest,
    ::testing::Values(
        SAFERESTORECASESTRUCT{"OwnFile", {}, false, false, false, 0, "Automatic backup saved to", "NORTHFIELD_03", 45.0f},
        SAFERESTORECASESTRUCT{"DroppedValue", {"--ignore-write", "sensor.2.depth"}, false, false, false, 1,
                              "Sensor 2 depth: wrote 45.0, the probe kept 20.0", "NORTHFIELD_03", 20.0f},
        SAFERESTORECASESTRUCT{"OtherProbesFile", {}, true, false, false, 0,
                              "The file belongs to probe LGR12A99999; this probe (LGR12A20417) keeps its own "
                              "logger ID and probe address.", "NORTHFIELD_03", 45.0f},
        SAFERESTORECASESTRUCT{"OtherProbesFileWithIdentity", {}, true, true, false, 0,
                              "Include identity: the file's logger ID and probe address are taken.",
                              "SOUTHFIELD_09", 45.0f},
        // With a display the preview and the not-kept message could wait for a person; they must not.
        SAFERESTORECASESTRUCT{"OtherProbesFileWithADisplay", {}, true, false, true, 0,
                              "[Load]", "NORTHFIELD_03", 45.0f},
        SAFERESTORECASESTRUCT{"DroppedValueWithADisplay", {"--ignore-write", "sensor.2.depth"}, false, false, true,
                              1, "Sensor 2 depth: wrote 45.0, the probe kept 20.0", "NORTHFIELD_03", 20.0f}),
    [](const ::testing::TestParamInfo<SAFERESTORECASESTRUCT>& p) { return std::string(p.param.szName); });
// clang-format on

} // namespace
