// Unattended runs of the real vendrix program against the real simulator, as a production script
// starts them: the exit code and the log file are all the script gets.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "E2eSupport.h"

namespace {

using namespace e2etest;

// Position of the first logged request frame whose payload starts with the given bytes (hex with
// blanks, as the protocol log writes them), or npos.
std::size_t RequestAt(const std::string& log, const std::string& payload, std::size_t from = 0) {
    for (std::size_t pos = log.find("ZELP2 REQ", from); pos != std::string::npos;
         pos = log.find("ZELP2 REQ", pos + 1)) {
        const std::size_t colon = log.find(": ", log.find("OEM:", pos) + 4);
        if (log.compare(colon + 2, payload.size(), payload) == 0)
            return pos;
    }
    return std::string::npos;
}

class UnattendedTest : public CE2eTestBase {};

TEST_F(UnattendedTest, AutodetectAndExitDetectsTheSensorsAndEndsWithoutReading) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    CChildProcess app;
    ASSERT_TRUE(app.Start(
        kVendrix, {"/port:" + link.string(), "/autodetect", "/exit", "/log:" + log.string(), "/logzelp2"},
        env));
    EXPECT_EQ(app.Wait(60s), 0) << app.Err();

    const std::string text = ReadFile(log);
    const std::size_t connected = text.find("Connected at 9600");
    ASSERT_NE(connected, std::string::npos) << text;
    const std::size_t detect = RequestAt(text, "73\r\n", connected);
    ASSERT_NE(detect, std::string::npos) << text;
    EXPECT_NE(text.find("Disconnected", detect), std::string::npos) << text;
    // Nothing is read after the detection: no identification, no sensor request, only the goodbye.
    EXPECT_EQ(RequestAt(text, "65\r\n", detect), std::string::npos) << text;
    EXPECT_EQ(RequestAt(text, "6B", detect), std::string::npos) << text;
    EXPECT_NE(RequestAt(text, "64 69 73", detect), std::string::npos) << text;
}

// A file that "/connectrestorecfg:" loads waits for a Write To Probe nobody chooses in an unattended
// run: the run ends, and not as a success, since the loaded values are lost with it.
TEST_F(UnattendedTest, ConnectRestoreWithExitEndsWithOneInsteadOfWaiting) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    const std::string file = (dir / "p.cfg").string();
    {
        CChildProcess backup;
        ASSERT_TRUE(backup.Start(kVendrix, {"/port:" + link.string(), "/backupcfg:" + file, "/exit"}, env));
        ASSERT_EQ(backup.Wait(60s), 0) << backup.Err();
    }
    CChildProcess app;
    ASSERT_TRUE(app.Start(
        kVendrix,
        {"/port:" + link.string(), "/connect", "/connectrestorecfg:" + file, "/exit", "/log:" + log.string()},
        env));
    EXPECT_EQ(app.Wait(60s), 1) << app.Err();
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("Restoring the configuration from " + file), std::string::npos) << text;
    EXPECT_NE(text.find("/restorecfg: writes a file."), std::string::npos) << text;
}

TEST_F(UnattendedTest, AutodetectWithoutExitReadsEveryPageAfterwards) {
    ASSERT_NO_FATAL_FAILURE(StartSim());
    CChildProcess app;
    ASSERT_TRUE(app.Start(
        kVendrix,
        {"/port:" + link.string(), "/baud:9600", "/autodetect", "/log:" + log.string(), "/logzelp2"}, env));
    // The last request of the read is the telemetry threshold ("v" 3); the log is flushed at least
    // every timer period.
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    while (RequestAt(ReadFile(log), "76 03", RequestAt(ReadFile(log), "73\r\n")) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Signal(SIGTERM);
    EXPECT_EQ(app.Wait(10s), 255);

    const std::string text = ReadFile(log);
    const std::size_t detect = RequestAt(text, "73\r\n");
    ASSERT_NE(detect, std::string::npos) << text;
    for (const char* payload : {"64 74 67", "6B 00", "6E 75 73", "76 03"})
        EXPECT_NE(RequestAt(text, payload, detect), std::string::npos) << payload << "\n" << text;
}

TEST_F(UnattendedTest, AutodetectAndExitWithoutAProbeEndsWithOne) {
    struct Case {
        const char* name;
        bool bSilentProbe; // a port that opens but never answers; otherwise a port that does not exist
    } const cases[] = {{"no such port", false}, {"silent port", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string port = (dir / "nothing-here").string();
        if (c.bSilentProbe) {
            ASSERT_NO_FATAL_FAILURE(StartSim({"--mute-after", "0"}));
            port = link.string();
        }
        CChildProcess app;
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(
            app.Start(kVendrix, {"/port:" + port, "/autodetect", "/exit", "/log:" + log.string()}, env));
        EXPECT_EQ(app.Wait(60s), 1) << app.Err();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 40s);
        const std::string text = ReadFile(log);
        EXPECT_NE(text.find("Failed to connect"), std::string::npos) << text;
        EXPECT_EQ(text.find("Connected"), std::string::npos) << text;
        sim.reset();
    }
}

TEST_F(UnattendedTest, CorruptAnswersAreResentAndOnlyUnrecoveredOnesFailTheRun) {
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        int nExitCode;
    } const cases[] = {
        {"one broken answer", {"--corrupt-first", "1"}, 0},
        {"every answer broken", {"--corrupt-rate", "1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartSim(c.faults));
        CChildProcess app;
        ASSERT_TRUE(app.Start(
            kVendrix,
            {"/port:" + link.string(), "/baud:9600", "/autodetect", "/exit", "/log:" + log.string()}, env));
        EXPECT_EQ(app.Wait(60s), c.nExitCode) << app.Err();
        const std::string text = ReadFile(log);
        EXPECT_EQ(text.find("Corrupt data was received") == std::string::npos, c.nExitCode == 0) << text;
        sim.reset();
        fs::remove(log);
    }
}

// The interval query at connect gets only corrupt answers, the resend's too; later ones would come
// through. The probe is not connected with its capabilities guessed: the restore would leave the
// file's interval out and still end as a success.
TEST_F(UnattendedTest, RestoreToAProbeWhoseIntervalQueryStaysCorruptFailsAndWritesNothing) {
    const fs::path file = dir / "probe.cfg";
    ASSERT_NO_FATAL_FAILURE(StartSim());
    {
        // With another user's settings and state: a probe seen before keeps the capabilities read
        // then, and this run is about reading them.
        auto otherUser = env;
        otherUser["XDG_CONFIG_HOME"] = (dir / "other-config").string();
        otherUser["XDG_STATE_HOME"] = (dir / "other-state").string();
        CChildProcess backup;
        ASSERT_TRUE(backup.Start(kVendrix, {"/port:" + link.string(), "/backupcfg:" + file.string(), "/exit"},
                                 otherUser));
        ASSERT_EQ(backup.Wait(60s), 0) << backup.Err();
    }
    sim.reset();
    const fs::path transcript = dir / "transcript.txt";
    ASSERT_NO_FATAL_FAILURE(StartSim({"--corrupt-command", "i:2", "--transcript", transcript.string()}));
    CChildProcess app;
    ASSERT_TRUE(app.Start(
        kVendrix, {"/port:" + link.string(), "/restorecfg:" + file.string(), "/exit", "/log:" + log.string()},
        env));
    EXPECT_EQ(app.Wait(60s), 1) << app.Err();
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("Corrupt data was received while getting the sampling interval"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Failed to connect"), std::string::npos) << text;
    // Neither a sensor record nor an interval went to the probe.
    const std::string requests = ReadFile(transcript);
    EXPECT_EQ(requests.find("payload=4B"), std::string::npos) << requests;
    EXPECT_EQ(requests.find("payload=49"), std::string::npos) << requests;
}

TEST_F(UnattendedTest, EveryLogLineIsInTheFileWithinASecondEvenIfTheRunIsKilled) {
    // A probe that never answers: the connect goes on for a long time, with no timer tick to flush.
    ASSERT_NO_FATAL_FAILURE(StartSim({"--mute-after", "0"}));
    CChildProcess app;
    ASSERT_TRUE(app.Start(kVendrix, {"/port:" + link.string(), "/connect", "/log:" + log.string()}, env));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForText(log, "Connecting on " + link.string(), 5s)) << ReadFile(log);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s); // start-up included
    EXPECT_TRUE(app.Running());

    app.Signal(SIGKILL);
    app.Wait(5s);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("Connecting on"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n') << text; // whole lines only
}

TEST_F(UnattendedTest, CommandLineErrorsEndAnExitRunWithMinusOneRightAfterTheirBox) {
    // With errors nothing connects; the run ends by itself right after the logged error box.
    ASSERT_NO_FATAL_FAILURE(StartSim());
    CChildProcess app;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.Start(
        kVendrix, {"/port:" + link.string(), "/autodetect", "/exit", "/retries:10", "/log:" + log.string()},
        env));
    EXPECT_EQ(app.Wait(15s), 255) << app.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("[OK]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Connect]"), std::string::npos) << text;
}

TEST_F(UnattendedTest, StoppingDuringConnectOrReadNeverHangs) {
    // Early: still connecting (identification, capabilities). Later: the read of every page runs.
    for (auto delay : {150ms, 700ms, 1500ms}) {
        SCOPED_TRACE(delay.count());
        ASSERT_NO_FATAL_FAILURE(StartSim());
        CChildProcess app;
        ASSERT_TRUE(app.Start(kVendrix, {"/port:" + link.string(), "/connect", "/log:" + log.string()}, env));
        std::this_thread::sleep_for(delay);
        const auto t0 = std::chrono::steady_clock::now();
        app.Signal(SIGTERM);
        EXPECT_EQ(app.Wait(10s), 255) << app.Err();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
        sim.reset();
    }
}

} // namespace
