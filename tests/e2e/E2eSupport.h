#pragma once

// What the end-to-end tests share: the programs under test, a private folder per test (settings,
// runtime folder for the single-instance lock, log file, the simulator's stable port name) and the
// simulator itself.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CChildProcess.h"

namespace e2etest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::string kVendrix = VENDRIX_BIN_DIR "/vendrix";
inline const std::string kSim = VENDRIX_BIN_DIR "/vendrix-probe-sim";

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls a file (a log the program flushes when it shows a box, disconnects or ends) for a text.
inline bool WaitForText(const fs::path& path, const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class CE2eTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vendrix-e2e-XXXXXX";
        dir = ::mkdtemp(pattern);
        fs::create_directories(dir / "runtime");
        fs::permissions(dir / "runtime", fs::perms::owner_all);
        env = {{"QT_QPA_PLATFORM", "offscreen"},
               {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
               {"XDG_CONFIG_HOME", (dir / "config").string()},
               {"HOME", dir.string()}};
        log = dir / "run.log";
        link = dir / "SIMLINK";
    }
    void TearDown() override {
        sim.reset();
        fs::remove_all(dir);
    }

    // The simulator with a profile of data/sim/, reachable as `link`.
    void StartSim(std::vector<std::string> extra = {}, const std::string& profile = "logger") {
        std::vector<std::string> args = {"--profile",
                                         std::string(VENDRIX_SOURCE_DIR) + "/data/sim/" + profile + ".json",
                                         "--link", link.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<CChildProcess>();
        ASSERT_TRUE(sim->Start(kSim, args));
        ASSERT_TRUE(sim->WaitForOutput("\n", 5s, false)) << sim->Err();
    }

    fs::path dir;
    fs::path log;
    fs::path link;
    std::map<std::string, std::string> env;
    std::unique_ptr<CChildProcess> sim;
};

} // namespace e2etest
