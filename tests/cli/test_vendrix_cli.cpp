// vendrix-cli end to end: the real program against real simulated probes on pseudo-terminals (and
// one behind the UDP relay). Each test has its own folder, which is also the per-user data folder,
// so the automatic backups of one test never meet another's.

#include "CChildProcess.h"

#include "model/CConfigurationReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/stat.h>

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
        env = {{"HOME", dir.string()}, {"XDG_DATA_HOME", (dir / "data").string()}};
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

TEST_F(VendrixCli, DryRunListsExactlyTheEditedFieldsAndWritesNothing) {
    const std::string strPort = StartSim("probe", kLoggerProfile);
    const fs::path edited = EditedBackup(strPort);
    const fs::path log = dir / "run.log";

    const json report = CliJson({"restore", strPort, edited.string(), "--dry-run", "--log", log.string()}, 0);
    EXPECT_EQ(report["result"], "dry run");
    EXPECT_EQ(report["serial"], "LGR12A20417");
    ASSERT_EQ(report["changes"].size(), 2u) << report.dump();
    EXPECT_EQ(
        report["changes"][0],
        json({{"page", "Configuration"}, {"field", "Sensor 2 depth"}, {"probe", "20.0"}, {"file", "45.0"}}));
    EXPECT_EQ(report["changes"][1]["field"], "Sampling interval");
    EXPECT_TRUE(report["fieldsWritten"].empty());
    EXPECT_EQ(Cli({"identify", strPort}).strOut.find('\r'), std::string::npos)
        << "no progress line into a pipe";
    EXPECT_FALSE(fs::exists(backups)) << "a dry run takes no backup";
    // The same lines in the log, for unattended runs.
    EXPECT_NE(ReadText(log).find("Configuration, Sensor 2 depth: probe 20.0, file 45.0"), std::string::npos);

    // Nothing reached the probe: it still differs from the file in the same two fields.
    const json diff = CliJson({"diff", strPort, edited.string()}, 0);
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
    // The revert backed up what it replaced, so it can be reverted in turn.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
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
    EXPECT_FLOAT_EQ(reader.Sensors()[1].fDepth, 45.0f);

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
    EXPECT_EQ(
        probes[2]["fieldsNotKept"],
        json::array(
            {{{"page", "Clock"}, {"field", "Sampling interval"}, {"wrote", "1800 s"}, {"kept", "900 s"}}}));

    EXPECT_EQ(probes[3]["serial"], "LGR12A20003");
    EXPECT_EQ(probes[3]["result"], "ok");
    EXPECT_TRUE(probes[3]["identityKept"].get<bool>());

    // Each probe kept its own logger ID and got its own backup folder.
    for (const auto& [strPort, strId] :
         {std::pair{strSecond, "EASTFIELD-02"}, std::pair{strThird, "WESTFIELD-03"}}) {
        const json diff = CliJson({"diff", strPort, edited.string()}, 0);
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
    EXPECT_EQ(CliJson({"identify", strPort}, 0)["addressText"], "1");

    // An XKRE takes no settings: the restore ends before its backup.
    const std::string strXkre = StartSim("xkre", VENDRIX_SOURCE_DIR "/data/sim/xkre.json");
    const fs::path xkreFile = dir / "xkre.cfg";
    ASSERT_EQ(Cli({"backup", strXkre, xkreFile.string()}).nExit, 0);
    const json refused = CliJson({"restore", strXkre, xkreFile.string()}, 1);
    ASSERT_FALSE(refused["errors"].empty());
    EXPECT_NE(refused["errors"][0].get<std::string>().find("Tamlet"), std::string::npos);
    EXPECT_EQ(refused["backup"], "");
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

} // namespace
