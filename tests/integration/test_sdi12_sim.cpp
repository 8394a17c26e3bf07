// The simulator's SDI-12 interface against the utility's own SDI-12 link and connection workflow:
// the real vendrix-probe-sim process on a real pseudo-terminal, the real CSdi12Link on the other
// end, and the simulator's request log and saved state to see what arrived and what was kept.

#include "CLineCollector.h"
#include "CRecordingListener.h"
#include "CSimProcess.h"
#include "CTestPort.h"

#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeSession.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "link/CZelp2Log.h"
#include "resources/CStringTable.h"
#include "sdi12/CSdi12Link.h"
#include "sdi12/CSdi12Timing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace simtest;
using testsupport::CRecordingListener;
using namespace testsupport; // the report kinds
using testsupport::REPORTSTRUCT;
namespace fs = std::filesystem;

// The probe of most tests: level 1 has moisture, salinity and temperature sensors and reports its
// depth; level 2 is a moisture sensor alone with a plain three-coefficient equation. Every number
// is one a float holds exactly, so what comes back can be compared as it is.
constexpr const char* TEST_PROFILE = R"({
 "interface": "sdi12",
 "identity": {"typeText": "TORVAK  Tml-02", "serialNumber": "TL020001", "swapSerialNumber": "TL020009"},
 "sdi12": {
   "address": "0", "version": "1Az", "qaString": "QA-OK-0001",
   "measureSeconds": 1, "groupIdSeconds": 1, "groupIdStoreMs": 300,
   "levels": [
     {"air": [30980, 28416], "water": [2520, 2232], "inAir": [31000, 28500], "inWater": [2500, 2200],
      "equation": [0.5, -2.25, 0.125, 0.75, 0.25, 10], "temperature": [0.0625, -40]},
     {"air": [31104], "water": [2496], "inAir": [31200], "inWater": [2400], "equation": [1.5, 0.5, -0.25]}
   ],
   "measurements": {
     "C0": {"seconds": 0, "values": [25.5, 31.25]},
     "C1": {"seconds": 1, "values": [0.5]},
     "C": {"seconds": 0, "values": [-1.5, 2.25, 3.125, -4.75, 5.5, 6.625, 7.25, -8.5, 9.75, 10.125,
                                     11.5, 12.25, -13.375, 14.5, 15.625, 16.75, 17.875, 18.5, -19.25, 20.125]}
   },
   "textReplies": [{"command": "XS!", "reply": "SELFTEST OK"}]
 }
})";

const std::vector<float> PLAIN_C_VALUES = {-1.5f,   2.25f,  3.125f,  -4.75f, 5.5f,    6.625f,   7.25f,
                                           -8.5f,   9.75f,  10.125f, 11.5f,  12.25f,  -13.375f, 14.5f,
                                           15.625f, 16.75f, 17.875f, 18.5f,  -19.25f, 20.125f};

// The steady clock with a lead of its own. The wake-up's busy waits pass at once by moving the lead
// (a pseudo-terminal has no break to time, and a loaded machine cannot make them oversleep); the
// first m_nHeldUp breaks end 150 ms late, as if the scheduler had run something else meanwhile.
// Waits of a second or more (the measure command's polling gaps) may be skipped. Every other wait
// is real: the simulator runs on real time.
class CTestTiming : public CSdi12Timing {
public:
    static constexpr int ALWAYS = 1000000;

    Clock::time_point Now() const override { return Clock::now() + m_lead; }
    void BusyWaitUntil(Clock::time_point deadline) const override {
        const Clock::time_point now = Now();
        if (deadline > now) {
            m_lead += deadline - now;
        }
        // Odd waits are breaks, even ones the marking after them.
        ++m_nBusyWaits;
        if (m_nBusyWaits % 2 == 1 && (m_nBusyWaits + 1) / 2 <= m_nHeldUp) {
            m_lead += 150ms;
        }
    }
    void Sleep(Clock::duration duration) const override {
        if (m_bSkipLongSleeps && duration >= 1s) {
            return;
        }
        CSdi12Timing::Sleep(duration);
    }

    int m_nHeldUp = 0;
    bool m_bSkipLongSleeps = false;

private:
    mutable Clock::duration m_lead{};
    mutable int m_nBusyWaits = 0;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A scratch folder with the simulator's request log and state file.
class CSimFolder {
public:
    CSimFolder() {
        char szTemplate[] = "/tmp/vendrix-sdi12-sim-XXXXXX";
        if (::mkdtemp(szTemplate) != nullptr) {
            m_dir = szTemplate;
        }
    }
    ~CSimFolder() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    CSimFolder(const CSimFolder&) = delete;
    CSimFolder& operator=(const CSimFolder&) = delete;

    const fs::path& Dir() const { return m_dir; }
    fs::path Write(const std::string& strName, const std::string& strText) const {
        const fs::path path = m_dir / strName;
        std::ofstream(path) << strText;
        return path;
    }

private:
    fs::path m_dir;
};

// The source tree's profile with one text replaced, in a file of its own.
std::string ProfileWith(const CSimFolder& folder, const std::string& strProfile, const std::string& strFrom,
                        const std::string& strTo) {
    std::string strJson = ReadText(fs::path(VENDRIX_SOURCE_DIR) / "data/sim" / (strProfile + ".json"));
    const auto nPos = strJson.find(strFrom);
    if (nPos == std::string::npos) {
        return {};
    }
    strJson.replace(nPos, strFrom.size(), strTo);
    return folder.Write(strProfile + "-changed.json", strJson).string();
}

bool SameFloat(float fA, float fB) {
    return (std::isnan(fA) && std::isnan(fB)) || fA == fB;
}

class Sdi12SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.Dir().empty());
        m_log.SetTarget(&m_lines, false, true);
        m_link.SetLog(&m_log);
        m_link.SetTiming(&m_timing);
    }
    void TearDown() override {
        m_link.Close();
        m_sim.Stop();
        m_log.SetTarget(nullptr, false);
    }

    // Starts the simulator and opens the link on its pty.
    void Start(const std::string& strProfile, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--profile",  strProfile,    "--log-requests",
                                         RequestLog(), "--state-out", StateFile().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_sim.Start(args));
        const auto path = m_sim.ReadLine();
        ASSERT_TRUE(path);
        m_strPty = *path;
        ASSERT_EQ(m_link.Open(m_strPty), 0) << m_link.LastError().strText;
    }
    void StartTestProbe(std::vector<std::string> extra = {}) {
        Start(m_folder.Write("probe.json", TEST_PROFILE).string(), std::move(extra));
    }

    std::string RequestLog() const { return (m_folder.Dir() / "requests.log").string(); }
    fs::path StateFile() const { return m_folder.Dir() / "state.json"; }

    // The command texts the simulator received, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        std::ifstream in(RequestLog());
        for (std::string strLine; std::getline(in, strLine);) {
            const auto nPos = strLine.find(" command=");
            if (strLine.starts_with("sdi12 baud=1200") && nPos != std::string::npos) {
                commands.push_back(strLine.substr(nPos + 9));
            }
        }
        return commands;
    }
    long CountOf(const std::string& strCommand) const {
        const auto commands = Commands();
        return std::count(commands.begin(), commands.end(), strCommand);
    }

    // The probe's state as the simulator saves it on SIGUSR1.
    nlohmann::json State() {
        std::error_code ec;
        fs::remove(StateFile(), ec);
        if (!m_sim.Signal(SIGUSR1)) {
            return {};
        }
        const auto tDeadline = Clock::now() + 3s;
        while (Clock::now() < tDeadline) {
            if (fs::exists(StateFile())) {
                return nlohmann::json::parse(ReadText(StateFile()), nullptr, false);
            }
            std::this_thread::sleep_for(5ms);
        }
        return {};
    }

    CSimFolder m_folder;
    CSimProcess m_sim;
    std::string m_strPty;
    CLineCollector m_lines;
    CZelp2Log m_log;
    CTestTiming m_timing;
    CSdi12Link m_link;
};

} // namespace

TEST_F(Sdi12SimTest, ReadCommandsAnswerFromTheProfile) {
    StartTestProbe();
    m_link.SetAddress('x');
    ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
    EXPECT_EQ(m_link.Address(), '0');

    SDI12IDENTIFICATIONSTRUCT identification;
    ASSERT_EQ(m_link.Identify(identification), SDI12_OK);
    EXPECT_EQ(m_link.Answer(), "013TORVAK  Tml-021AzTL020001");
    EXPECT_EQ(identification.strType, "TORVAK  Tml-02");
    EXPECT_EQ(identification.strSerialNumber, "TL020001");
    EXPECT_EQ(identification.abyVersion, (std::array<std::uint8_t, 3>{1, 10, 61}));

    std::string strQA;
    ASSERT_EQ(m_link.ReadQAString(strQA), SDI12_OK);
    EXPECT_EQ(strQA, "QA-OK-0001");

    // A level with a salinity sensor answers two counts, one without it a single count.
    SDI12COUNTSSTRUCT counts;
    ASSERT_EQ(m_link.ReadAirCounts(1, counts), SDI12_OK);
    EXPECT_EQ(counts.wMoisture, 30980);
    EXPECT_EQ(counts.wSalinity, 28416);
    EXPECT_TRUE(counts.bHasSalinity);
    ASSERT_EQ(m_link.ReadWaterCounts(2, counts), SDI12_OK);
    EXPECT_EQ(counts.wMoisture, 2496);
    EXPECT_FALSE(counts.bHasSalinity);

    SDI12EQUATIONSTRUCT equation;
    ASSERT_EQ(m_link.ReadEquation(1, equation), SDI12_OK);
    EXPECT_EQ(m_link.Answer(), "001+0.5-2.25+0.125+0.75+0.25+10");
    EXPECT_EQ(equation.fDepth, 10.0f);
    ASSERT_EQ(m_link.ReadEquation(2, equation), SDI12_OK);
    EXPECT_EQ(equation.fC, -0.25f);
    EXPECT_TRUE(std::isnan(equation.fD) && std::isnan(equation.fSalinityD) && std::isnan(equation.fDepth));

    float fFirst = 0.0f;
    float fSecond = 0.0f;
    ASSERT_EQ(m_link.ReadTemperatureCoefficients(1, fFirst, fSecond), SDI12_OK);
    EXPECT_EQ(fFirst, 0.0625f);
    EXPECT_EQ(fSecond, -40.0f);

    std::string strFree;
    ASSERT_EQ(m_link.SendFreeText("0XS!", strFree), SDI12_OK);
    EXPECT_EQ(strFree, "0SELFTEST OK");

    // A level the probe does not have gets no answer at all, like any command it cannot carry out.
    EXPECT_EQ(m_link.ReadAirCounts(3, counts), SDI12_NO_ANSWER);
    EXPECT_EQ(CountOf("0XA03!"), CSdi12Link::ATTEMPTS);
}

TEST_F(Sdi12SimTest, MeasurementDataComesWhenReadyAndAcrossDataAnswers) {
    StartTestProbe();
    SDI12MEASUREMENTSTRUCT measurement;
    std::vector<float> values;

    ASSERT_EQ(m_link.StartMeasurement(0, measurement), SDI12_OK);
    EXPECT_EQ(m_link.Answer(), "000002");
    ASSERT_EQ(m_link.SendData(measurement.nValues, values), SDI12_OK);
    EXPECT_EQ(values, (std::vector<float>{25.5f, 31.25f}));

    // Twenty values do not fit one answer: the link asks for further parts until it has them all.
    ASSERT_EQ(m_link.StartMeasurement(-1, measurement), SDI12_OK);
    EXPECT_EQ(measurement.nValues, 20);
    ASSERT_EQ(m_link.SendData(measurement.nValues, values), SDI12_OK);
    EXPECT_EQ(values, PLAIN_C_VALUES);
    EXPECT_EQ(CountOf("0D1!"), 1);

    // Asked before the announced second is over, the probe has no values yet.
    ASSERT_EQ(m_link.StartMeasurement(1, measurement), SDI12_OK);
    EXPECT_EQ(m_link.Answer(), "000101");
    EXPECT_EQ(m_link.SendData(1, values), SDI12_BAD_ANSWER);
    EXPECT_EQ(m_link.Answer(), "0");
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(m_link.SendData(1, values), SDI12_OK);
    EXPECT_EQ(values, (std::vector<float>{0.5f}));

    // A group the probe has no sensors for measures nothing.
    ASSERT_EQ(m_link.StartMeasurement(3, measurement), SDI12_OK);
    EXPECT_EQ(m_link.Answer(), "000000");
}

TEST_F(Sdi12SimTest, WrittenValuesAreKeptAndReadBack) {
    StartTestProbe();
    ASSERT_EQ(m_link.WriteAirCounts(1, 12345, 54321), SDI12_OK);
    ASSERT_EQ(m_link.WriteWaterCounts(2, 777, 888), SDI12_OK); // no salinity sensor: the 888 has no home
    SDI12COUNTSSTRUCT counts;
    ASSERT_EQ(m_link.ReadAirCounts(1, counts), SDI12_OK);
    EXPECT_EQ(counts.wMoisture, 12345);
    EXPECT_EQ(counts.wSalinity, 54321);
    ASSERT_EQ(m_link.ReadWaterCounts(2, counts), SDI12_OK);
    EXPECT_EQ(counts.wMoisture, 777);
    EXPECT_FALSE(counts.bHasSalinity);

    // The three equation forms the link writes, each read back as it was written.
    const float NaN = SDI12EQUATIONSTRUCT::ABSENT;
    const SDI12EQUATIONSTRUCT forms[] = {
        {-2.5f, 0.1957f, 1234.5f, NaN, NaN, NaN},
        {0.5f, 1.0f, -0.125f, 0.75f, -0.5f, NaN},
        {0.25f, 0.5f, 0.0f, 0.0f, 0.125f, 35.0f},
    };
    for (const SDI12EQUATIONSTRUCT& written : forms) {
        SCOPED_TRACE(written.fA);
        ASSERT_EQ(m_link.WriteEquation(1, written), SDI12_OK);
        SDI12EQUATIONSTRUCT read;
        ASSERT_EQ(m_link.ReadEquation(1, read), SDI12_OK);
        for (const auto member :
             {&SDI12EQUATIONSTRUCT::fA, &SDI12EQUATIONSTRUCT::fB, &SDI12EQUATIONSTRUCT::fC,
              &SDI12EQUATIONSTRUCT::fD, &SDI12EQUATIONSTRUCT::fSalinityD, &SDI12EQUATIONSTRUCT::fDepth}) {
            EXPECT_TRUE(SameFloat(read.*member, written.*member))
                << read.*member << " != " << written.*member;
        }
    }

    ASSERT_EQ(m_link.WriteTemperatureCoefficients(1, 0.05f, -39.5f), SDI12_OK);
    float fFirst = 0.0f;
    float fSecond = 0.0f;
    ASSERT_EQ(m_link.ReadTemperatureCoefficients(1, fFirst, fSecond), SDI12_OK);
    EXPECT_EQ(fFirst, 0.05f);
    EXPECT_EQ(fSecond, -39.5f);

    ASSERT_EQ(m_link.SetProbeType('M', "TLX77"), SDI12_OK);
    SDI12IDENTIFICATIONSTRUCT identification;
    ASSERT_EQ(m_link.Identify(identification), SDI12_OK);
    EXPECT_EQ(identification.strSerialNumber, "TLX77");

    ASSERT_EQ(m_link.SetGroupId(0xABCDEF012345ull), SDI12_OK);

    // The new address is the only one the probe listens to.
    ASSERT_EQ(m_link.ChangeAddress('7'), SDI12_OK);
    EXPECT_FALSE(m_link.Exchange("0I!"));
    m_link.SetAddress('x');
    ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
    EXPECT_EQ(m_link.Address(), '7');
    ASSERT_EQ(m_link.ReadAirCounts(1, counts), SDI12_OK);

    // What the probe keeps is what a saved state shows, so it outlives the simulator.
    const nlohmann::json state = State();
    ASSERT_TRUE(state.is_object());
    EXPECT_EQ(state["identity"]["serialNumber"], "TLX77");
    EXPECT_EQ(state["identity"]["serialKind"], "M");
    const nlohmann::json& sdi12 = state["sdi12"];
    EXPECT_EQ(sdi12["address"], "7");
    EXPECT_EQ(sdi12["groupId"], "ABCDEF012345");
    EXPECT_EQ(sdi12["levels"][0]["air"], nlohmann::json::parse("[12345, 54321]"));
    EXPECT_EQ(sdi12["levels"][1]["water"], nlohmann::json::parse("[777]"));
    EXPECT_EQ(sdi12["levels"][0]["equation"], nlohmann::json::parse("[0.25, 0.5, 0, 0, 0.125, 35]"));
    EXPECT_EQ(sdi12["levels"][0]["temperature"], nlohmann::json::parse("[0.05, -39.5]"));
}

TEST_F(Sdi12SimTest, MeasureCountsIsSilentWhileMeasuringThenReadsBackWhatItFound) {
    StartTestProbe();
    // The first second's wait is skipped, so the link's polls meet the probe still measuring.
    m_timing.m_bSkipLongSleeps = true;
    const struct {
        const char* szCommand;
        ESdi12Result (CSdi12Link::*pMeasure)();
        ESdi12Result (CSdi12Link::*pRead)(int, SDI12COUNTSSTRUCT&);
        std::uint16_t wLevel1Moisture, wLevel1Salinity, wLevel2Moisture;
    } cases[] = {
        {"0XA!", &CSdi12Link::MeasureAirCounts, &CSdi12Link::ReadAirCounts, 31000, 28500, 31200},
        {"0XW!", &CSdi12Link::MeasureWaterCounts, &CSdi12Link::ReadWaterCounts, 2500, 2200, 2400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szCommand);
        m_lines.Clear();
        ASSERT_EQ((m_link.*c.pMeasure)(), SDI12_OK);
        const auto lines = m_lines.Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string("  ") + c.szCommand);
        EXPECT_EQ(lines[1], "  0001");
        EXPECT_GE(std::count(lines.begin(), lines.end(), "  No response"), 1);
        EXPECT_EQ(lines.back(), "  0");

        SDI12COUNTSSTRUCT counts;
        ASSERT_EQ((m_link.*c.pRead)(1, counts), SDI12_OK);
        EXPECT_EQ(counts.wMoisture, c.wLevel1Moisture);
        EXPECT_EQ(counts.wSalinity, c.wLevel1Salinity);
        ASSERT_EQ((m_link.*c.pRead)(2, counts), SDI12_OK);
        EXPECT_EQ(counts.wMoisture, c.wLevel2Moisture);
    }
}

TEST_F(Sdi12SimTest, OversleptWakeUpIsLoggedAndOnlyTheWakeUpIsRepeated) {
    StartTestProbe();
    const struct {
        int nHeldUp;
        int nOverslept;
    } cases[] = {{0, 0}, {2, 2}, {CTestTiming::ALWAYS, CSdi12Link::WAKE_UP_TRIES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nHeldUp);
        CTestTiming timing;
        timing.m_nHeldUp = c.nHeldUp;
        m_link.SetTiming(&timing);
        m_lines.Clear();
        const long nBefore = CountOf("?!");

        // After the last try the command goes out anyway, and the probe answers it.
        ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
        std::vector<std::string> expected{"  ?!"};
        expected.insert(expected.end(), static_cast<std::size_t>(c.nOverslept), "  Overslept");
        expected.push_back("  0");
        EXPECT_EQ(m_lines.Lines(), expected);
        EXPECT_EQ(CountOf("?!") - nBefore, 1);
    }
    m_link.SetTiming(&m_timing);
}

TEST_F(Sdi12SimTest, FourValueEquationAnswerIsRefusedWithoutRepeating) {
    StartTestProbe({"--sdi12-bad-equation"});
    SDI12EQUATIONSTRUCT equation;
    equation.fA = -99.0f;
    EXPECT_EQ(m_link.ReadEquation(1, equation), SDI12_BAD_ANSWER);
    EXPECT_EQ(m_link.Answer(), "001+0.5-2.25+0.125+0.75");
    EXPECT_EQ(equation.fA, -99.0f);
    EXPECT_EQ(m_link.ReadEquation(2, equation), SDI12_BAD_ANSWER); // three values and a made-up D
    EXPECT_EQ(CountOf("0XE01!"), 1);
    EXPECT_EQ(CountOf("0XE02!"), 1);

    float fFirst = 0.0f;
    float fSecond = 0.0f;
    EXPECT_EQ(m_link.ReadTemperatureCoefficients(1, fFirst, fSecond), SDI12_OK);
}

TEST_F(Sdi12SimTest, MutedOrLostAnswersAreRetriedAndThenFail) {
    const struct {
        std::vector<std::string> options;
        ESdi12Result eAddressQuery;
        bool bWriteKept; // the write was carried out although its answer never came
    } cases[] = {
        {{"--mute-after", "1"}, SDI12_OK, false},
        {{"--drop-rate", "1"}, SDI12_NO_ANSWER, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0]);
        m_link.Close();
        m_sim.Stop();
        std::error_code ec;
        fs::remove(RequestLog(), ec);
        StartTestProbe(c.options);
        EXPECT_EQ(m_link.QueryAddress(), c.eAddressQuery);
        EXPECT_EQ(CountOf("?!"), c.eAddressQuery == SDI12_OK ? 1 : CSdi12Link::ATTEMPTS);

        EXPECT_EQ(m_link.WriteAirCounts(1, 11111, 22222), SDI12_NO_ANSWER);
        EXPECT_EQ(CountOf("0XA011111122222!"), CSdi12Link::ATTEMPTS);
        const nlohmann::json state = State();
        ASSERT_TRUE(state.is_object());
        EXPECT_EQ(state["sdi12"]["levels"][0]["air"] == nlohmann::json::parse("[11111, 22222]"),
                  c.bWriteKept);
    }
}

TEST_F(Sdi12SimTest, HeardOnlyAt1200BaudAndPacedAtTheLineRate) {
    Start(m_folder.Write("probe.json", TEST_PROFILE).string());
    m_link.Close();
    CTestPort port;
    ASSERT_TRUE(port.Open(m_strPty, B9600));
    ASSERT_TRUE(port.Send(Str("?!")));
    EXPECT_TRUE(port.ReadRaw(SILENCE_WAIT).empty());

    ASSERT_TRUE(port.SetSpeed(B1200));
    // The top bit stands for the parity bit a real 7E1 line adds; the probe reads seven bits.
    ASSERT_TRUE(port.Send(Bytes{'?' | 0x80, '!'}));
    EXPECT_EQ(port.ReadRaw(ANSWER_TIMEOUT, 3), Str("0\r\n"));

    // 3 command and 30 answer characters cross a 1200 baud line in 275 ms; the first answer
    // character comes well within the 320 ms the link waits for it.
    const auto tStart = Clock::now();
    ASSERT_TRUE(port.Send(Str("0I!")));
    const Bytes first = port.ReadRaw(ANSWER_TIMEOUT, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_LT(Clock::now() - tStart, 320ms);
    const Bytes rest = port.ReadRaw(ANSWER_TIMEOUT, 29);
    EXPECT_GE(Clock::now() - tStart, 3 * 8333us + 30 * 8333us - 5ms);
    EXPECT_EQ(first.front(), '0');
    EXPECT_EQ(std::string(rest.end() - 2, rest.end()), "\r\n");

    // Another probe's command, and text that is not a command, get nothing.
    ASSERT_TRUE(port.Send(Str("1I!")));
    ASSERT_TRUE(port.Send(Str("0I")));
    EXPECT_TRUE(port.ReadRaw(SILENCE_WAIT).empty());
}

TEST_F(Sdi12SimTest, ProfilesOfBothFamiliesIdentify) {
    const struct {
        const char* szProfile;
        char cAddress;
        const char* szType;
        const char* szSerial;
        bool bTamlet;
        bool bXkreXkru;
    } cases[] = {
        {"tamlet", '0', "TORVAK  Tml-04", "TL040117", true, false},
        {"xkre", '1', "TORVAK  XKRE-6", "XK060342", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szProfile);
        m_link.Close();
        m_sim.Stop();
        Start(c.szProfile);
        ASSERT_EQ(m_link.QueryAddress(), SDI12_OK);
        EXPECT_EQ(m_link.Address(), c.cAddress);
        SDI12IDENTIFICATIONSTRUCT identification;
        ASSERT_EQ(m_link.Identify(identification), SDI12_OK);
        EXPECT_EQ(identification.strType, c.szType);
        EXPECT_EQ(identification.strSerialNumber, c.szSerial);
        EXPECT_EQ(PROBEIDENTITYSTRUCT::IsTamletIdentification(identification.strType), c.bTamlet);
        EXPECT_EQ(PROBEIDENTITYSTRUCT::IsXkreXkruIdentification(identification.strType), c.bXkreXkru);
    }

    // The XKRE probe's sensors come from standard measurements: a count with the plain command,
    // depths and coefficients from their groups.
    SDI12MEASUREMENTSTRUCT measurement;
    std::vector<float> values;
    ASSERT_EQ(m_link.StartMeasurement(-1, measurement), SDI12_OK);
    EXPECT_EQ(measurement.nValues, 6);
    ASSERT_EQ(m_link.StartMeasurement(9, measurement), SDI12_OK);
    ASSERT_EQ(m_link.SendData(measurement.nValues, values), SDI12_OK);
    EXPECT_EQ(values, (std::vector<float>{10, 20, 30, 50, 70, 100}));
}

// ---------------------------------------------------------------------------------------------
// The connection workflow finds the probe behind the SDI-12 interface.

namespace {

struct CONNECTCASESTRUCT {
    const char* szName;
    const char* szProfile;
    std::string strTypeText; // replaces the profile's type text when not empty
    std::uint32_t dwBaud;    // 0: auto
    const char* szIdentification;
    bool bTamlet;
    bool bXkreXkru;
    std::uint16_t wAddress;
    const char* szVersion;
    bool bMisconfigured;
};

// Failure messages name the case instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const CONNECTCASESTRUCT& c, std::ostream* os) {
    *os << c.szName;
}

class Sdi12Connect : public ::testing::TestWithParam<CONNECTCASESTRUCT> {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.Dir().empty());
        m_log.SetTarget(&m_lines, false);
        m_session = std::make_unique<CProbeSession>(m_flags, m_listener, &m_log);
        m_flags.m_bRun.store(true); // as the worker start does
    }
    void TearDown() override {
        m_session.reset();
        m_log.SetTarget(nullptr, false);
        m_sim.Stop();
    }
    std::string StartSim(const std::string& strProfile) {
        if (!m_sim.Start({"--profile", strProfile})) {
            return {};
        }
        return m_sim.ReadLine().value_or("");
    }
    static CONNECTREQUESTSTRUCT Request(const std::string& strPort, std::uint32_t dwBaud) {
        CONNECTREQUESTSTRUCT request;
        request.strPortName = strPort;
        request.dwBaud = dwBaud;
        request.settings.nRetries = 0;
        request.settings.nIdentTimeoutMs = 400;
        request.settings.nTimeoutMs = 600;
        return request;
    }
    const PROBEIDENTITYSTRUCT* Finished(std::intptr_t& w) {
        const auto all = m_listener.All(EV_CONNECT_FINISHED);
        if (all.size() != 1 || !all.back().value) {
            return nullptr;
        }
        w = all.back().w;
        return all.back().ValueAs<PROBEIDENTITYSTRUCT>();
    }

    CSimFolder m_folder;
    CSimProcess m_sim;
    CControllerFlags m_flags;
    CRecordingListener m_listener;
    CLineCollector m_lines;
    CZelp2Log m_log;
    std::unique_ptr<CProbeSession> m_session;
};

} // namespace

TEST_P(Sdi12Connect, IdentifiesTheProbeOverSdi12) {
    const CONNECTCASESTRUCT& c = GetParam();
    const std::string strProfile =
        c.strTypeText.empty()
            ? std::string(c.szProfile)
            : ProfileWith(m_folder, c.szProfile, "\"TORVAK  Tml-04\"", "\"" + c.strTypeText + "\"");
    ASSERT_FALSE(strProfile.empty());
    const std::string strPty = StartSim(strProfile);
    ASSERT_FALSE(strPty.empty());

    ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, c.dwBaud)));

    std::intptr_t w = 0;
    const PROBEIDENTITYSTRUCT* pIdentity = Finished(w);
    ASSERT_NE(pIdentity, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_TRUE(pIdentity->bSdi12);
    EXPECT_EQ(pIdentity->bTamlet, c.bTamlet);
    EXPECT_EQ(pIdentity->bXkreXkru, c.bXkreXkru);
    EXPECT_EQ(pIdentity->strIdentification, c.szIdentification);
    EXPECT_EQ(pIdentity->wAddress, c.wAddress);
    EXPECT_EQ(pIdentity->VersionText(), c.szVersion);
    EXPECT_EQ(pIdentity->dwBaud, 1200u);
    EXPECT_EQ(pIdentity->bAutoBaud, c.dwBaud == 0);
    // Found by the SDI-12 attempt: no ZELP2 rate was tried.
    EXPECT_EQ(m_listener.Ws(EV_PROGRESS_BAUD), (std::vector<std::intptr_t>{1200}));
    EXPECT_TRUE(m_lines.Has("Connected at 1200 (SDI-12)"));
    EXPECT_TRUE(m_session->Sdi12().IsOpen());
    const auto boxes = m_listener.All(EV_MESSAGE_BOX);
    EXPECT_EQ(std::any_of(boxes.begin(), boxes.end(),
                          [](const REPORTSTRUCT& p) { return p.w == IDS_TAMLET_MISCONFIGURED; }),
              c.bMisconfigured);
}

// The session's abort reaches a wait for the probe's answer at once, not at its byte time-out.
class Sdi12SessionAbort : public Sdi12Connect {};

TEST_F(Sdi12SessionAbort, AbortEndsAWaitForTheAnswerAtOnce) {
    const std::string strPty = StartSim("tamlet");
    ASSERT_FALSE(strPty.empty());
    ASSERT_TRUE(m_session->ConnectWorker(Request(strPty, 1200)));
    CSdi12Link& link = m_session->Sdi12();
    ASSERT_TRUE(link.IsOpen());

    constexpr auto ABORT_AFTER = 80ms;
    std::thread worker([&] {
        const auto start = Clock::now();
        EXPECT_FALSE(link.Exchange("9I!")); // nobody answers to address 9
        EXPECT_LT(Clock::now() - start, ABORT_AFTER + CSdi12Link::READ_BYTE_TIMEOUT / 2);
    });
    std::this_thread::sleep_for(ABORT_AFTER);
    m_session->Abort();
    worker.join();
    EXPECT_FALSE(link.PortLost());
}

INSTANTIATE_TEST_SUITE_P(
    Families, Sdi12Connect,
    ::testing::Values(
        CONNECTCASESTRUCT{"Tamlet1200", "tamlet", "", 1200, "TORVAK  Tml-04", true, false, '0', "2.12.5",
                          false},
        CONNECTCASESTRUCT{"TamletAuto", "tamlet", "", 0, "TORVAK  Tml-04", true, false, '0', "2.12.5", false},
        CONNECTCASESTRUCT{"Xkre", "xkre", "", 1200, "TORVAK  XKRE-6", false, true, '1', "1.1.0", false},
        CONNECTCASESTRUCT{"BareTamlet", "tamlet", "TORVAK  TL", 1200, "TORVAK  TL", true, false, '0',
                          "2.12.5", true}),
    [](const ::testing::TestParamInfo<CONNECTCASESTRUCT>& param) { return std::string(param.param.szName); });

TEST_F(Sdi12SimTest, Zelp2ProbeAt1200TakesSdi12TextForNoise) {
    // A ZELP2 probe at 1200 baud: the SDI-12 attempt hears nothing, the ZELP2 attempt that follows
    // finds the probe undisturbed.
    const std::string strProfile = ProfileWith(m_folder, "basic", "\"baudRate\": 9600", "\"baudRate\": 1200");
    ASSERT_FALSE(strProfile.empty());
    ASSERT_TRUE(m_sim.Start({"--profile", strProfile}));
    const std::string strPty = m_sim.ReadLine().value_or("");
    ASSERT_FALSE(strPty.empty());

    CControllerFlags flags;
    CRecordingListener poster;
    CProbeSession session(flags, poster, nullptr);
    flags.m_bRun.store(true);
    CONNECTREQUESTSTRUCT request;
    request.strPortName = strPty;
    request.dwBaud = 1200;
    request.settings.nRetries = 0;
    // An identification answer alone takes about half a second at 1200 baud.
    request.settings.nIdentTimeoutMs = 2000;
    request.settings.nTimeoutMs = 2000;
    ASSERT_TRUE(session.ConnectWorker(request));
    EXPECT_EQ(poster.Ws(EV_PROGRESS_BAUD), (std::vector<std::intptr_t>{1200, 1200}));
    EXPECT_FALSE(session.IsSdi12());
    EXPECT_EQ(session.Identity().strIdentification, "Mirelda BAS-1");
}
