// The fault suite: the real vendrix program, run unattended as a production script runs it, against
// the simulator's fault switches and a port that vanishes, for each of its four jobs. Every case
// checks that the run ends within its bound, that its exit code tells the truth, that a failed backup
// leaves the previous file as it was, and that a restore never claims a sensor the probe did not keep.
//
// Each case writes its row of the table to the build folder; FaultSuiteTable assembles the rows into
// docs/fault-suite.md and fails when the committed file differs (CTest runs it after every case).

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "E2eSupport.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"

namespace {

using namespace e2etest;
using Clock = std::chrono::steady_clock;

const fs::path kRowDir = fs::path(VENDRIX_BIN_DIR).parent_path() / "fault-suite";
const fs::path kTablePath = fs::path(VENDRIX_SOURCE_DIR) / "docs" / "fault-suite.md";

enum class EJob { Connect, AutoDetect, Backup, Restore };

const char* JobName(EJob eJob) {
    switch (eJob) {
    case EJob::Connect:
        return "connect and read";
    case EJob::AutoDetect:
        return "auto-detect";
    case EJob::Backup:
        return "backup";
    case EJob::Restore:
        return "restore";
    }
    return "";
}

struct FaultCase {
    const char* szName; // the test's name
    EJob eJob;
    std::vector<std::string> faults; // simulator switches
    // The simulator ends when this request arrives ("4B#2": the second whose payload starts with
    // 4B), or before the run ("start"); null: it stays.
    const char* szVanishAt = nullptr;
    bool bSucceeds = true;              // the run must end with 0 (or with 1)
    int nBoundSeconds = 30;             // the run must have ended by then
    std::vector<std::string> options{}; // vendrix options beside the job's own
    // A restore's file as it reaches the run: the edited backup's text damaged (null: as written).
    std::string (*damage)(const std::string&) = nullptr;
    bool bFileRefused = false; // the run must refuse the file before anything is written
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.szName;
}

// Short failure time-outs keep the failing cases fast; the recoverable ones stay far inside them.
const std::vector<std::string> kQuick = {"/timeout:1500,1500"};

// The lines of a file's text, and the text again, CR LF after each but the last.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1));
    return lines;
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
    return text;
}

// Replaces word nWord (from 0) of the sensor line of sensor nAddress.
std::string SensorWord(const std::string& text, int nAddress, std::size_t nWord, const std::string& word) {
    std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 3; i < lines.size() && !lines[i].empty() && lines[i][0] != '['; ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> words{std::istream_iterator<std::string>(in),
                                       std::istream_iterator<std::string>()};
        if (words.size() < 9 || std::stoi(words[0]) != nAddress)
            continue;
        words[nWord] = word;
        lines[i].clear();
        for (const std::string& w : words)
            lines[i] += w + " ";
    }
    return Text(lines);
}

std::string WithoutLine(const std::string& text, const std::string& line) {
    std::vector<std::string> lines = Lines(text);
    lines.erase(std::remove(lines.begin(), lines.end(), line), lines.end());
    return Text(lines);
}

// The line after a section's header and column titles.
std::string& DataLine(std::vector<std::string>& lines, const std::string& header) {
    return lines.at(static_cast<std::size_t>(std::find(lines.begin(), lines.end(), header) - lines.begin()) +
                    2);
}

std::string ClockHeaderLost(const std::string& text) {
    return WithoutLine(text, "[Clock Settings]");
}
std::string CutAtHalf(const std::string& text) {
    return text.substr(0, text.size() / 2);
}
std::string Depth65536(const std::string& text) {
    return SensorWord(text, 2, 2, "65536");
}
std::string CoefficientNan(const std::string& text) {
    return SensorWord(text, 5, 5, "nan");
}
std::string SensorTwice(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    lines.insert(lines.begin() + 4, Lines(SensorWord(text, 2, 2, "40.0"))[4]);
    return Text(lines);
}
std::string TitleOnly(const std::string& text) {
    return Lines(text).front() + "\r\n";
}
std::string IntervalFive(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    DataLine(lines, "[Clock Settings]") = "5";
    return Text(lines);
}
std::string LoggerIdNotAscii(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    std::string& line = DataLine(lines, "[Internet Settings]");
    line.replace(0, 13, "NORTHFIELD_\xC3\xA9"); // as many bytes as NORTHFIELD_04
    return Text(lines);
}
// A backup from before the dial-in columns: the Internet line ends after the upload origin.
std::string OlderInternetLine(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    DataLine(lines, "[Internet Settings]").resize(244);
    return Text(lines);
}

// clang-format off
const FaultCase kCases[] = {
    // Connect and read every page ("/connect /exit").
    {"connect_clean", EJob::Connect, {}, nullptr, true, 40},
    {"connect_no_port", EJob::Connect, {}, "start", false, 30},
    {"connect_drops_within_retries", EJob::Connect, {"--drop-rate", "0.05", "--seed", "7"}, nullptr, true, 60, {"/retries:3", "/timeout:1500,1500"}},
    {"connect_all_dropped", EJob::Connect, {"--drop-rate", "1"}, nullptr, false, 40, kQuick},
    {"connect_corrupt_within_retries", EJob::Connect, {"--corrupt-first", "3"}, nullptr, true, 40, {"/retries:3"}},
    {"connect_corrupt_beyond_retries", EJob::Connect, {"--corrupt-first", "2"}, nullptr, false, 40},
    {"connect_all_corrupt", EJob::Connect, {"--corrupt-rate", "1"}, nullptr, false, 40, kQuick},
    {"connect_hold", EJob::Connect, {"--hold", "3", "--hold-gap", "40"}, nullptr, true, 60},
    {"connect_echo_noise", EJob::Connect, {"--echo", "--noise", "AT+OK"}, nullptr, true, 40},
    {"connect_slow_answers", EJob::Connect, {"--reply-delay", "200"}, nullptr, true, 60},
    {"connect_too_slow", EJob::Connect, {"--reply-delay", "6000"}, nullptr, false, 40, kQuick},
    {"connect_mute_mid_read", EJob::Connect, {"--mute-after", "12"}, nullptr, false, 40, kQuick},
    {"connect_serial_swap", EJob::Connect, {"--swap-serial-after", "9"}, nullptr, false, 40, kQuick},
    {"connect_port_vanishes", EJob::Connect, {}, "6B#1", false, 40},
    // Auto-detect the sensors.
    {"autodetect_clean", EJob::AutoDetect, {}, nullptr, true, 40},
    {"autodetect_corrupt_within_retries", EJob::AutoDetect, {"--corrupt-first", "2"}, nullptr, true, 40, {"/retries:2"}},
    {"autodetect_busy_hold", EJob::AutoDetect, {"--busy", "1", "--hold", "2"}, nullptr, true, 40},
    {"autodetect_echo_noise", EJob::AutoDetect, {"--echo", "--noise", "RING"}, nullptr, true, 40},
    {"autodetect_mute_at_detection", EJob::AutoDetect, {"--mute-after", "9"}, nullptr, false, 40, kQuick},
    {"autodetect_port_vanishes", EJob::AutoDetect, {}, "73#1", false, 40},
    // Back the configuration up over an earlier backup.
    {"backup_clean", EJob::Backup, {}, nullptr, true, 40},
    {"backup_corrupt_within_retries", EJob::Backup, {"--corrupt-first", "2"}, nullptr, true, 40, {"/retries:2"}},
    {"backup_echo_noise", EJob::Backup, {"--echo", "--noise", "RING"}, nullptr, true, 40},
    {"backup_mute_mid_read", EJob::Backup, {"--mute-after", "20"}, nullptr, false, 40, kQuick},
    {"backup_all_corrupt", EJob::Backup, {"--corrupt-rate", "1"}, nullptr, false, 40, kQuick},
    {"backup_serial_swap", EJob::Backup, {"--swap-serial-after", "9"}, nullptr, false, 40, kQuick},
    {"backup_port_vanishes", EJob::Backup, {}, "6B#3", false, 40},
    // Restore an edited backup: sensors 2, 5 and 9 and the logger ID changed.
    {"restore_clean", EJob::Restore, {}, nullptr, true, 60},
    {"restore_corrupt_within_retries", EJob::Restore, {"--corrupt-first", "2"}, nullptr, true, 60, {"/retries:2"}},
    {"restore_echo_noise", EJob::Restore, {"--echo", "--noise", "RING"}, nullptr, true, 60},
    {"restore_serial_swap", EJob::Restore, {"--swap-serial-after", "48"}, nullptr, false, 60, kQuick},
    {"restore_mute_mid_sensors", EJob::Restore, {"--mute-after", "53"}, nullptr, false, 60, kQuick},
    {"restore_mute_at_logger_id", EJob::Restore, {"--mute-after", "55"}, nullptr, false, 60, kQuick},
    {"restore_port_vanishes", EJob::Restore, {}, "4B#2", false, 60},
    // Restore a damaged or unusual copy of the edited backup: refused whole, or restored exactly.
    {"restore_file_clock_header_lost", EJob::Restore, {}, nullptr, false, 60, {}, ClockHeaderLost, true},
    {"restore_file_cut_at_half", EJob::Restore, {}, nullptr, false, 60, {}, CutAtHalf, true},
    {"restore_file_depth_65536", EJob::Restore, {}, nullptr, false, 60, {}, Depth65536, true},
    {"restore_file_coefficient_nan", EJob::Restore, {}, nullptr, false, 60, {}, CoefficientNan, true},
    {"restore_file_sensor_twice", EJob::Restore, {}, nullptr, false, 60, {}, SensorTwice, true},
    {"restore_file_title_only", EJob::Restore, {}, nullptr, false, 60, {}, TitleOnly, true},
    {"restore_file_interval_5_s", EJob::Restore, {}, nullptr, false, 60, {}, IntervalFive, true},
    {"restore_file_logger_id_not_ascii", EJob::Restore, {}, nullptr, false, 60, {}, LoggerIdNotAscii, true},
    {"restore_file_without_uptime", EJob::Restore, {}, nullptr, true, 60, {}, OlderInternetLine},
};
// clang-format on

std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// What the run's outcome was, in words that do not change from run to run.
std::string FailureKind(const std::string& log) {
    const auto has = [&log](const char* szText) { return log.find(szText) != std::string::npos; };
    const bool bConnect = has("Failed to connect");
    std::string cause = bConnect ? "no answer" : "unexplained";
    if (has("was closed or unplugged"))
        cause = "port lost";
    else if (has("Another probe answered"))
        cause = "another probe";
    else if (has("Corrupt data was received"))
        cause = "corrupt answers";
    else if (has("Timeout occurred while"))
        cause = "time-out";
    else if (has("Could not open the port"))
        cause = "no port";
    else if (has("The configuration was not restored"))
        cause = "file refused";
    return (bConnect ? "failed to connect: " : "failed: ") + cause;
}

// What a restore can change, per item ("sensor 2", "logger ID"), as a .cfg file or the simulator's
// state holds it. A salinity sensor keeps no depth of its own: only its counts are compared.
using Values = std::map<std::string, std::string>;

std::string SensorValue(int nKind, float fDepth, int nAir, int nWater) {
    std::ostringstream text;
    text << (nKind == 2 ? 0.0f : fDepth) << "/" << nAir << "/" << nWater;
    return text.str();
}

Values ValuesOf(const CONFIGFILESTRUCT& config) {
    Values values;
    for (const SENSORINFOSTRUCT& sensor : config.aSensors)
        values["sensor " + std::to_string(sensor.byAddress)] =
            SensorValue(sensor.bySensorType, sensor.fDepth, sensor.wAirCount, sensor.wWaterCount);
    values["logger ID"] = config.internet ? config.internet->strLoggerId : "";
    if (config.internet)
        values["dial-in uptime"] = std::to_string(config.internet->nUptime);
    if (config.clockInterval)
        values["interval"] = std::to_string(config.clockInterval->dwInterval);
    return values;
}

Values ValuesOfState(const fs::path& state) {
    Values values;
    const nlohmann::json json = nlohmann::json::parse(ReadFile(state));
    for (const auto& sensor : json.at("sensors"))
        values["sensor " + std::to_string(sensor.at("address").get<int>())] =
            SensorValue(sensor.value("kind", 1), sensor.value("depth", 0.0f), sensor.value("air", 0),
                        sensor.value("water", 0));
    values["logger ID"] = json.at("identity").value("loggerId", "");
    values["dial-in uptime"] = std::to_string(json.at("logger").value("dialInUptime", -1));
    values["interval"] = std::to_string(json.at("clock").value("interval", 0));
    return values;
}

// The items of held that wanted names.
Values Only(const Values& held, const Values& wanted) {
    Values values;
    for (const auto& [item, value] : wanted)
        if (const auto it = held.find(item); it != held.end())
            values[item] = it->second;
    return values;
}

// The items the run's protocol log shows written: a "K" (sensor) or "UNM" (logger ID) request whose
// TID got a plain answer (no rejection, no busy) back.
std::set<std::string> ItemsLoggedAsWritten(const std::string& log) {
    std::map<std::string, std::string> pending; // TID -> item
    std::set<std::string> written;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t zelp = line.find("ZELP2 ");
        const std::size_t tid = line.find("TID:");
        const std::size_t oem = line.find("OEM:");
        const std::size_t colon = oem == std::string::npos ? oem : line.find(": ", oem);
        if (zelp == std::string::npos || tid == std::string::npos || colon == std::string::npos)
            continue;
        const std::string strTid = line.substr(tid + 4, 5);
        const std::string flags = line.substr(zelp + 6, tid - zelp - 6);
        const std::string payload = line.substr(colon + 2);
        if (flags.find("REQ") != std::string::npos) {
            // "K", record count, record length, kind, opaque byte, address.
            if (payload.rfind("4B ", 0) == 0 && payload.size() >= 17)
                pending[strTid] = "sensor " + std::to_string(std::stoi(payload.substr(15, 2), nullptr, 16));
            else if (payload.rfind("55 4E 4D ", 0) == 0)
                pending[strTid] = "logger ID";
        } else if (flags.find("RSP") != std::string::npos && flags.find("REJ") == std::string::npos &&
                   flags.find("BSY") == std::string::npos && flags.find("UNS") == std::string::npos) {
            if (const auto it = pending.find(strTid); it != pending.end()) {
                written.insert(it->second);
                pending.erase(it);
            }
        }
    }
    return written;
}

std::string Escape(std::string text) {
    for (std::size_t pos = text.find('|'); pos != std::string::npos; pos = text.find('|', pos + 2))
        text.replace(pos, 1, "\\|");
    return text;
}

// One row of the table, written whole (a reader never sees half a row).
void WriteRow(const std::string& name, const std::vector<std::string>& cells) {
    fs::create_directories(kRowDir);
    const fs::path temp = kRowDir / (name + ".row.tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const std::string& cell : cells)
            out << Escape(cell) << '\t';
        out << '\n';
    }
    fs::rename(temp, kRowDir / (name + ".row"));
}

class FaultSuite : public CE2eTestBase, public ::testing::WithParamInterface<FaultCase> {
protected:
    void StartProbe(std::vector<std::string> extra) {
        extra.insert(extra.end(), {"--transcript", transcript.string()});
        ASSERT_NO_FATAL_FAILURE(StartSim(extra, "logger"));
    }

    // Runs vendrix with the job's options; a vanishing port is pulled when its request arrives.
    int RunVendrix(std::vector<std::string> args, const FaultCase& c) {
        args.insert(args.begin(), {"/port:" + link.string(), "/baud:9600"});
        args.insert(args.end(), {"/exit", "/log:" + log.string(), "/logzelp2"});
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (c.szVanishAt != nullptr && std::string(c.szVanishAt) == "start")
            sim.reset(); // its link goes with it: the port is not there at all
        CChildProcess app;
        EXPECT_TRUE(app.Start(kVendrix, args, env));
        const auto t0 = Clock::now();
        const auto bound = std::chrono::seconds(c.nBoundSeconds);
        if (c.szVanishAt != nullptr && std::string(c.szVanishAt) != "start") {
            const std::string at = c.szVanishAt;
            const std::string payload = at.substr(0, at.find('#'));
            const int nNth = std::stoi(at.substr(at.find('#') + 1));
            bool bSeen = false;
            while (!(bSeen = CountRequests(payload) >= nNth) && Clock::now() - t0 < bound && app.Running())
                std::this_thread::sleep_for(5ms);
            EXPECT_TRUE(bSeen) << "request " << at << " never came\n" << ReadFile(log);
            // SIGTERM: the simulator still writes its state file, then its end of the line goes.
            sim->Signal(SIGTERM);
            sim->Wait(5s);
        }
        const auto left = bound - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
        int nCode = app.Wait(std::max(left, std::chrono::milliseconds(0)));
        if (nCode == -1) {
            ADD_FAILURE() << "the run did not end within " << c.nBoundSeconds << " s\n" << app.Err();
            app.Signal(SIGKILL);
            app.Wait(5s);
            bHung = true;
        }
        out = app.Out();
        err = app.Err();
        return nCode;
    }

    int CountRequests(const std::string& payloadHex) const {
        std::istringstream in(ReadFile(transcript));
        int nCount = 0;
        for (std::string line; std::getline(in, line);)
            if (const auto pos = line.find("payload=");
                pos != std::string::npos && line.compare(pos + 8, payloadHex.size(), payloadHex) == 0)
                ++nCount;
        return nCount;
    }

    // A fault-free backup of the simulated probe, the starting point of a restore.
    CONFIGFILESTRUCT CleanBackup() {
        StartProbe({});
        const fs::path file = dir / "probe.cfg";
        CChildProcess app;
        EXPECT_TRUE(app.Start(
            kVendrix, {"/port:" + link.string(), "/baud:9600", "/backupcfg:" + file.string(), "/exit"}, env));
        EXPECT_EQ(app.Wait(60s), 0) << app.Err();
        sim.reset();
        CConfigurationReader reader;
        EXPECT_TRUE(reader.Load(file.string())) << reader.ErrorText();
        return reader.Configuration();
    }

    std::string Outcome(int nCode) {
        if (bHung)
            return "did not end";
        const std::string text = ReadFile(log);
        return nCode == 0 ? "done" : FailureKind(text);
    }

    fs::path transcript;
    std::string out;
    std::string err;
    bool bHung = false;
};

TEST_P(FaultSuite, Run) {
    const FaultCase& c = GetParam();
    transcript = dir / "transcript.txt";
    const fs::path backups = dir / "backups";
    fs::create_directories(backups);
    const std::string previous = "an earlier backup, kept until a new one is whole\n";
    const fs::path state = dir / "state.json";

    Values before;
    Values wanted;
    std::vector<std::string> args;
    switch (c.eJob) {
    case EJob::Connect:
        args = {"/connect"};
        break;
    case EJob::AutoDetect:
        args = {"/autodetect"};
        break;
    case EJob::Backup:
        std::ofstream(backups / "probe.cfg", std::ios::binary) << previous;
        args = {"/backupcfg:probe.cfg", "/backupdir:" + backups.string()};
        break;
    case EJob::Restore: {
        CONFIGFILESTRUCT edited = CleanBackup();
        before = ValuesOf(edited);
        ASSERT_GE(edited.aSensors.size(), 9u);
        ASSERT_TRUE(edited.internet);
        for (SENSORINFOSTRUCT& sensor : edited.aSensors) {
            if (sensor.byAddress == 2 || sensor.byAddress == 9)
                sensor.fDepth += 5.0f;
            else if (sensor.byAddress == 5)
                sensor.wAirCount = static_cast<std::uint16_t>(sensor.wAirCount - 1000);
        }
        edited.internet->strLoggerId = "NORTHFIELD_04";
        wanted = ValuesOf(edited);
        if (c.damage == nullptr) {
            CConfigurationWriter writer;
            ASSERT_TRUE(writer.Save((dir / "edited.cfg").string(), edited)) << writer.ErrorText();
        } else {
            std::ofstream(dir / "edited.cfg", std::ios::binary)
                << c.damage(CConfigurationWriter::Text(edited));
            // A copy that still reads is restored exactly as it reads.
            CConfigurationReader reader;
            if (reader.Load((dir / "edited.cfg").string())) {
                CONFIGFILESTRUCT damaged = reader.Configuration();
                if (damaged.internet && damaged.internet->nUptime < 0 && edited.internet)
                    damaged.internet->nUptime =
                        edited.internet->nUptime; // no uptime: the probe keeps its own
                wanted = ValuesOf(damaged);
            }
        }
        args = {"/restorecfg:" + (dir / "edited.cfg").string()};
        break;
    }
    }
    std::vector<std::string> faults = c.faults;
    if (c.eJob == EJob::Restore)
        faults.insert(faults.end(), {"--state-out", state.string()});
    ASSERT_NO_FATAL_FAILURE(StartProbe(faults));

    const int nCode = RunVendrix(args, c);
    const std::string text = ReadFile(log);
    std::string outcome = Outcome(nCode);

    // The exit code, and the one line a script reads, tell the truth.
    EXPECT_EQ(nCode, c.bSucceeds ? 0 : 1) << out << err << text;
    if (!bHung) {
        EXPECT_EQ(out.rfind(nCode == 0 ? "Vendrix: done: " : "Vendrix: failed (exit 1): ", 0), 0u) << out;
        EXPECT_EQ(out.find("see the log for why"), std::string::npos) << "a failure says why\n" << text;
        EXPECT_EQ(out.find("?\n"), std::string::npos) << "a reason, not a question answered already\n" << out;
    }

    if (c.eJob == EJob::Backup) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(backups))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{"probe.cfg"}) << "nothing but the backup in its folder";
        const std::string file = ReadFile(backups / "probe.cfg");
        if (nCode == 0) {
            CConfigurationReader reader;
            EXPECT_TRUE(reader.Load((backups / "probe.cfg").string())) << reader.ErrorText();
            EXPECT_EQ(reader.Configuration().aSensors.size(), 12u);
            outcome += "; backup written";
        } else {
            EXPECT_EQ(file, previous) << "a failed backup leaves the earlier file as it was";
            outcome += file == previous ? "; earlier backup kept" : "; earlier backup changed";
        }
    }

    if (c.eJob == EJob::Restore) {
        if (sim) {
            sim->Signal(SIGTERM);
            sim->Wait(5s);
        }
        ASSERT_TRUE(fs::exists(state)) << "the simulator wrote no state";
        const Values held = Only(ValuesOfState(state), wanted);
        std::size_t nChanged = 0;
        for (const auto& [item, value] : wanted)
            if (before.at(item) != value && held.at(item) == value)
                ++nChanged;
        // An item the log shows written is held by the probe; a run that ends with 0 wrote them all.
        for (const std::string& item : ItemsLoggedAsWritten(text))
            EXPECT_EQ(held.at(item), wanted.at(item)) << item << " is logged as written\n" << text;
        if (c.bFileRefused) {
            // Refused means nothing was written: every item stays as the probe had it.
            EXPECT_EQ(held, Only(before, wanted)) << text;
            EXPECT_TRUE(ItemsLoggedAsWritten(text).empty()) << text;
            EXPECT_NE(text.find("The configuration was not restored"), std::string::npos) << text;
            outcome += held == Only(before, wanted) ? "; probe unchanged" : "; probe changed";
        } else if (nCode == 0) {
            EXPECT_EQ(held, wanted) << text;
            outcome += "; probe holds the file";
        } else {
            outcome += nChanged == 0 ? "; probe unchanged" : "; probe holds only what the log shows written";
        }
    }

    std::string faultText = Join(c.faults);
    if (c.szVanishAt != nullptr)
        faultText +=
            std::string(faultText.empty() ? "" : " ") +
            (std::string(c.szVanishAt) == "start" ? std::string("no port (simulator ended before the run)")
                                                  : "port vanishes at request " + std::string(c.szVanishAt));
    WriteRow(c.szName, {c.szName, JobName(c.eJob), faultText.empty() ? "none" : faultText, Join(c.options),
                        c.bSucceeds ? "0" : "1", bHung ? "none" : std::to_string(nCode), outcome,
                        std::to_string(c.nBoundSeconds) + " s"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultSuite, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                             return std::string(param.param.szName);
                         });

// ---------------------------------------------------------------------------------------------

std::string TableText(const std::vector<std::vector<std::string>>& rows) {
    std::string text =
        "# Fault suite\n\n"
        "Generated by `tests/e2e/test_fault_suite.cpp`; do not edit. Regenerate it with\n"
        "`VENDRIX_UPDATE_FAULT_TABLE=1 ctest --test-dir build -R FaultSuite`.\n\n"
        "Each row is one unattended run of `vendrix /port:... /baud:9600 JOB /exit` against\n"
        "`vendrix-probe-sim` with the logger profile and the fault switches shown (see `probe-sim.md`).\n"
        "The jobs: `/connect` (connect and read every page), `/autodetect`, `/backupcfg:` over an\n"
        "earlier backup, `/restorecfg:` of a fault-free backup with three sensors and the logger ID\n"
        "changed. \"port vanishes at request 4B#2\" ends the simulator when the second request whose\n"
        "payload starts with 4B arrives. The `restore_file_` cases restore a damaged or unusual copy of\n"
        "that file instead (a lost section header, a cut, a value the probe cannot hold, a repeated sensor,\n"
        "a title alone, an interval or logger ID the pages refuse, an older Internet line without the\n"
        "dial-in columns).\n\n"
        "Every case checks:\n\n"
        "- the run ends within its bound, with the expected exit code, and its result line says why\n"
        "  it failed;\n"
        "- a backup that failed leaves the earlier file byte for byte, and no other file beside it;\n"
        "- every item (sensor, logger ID) that the protocol log shows written is held by the probe\n"
        "  (the simulator's state file), and a restore that exits 0 wrote them all;\n"
        "- a refused file writes nothing: the sensors, logger ID, dial-in uptime and interval stay as\n"
        "  the probe held them.\n\n"
        "| case | job | simulator faults | options | expected exit | exit | outcome | bound |\n"
        "|---|---|---|---|---|---|---|---|\n";
    for (const auto& row : rows) {
        text += "|";
        for (const std::string& cell : row)
            text += " " + (cell.empty() ? std::string("-") : cell) + " |";
        text += "\n";
    }
    return text;
}

TEST(FaultSuiteTable, MatchesTheDocs) {
    // Rows older than the programs come from another build.
    fs::file_time_type newest = fs::file_time_type::min();
    for (const std::string& program : {kVendrix, kSim, std::string("/proc/self/exe")})
        newest = std::max(newest, fs::last_write_time(fs::canonical(program)));
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> missing;
    for (const FaultCase& c : kCases) {
        const fs::path file = kRowDir / (std::string(c.szName) + ".row");
        if (!fs::exists(file) || fs::last_write_time(file) < newest) {
            missing.push_back(c.szName);
            continue;
        }
        std::vector<std::string> cells;
        std::string text = ReadFile(file);
        for (std::size_t pos = 0, tab; (tab = text.find('\t', pos)) != std::string::npos; pos = tab + 1)
            cells.push_back(text.substr(pos, tab - pos));
        rows.push_back(cells);
    }
    ASSERT_TRUE(missing.empty()) << "no fresh row for " << Join(missing)
                                 << "; run the cases first: ctest --test-dir build -R FaultSuite";
    const std::string table = TableText(rows);
    if (const char* szUpdate = std::getenv("VENDRIX_UPDATE_FAULT_TABLE");
        szUpdate && std::string(szUpdate) == "1") {
        std::ofstream(kTablePath, std::ios::binary | std::ios::trunc) << table;
        return;
    }
    EXPECT_EQ(ReadFile(kTablePath), table)
        << kTablePath << " is not what the cases observed; if the change is right, regenerate it with\n"
        << "  VENDRIX_UPDATE_FAULT_TABLE=1 ctest --test-dir build -R FaultSuite";
}

} // namespace
