#pragma once

// What the end-to-end tests share: the programs under test, a private folder per test (settings,
// runtime folder for the single-instance lock, log file, the simulator's stable port name) and the
// simulator itself.

#include <chrono>
#include <csignal>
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

// A virtual X server of its own, for runs that must behave with a real display (boxes that wait
// for a person); empty Display() when none could be started.
class CVirtualDisplay {
public:
    CVirtualDisplay() {
        for (int nTry = 0; nTry < 20 && m_strDisplay.empty(); ++nTry) {
            const int nNumber = 300 + (static_cast<int>(::getpid()) + nTry * 7) % 600;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(nNumber);
            if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(nNumber) + "-lock"))
                continue;
            auto server = std::make_unique<CChildProcess>();
            if (!server->Start("/usr/bin/Xvfb", {":" + std::to_string(nNumber), "-nolisten", "tcp", "-screen",
                                                 "0", "1024x768x24"}))
                continue;
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline && server->Running())
                std::this_thread::sleep_for(20ms);
            if (fs::exists(socket)) {
                m_pServer = std::move(server);
                m_strDisplay = ":" + std::to_string(nNumber);
            }
        }
    }
    ~CVirtualDisplay() {
        if (m_pServer) {
            m_pServer->Signal(SIGTERM);
            m_pServer->Wait(5s);
        }
    }
    const std::string& Display() const { return m_strDisplay; }

private:
    std::unique_ptr<CChildProcess> m_pServer;
    std::string m_strDisplay;
};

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
               {"XDG_STATE_HOME", (dir / "state").string()},
               {"HOME", dir.string()}};
        log = dir / "run.log";
        link = dir / "SIMLINK";
    }
    void TearDown() override {
        sim.reset();
        fs::remove_all(dir);
    }

    // The simulator with a profile of data/sim/ (or one at a path), reachable as `link`.
    void StartSim(std::vector<std::string> extra = {}, const std::string& profile = "logger") {
        const std::string strProfile =
            profile.find('/') != std::string::npos
                ? profile
                : std::string(VENDRIX_SOURCE_DIR) + "/data/sim/" + profile + ".json";
        std::vector<std::string> args = {"--profile", strProfile, "--link", link.string()};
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
