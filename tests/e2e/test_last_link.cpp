// A slow probe is found once, by whichever program, and then at once by the next: the window and
// vendrix-cli share the port's last link through the user's state file. The probe runs at 1200
// baud, the last rate auto baud tries, so a run that knows nothing takes many seconds and one that
// remembers takes well under two.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "E2eSupport.h"

namespace {

using namespace e2etest;
using json = nlohmann::json;

const std::string kCli = VENDRIX_BIN_DIR "/vendrix-cli";
constexpr auto kRemembered = 1500ms;

struct TIMEDRUNSTRUCT {
    int nExit = -1;
    std::chrono::milliseconds elapsed{};
    std::string strOut;
    std::string strErr;
    json result;
};

class LastLinkTest : public CE2eTestBase {
protected:
    // The logger probe at 1200 baud.
    void StartSlowSim() {
        std::string text = ReadFile(std::string(VENDRIX_SOURCE_DIR) + "/data/sim/logger.json");
        const std::string from = "\"baudRate\": 9600";
        const auto pos = text.find(from);
        ASSERT_NE(pos, std::string::npos);
        text.replace(pos, from.size(), "\"baudRate\": 1200");
        std::ofstream(dir / "slow.json") << text;
        std::vector<std::string> args = {"--profile", (dir / "slow.json").string(), "--link", link.string()};
        sim = std::make_unique<CChildProcess>();
        ASSERT_TRUE(sim->Start(kSim, args));
        ASSERT_TRUE(sim->WaitForOutput("\n", 5s, false)) << sim->Err();
    }

    TIMEDRUNSTRUCT Run(const std::string& program, const std::vector<std::string>& args) {
        TIMEDRUNSTRUCT run;
        CChildProcess child;
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_TRUE(child.Start(program, args, env));
        run.nExit = child.Wait(120s);
        run.elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart);
        run.strOut = child.Out();
        run.strErr = child.Err();
        return run;
    }

    // `vendrix-cli identify --json`: the probe it found, with the time the whole run took.
    TIMEDRUNSTRUCT Identify(const char* pszWhat) {
        TIMEDRUNSTRUCT run = Run(kCli, {"identify", link.string(), "--json"});
        std::printf("%s: vendrix-cli identify took %lld ms\n", pszWhat,
                    static_cast<long long>(run.elapsed.count()));
        EXPECT_EQ(run.nExit, 0) << run.strOut << run.strErr;
        run.result = json::parse(run.strOut, nullptr, false);
        EXPECT_FALSE(run.result.is_discarded()) << run.strOut;
        if (!run.result.is_discarded()) {
            // Identified, not taken on trust.
            EXPECT_EQ(run.result.value("serial", ""), "LGR12A20417") << run.strOut;
            EXPECT_EQ(run.result.value("baud", 0), 1200) << run.strOut;
        }
        return run;
    }

    fs::path StateFile() const { return dir / "state/Torvak/Vendrix/last-links"; }
};

TEST_F(LastLinkTest, TheCliFindsAtOnceAProbeTheWindowConnectedTo) {
    ASSERT_NO_FATAL_FAILURE(StartSlowSim());
    const TIMEDRUNSTRUCT window =
        Run(kVendrix, {"/port:" + link.string(), "/connect", "/exit", "/log:" + log.string()});
    std::printf("the window's first unattended connect and read took %lld ms\n",
                static_cast<long long>(window.elapsed.count()));
    ASSERT_EQ(window.nExit, 0) << ReadFile(log) << window.strErr;
    ASSERT_NE(ReadFile(log).find("Connected at 1200"), std::string::npos) << ReadFile(log);
    ASSERT_TRUE(fs::exists(StateFile()));

    const TIMEDRUNSTRUCT cli = Identify("after the window");
    EXPECT_LT(cli.elapsed, kRemembered);
}

TEST_F(LastLinkTest, TheCliFindsAtOnceAProbeItFoundBefore) {
    ASSERT_NO_FATAL_FAILURE(StartSlowSim());
    const TIMEDRUNSTRUCT first = Identify("first, nothing known");
    // What the memory saves: the first run tried every other rate.
    EXPECT_GT(first.elapsed, 3 * kRemembered);
    const TIMEDRUNSTRUCT second = Identify("second");
    EXPECT_LT(second.elapsed, kRemembered);
    EXPECT_EQ(second.result, first.result);

    // The window's auto baud goes straight to the rate the CLI found, and the same probe with the
    // same firmware is not asked for its capabilities again.
    const TIMEDRUNSTRUCT window =
        Run(kVendrix, {"/port:" + link.string(), "/connect", "/exit", "/log:" + log.string()});
    ASSERT_EQ(window.nExit, 0) << ReadFile(log) << window.strErr;
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("Capabilities of LGR12A20417 as read at its last connection"), std::string::npos)
        << text;
}

} // namespace
