// vendrix-cli end to end: the real program against real simulated probes on pseudo-terminals (and
// one behind the UDP relay). Each test has its own folder, which is also the per-user data folder,
// so the automatic backups of one test never meet another's.

#include "CChildProcess.h"

#include "model/CBackupHistory.h"
#include "model/CBackupStore.h"
#include "model/CConfigurationReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

const std::string kCli = VENDRIX_BIN_DIR "/vendrix-cli";
const std::string kSim = VENDRIX_BIN_DIR "/vendrix-probe-sim";
const std::string kLoggerProfile = VENDRIX_SOURCE_DIR "/data/sim/logger.json";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& strText) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << strText;
}

// Replaces the first `from` on the first line that starts with `linePrefix`.
std::string EditLine(std::string strText, const std::string& strLinePrefix, const std::string& strFrom,
                     const std::string& strTo) {
    std::size_t nLine = strText.rfind(strLinePrefix, 0) == 0 ? 0 : strText.find("\n" + strLinePrefix);
    EXPECT_NE(nLine, std::string::npos) << strLinePrefix;
    if (nLine == std::string::npos)
        return strText;
    const std::size_t nAt = strText.find(strFrom, nLine);
    EXPECT_LT(nAt, strText.find('\n', nLine + 1)) << strFrom;
    return strText.replace(nAt, strFrom.size(), strTo);
}

struct RUNSTRUCT {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

class VendrixCli : public ::testing::Test {
protected:
    void SetUp() override {
        char achPattern[] = "/tmp/vendrix-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(achPattern), nullptr);
        dir = achPattern;
        env = {{"HOME", dir.string()},
               {"XDG_DATA_HOME", (dir / "data").string()},
               {"XDG_STATE_HOME", (dir / "state").string()}};
        backups = dir / "data/Torvak/Vendrix/backups";
    }
    void TearDown() override {
        sims.clear();
        fs::remove_all(dir);
    }

    // A logger profile under another serial number and logger ID.
    fs::path Profile(const std::string& strSerial, const std::string& strLoggerId) {
        std::string strText = ReadText(kLoggerProfile);
        json profile = json::parse(strText);
        profile["identity"]["serialNumber"] = strSerial;
        profile["identity"]["loggerId"] = strLoggerId;
        const fs::path path = dir / (strSerial + ".json");
        WriteText(path, profile.dump());
        return path;
    }

    // A simulated probe reachable as dir/name; returns that path.
    std::string StartSim(const std::string& strName, const fs::path& profile,
                         std::vector<std::string> extra = {}) {
        const std::string strLink = (dir / strName).string();
        std::vector<std::string> args = {"--profile", profile.string(), "--link", strLink};
        args.insert(args.end(), extra.begin(), extra.end());
        auto sim = std::make_unique<CChildProcess>();
        EXPECT_TRUE(sim->Start(kSim, args));
        EXPECT_TRUE(sim->WaitForOutput("\n", 5s, false)) << sim->Err();
        sims.push_back(std::move(sim));
        return strLink;
    }

    RUNSTRUCT Cli(const std::vector<std::string>& args) {
        CChildProcess cli;
        RUNSTRUCT run;
        EXPECT_TRUE(cli.Start(kCli, args, env));
        run.nExit = cli.Wait(120s);
        run.strOut = cli.Out();
        run.strErr = cli.Err();
        return run;
    }

    json CliJson(const std::vector<std::string>& args, int nExpectedExit) {
        std::vector<std::string> withJson = args;
        withJson.push_back("--json");
        const RUNSTRUCT run = Cli(withJson);
        EXPECT_EQ(run.nExit, nExpectedExit) << run.strOut << run.strErr;
        const json parsed = json::parse(run.strOut, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << run.strOut;
        return parsed;
    }

    // A backup of the probe on port, edited: sensor 2 at 45 cm and a 1800 s sampling interval.
    fs::path EditedBackup(const std::string& strPort) {
        const fs::path original = dir / "original.cfg";
        const RUNSTRUCT run = Cli({"backup", strPort, original.string()});
        EXPECT_EQ(run.nExit, 0) << run.strErr;
        std::string strText = ReadText(original);
        strText = EditLine(strText, "2     1     ", "20.000000", "45.000000");
        strText = EditLine(strText, "900", "900", "1800");
        const fs::path edited = dir / "edited.cfg";
        WriteText(edited, strText);
        return edited;
    }

    static std::vector<std::string> Fields(const json& list) {
        std::vector<std::string> fields;
        for (const json& entry : list)
            fields.push_back(entry.is_string() ? entry.get<std::string>()
                                               : entry["field"].get<std::string>());
        return fields;
    }

    fs::path dir;
    fs::path backups;
    std::map<std::string, std::string> env;
    std::vector<std::unique_ptr<CChildProcess>> sims;
};

using Strings = std::vector<std::string>;

TEST_F(VendrixCli, EveryCommandHasItsHelpAndABadLineIsRefused) {
    for (const std::string strCommand :
         {"ports", "identify", "backup", "restore", "revert", "diff", "fleet"}) {
        const RUNSTRUCT run = Cli({strCommand, "--help"});
        EXPECT_EQ(run.nExit, 0) << strCommand;
        EXPECT_NE(run.strOut.find("Usage: vendrix-cli " + strCommand), std::string::npos) << run.strOut;
    }
    for (const Strings& args :
         {Strings{}, Strings{"frobnicate"}, Strings{"restore", "p"},
          Strings{"identify", "p", "--baud", "1234"}, Strings{"diff", "p", "f", "--dry-run"}}) {
        const RUNSTRUCT run = Cli(args);
        EXPECT_EQ(run.nExit, 2) << run.strOut;
        EXPECT_NE(run.strErr.find("vendrix-cli: "), std::string::npos);
    }
}

// diff answers as diff does, so that a script can branch on it: 0 for the probe's own backup, 1 when
// a field differs, 2 when no comparison could be made.
TEST_F(VendrixCli, DiffExitsZeroWhenSameOneWhenDifferentTwoOnTrouble) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path own = dir / "own.cfg";
    ASSERT_EQ(Cli({"backup", strPort, own.string()}).nExit, 0);
    const fs::path depth = dir / "depth.cfg";
    WriteText(depth, EditLine(ReadText(own), "2     1     ", "20.000000", "45.000000"));

    const RUNSTRUCT same = Cli({"diff", strPort, own.string()});
    EXPECT_EQ(same.nExit, 0) << same.strOut << same.strErr;
    EXPECT_EQ(same.strOut, "No differences: the file holds what the probe holds.\n");
    const RUNSTRUCT different = Cli({"diff", strPort, depth.string()});
    EXPECT_EQ(different.nExit, 1) << different.strErr;
    EXPECT_EQ(different.strOut, "Configuration, Sensor 2 depth: probe 20.0, file 45.0\n");

    EXPECT_EQ(CliJson({"diff", strPort, own.string()}, 0)["result"], "same");
    const json changed = CliJson({"diff", strPort, depth.string()}, 1);
    EXPECT_EQ(changed["result"], "different");
    EXPECT_EQ(Fields(changed["differences"]), Strings{"Sensor 2 depth"});

    const json unreachable = CliJson({"diff", (dir / "no-such-port").string(), own.string()}, 2);
    EXPECT_EQ(unreachable["result"], "failed");
    EXPECT_FALSE(unreachable["errors"].empty());
}

// A wrong path is found before the port is opened: it must not cost a whole read of the probe.
TEST_F(VendrixCli, ABadFileOrFolderIsRefusedBeforeConnecting) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const std::string strMissing = (dir / "missing.cfg").string();
    const std::string strFolder = (dir / "folder").string();
    fs::create_directory(strFolder);
    const std::string strBroken = (dir / "broken.cfg").string();
    WriteText(strBroken, "Sensors\r\n1     1     10.0\r\n"); // a sensor line cut short

    struct BADARGSTRUCT {
        Strings args;
        int nExit;
        std::string strError;
    };
    for (const BADARGSTRUCT& bad : std::vector<BADARGSTRUCT>{
             {{"diff", strPort, strMissing}, 2, "Unable to open the configuration file " + strMissing},
             {{"diff", strPort, strFolder}, 2, strFolder + " is not a configuration file"},
             {{"diff", strPort, strBroken}, 2, "Not enough parameters on line 2"},
             {{"restore", strPort, strMissing}, 1, "Unable to open the configuration file " + strMissing},
             {{"restore", strPort, strBroken, "--dry-run"}, 1, "Not enough parameters on line 2"},
             {{"fleet", strMissing, strPort, strPort},
              1,
              "Unable to open the configuration file " + strMissing},
             {{"backup", strPort, (dir / "nowhere/probe.cfg").string()},
              1,
              "the folder " + (dir / "nowhere").string() + " does not exist"},
             {{"backup", strPort, strFolder}, 1, "it names a folder"},
         }) {
        const fs::path log = dir / "run.log";
        fs::remove(log);
        Strings args = bad.args;
        args.insert(args.end(), {"--log", log.string()});
        const RUNSTRUCT run = Cli(args);
        EXPECT_EQ(run.nExit, bad.nExit) << args[0] << " " << args[2] << "\n" << run.strErr;
        EXPECT_NE(run.strErr.find(bad.strError), std::string::npos) << run.strErr;
        EXPECT_EQ(ReadText(log).find("Connecting to"), std::string::npos) << args[0] << " " << args[2];
    }
    EXPECT_FALSE(fs::exists(backups));
}

// The manual page says what --help says: every command and option, and diff's own exit status, in
// roff that no help text can break.
TEST_F(VendrixCli, TheManualPageSaysWhatTheHelpSays) {
    const std::string strPage = ReadText(VENDRIX_BIN_DIR "/../man/vendrix-cli.1");
    ASSERT_EQ(strPage.rfind(".TH VENDRIX\\-CLI 1 ", 0), 0u) << strPage.substr(0, 80);
    const auto roff = [](const std::string& strText) {
        std::string strOut;
        for (const char ch : strText)
            strOut += ch == '-' ? std::string("\\-") : std::string(1, ch);
        return strOut;
    };

    std::istringstream help(Cli({"--help"}).strOut);
    std::size_t nCommands = 0;
    std::size_t nOptions = 0;
    bool bCommands = false;
    for (std::string strLine; std::getline(help, strLine);) {
        if (strLine == "Commands:" || strLine.empty()) {
            bCommands = !strLine.empty();
            continue;
        }
        std::string strName;
        if (bCommands && strLine.rfind("  ", 0) == 0) {
            strName = strLine.substr(2);
            ++nCommands;
        } else if (strLine.rfind("  --", 0) == 0) {
            strName = strLine.substr(2, strLine.find("  ", 2) - 2);
            ++nOptions;
        }
        if (!strName.empty()) {
            EXPECT_NE(strPage.find(".B " + roff(strName) + "\n"), std::string::npos) << strName;
        }
    }
    EXPECT_EQ(nCommands, 7u);
    EXPECT_GE(nOptions, 9u);
    EXPECT_NE(Cli({"diff", "--help"}).strOut.find("0 when they agree, 1 when they differ, 2 on trouble"),
              std::string::npos);
    EXPECT_NE(strPage.find("1 when they differ, 2 on trouble"), std::string::npos);

    std::istringstream page(strPage);
    for (std::string strLine; std::getline(page, strLine);) {
        if (strLine.empty() || (strLine[0] != '.' && strLine[0] != '\''))
            continue;
        const std::string strRequest = strLine.substr(0, strLine.find(' '));
        EXPECT_TRUE(strRequest == ".TH" || strRequest == ".SH" || strRequest == ".TP" || strRequest == ".B" ||
                    strRequest == ".BR" || strRequest == ".I" || strRequest == ".PP")
            << strLine;
    }
}

TEST_F(VendrixCli, DryRunListsExactlyTheEditedFieldsAndWritesNothing) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path edited = EditedBackup(strPort);
    const fs::path log = dir / "run.log";

    const json report = CliJson({"restore", strPort, edited.string(), "--dry-run", "--log", log.string()}, 0);
    EXPECT_EQ(report["result"], "dry run");
    EXPECT_EQ(report["serial"], "LGR12A20417");
    ASSERT_EQ(report["changes"].size(), 2u) << report.dump();
    EXPECT_EQ(report["changes"][0], json({{"page", "Configuration"},
                                          {"field", "Sensor 2 depth"},
                                          {"probe", 20.0},
                                          {"file", 45.0},
                                          {"unit", nullptr}}));
    EXPECT_EQ(report["changes"][1], json({{"page", "Clock"},
                                          {"field", "Sampling interval"},
                                          {"probe", 900},
                                          {"file", 1800},
                                          {"unit", "s"}}));
    EXPECT_TRUE(report["fieldsWritten"].empty());
    EXPECT_EQ(Cli({"identify", strPort}).strOut.find('\r'), std::string::npos)
        << "no progress line into a pipe";
    EXPECT_FALSE(fs::exists(backups)) << "a dry run takes no backup";
    // The same lines in the log, for unattended runs.
    EXPECT_NE(ReadText(log).find("Configuration, Sensor 2 depth: probe 20.0, file 45.0"), std::string::npos);

    // Nothing reached the probe: it still differs from the file in the same two fields.
    const json diff = CliJson({"diff", strPort, edited.string()}, 1);
    EXPECT_EQ(Fields(diff["differences"]), (Strings{"Sensor 2 depth", "Sampling interval"}));
}

TEST_F(VendrixCli, RestoreLeavesABackupBesideEarlierOnesThatRevertsIt) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path edited = EditedBackup(strPort);
    const fs::path folder = backups / "LGR12A20417";
    fs::create_directories(folder);
    const fs::path earlier = folder / "20200101-120000.cfg";
    WriteText(earlier, ReadText(dir / "original.cfg"));

    const json report = CliJson({"restore", strPort, edited.string()}, 0);
    EXPECT_EQ(report["result"], "ok") << report.dump();
    EXPECT_EQ(Fields(report["fieldsWritten"]), (Strings{"Sensor 2 depth", "Sampling interval"}));
    EXPECT_TRUE(report["fieldsNotKept"].empty());

    // The new backup sits beside the earlier one, holds the probe as it was, and is the owner's only.
    const fs::path backup = report["backup"].get<std::string>();
    EXPECT_EQ(backup.parent_path(), folder);
    EXPECT_TRUE(fs::exists(earlier));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    struct stat info {};
    ASSERT_EQ(::stat(backup.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    CConfigurationReader reader;
    ASSERT_TRUE(reader.Load(backup.string())) << reader.ErrorText();
    EXPECT_FLOAT_EQ(reader.Sensors()[1].fDepth, 20.0f);

    // The probe now holds the file; a revert takes the newest backup (not the earlier one) back.
    EXPECT_TRUE(CliJson({"diff", strPort, edited.string()}, 0)["differences"].empty());
    const json revert = CliJson({"revert", strPort}, 0);
    EXPECT_EQ(revert["file"], backup.string());
    EXPECT_EQ(Fields(revert["fieldsWritten"]), (Strings{"Sensor 2 depth", "Sampling interval"}));
    EXPECT_TRUE(CliJson({"diff", strPort, (dir / "original.cfg").string()}, 0)["differences"].empty());
    // The revert backed up what it replaced, so it can be reverted in turn; that backup says it is
    // the revert's own (a note beside it).
    EXPECT_EQ(CBackupStore((dir / "data/Torvak/Vendrix/backups").string()).List("LGR12A20417").size(), 3u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
    EXPECT_EQ(CBackupHistory::RevertOf(revert["backup"].get<std::string>()), backup.filename().string());
}

// Revert does not ping-pong: its own backup is marked, a second plain revert goes to the backup
// from before the change (which the probe already holds), and any backup can be listed and chosen.
TEST_F(VendrixCli, RevertListsEveryBackupAndASecondRevertDoesNotUndoTheFirst) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path edited = EditedBackup(strPort);
    const json restore = CliJson({"restore", strPort, edited.string()}, 0);
    const fs::path before = restore["backup"].get<std::string>();
    const json revert = CliJson({"revert", strPort}, 0);
    EXPECT_EQ(revert["file"], before.string());
    const std::string strRevertOwn = revert["backup"].get<std::string>();
    EXPECT_NE(revert.dump().find(CBackupHistory::RevertText(before.filename().string())), std::string::npos)
        << revert.dump();

    const json list = CliJson({"revert", strPort, "--list"}, 0);
    ASSERT_EQ(list["backups"].size(), 2u) << list.dump();
    const json& newest = list["backups"][0];
    const json& older = list["backups"][1];
    EXPECT_EQ(newest["file"], strRevertOwn);
    EXPECT_EQ(newest["revertOf"], before.filename().string());
    EXPECT_FALSE(newest["default"].get<bool>());
    EXPECT_EQ(Fields(newest["changedAfter"]), (Strings{"Sensor 2 depth", "Sampling interval"}));
    EXPECT_EQ(older["file"], before.string());
    EXPECT_TRUE(older["default"].get<bool>());
    EXPECT_EQ(older["changedAfter"][0], json({{"page", "Configuration"},
                                              {"field", "Sensor 2 depth"},
                                              {"before", 20.0},
                                              {"after", 45.0},
                                              {"unit", nullptr}}));
    EXPECT_TRUE(older["revertOf"].is_null()) << older.dump();
    const RUNSTRUCT text = Cli({"revert", strPort, "--list"});
    EXPECT_EQ(text.nExit, 0);
    EXPECT_NE(text.strOut.find("* " + before.filename().string()), std::string::npos) << text.strOut;

    // A second plain revert changes nothing; the revert's own backup, chosen, brings the edit back.
    const json again = CliJson({"revert", strPort, "--dry-run"}, 0);
    EXPECT_EQ(again["file"], before.string());
    EXPECT_TRUE(again["changes"].empty()) << again.dump();
    const json chosen =
        CliJson({"revert", strPort, "--dry-run", "--backup", fs::path(strRevertOwn).filename().string()}, 0);
    EXPECT_EQ(Fields(chosen["changes"]), (Strings{"Sensor 2 depth", "Sampling interval"}));
    EXPECT_EQ(Cli({"restore", strPort, edited.string(), "--list"}).nExit, 2);
}

// The upload URL carries the FTP password: a preview shows it masked on the screen, in the JSON
// and in the log, which itself is readable by its owner only.
TEST_F(VendrixCli, TheUrlPasswordReachesNoScreenAndNoLog) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path original = dir / "original.cfg";
    ASSERT_EQ(Cli({"backup", strPort, original.string()}).nExit, 0);
    const std::string strText = ReadText(original);
    ASSERT_NE(strText.find("ftp://northfield:field03@"), std::string::npos) << strText;
    std::string strEdited = strText;
    strEdited.replace(strEdited.find("field03@"), 8, "s3cr3t-new@");
    const fs::path edited = dir / "edited.cfg";
    WriteText(edited, strEdited);

    const fs::path log = dir / "run.log";
    const RUNSTRUCT text = Cli({"restore", strPort, edited.string(), "--dry-run", "--log", log.string()});
    EXPECT_EQ(text.nExit, 0) << text.strErr;
    const RUNSTRUCT diff = Cli({"diff", strPort, edited.string(), "--json"});
    EXPECT_EQ(diff.nExit, 1) << diff.strErr;
    const json report = CliJson({"restore", strPort, edited.string(), "--dry-run"}, 0);
    ASSERT_EQ(report["changes"].size(), 1u) << report.dump();
    EXPECT_EQ(report["changes"][0]["probe"], "ftp://northfield:***@ftp.example.net/uploads/northfield");
    EXPECT_EQ(report["changes"][0]["file"],
              "ftp://northfield:(hidden, another)@ftp.example.net/uploads/northfield");
    for (const std::string& strSeen : {text.strOut, text.strErr, diff.strOut, report.dump(), ReadText(log)})
        for (const char* pszSecret : {"field03", "s3cr3t-new"})
            EXPECT_EQ(strSeen.find(pszSecret), std::string::npos) << pszSecret << " in\n" << strSeen;
    EXPECT_NE(ReadText(log).find("Destination URL: probe ftp://northfield:***@"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A log named by another user's FIFO or symlink, or a FIFO nobody reads: refused at once with the
// reason, before the run touches a port.
TEST_F(VendrixCli, ALogThatIsNoFileOfOursIsRefusedAtOnce) {
    const fs::path fifo = dir / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path victim = dir / "victim.txt";
    WriteText(victim, "untouched\n");
    const fs::path planted = dir / "planted.log";
    fs::create_symlink(victim, planted);
    const struct {
        fs::path log;
        const char* pszReason;
    } cases[] = {{fifo, "it is not a regular file"}, {planted, "it is a symbolic link"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log.string());
        CChildProcess cli;
        ASSERT_TRUE(cli.Start(kCli, {"identify", (dir / "no-port").string(), "--log", c.log.string()}, env));
        const int nExit = cli.Wait(10s);
        if (nExit == -1) {
            cli.Signal(SIGKILL);
            cli.Wait(5s);
        }
        EXPECT_EQ(nExit, 2) << cli.Err();
        EXPECT_NE(cli.Err().find("Failed to open log file \"" + c.log.string() + "\": " + c.pszReason),
                  std::string::npos)
            << cli.Err();
    }
    EXPECT_EQ(ReadText(victim), "untouched\n");
}

// Played by root, who can make files of another user: a newest "backup" another user put into our
// backups folder is never what a revert restores, and a file of another user that is restored is
// named as such.
TEST_F(VendrixCli, FilesOfAnotherUserAreNeverTakenSilently) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root (chown to uid 65534)";
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path edited = EditedBackup(strPort);
    const fs::path folder = backups / "LGR12A20417";
    fs::create_directories(folder);
    const fs::path planted = folder / "20991231-235959.cfg";
    fs::copy_file(edited, planted);
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    const RUNSTRUCT revert = Cli({"revert", strPort, "--dry-run"});
    EXPECT_EQ(revert.nExit, 1) << revert.strOut;
    EXPECT_NE(revert.strErr.find("no automatic backup of probe LGR12A20417"), std::string::npos)
        << revert.strOut << revert.strErr;

    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path theirs = shared / "theirs.cfg";
    fs::copy_file(edited, theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const json report = CliJson({"restore", strPort, theirs.string(), "--dry-run"}, 0);
    EXPECT_EQ(report["notes"],
              json::array({"Warning: " + theirs.string() +
                           " belongs to another user (uid 65534) and lies in a folder anyone can write to; "
                           "make sure it is the file you mean."}))
        << report.dump();
}

TEST_F(VendrixCli, RevertWithoutABackupWritesNothing) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const RUNSTRUCT run = Cli({"revert", strPort});
    EXPECT_EQ(run.nExit, 1);
    EXPECT_NE(run.strErr.find("no automatic backup of probe LGR12A20417"), std::string::npos) << run.strErr;
    EXPECT_FALSE(fs::exists(backups));
}

TEST_F(VendrixCli, AFieldTheProbeIgnoresIsNamedAndTheRunFails) {
    const std::string strPort = StartSim("probe", kLoggerProfile, {"--ignore-write", "sensor.2.depth"});
    const fs::path edited = EditedBackup(strPort);

    const RUNSTRUCT run = Cli({"restore", strPort, edited.string()});
    EXPECT_EQ(run.nExit, 1) << run.strOut << run.strErr;
    EXPECT_NE(run.strOut.find("Sensor 2 depth: wrote 45.0, the probe kept 20.0"), std::string::npos)
        << run.strOut;
    EXPECT_EQ(run.strOut.find("Sampling interval: wrote"), std::string::npos) << "the interval was kept";
}

// The target's interval query at connect gets only corrupt answers (the resend's too; later ones
// would come through): the connect fails, so the restore can neither leave the file's interval
// out nor call the probe restored.
TEST_F(VendrixCli, ARestoreToAProbeWhoseIntervalQueryStaysCorruptFails) {
    const fs::path edited = EditedBackup(StartSim("source", kLoggerProfile));
    const std::string strTarget = StartSim("target", kLoggerProfile, {"--corrupt-command", "i:2"});

    const RUNSTRUCT run = Cli({"restore", strTarget, edited.string()});
    EXPECT_EQ(run.nExit, 1) << run.strOut << run.strErr;
    EXPECT_NE((run.strOut + run.strErr).find("Corrupt data was received while getting the sampling interval"),
              std::string::npos)
        << run.strOut << run.strErr;
    EXPECT_EQ(run.strOut.find("Configuration restored"), std::string::npos) << run.strOut;
}

// The command line refuses a file by the window's rules: a damaged file or a value the pages refuse
// fails the run, names the line, and writes nothing (the dry run says the same). A column an older
// file does not hold is no change.
TEST_F(VendrixCli, AFileIsCheckedByTheWindowsRulesBeforeAnythingIsWritten) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path original = dir / "original.cfg";
    ASSERT_EQ(Cli({"backup", strPort, original.string()}).nExit, 0);
    const std::string strOriginal = ReadText(original);
    const std::size_t nInternet = strOriginal.find("[Internet Settings]");
    ASSERT_NE(nInternet, std::string::npos);
    // The Internet values: two lines after the header; an older file ends them after the origin.
    const std::size_t nValues = strOriginal.find('\n', strOriginal.find('\n', nInternet) + 1) + 1;
    std::string strOlder = strOriginal;
    strOlder.erase(nValues + 244, strOlder.find('\r', nValues) - (nValues + 244));
    std::string strNoClockHeader = strOriginal;
    strNoClockHeader.erase(strNoClockHeader.find("[Clock Settings]\r\n"), 18);

    const struct {
        const char* pszName;
        std::string strText;
        int nExit;
        const char* pszError; // on standard error; null: none
    } cases[] = {
        {"interval the clock page refuses", EditLine(strOriginal, "900", "900", "5"), 1,
         "column Interval: 5 is not an interval the probe takes (10 to 601200 seconds)."},
        {"depth past 9995", EditLine(strOriginal, "2     1     ", "20.000000", "65536"), 1,
         "column Depth: 65536 is not a value the probe can hold (0 to 9995)."},
        {"clock header lost", strNoClockHeader, 1, "holds one line of values, and this is another"},
        {"title only", strOriginal.substr(0, strOriginal.find('\n') + 1), 1,
         "it holds no sensor line and no known section."},
        {"older Internet line", strOlder, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const fs::path file = dir / "case.cfg";
        WriteText(file, c.strText);
        for (const bool bDryRun : {true, false}) {
            std::vector<std::string> args = {"restore", strPort, file.string()};
            if (bDryRun)
                args.push_back("--dry-run");
            const RUNSTRUCT run = Cli(args);
            EXPECT_EQ(run.nExit, c.nExit) << run.strOut << run.strErr;
            if (c.pszError != nullptr) {
                EXPECT_NE(run.strErr.find("The configuration was not restored: "), std::string::npos)
                    << run.strErr;
                EXPECT_NE(run.strErr.find(c.pszError), std::string::npos) << run.strErr;
            } else {
                EXPECT_NE(run.strOut.find("No differences"), std::string::npos) << run.strOut;
            }
        }
        EXPECT_TRUE(CliJson({"diff", strPort, original.string()}, 0)["differences"].empty())
            << "the probe is as it was";
    }
}

TEST_F(VendrixCli, AnotherProbesFileKeepsTheLoggerIdUnlessIdentityIsIncluded) {
    // A logger ID the logger page takes (the profile's own has a hyphen, which the page refuses).
    const std::string strSource = StartSim("source", Profile("LGR12A20417", "NORTHFIELD_03"));
    const fs::path edited = EditedBackup(strSource);
    const std::string strTarget = StartSim("target", Profile("LGR12A20999", "SOUTHFIELD-07"));

    const json report = CliJson({"restore", strTarget, edited.string()}, 0);
    EXPECT_TRUE(report["identityKept"].get<bool>());
    EXPECT_EQ(Fields(report["fieldsWritten"]), (Strings{"Sensor 2 depth", "Sampling interval"}));
    const fs::path after = dir / "after.cfg";
    ASSERT_EQ(Cli({"backup", strTarget, after.string()}).nExit, 0);
    CConfigurationReader reader;
    ASSERT_TRUE(reader.Load(after.string())) << reader.ErrorText();
    EXPECT_EQ(reader.Internet()->strLoggerId, "SOUTHFIELD-07");
    // Sensor 2, found by its address: at 45 it is listed after sensor 3 (40).
    const std::vector<SENSORINFOSTRUCT>& aSensors = reader.Sensors();
    const auto sensor2 = std::find_if(aSensors.begin(), aSensors.end(),
                                      [](const SENSORINFOSTRUCT& sensor) { return sensor.byAddress == 2; });
    ASSERT_NE(sensor2, aSensors.end());
    EXPECT_FLOAT_EQ(sensor2->fDepth, 45.0f);

    const json taken = CliJson({"restore", strTarget, edited.string(), "--withidentity"}, 0);
    EXPECT_FALSE(taken["identityKept"].get<bool>());
    EXPECT_EQ(Fields(taken["fieldsWritten"]), (Strings{"Logger ID"}));
}

TEST_F(VendrixCli, FleetServesEveryProbeAndReportsABadPortWithoutStopping) {
    const std::string strFirst = StartSim("p1", kLoggerProfile);
    const fs::path edited = EditedBackup(strFirst);
    const std::string strSecond =
        StartSim("p2", Profile("LGR12A20002", "EASTFIELD-02"), {"--ignore-write", "interval"});
    const std::string strThird = StartSim("p3", Profile("LGR12A20003", "WESTFIELD-03"));
    const std::string strBad = (dir / "no-such-port").string();

    const json report = CliJson({"fleet", edited.string(), strFirst, strBad, strSecond, strThird}, 1);
    EXPECT_EQ(report["result"], "failed");
    EXPECT_EQ(report["probesOk"], 2);
    const json& probes = report["probes"];
    ASSERT_EQ(probes.size(), 4u) << report.dump();

    EXPECT_EQ(probes[0]["serial"], "LGR12A20417");
    EXPECT_EQ(probes[0]["result"], "ok");
    EXPECT_EQ(Fields(probes[0]["fieldsWritten"]), (Strings{"Sensor 2 depth", "Sampling interval"}));

    EXPECT_EQ(probes[1]["port"], strBad);
    EXPECT_EQ(probes[1]["result"], "failed");
    ASSERT_FALSE(probes[1]["errors"].empty());
    EXPECT_NE(probes[1]["errors"][0].get<std::string>().find("no-such-port"), std::string::npos);

    EXPECT_EQ(probes[2]["serial"], "LGR12A20002");
    EXPECT_EQ(probes[2]["result"], "not kept");
    EXPECT_EQ(probes[2]["fieldsNotKept"], json::array({{{"page", "Clock"},
                                                        {"field", "Sampling interval"},
                                                        {"wrote", 1800},
                                                        {"kept", 900},
                                                        {"unit", "s"}}}));

    EXPECT_EQ(probes[3]["serial"], "LGR12A20003");
    EXPECT_EQ(probes[3]["result"], "ok");
    EXPECT_TRUE(probes[3]["identityKept"].get<bool>());

    // Each probe kept its own logger ID and got its own backup folder.
    for (const auto& [strPort, strId] :
         {std::pair{strSecond, "EASTFIELD-02"}, std::pair{strThird, "WESTFIELD-03"}}) {
        const json diff = CliJson({"diff", strPort, edited.string()}, 1);
        bool bIdDiffers = false;
        for (const json& entry : diff["differences"])
            if (entry["field"] == "Logger ID") {
                bIdDiffers = true;
                EXPECT_EQ(entry["probe"], strId);
            }
        EXPECT_TRUE(bIdDiffers) << diff.dump();
    }
    for (const char* pszSerial : {"LGR12A20417", "LGR12A20002", "LGR12A20003"})
        EXPECT_TRUE(fs::is_directory(backups / pszSerial)) << pszSerial;
}

// The last line a technician reads says how many probes took the file, whatever went wrong before.
TEST_F(VendrixCli, FleetEndsWithOneSummaryLine) {
    const std::string strFirst = StartSim("p1", kLoggerProfile);
    const fs::path edited = EditedBackup(strFirst);
    const std::string strSecond = StartSim("p2", Profile("LGR12A20002", "EASTFIELD-02"));
    const std::string strBad = (dir / "no-such-port").string();

    struct FLEETCASESTRUCT {
        Strings args;
        int nExit;
        std::string strSummary;
    };
    for (const FLEETCASESTRUCT& fleet : std::vector<FLEETCASESTRUCT>{
             {{strFirst, strBad, strSecond, "--dry-run"},
              1,
              "2 of 3 probes read and compared with the file; nothing was written (dry run)."},
             {{strFirst, strSecond}, 0, "2 of 2 probes took the file."},
             {{strBad}, 1, "0 of 1 probe took the file."},
         }) {
        Strings args = {"fleet", edited.string()};
        args.insert(args.end(), fleet.args.begin(), fleet.args.end());
        const RUNSTRUCT run = Cli(args);
        EXPECT_EQ(run.nExit, fleet.nExit) << run.strOut << run.strErr;
        ASSERT_FALSE(run.strOut.empty());
        EXPECT_EQ(run.strOut.substr(run.strOut.rfind('\n', run.strOut.size() - 2) + 1),
                  fleet.strSummary + "\n")
            << run.strOut;
        EXPECT_EQ(run.strOut.find(" of "), run.strOut.rfind(" of ")) << "one summary line\n" << run.strOut;
    }
}

// A script reads every report the same way: the command, its result and its errors, a value that
// is not known as null, and numbers as JSON numbers with their unit beside them, never in text.
TEST_F(VendrixCli, EveryJsonReportFollowsOneSchema) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path edited = EditedBackup(strPort);
    const std::string strBad = (dir / "no-such-port").string();

    const std::regex numberInText(R"(-?[0-9]+(\.[0-9]+)?( [A-Za-z]+)?)");
    std::function<void(const json&, const std::string&)> checkTexts = [&](const json& value,
                                                                          const std::string& strWhere) {
        if (value.is_string()) {
            EXPECT_FALSE(std::regex_match(value.get<std::string>(), numberInText))
                << strWhere << ": " << value;
            EXPECT_FALSE(value.get<std::string>().empty()) << strWhere << ": a value not known is null";
        }
        for (auto it = value.begin(); value.is_structured() && it != value.end(); ++it)
            checkTexts(*it, strWhere + "/" + (value.is_object() ? it.key() : std::string("#")));
    };
    std::map<std::string, std::set<std::string>> keysOf;
    for (const auto& [args, nExit] : std::vector<std::pair<Strings, int>>{
             {{"ports"}, 0},
             {{"identify", strPort}, 0},
             {{"identify", strBad}, 1},
             {{"backup", strPort, (dir / "b.cfg").string()}, 0},
             {{"backup", strBad, (dir / "c.cfg").string()}, 1},
             {{"diff", strPort, edited.string()}, 1},
             {{"diff", strBad, edited.string()}, 2},
             {{"restore", strPort, edited.string(), "--dry-run"}, 0},
             {{"restore", strBad, edited.string(), "--dry-run"}, 1},
             {{"revert", strPort, "--dry-run"}, 1},
             {{"revert", strPort, "--list"}, 0},
             {{"revert", strBad, "--list"}, 1},
             {{"fleet", edited.string(), strPort, strBad, "--dry-run"}, 1},
         }) {
        const json report = CliJson(args, nExit);
        ASSERT_TRUE(report.is_object()) << args[0];
        EXPECT_EQ(report["command"], args[0]);
        EXPECT_TRUE(report["result"].is_string()) << report.dump();
        EXPECT_TRUE(report["errors"].is_array()) << report.dump();
        checkTexts(report, args[0]);
        // A failed run has the same keys as a good one, so a script need not ask which it got.
        std::set<std::string> keys;
        for (auto it = report.begin(); it != report.end(); ++it)
            keys.insert(it.key());
        const std::string strReport = args.back() == "--list" ? args[0] + " --list" : args[0];
        const auto [itKnown, bFirst] = keysOf.emplace(strReport, keys);
        EXPECT_TRUE(bFirst || itKnown->second == keys) << report.dump();
    }

    const json identity = CliJson({"identify", strPort}, 0);
    EXPECT_EQ(identity["type"], "Mirelda LGR-12 Logger");
    EXPECT_TRUE(identity["name"].is_null()) << "the name map gives no other name";
    EXPECT_EQ(identity["firmware"], json::array({"2.7.408", "1.3.0"}));
    EXPECT_EQ(identity["address"], 417);
    EXPECT_EQ(identity["baud"], 9600);
    const json failed = CliJson({"identify", strBad}, 1);
    EXPECT_TRUE(failed["serial"].is_null());
    EXPECT_EQ(failed["firmware"], json::array());
}

// A probe that stops answering half-way is given up (nobody is there to say "Retry"), and a signal
// ends a run at once; either way the run ends with 1 and the port is let go.
TEST_F(VendrixCli, ASilentProbeOrASignalEndsTheRun) {
    const std::string strPort = StartSim("probe", kLoggerProfile, {"--mute-after", "20"});
    const RUNSTRUCT silent = Cli({"backup", strPort, (dir / "never.cfg").string(), "--timeout", "500"});
    EXPECT_EQ(silent.nExit, 1);
    EXPECT_NE(silent.strErr.find("Timeout occurred while"), std::string::npos) << silent.strErr;
    EXPECT_FALSE(fs::exists(dir / "never.cfg"));

    CChildProcess cli;
    ASSERT_TRUE(cli.Start(kCli, {"backup", strPort, (dir / "never.cfg").string()}, env));
    std::this_thread::sleep_for(1500ms);
    const auto tSignal = std::chrono::steady_clock::now();
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.Wait(10s), 1) << cli.Err();
    EXPECT_LT(std::chrono::steady_clock::now() - tSignal, 3s);
    EXPECT_FALSE(fs::exists(dir / "never.cfg"));
}

// A Tamlet behind an SDI-12 interface: its levels are written through their SDI-12 commands, the
// level's other sensors follow the moisture sensor's depth, and the file's address is taken.
TEST_F(VendrixCli, TamletRestoreWritesItsLevelsAndAddress) {
    const std::string strPort = StartSim("tamlet", VENDRIX_SOURCE_DIR "/data/sim/tamlet.json");
    const fs::path file = dir / "tamlet.cfg";
    ASSERT_EQ(Cli({"backup", strPort, file.string()}).nExit, 0);
    std::string strText = ReadText(file);
    strText = EditLine(strText, "1     1     ", "10.000000", "12.000000");
    strText = EditLine(strText, "129   4     ", "-40.000000", "-39.500000");
    strText = EditLine(strText, "48    TL040117", "48", "49"); // address "1"
    WriteText(file, strText);

    // Sensor 65 follows its level's depth on the probe: a change, but not one the write sent.
    const json report = CliJson({"restore", strPort, file.string()}, 0);
    EXPECT_EQ(Fields(report["changes"]), (Strings{"Sensor 1 depth", "Sensor 65 depth", "Sensor 129 depth",
                                                  "Sensor 129 C", "Probe address"}))
        << report.dump();
    EXPECT_EQ(Fields(report["fieldsWritten"]),
              (Strings{"Sensor 1 depth", "Sensor 129 depth", "Sensor 129 C", "Probe address"}))
        << report.dump();
    EXPECT_TRUE(report["fieldsNotKept"].empty()) << report.dump();
    EXPECT_TRUE(fs::is_directory(backups / "TL040117"));
    EXPECT_EQ(CliJson({"identify", strPort}, 0)["address"], "1");

    // An XKRE takes no settings: the restore ends before its backup.
    const std::string strXkre = StartSim("xkre", VENDRIX_SOURCE_DIR "/data/sim/xkre.json");
    const fs::path xkreFile = dir / "xkre.cfg";
    ASSERT_EQ(Cli({"backup", strXkre, xkreFile.string()}).nExit, 0);
    const json refused = CliJson({"restore", strXkre, xkreFile.string()}, 1);
    ASSERT_FALSE(refused["errors"].empty());
    EXPECT_NE(refused["errors"][0].get<std::string>().find("Tamlet"), std::string::npos);
    EXPECT_TRUE(refused["backup"].is_null()) << refused.dump();
    // Nor is a file set against its stand-in values, not even in a dry run.
    const RUNSTRUCT dry = Cli({"restore", strXkre, xkreFile.string(), "--dry-run"});
    EXPECT_EQ(dry.nExit, 1);
    EXPECT_NE(
        dry.strErr.find("This SDI-12 probe takes no settings: only Tamlet probes are written over SDI-12."),
        std::string::npos)
        << dry.strErr;
    EXPECT_EQ((dry.strOut + dry.strErr).find("65535"), std::string::npos) << dry.strOut;
}

TEST_F(VendrixCli, ReachesAProbeThroughTheUdpRelay) {
    auto sim = std::make_unique<CChildProcess>();
    ASSERT_TRUE(sim->Start(kSim, {"--profile", kLoggerProfile, "--udp", "0"}));
    ASSERT_TRUE(sim->WaitForOutput("\n", 5s, false)) << sim->Err();
    const std::string strLine = sim->Out().substr(0, sim->Out().find('\n'));
    ASSERT_EQ(strLine.rfind("udp 127.0.0.1:", 0), 0u) << strLine;
    const std::string strPort = "udp:127.0.0.1:" + strLine.substr(strLine.rfind(':') + 1);
    sims.push_back(std::move(sim));

    const json report = CliJson({"identify", strPort}, 0);
    EXPECT_EQ(report["serial"], "LGR12A20417");
    EXPECT_EQ(report["link"], "udp");
    EXPECT_EQ(report["pages"], json::array({"Configuration", "Clock", "Logger", "Network", "Power"}));

    const RUNSTRUCT bad = Cli({"identify", "udp:nohost"});
    EXPECT_EQ(bad.nExit, 1);
    EXPECT_NE(bad.strErr.find("udp:HOST:PORT"), std::string::npos) << bad.strErr;
}

// The demo is where a newcomer starts: every program the README's examples run must come out of it.
TEST(Readme, TheDemoBuildsEveryProgramTheExamplesRun) {
    const std::string strDemo = ReadText(VENDRIX_SOURCE_DIR "/scripts/demo");
    std::smatch targets;
    ASSERT_TRUE(
        std::regex_search(strDemo, targets, std::regex(R"re(VENDRIX_TARGETS="([^"]*)" scripts/build)re")));
    std::istringstream targetWords(targets[1].str());
    const std::set<std::string> built{std::istream_iterator<std::string>(targetWords),
                                      std::istream_iterator<std::string>()};

    // The programs run in the README's code blocks.
    std::istringstream readme(ReadText(VENDRIX_SOURCE_DIR "/README.md"));
    const std::regex program(R"(build/bin/([A-Za-z0-9_-]+))");
    std::set<std::string> run;
    bool bInCode = false;
    for (std::string strLine; std::getline(readme, strLine);) {
        if (strLine.rfind("```", 0) == 0) {
            bInCode = !bInCode;
            continue;
        }
        for (auto it = std::sregex_iterator(strLine.begin(), strLine.end(), program);
             bInCode && it != std::sregex_iterator(); ++it)
            run.insert((*it)[1].str());
    }
    EXPECT_TRUE(run.count("vendrix-cli")) << "the README shows vendrix-cli";
    for (const std::string& strProgram : run)
        EXPECT_TRUE(built.count(strProgram))
            << strProgram << " is run in the README but not built by scripts/demo";
}

} // namespace
