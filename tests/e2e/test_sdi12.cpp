// The real vendrix program against the simulator's SDI-12 probes: what the log shows of a Tamlet
// read, and the exit code of an unattended backup of a probe whose sensors cannot be read.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "E2eSupport.h"

namespace {

using namespace e2etest;

class Sdi12EndToEndTest : public CE2eTestBase {};

TEST_F(Sdi12EndToEndTest, ConnectReadsEveryTamletLevelWithTheExtendedCommands) {
    ASSERT_NO_FATAL_FAILURE(StartSim({}, "tamlet"));
    CChildProcess app;
    ASSERT_TRUE(app.Start(kVendrix,
                          {"/port:" + link.string(), "/connect", "/log:" + log.string(), "/logsdi12"}, env));
    // The last command of the read; the log is flushed at least every timer period.
    ASSERT_TRUE(WaitForText(log, "0XT04!", 60s)) << ReadFile(log) << app.Err();
    ASSERT_TRUE(WaitForText(log, "Connected at 1200 (SDI-12)", 10s)) << ReadFile(log);
    app.Signal(SIGTERM);
    app.Wait(20s);

    const std::string text = ReadFile(log);
    std::size_t from = 0;
    for (int i = 1; i <= 4; ++i) {
        for (const char* szKind : {"XA", "XW", "XE", "XT"}) {
            const std::string command = "  0" + std::string(szKind) + "0" + std::to_string(i) + "!";
            const std::size_t pos = text.find(command, from);
            ASSERT_NE(pos, std::string::npos) << command << "\n" << text;
            from = pos; // level by level, in this order
        }
    }
    EXPECT_EQ(text.find("are not read by this utility"), std::string::npos);
}

TEST_F(Sdi12EndToEndTest, UnattendedBackupOfAProbeOfNeitherFamilyExitsWithOne) {
    std::string profile = ReadFile(fs::path(VENDRIX_SOURCE_DIR) / "data/sim/tamlet.json");
    const std::string from = "TORVAK  Tml-04";
    profile.replace(profile.find(from), from.size(), "TORVAK  QZ-100");
    const fs::path path = dir / "other.json";
    std::ofstream(path) << profile;
    sim = std::make_unique<CChildProcess>();
    ASSERT_TRUE(sim->Start(kSim, {"--profile", path.string(), "--link", link.string()}));
    ASSERT_TRUE(sim->WaitForOutput("\n", 5s, false)) << sim->Err();

    const fs::path backup = dir / "backup.cfg";
    CChildProcess app;
    ASSERT_TRUE(app.Start(kVendrix,
                          {"/port:" + link.string(), "/baud:1200", "/backupcfg:" + backup.string(), "/exit",
                           "/log:" + log.string()},
                          env));
    EXPECT_EQ(app.Wait(60s), 1) << app.Err();
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("The sensors of this SDI-12 probe are not read by this utility."), std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(backup));
}

// An SDI-12 run that fails says why on its result line: the message that ended the read, or what
// could not be done, never "see the log".
TEST_F(Sdi12EndToEndTest, AFailedUnattendedRunSaysWhyOnItsResultLine) {
    const struct {
        const char* pszName;
        std::vector<std::string> faults;
        std::vector<std::string> job;
        const char* pszReason;
    } cases[] = {
        {"air counts never come",
         {"--sdi12-fail-air", "2"},
         {"/backupcfg:" + (dir / "b.cfg").string()},
         "Error reading air normalization"},
        {"detection asked of an SDI-12 probe", {}, {"/autodetect"}, "SDI-12 probe were not detected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_NO_FATAL_FAILURE(StartSim(c.faults, "tamlet"));
        std::vector<std::string> args = {"/port:" + link.string(), "/baud:1200", "/exit"};
        args.insert(args.end(), c.job.begin(), c.job.end());
        CChildProcess app;
        ASSERT_TRUE(app.Start(kVendrix, args, env));
        EXPECT_EQ(app.Wait(120s), 1) << app.Err();
        const std::string out = app.Out();
        EXPECT_EQ(out.rfind("Vendrix: failed (exit 1): ", 0), 0u) << out;
        EXPECT_NE(out.find(c.pszReason), std::string::npos) << out;
        EXPECT_EQ(out.find("see the log"), std::string::npos) << out;
        sim.reset();
    }
}

} // namespace
