// The real vendrix program, started as a user or a production script would start it.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "E2eSupport.h"

namespace {

using namespace e2etest;

// Each test gets its own settings, runtime folder (single-instance lock) and files.
class AppStartupTest : public e2etest::CE2eTestBase {};

// Each help form must print the option list and exit with 0, within ten seconds, without a window.
TEST_F(AppStartupTest, HelpListsEveryOptionAndOpensNoWindow) {
    for (const char* helpArg : {"--help", "/?"}) {
        CChildProcess app;
        // No display and no offscreen platform: a window would fail, so exit 0 proves none was opened.
        ASSERT_TRUE(app.Start(kVendrix, {helpArg}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}}));
        EXPECT_EQ(app.Wait(10s), 0) << app.Err();
        // Each option must appear somewhere in standard output, checked separately for each help
        // form.
        for (const char* option : {"/retries:",
                                   "/preamble:",
                                   "/port:",
                                   "/baud:",
                                   "/id:",
                                   "/ph:",
                                   "/connect",
                                   "/legacy-opensession",
                                   "/nobatterywarning",
                                   "/mireldaini:",
                                   "/test",
                                   "/log:",
                                   "/logzelp2",
                                   "/logsdi12",
                                   "/timeout:",
                                   "/normal:",
                                   "/span:",
                                   "/SFRANGE:",
                                   "/tmlprod",
                                   "/backupcfg:",
                                   "/autodetect",
                                   "/restorecfg:",
                                   "/connectrestorecfg:",
                                   "/withidentity",
                                   "/backupdir:",
                                   "/restoredir:",
                                   "/exit",
                                   "/vra:",
                                   "/vcp:",
                                   "/udpclientport:",
                                   "/udpserverport:",
                                   "/udpserver:",
                                   "/tc:"})
            EXPECT_NE(app.Out().find(option), std::string::npos) << helpArg << " lacks " << option;
    }
}

TEST_F(AppStartupTest, CommandLineErrorsAreLoggedAndTheSessionEndSignalsExitWithMinusOne) {
    // Each signal gets its own log file, because a log is appended to and the second run's checks
    // must not see the first run's lines.
    for (int nSignal : {SIGTERM, SIGINT}) {
        const fs::path logFile = dir / ("run" + std::to_string(nSignal) + ".log");
        CChildProcess app;
        ASSERT_TRUE(
            app.Start(kVendrix, {"/retries:10", "/preamble:50,600", "/log:" + logFile.string()}, env));
        // The box is answered at once and the program keeps running.
        ASSERT_TRUE(app.WaitForOutput("[OK]", 15s)) << app.Err();
        // The pause gives the program time to exit on its own after the box; it must still be
        // running before the signal is sent.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(app.Running());
        app.Signal(nSignal);
        // An exit code of -1 reaches the parent as 255, since a process's exit status keeps only
        // its low 8 bits.
        EXPECT_EQ(app.Wait(10s), 255) << app.Err();

        const std::string text = ReadFile(logFile);
        // Both range errors must be joined into one box line ending in CRLF, in the order the
        // options were given.
        const auto box = text.find("Error on command-line: /RETRIES: valid range is 0..9 "
                                   "/PREAMBLE: valid range is 0..500 milliseconds\r\n");
        ASSERT_NE(box, std::string::npos) << text;
        // The search for "[OK]" starts at the box's position, so the answer must come after the
        // box in the log.
        EXPECT_NE(text.find("[OK]\r\n", box), std::string::npos) << text;
        // The run's own command line, with the program's version, must also be in the log.
        EXPECT_NE(text.find("/vendrix (1.0.0.1) /retries:10 /preamble:50,600 /log:"), std::string::npos)
            << text;
    }
}

// A run does one job, and "/exit" needs one: anything else is refused at once, with -1 and the
// reason on the result line, before a probe or a file is touched.
TEST_F(AppStartupTest, TwoJobsOrNoneAreRefusedBeforeAnythingIsTouched) {
    const fs::path transcript = dir / "transcript.txt";
    ASSERT_NO_FATAL_FAILURE(StartSim({"--transcript", transcript.string()}));
    const fs::path backup = dir / "new-backup.cfg";
    const fs::path edited = dir / "edited.cfg";
    const std::string editedText = "the file the user edited\n";
    std::ofstream(edited) << editedText;
    const std::string both = "/BACKUPCFG: and /RESTORECFG: are separate jobs; a run does one of them";
    const struct {
        const char* pszName;
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {"backup then restore", {"/backupcfg:" + backup.string(), "/restorecfg:" + edited.string()}, both},
        {"restore then backup", {"/restorecfg:" + edited.string(), "/backupcfg:" + backup.string()}, both},
        {"restore and new equations",
         {"/restorecfg:" + edited.string(), "/tc:0.01"},
         "/RESTORECFG: and /TC: are separate jobs; a run does one of them"},
        {"nothing to do", {}, "/EXIT: nothing to do"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Every case passes a port and /exit, so the cases differ only in their extra arguments;
        // "nothing to do" has no others.
        std::vector<std::string> args = {"/port:" + link.string(), "/exit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CChildProcess app;
        ASSERT_TRUE(app.Start(kVendrix, args, env));
        const int nExit = app.Wait(15s);
        // A -1 from Wait is taken to mean the child is still running, so it is killed before the
        // next case reuses the files.
        if (nExit == -1) {
            app.Signal(SIGKILL);
            app.Wait(5s);
        }
        EXPECT_EQ(nExit, 255) << app.Out() << app.Err();
        // rfind at position 0 only matches at the start, so standard output must begin with the
        // result line.
        EXPECT_EQ(app.Out().rfind("Vendrix: failed (exit -1): Error on command-line: ", 0), 0u) << app.Out();
        EXPECT_NE(app.Out().find(c.reason), std::string::npos) << app.Out();
        // Both refused jobs must leave the files untouched: no backup file is created and the
        // edited file keeps its text.
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_EQ(ReadFile(edited), editedText);
    }
    EXPECT_EQ(ReadFile(transcript).find("payload="), std::string::npos) << "no request reached the probe";
}

// A FIFO as the log (nobody reading it) once held the program in open() for ever, before anything
// could end it.
TEST_F(AppStartupTest, AFifoAsTheLogIsReportedAndTheRunEndsAtOnce) {
    const fs::path fifo = dir / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CChildProcess app;
    // The port does not exist, so the run has to end on the log error before the connect could do
    // anything.
    ASSERT_TRUE(app.Start(
        kVendrix, {"/log:" + fifo.string(), "/port:" + (dir / "no-port").string(), "/connect", "/exit"},
        env));
    const int nExit = app.Wait(15s);
    if (nExit == -1) {
        app.Signal(SIGKILL);
        app.Wait(5s);
    }
    // The run must end by itself with -1 within the limit; a kill after a timeout still fails this
    // check.
    EXPECT_EQ(nExit, 255) << app.Err();
    EXPECT_NE(
        app.Out().find("Failed to open log file \"" + fifo.string() + "\" /LOG: it is not a regular file"),
        std::string::npos)
        << app.Out();
}

// Folders, probe IDs and modem strings in the settings are the user's alone, whatever the umask.
TEST_F(AppStartupTest, SettingsFolderAndFileAreTheUsersAlone) {
    // Under umask 022 a new folder would get 0755 and a new file 0644, so the 0700 and 0600
    // checked below must come from the program itself.
    const mode_t oldMask = ::umask(022);
    CChildProcess app;
    const bool bStarted = app.Start(kVendrix, {}, env);
    ::umask(oldMask);
    ASSERT_TRUE(bStarted);
    // The pause lets the program create its settings before the signal makes it store the window
    // placement and quit.
    std::this_thread::sleep_for(1500ms);
    app.Signal(SIGTERM); // the window's placement is stored on the way out
    EXPECT_EQ(app.Wait(10s), 255) << app.Err();
    const fs::path folder = dir / "config" / "Torvak";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((folder / "Vendrix.conf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(AppStartupTest, LogFileIsAppendedByEveryRun) {
    const fs::path logFile = dir / "append.log";
    for (int run = 0; run < 2; ++run) {
        CChildProcess app;
        // Each run names a different port, so the port in each run's command line shows which run
        // wrote the line.
        ASSERT_TRUE(app.Start(kVendrix,
                              {"/log:" + logFile.string(), "/port:/dev/ttyFAKE" + std::to_string(run)}, env));
        std::this_thread::sleep_for(800ms);
        app.Signal(SIGTERM);
        EXPECT_EQ(app.Wait(10s), 255) << app.Err();
    }
    const std::string text = ReadFile(logFile);
    EXPECT_NE(text.find("/port:/dev/ttyFAKE0"), std::string::npos) << text;
    EXPECT_NE(text.find("/port:/dev/ttyFAKE1"), std::string::npos) << text;
}

TEST_F(AppStartupTest, SecondCopyExitsWithMinusTwo) {
    CChildProcess first;
    ASSERT_TRUE(first.Start(kVendrix, {}, env));
    // The pause gives the first copy time to take the single-instance lock in the runtime folder.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(first.Running()) << first.Err();

    CChildProcess second;
    ASSERT_TRUE(second.Start(kVendrix, {"/connect"}, env));
    // An exit code of -2 reaches the parent as 254, and the second copy must give up even though
    // it was asked to connect.
    EXPECT_EQ(second.Wait(10s), 254) << second.Err();
    EXPECT_NE(second.Err().find("Vendrix is already running"), std::string::npos) << second.Err();
    EXPECT_TRUE(first.Running());
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(10s), 255);

    // Once the first copy has gone, a new one may start.
    CChildProcess third;
    ASSERT_TRUE(third.Start(kVendrix, {}, env));
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(third.Running()) << third.Err();
    third.Signal(SIGTERM);
    third.Wait(10s);
}

TEST_F(AppStartupTest, BadInputNeverCrashes) {
    // The longest argument here is "/preamble:" plus two copies joined by a comma: 10 + 60000 + 1
    // + 60000 = 120011 bytes, still under the limit.
    const std::string huge(60000, '9'); // one argument may hold at most 128 KiB
    const std::vector<std::vector<std::string>> cases = {
        {"/retries:", "/preamble:", "/timeout:", "/baud:", "/ph:", "/normal:", "/span:", "/SFRANGE:", "/tc:"},
        {"/retries:" + huge, "/preamble:" + huge + "," + huge, "/timeout:-" + huge, "/ph:" + huge},
        {"/normal:1,2-3,4-", "/span:-5--3", "/SFRANGE:nan-inf", "/vra:1", "/vcs:x,y", "/udpserver:   "},
        {"garbage", "", "/", "//", std::string(5000, 'x'), "/tmlprod:zz", "/log:/nonexistent/dir/x.log"},
    };
    // Every set of arguments must produce a command-line error while the program keeps running;
    // only a signal ends it, with 255.
    for (const auto& args : cases) {
        CChildProcess app;
        ASSERT_TRUE(app.Start(kVendrix, args, env));
        ASSERT_TRUE(app.WaitForOutput("Error on command-line:", 15s)) << app.Err();
        EXPECT_TRUE(app.Running());
        app.Signal(SIGTERM);
        EXPECT_EQ(app.Wait(10s), 255) << app.Err();
    }
}

// The data files of an installed program: beside it, then in ../share/vendrix, or where
// "/mireldaini:" names one. A logger probe gets a modem page, which says when its file is missing.
TEST_F(AppStartupTest, DataFilesAreFoundBesideTheProgramOrInItsShareFolder) {
    struct CASESTRUCT {
        const char* szName;
        const char* szIniAt;  // where the modem file is put, relative to the test's folder
        const char* szOption; // "/mireldaini:" value, relative names as given, "@" for the full path
        bool bFound;
    };
    const CASESTRUCT cases[] = {
        {"installed", "inst/share/vendrix/Mirelda.ini", nullptr, true},
        {"beside the program", "inst/bin/Mirelda.ini", nullptr, true},
        {"a full path given", "elsewhere/modem.ini", "@", true},
        {"nowhere", nullptr, nullptr, false},
    };
    // One simulator serves all four cases; each case starts a fresh copy of the program against
    // it.
    ASSERT_NO_FATAL_FAILURE(StartSim());
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.szName);
        // Both folders are rebuilt for each case, so a modem file left by an earlier case cannot
        // be found in the "nowhere" case.
        fs::remove_all(dir / "inst");
        fs::remove_all(dir / "elsewhere");
        fs::create_directories(dir / "inst/bin");
        fs::create_directories(dir / "inst/share/vendrix");
        // The program is run from its copy in inst/bin, so "beside the program" and
        // "../share/vendrix" are resolved from that copy.
        fs::copy_file(kVendrix, dir / "inst/bin/vendrix");
        fs::permissions(dir / "inst/bin/vendrix", fs::perms::owner_all);
        // The name map is always put in the share folder, so every case can show the probe's name
        // whether or not the modem file is found.
        fs::copy_file(std::string(VENDRIX_SOURCE_DIR) + "/data/Mirelda.nme",
                      dir / "inst/share/vendrix/Mirelda.nme");
        if (c.szIniAt) {
            fs::create_directories((dir / c.szIniAt).parent_path());
            fs::copy_file(std::string(VENDRIX_SOURCE_DIR) + "/data/Mirelda.ini", dir / c.szIniAt);
        }
        std::vector<std::string> args = {"/port:" + link.string(), "/baud:9600",
                                         "/backupcfg:" + (dir / "p.cfg").string(), "/exit",
                                         "/log:" + log.string()};
        // Only the "a full path given" case sets this, and the option then carries the modem
        // file's full path.
        if (c.szOption)
            args.push_back("/mireldaini:" + (dir / c.szIniAt).string());
        // The log is removed first because runs append to it, so the checks below see only this
        // run.
        fs::remove(log);
        CChildProcess app;
        ASSERT_TRUE(app.Start((dir / "inst/bin/vendrix").string(), args, env));
        EXPECT_EQ(app.Wait(60s), 0) << app.Err();
        const std::string text = ReadFile(log);
        EXPECT_NE(text.find("LGR12A20417, 12 sensors"), std::string::npos) << "the name map was found\n"
                                                                           << text;
        // The missing-file notice must appear exactly when the case expects no modem file to be
        // found.
        EXPECT_EQ(text.find("Modem Configuration File") == std::string::npos, c.bFound) << text;
    }
}

} // namespace
