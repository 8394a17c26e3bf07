// One probe, two front ends: an unattended backup by the window and a backup by vendrix-cli of the
// same simulated probe must give the same file, byte for byte. The file carries no date, time or
// program line, so nothing is left out of the comparison. The probes chosen report their sensors
// in an order other than the configuration list's (the logger's temperature sensor 12 comes last),
// so a front end that saves them as they arrived shows here.

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2etest;

const std::string kCli = VENDRIX_BIN_DIR "/vendrix-cli";

struct BOTHBACKUPCASESTRUCT {
    const char* szName;
    const char* szProfile;               // of data/sim/
    std::vector<std::string> windowArgs; // besides the port, the file, the log and "/exit"
};

void PrintTo(const BOTHBACKUPCASESTRUCT& c, std::ostream* pOut) {
    *pOut << c.szName;
}

class BothFrontEndsBackup : public CE2eTestBase, public ::testing::WithParamInterface<BOTHBACKUPCASESTRUCT> {
protected:
    int Run(const std::string& program, const std::vector<std::string>& args, std::string& strOutput) {
        CChildProcess child;
        EXPECT_TRUE(child.Start(program, args, env));
        const int nExit = child.Wait(std::chrono::seconds(120));
        strOutput = child.Out() + child.Err();
        return nExit;
    }
};

TEST_P(BothFrontEndsBackup, WindowAndCliWriteTheSameFile) {
    const BOTHBACKUPCASESTRUCT& c = GetParam();
    const fs::path fromWindow = dir / "window.cfg";
    const fs::path fromCli = dir / "cli.cfg";

    ASSERT_NO_FATAL_FAILURE(StartSim({}, c.szProfile));
    std::vector<std::string> args = {"/port:" + link.string(), "/backupcfg:" + fromWindow.string(),
                                     "/log:" + log.string(), "/exit"};
    args.insert(args.end(), c.windowArgs.begin(), c.windowArgs.end());
    std::string strOutput;
    ASSERT_EQ(Run(kVendrix, args, strOutput), 0) << strOutput << ReadFile(log);

    // The tool meets the probe as the window did.
    sim.reset();
    ASSERT_NO_FATAL_FAILURE(StartSim({}, c.szProfile));
    ASSERT_EQ(Run(kCli, {"backup", link.string(), fromCli.string()}, strOutput), 0) << strOutput;

    const std::string strWindowFile = ReadFile(fromWindow);
    ASSERT_FALSE(strWindowFile.empty());
    EXPECT_EQ(ReadFile(fromCli), strWindowFile);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BothFrontEndsBackup,
    ::testing::Values(
        BOTHBACKUPCASESTRUCT{"Logger", "logger", {}},
        BOTHBACKUPCASESTRUCT{"Kavri", "kavri", {}},
        BOTHBACKUPCASESTRUCT{"Tamlet", "tamlet", {"/baud:1200"}}),
    [](const ::testing::TestParamInfo<BOTHBACKUPCASESTRUCT>& p) { return std::string(p.param.szName); });
// clang-format on

} // namespace
