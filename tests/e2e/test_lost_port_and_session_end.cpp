// The real vendrix program when its surroundings fail: the probe's port goes away under it, the
// command line is wrong in an unattended run, the session ends while a message box waits for a
// person, a data file beside the program is not what it should be. Every run must end, within
// its bound, with an exit code a script can trust.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "E2eSupport.h"

namespace {

using namespace e2etest;
using Clock = std::chrono::steady_clock;

constexpr const char* kTimeoutQuestion = "Timeout occurred while";

class LostPortTest : public CE2eTestBase {
protected:
    // The simulator prints every request it receives: the tests wait for one before pulling the plug.
    void StartSim(const std::string& profile = "logger") { CE2eTestBase::StartSim({"--verbose"}, profile); }
    // The probe's end of the line goes away, as when a USB adapter is pulled out.
    void PullThePlug() {
        sim->Signal(SIGKILL);
        sim->Wait(5s);
    }
};

TEST_F(LostPortTest, PortClosedWhileReadingAllPagesIsReportedAndDisconnectsWithoutATimeoutQuestion) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    CChildProcess app;
    ASSERT_TRUE(app.Start(kVendrix,
                          {"/port:" + link.string(), "/baud:9600", "/connect", "/log:" + log.string()}, env));
    // The read of every page has begun once the sensor records are asked for ("k").
    ASSERT_TRUE(sim->WaitForOutput("\"k", 30s)) << sim->Err() << app.Err();
    PullThePlug();
    const std::string lost = "Lost the connection: the port " + link.string() + " was closed or unplugged.";
    EXPECT_TRUE(WaitForText(log, lost, 2s)) << ReadFile(log);
    EXPECT_TRUE(WaitForText(log, "Disconnected", 2s)) << ReadFile(log);
    EXPECT_TRUE(app.Running()) << app.Err(); // an attended window stays open, not connected

    app.Signal(SIGTERM);
    EXPECT_EQ(app.Wait(5s), 255) << app.Err();
    const std::string text = ReadFile(log);
    EXPECT_EQ(text.find(kTimeoutQuestion), std::string::npos) << text;
    // Said once, and nothing was sent to a port that is gone.
    EXPECT_EQ(text.find(lost), text.rfind(lost)) << text;
}

TEST_F(LostPortTest, UnattendedRunWhoseProbeVanishesEndsWithOne) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    CChildProcess app;
    ASSERT_TRUE(app.Start(
        kVendrix, {"/port:" + link.string(), "/baud:9600", "/autodetect", "/exit", "/log:" + log.string()},
        env));
    // Pulled while the sensors are being detected ("s").
    ASSERT_TRUE(sim->WaitForOutput("\"s", 30s)) << sim->Err() << app.Err();
    const auto t0 = Clock::now();
    PullThePlug();
    EXPECT_EQ(app.Wait(10s), 1) << app.Err();
    EXPECT_LT(Clock::now() - t0, 5s);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("was closed or unplugged"), std::string::npos) << text;
    EXPECT_EQ(text.find(kTimeoutQuestion), std::string::npos) << text;
}

// A bad name-mapping file beside the program must neither crash nor wedge it: the program is run
// from a folder of its own with the file replaced by something else.
TEST_F(LostPortTest, BadNameMapBesideTheProgramNeverCrashesOrHangsTheRun) {
    struct Case {
        const char* szName;
        std::function<void(const fs::path&)> make;
        const char* szLogged; // what the log must say about it
    };
    const Case cases[] = {
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "Mirelda.nme"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "Mirelda.nme"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "Mirelda.nme"},
        {"an empty file", [](const fs::path& p) { std::ofstream(p.string()); }, "Mirelda.nme"},
        {"a truncated record",
         [](const fs::path& p) { std::ofstream(p.string()) << "[TL1*][140][TL][1][Tam"; }, "line 1"},
    };
    ASSERT_NO_FATAL_FAILURE(StartSim());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const fs::path folder = dir / "program";
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(kVendrix, folder / "vendrix");
        fs::permissions(folder / "vendrix", fs::perms::owner_all);
        fs::copy_file(std::string(VENDRIX_SOURCE_DIR) + "/data/Mirelda.ini", folder / "Mirelda.ini");
        c.make(folder / "Mirelda.nme");
        fs::remove(log);

        CChildProcess app;
        const auto t0 = Clock::now();
        ASSERT_TRUE(app.Start(
            (folder / "vendrix").string(),
            {"/port:" + link.string(), "/baud:9600", "/autodetect", "/exit", "/log:" + log.string()}, env));
        const int nCode = app.Wait(30s);
        EXPECT_TRUE(nCode == 0 || nCode == 1) << nCode << app.Err();
        EXPECT_LT(Clock::now() - t0, 25s);
        const std::string text = ReadFile(log);
        EXPECT_NE(text.find("name mapping file"), std::string::npos) << text;
        EXPECT_NE(text.find(c.szLogged), std::string::npos) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// A session end while a real message box waits for a person: under a virtual X server.

TEST_F(LostPortTest, SessionEndWithARealMessageBoxOpenClosesTheBoxAndEndsWithinASecond) {
    CVirtualDisplay display;
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    std::map<std::string, std::string> xenv = env;
    xenv["QT_QPA_PLATFORM"] = "xcb";
    xenv["DISPLAY"] = display.Display();
    for (int nSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(nSignal);
        fs::remove(log);
        CChildProcess app;
        // An option error opens a box that waits for OK; without "/exit" nothing else ends the run.
        ASSERT_TRUE(app.Start(kVendrix, {"/retries:10", "/log:" + log.string()}, xenv));
        ASSERT_TRUE(WaitForText(log, "/retries", 15s)) << app.Err();
        std::this_thread::sleep_for(500ms); // the box is on the screen now
        ASSERT_TRUE(app.Running()) << app.Err();
        const auto t0 = Clock::now();
        app.Signal(nSignal);
        EXPECT_EQ(app.Wait(3s), 255) << app.Err();
        EXPECT_LT(Clock::now() - t0, 1s);
        EXPECT_FALSE(app.Running());
        EXPECT_NE(ReadFile(log).find("Session ended"), std::string::npos) << ReadFile(log);
    }
}

} // namespace
