// Read, write and the sensor queries of CSdi12Workflows against the real simulator on a
// pseudo-terminal: the session connects over SDI-12 as the window's connect would, the window is a
// poster that records every message, and the simulator's request log and saved state show what
// reached the probe and what it kept.

#include "CRecordingListener.h"
#include "CSimProcess.h"

#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeSession.h"
#include "controller/CSdi12Workflows.h"
#include "controller/SDI12SENSORRECORDSTRUCT.h"
#include "model/SensorKind.h"
#include "resources/CStringTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;
using simtest::CSimProcess;
using testsupport::CRecordingListener;
using namespace testsupport; // the report kinds
using testsupport::REPORTSTRUCT;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A Tamlet probe of nLevels levels, with salinity and temperature groups of the sizes given; every
// level has its own counts and a three-value equation unless a test says otherwise.
nlohmann::json TamletProfile(int nLevels, int nSalinity, int nTemperature) {
    nlohmann::json levels = nlohmann::json::array();
    for (int i = 0; i < nLevels; ++i) {
        levels.push_back({{"air", {30000 + i, 28000 + i}},
                          {"water", {2000 + i, 1800 + i}},
                          {"equation", {0.5, 0.25, 0.125}},
                          {"temperature", {0.0625, -40}}});
    }
    const auto values = [](int n) { return std::vector<double>(static_cast<std::size_t>(n), 1.5); };
    return {{"interface", "sdi12"},
            {"identity", {{"typeText", "TORVAK  Tml-06"}, {"serialNumber", "TL060001"}}},
            {"sdi12",
             {{"address", "0"},
              {"measureSeconds", 1},
              {"levels", levels},
              {"measurements",
               {{"C0", {{"seconds", 0}, {"values", values(nLevels)}}},
                {"C1", {{"seconds", 0}, {"values", values(nSalinity)}}},
                {"C2", {{"seconds", 0}, {"values", values(nTemperature)}}}}}}}};
}

class Sdi12WorkflowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/vendrix-sdi12-workflows-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
        m_session = std::make_unique<CProbeSession>(m_flags, m_listener, nullptr);
        m_workflows = std::make_unique<CSdi12Workflows>(*m_session);
        // A short gap between air-count looks keeps the air test's 25 looks brief.
        m_workflows->SetAirReadGap(10ms);
    }
    void TearDown() override {
        // The workflows are released before the session they were built from. The simulator is
        // stopped only after that. Then the test directory and all it holds are removed, and
        // errors are ignored.
        m_workflows.reset();
        m_session.reset();
        m_sim.Stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Starts the simulator with a profile (a name in data/sim or a profile of its own) and connects.
    void Connect(const std::string& strProfile, std::vector<std::string> extra = {}) {
        // The simulator logs each request it receives to RequestLog and writes its state to
        // StateFile when signalled. Any extra arguments, such as fault switches, follow these.
        std::vector<std::string> args = {"--profile",  strProfile,    "--log-requests",
                                         RequestLog(), "--state-out", StateFile()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_sim.Start(args));
        // The first line the simulator prints is the pseudo-terminal's path, which becomes the
        // port name.
        const auto pty = m_sim.ReadLine();
        ASSERT_TRUE(pty);
        CONNECTREQUESTSTRUCT request;
        request.strPortName = *pty;
        request.dwBaud = 1200;
        m_flags.m_bRun.store(true); // as the worker start does
        ASSERT_TRUE(m_session->ConnectWorker(request));
        ASSERT_TRUE(m_session->IsSdi12());
        // Messages from the connect are dropped so that checks see only what the workflow under
        // test posted. The run flag is raised again so the next worker starts running, whatever
        // the connect left in it.
        m_listener.Clear();
        m_flags.m_bRun.store(true);
    }
    void ConnectWith(const nlohmann::json& profile, std::vector<std::string> extra = {}) {
        // A test's own profile is saved to the test directory and passed to the simulator by path,
        // just as the named profiles are.
        const fs::path path = m_dir / "probe.json";
        std::ofstream(path) << profile.dump();
        Connect(path.string(), std::move(extra));
    }

    bool Read(ESdi12Family eFamily) {
        READREQUESTSTRUCT request;
        // Sensors and address are the two groups asked for, and they become the two EV_PAGE_VALUES
        // messages of a successful read.
        request.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_ADDRESS;
        m_flags.m_bRun.store(true);
        return m_workflows->ReadWorker(request, eFamily);
    }

    std::vector<SDI12SENSORRECORDSTRUCT> Records() {
        std::vector<SDI12SENSORRECORDSTRUCT> records;
        // Only sensor-record messages that carry an SDI12SENSORRECORDSTRUCT count; all others are
        // skipped.
        for (const REPORTSTRUCT& posted : m_listener.All(EV_SENSOR_RECORD))
            if (const auto* p = posted.ValueAs<SDI12SENSORRECORDSTRUCT>())
                records.push_back(*p);
        return records;
    }
    const SDI12SENSORRECORDSTRUCT* Record(std::uint8_t byAddress) {
        // The records are kept in m_records so the returned pointer stays valid until the next
        // Record call. A pointer must not be used after a second call.
        m_records = Records();
        const auto it =
            std::find_if(m_records.begin(), m_records.end(),
                         [&](const SDI12SENSORRECORDSTRUCT& r) { return r.sensor.byAddress == byAddress; });
        // Null when no row with that address was posted, which is why tests assert against null
        // before reading fields.
        return it != m_records.end() ? &*it : nullptr;
    }
    std::vector<int> Addresses() {
        std::vector<int> addresses;
        for (const SDI12SENSORRECORDSTRUCT& record : Records())
            addresses.push_back(record.sensor.byAddress);
        // Sorted so the comparison does not depend on the order in which rows were posted.
        std::sort(addresses.begin(), addresses.end());
        return addresses;
    }
    // The failure texts shown, as string identifiers.
    std::vector<std::intptr_t> Boxes() {
        std::vector<std::intptr_t> ids;
        // Each message box carries its string identifier in w, so tests compare the result against
        // IDS_ constants.
        for (const REPORTSTRUCT& posted : m_listener.All(EV_MESSAGE_BOX))
            ids.push_back(posted.w);
        return ids;
    }
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        // Each log line holding " command=" contributes the text after it, nine characters on.
        // Other lines are skipped, and a missing log gives no commands.
        std::ifstream in(RequestLog());
        for (std::string strLine; std::getline(in, strLine);)
            if (const auto nPos = strLine.find(" command="); nPos != std::string::npos)
                commands.push_back(strLine.substr(nPos + 9));
        return commands;
    }
    long CountOf(const std::string& strCommand) const {
        const auto commands = Commands();
        // Counts exact matches only, so "0XA01!" does not count a longer write that begins with
        // the same letters.
        return std::count(commands.begin(), commands.end(), strCommand);
    }
    nlohmann::json State() {
        // The old state file is removed first, so only a file written after this SIGUSR1 can be
        // read.
        std::error_code ec;
        fs::remove(StateFile(), ec);
        if (!m_sim.Signal(SIGUSR1))
            return {};
        // Polls every 5 ms for up to 3 s. A failed signal or a timeout returns null JSON. A file
        // that does not parse gives a discarded value. Either result fails a later is_object
        // check.
        for (const auto tEnd = std::chrono::steady_clock::now() + 3s;
             std::chrono::steady_clock::now() < tEnd;) {
            if (fs::exists(StateFile()))
                return nlohmann::json::parse(ReadText(StateFile()), nullptr, false);
            std::this_thread::sleep_for(5ms);
        }
        return {};
    }

    std::string RequestLog() const { return (m_dir / "requests.log").string(); }
    std::string StateFile() const { return (m_dir / "state.json").string(); }

    fs::path m_dir;
    CControllerFlags m_flags;
    CRecordingListener m_listener;
    CSimProcess m_sim;
    std::unique_ptr<CProbeSession> m_session;
    std::unique_ptr<CSdi12Workflows> m_workflows;
    std::vector<SDI12SENSORRECORDSTRUCT> m_records;
};

// Named profiles are taken from the source tree's data/sim directory.
const std::string TAMLET = VENDRIX_SOURCE_DIR "/data/sim/tamlet.json";
const std::string XKRE = VENDRIX_SOURCE_DIR "/data/sim/xkre.json";

} // namespace

TEST_F(Sdi12WorkflowsTest, TamletReadGivesEachLevelsRowsAsTheProbeHoldsThem) {
    Connect(TAMLET);
    ASSERT_TRUE(Read(ESdi12Family::Tamlet));

    // Four levels give moisture rows 1 to 4, salinity rows 65 to 68 and temperature rows 129 to
    // 132, each group starting 64 above the one before.
    EXPECT_EQ(Addresses(), (std::vector<int>{1, 2, 3, 4, 65, 66, 67, 68, 129, 130, 131, 132}));
    for (const char* szKind : {"XA", "XW", "XE", "XT"})
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(CountOf("0" + std::string(szKind) + "0" + std::to_string(i) + "!"), 1) << szKind << i;

    // Level 1 reports six values: its depth is the probe's and may be written back.
    const auto* pMoisture = Record(1);
    ASSERT_NE(pMoisture, nullptr);
    // The expected counts and coefficients are the level-1 values stored in the named profile.
    EXPECT_EQ(pMoisture->sensor.wAirCount, 30980);
    EXPECT_EQ(pMoisture->sensor.wWaterCount, 2520);
    EXPECT_FLOAT_EQ(pMoisture->sensor.fA, 0.1957f);
    EXPECT_FLOAT_EQ(pMoisture->sensor.fC, 0.02852f);
    // With six equation values, the fourth is the moisture D and the sixth is the depth, which is
    // why this depth of 10 is editable.
    EXPECT_FLOAT_EQ(pMoisture->sensor.fD, 0.5f);
    EXPECT_FLOAT_EQ(pMoisture->sensor.fDepth, 10.0f);
    EXPECT_TRUE(pMoisture->bDepthEditable);
    EXPECT_EQ(pMoisture->sensor.byRecordLength, 24);
    EXPECT_EQ(pMoisture->sensor.byOpaque, 4);

    const auto* pSalinity = Record(65);
    ASSERT_NE(pSalinity, nullptr);
    // A salinity row takes A as 1 and C as 0, and only its D comes from the probe: here the fifth
    // of level 1's six values.
    EXPECT_EQ(pSalinity->sensor.bySensorType, SENSOR_TYPE_SALINITY);
    EXPECT_EQ(pSalinity->sensor.wAirCount, 28410);
    EXPECT_EQ(pSalinity->sensor.wWaterCount, 2230);
    EXPECT_FLOAT_EQ(pSalinity->sensor.fA, 1.0f);
    EXPECT_FLOAT_EQ(pSalinity->sensor.fC, 0.0f);
    EXPECT_FLOAT_EQ(pSalinity->sensor.fD, 0.25f);

    const auto* pTemperature = Record(129);
    ASSERT_NE(pTemperature, nullptr);
    EXPECT_EQ(pTemperature->sensor.byRecordLength, 20);
    // A temperature row maps the level's two temperature values to A and C, fixes B at 1 and
    // leaves D as NaN.
    EXPECT_FLOAT_EQ(pTemperature->sensor.fA, 0.0625f);
    EXPECT_FLOAT_EQ(pTemperature->sensor.fB, 1.0f);
    EXPECT_FLOAT_EQ(pTemperature->sensor.fC, -40.0f);
    EXPECT_TRUE(std::isnan(pTemperature->sensor.fD));

    // Level 3 sends five values (no depth), level 4 three (no D either): the depth becomes
    // 10 x level + 5 and cannot be edited.
    const auto* pThird = Record(3);
    // Depth is 10 times the zero-based level index plus 5. Level 3 has index 2, giving 25, and
    // level 4 has index 3, giving 35.
    ASSERT_NE(pThird, nullptr);
    EXPECT_FLOAT_EQ(pThird->sensor.fDepth, 25.0f);
    EXPECT_FALSE(pThird->bDepthEditable);
    // The fourth of five values still gives a moisture D, here 0. Level 4's three values leave D
    // as NaN for both its moisture row and its salinity row, address 68.
    EXPECT_FLOAT_EQ(pThird->sensor.fD, 0.0f);
    const auto* pFourth = Record(4);
    ASSERT_NE(pFourth, nullptr);
    EXPECT_FLOAT_EQ(pFourth->sensor.fDepth, 35.0f);
    EXPECT_TRUE(std::isnan(pFourth->sensor.fD));
    ASSERT_NE(Record(68), nullptr);
    EXPECT_TRUE(std::isnan(Record(68)->sensor.fD));

    // A single EV_READ_FINISHED with w 1 marks this read's success; the failed reads in the mix
    // test post w 0.
    const auto finished = m_listener.All(EV_READ_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].w, 1);
    EXPECT_EQ(finished[0].l, 0);
    const auto values = m_listener.All(EV_PAGE_VALUES);
    EXPECT_EQ(values.size(), 2u); // the address and the sensors with their count
}

TEST_F(Sdi12WorkflowsTest, TamletSensorMixesDecideRowsOrFailTheRead) {
    struct CASESTRUCT {
        int nMoisture, nSalinity, nTemperature;
        bool bRead;
        std::intptr_t nFailure;
        std::vector<int> addresses;
    };
    // Each case gives moisture, salinity and temperature group sizes, whether the read succeeds,
    // the message box on failure and the rows expected. In these cases a non-empty salinity or
    // temperature group must match the moisture count, while an empty group is accepted.
    const CASESTRUCT cases[] = {
        {6, 6, 0, true, 0, {1, 2, 3, 4, 5, 6, 65, 66, 67, 68, 69, 70}},
        {6, 5, 0, false, IDS_SDI12_UNEXPECTED_SALINITY, {}},
        {2, 0, 1, false, IDS_SDI12_UNEXPECTED_TEMPERATURE, {}},
        {2, 0, 0, true, 0, {1, 2}},
    };
    for (const CASESTRUCT& testCase : cases) {
        SCOPED_TRACE(testing::Message()
                     << testCase.nMoisture << "/" << testCase.nSalinity << "/" << testCase.nTemperature);
        // Calling TearDown then SetUp gives each case a fresh directory, simulator, session and
        // listener.
        TearDown();
        SetUp();
        ConnectWith(TamletProfile(testCase.nMoisture, testCase.nSalinity, testCase.nTemperature));
        EXPECT_EQ(Read(ESdi12Family::Tamlet), testCase.bRead);
        EXPECT_EQ(Addresses(), testCase.addresses);
        if (testCase.bRead) {
            EXPECT_TRUE(Boxes().empty());
            std::vector<std::intptr_t> levels;
            // One progress message is posted per level, with w the zero-based level index, so six
            // levels run from 0 to 5.
            for (const REPORTSTRUCT& progress : m_listener.All(EV_PROGRESS_READING_SENSOR))
                levels.push_back(progress.w);
            EXPECT_EQ(levels.size(), static_cast<std::size_t>(testCase.nMoisture));
            EXPECT_EQ(levels.front(), 0);
            EXPECT_EQ(levels.back(), testCase.nMoisture - 1);
        } else {
            EXPECT_EQ(Boxes(), std::vector<std::intptr_t>{testCase.nFailure});
            // The mix is judged before any level query. A failed read therefore sends none, and it
            // posts a single finish with w 0.
            EXPECT_EQ(CountOf("0XA01!"), 0); // nothing of a level is asked for
            ASSERT_EQ(m_listener.All(EV_READ_FINISHED).size(), 1u);
            EXPECT_EQ(m_listener.All(EV_READ_FINISHED)[0].w, 0);
        }
    }
}

TEST_F(Sdi12WorkflowsTest, AProbeWrittenElsewhereReadsAsItHoldsIt) {
    // Three levels written by other software: equations of 3, 5 and 6 values, the depth on the last.
    nlohmann::json profile = TamletProfile(3, 3, 0);
    // Equations of three, five and six values exercise the layout A, B, C, moisture D, salinity D,
    // depth. A missing position gives NaN for that D, or the computed depth.
    profile["sdi12"]["levels"][0]["equation"] = {0.25, 0.5, -0.75};
    profile["sdi12"]["levels"][1]["equation"] = {0.125, 0.5, 0.03125, 1.5, -2.5};
    profile["sdi12"]["levels"][2]["equation"] = {0.375, 0.5, 0.0625, 0, 0.5, 42.5};
    ConnectWith(profile);
    ASSERT_TRUE(Read(ESdi12Family::Tamlet));

    struct EXPECTEDSTRUCT {
        int nAddress;
        float fA, fC, fD, fDepth;
        bool bEditable;
    };
    const float NaN = std::nanf("");
    // Worked for level 2: {0.125, 0.5, 0.03125, 1.5, -2.5} gives moisture A 0.125, C 0.03125 and D
    // 1.5, plus salinity D -2.5. Its depth is 10 x 1 + 5 = 15 and cannot be edited. Only level 3's
    // six values carry a depth, 42.5, which its salinity row shares.
    const EXPECTEDSTRUCT expected[] = {
        {1, 0.25f, -0.75f, NaN, 5.0f, false},    {2, 0.125f, 0.03125f, 1.5f, 15.0f, false},
        {3, 0.375f, 0.0625f, 0.0f, 42.5f, true}, {65, 1.0f, 0.0f, NaN, 5.0f, false},
        {66, 1.0f, 0.0f, -2.5f, 15.0f, false},   {67, 1.0f, 0.0f, 0.5f, 42.5f, false},
    };
    for (const EXPECTEDSTRUCT& e : expected) {
        SCOPED_TRACE(e.nAddress);
        const auto* pRecord = Record(static_cast<std::uint8_t>(e.nAddress));
        ASSERT_NE(pRecord, nullptr);
        EXPECT_FLOAT_EQ(pRecord->sensor.fA, e.fA);
        EXPECT_FLOAT_EQ(pRecord->sensor.fC, e.fC);
        // NaN never compares equal, so an expected NaN is checked with isnan instead.
        if (std::isnan(e.fD)) {
            EXPECT_TRUE(std::isnan(pRecord->sensor.fD));
        } else {
            EXPECT_FLOAT_EQ(pRecord->sensor.fD, e.fD);
        }
        EXPECT_FLOAT_EQ(pRecord->sensor.fDepth, e.fDepth);
        EXPECT_EQ(pRecord->bDepthEditable, e.bEditable);
    }
}

TEST_F(Sdi12WorkflowsTest, AirCountsAreAskedTwentyFiveTimesBeforeTheReadFails) {
    struct CASESTRUCT {
        const char* szFault;
        bool bRead;
        long nAsked;
    };
    // A level whose counts come on the fourth look is read; one that never has them fails after
    // exactly 25 looks, and nothing after that level is asked.
    const CASESTRUCT cases[] = {{"2:3", true, 4}, {"2", false, 25}};
    for (const CASESTRUCT& testCase : cases) {
        SCOPED_TRACE(testCase.szFault);
        TearDown();
        SetUp();
        // The fault is handed to the simulator through --sdi12-fail-air. Both cases target level
        // 2, so 0XA02! is the query that gets counted.
        Connect(TAMLET, {"--sdi12-fail-air", testCase.szFault});
        EXPECT_EQ(Read(ESdi12Family::Tamlet), testCase.bRead);
        EXPECT_EQ(CountOf("0XA02!"), testCase.nAsked);
        if (!testCase.bRead) {
            EXPECT_EQ(Boxes(), std::vector<std::intptr_t>{IDS_SDI12_AIR});
            // Neither level 2's water query nor level 3's air query follows the failure.
            EXPECT_EQ(CountOf("0XW02!"), 0);
            EXPECT_EQ(CountOf("0XA03!"), 0);
        }
    }
}

TEST_F(Sdi12WorkflowsTest, XkreReadTakesEveryValueFromMeasurements) {
    Connect(XKRE);
    ASSERT_TRUE(Read(ESdi12Family::XkreXkru));

    // Six levels give moisture rows 1 to 6 and salinity rows 65 to 70, as with Tamlet. Temperature
    // starts at 161, however, and the single humidity row sits at 193.
    std::vector<int> expected;
    for (int i = 1; i <= 6; ++i)
        expected.push_back(i);
    for (int i = 65; i <= 70; ++i)
        expected.push_back(i);
    for (int i = 161; i <= 166; ++i)
        expected.push_back(i);
    expected.push_back(193);
    EXPECT_EQ(Addresses(), expected);

    const float depths[] = {10, 20, 30, 50, 70, 100};
    const float as[] = {0.1957f, 0.1957f, 0.1962f, 0.1962f, 0.1971f, 0.1971f};
    for (int i = 0; i < 6; ++i) {
        const auto* pMoisture = Record(static_cast<std::uint8_t>(i + 1));
        ASSERT_NE(pMoisture, nullptr);
        // Moisture rows of this family carry air 65535, water 0 and a depth that cannot be edited,
        // since every value is taken from measurements.
        EXPECT_EQ(pMoisture->sensor.wAirCount, 65535);
        EXPECT_EQ(pMoisture->sensor.wWaterCount, 0);
        EXPECT_FLOAT_EQ(pMoisture->sensor.fDepth, depths[i]);
        EXPECT_FLOAT_EQ(pMoisture->sensor.fA, as[i]);
        EXPECT_FALSE(pMoisture->bDepthEditable);
    }
    EXPECT_FLOAT_EQ(Record(3)->sensor.fB, 0.411f);
    EXPECT_FLOAT_EQ(Record(3)->sensor.fC, 0.0301f);
    EXPECT_EQ(Record(193)->sensor.bySensorType, SENSOR_TYPE_HUMIDITY);
    EXPECT_EQ(Record(193)->sensor.wAirCount, 0); // humidity keeps no counts in the utility
    EXPECT_EQ(Record(161)->sensor.bySensorType, SENSOR_TYPE_TEMPERATURE);
    EXPECT_FLOAT_EQ(Record(70)->sensor.fDepth, 100.0f);
    // The Tamlet commands are never sent to such a probe.
    EXPECT_EQ(CountOf("1XA01!"), 0);
}

TEST_F(Sdi12WorkflowsTest, AProbeOfNeitherFamilyIsToldAndReadsNothing) {
    Connect(TAMLET);
    // Commands are counted before the read so the check below shows that the read sent none.
    const std::size_t nBefore = Commands().size();
    // The read still returns true. It also posts IDS_SDI12_SENSORS_NOT_READ and a finish whose l
    // is 1, and it posts no rows.
    EXPECT_TRUE(Read(ESdi12Family::Other));
    EXPECT_EQ(Boxes(), std::vector<std::intptr_t>{IDS_SDI12_SENSORS_NOT_READ});
    const auto finished = m_listener.All(EV_READ_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].l, 1);
    EXPECT_EQ(Commands().size(), nBefore);
    EXPECT_TRUE(Records().empty());
}

TEST_F(Sdi12WorkflowsTest, WrittenLevelsReachTheProbeAndReadBack) {
    Connect(TAMLET);
    ASSERT_TRUE(Read(ESdi12Family::Tamlet));
    // The rows just read are the starting point. Only the edited ones go into aSensors, while
    // aListRows carries the whole list.
    std::vector<SENSORINFOSTRUCT> rows;
    for (const SDI12SENSORRECORDSTRUCT& record : Records())
        rows.push_back(record.sensor);

    SDI12WRITEREQUESTSTRUCT request;
    request.eFamily = ESdi12Family::Tamlet;
    request.strSerialNumber = "TL040117";
    request.write.dwGroups = PROBECONFIG_SENSORS;
    // Levels 1 and 2 are marked depth-editable for this write.
    request.abyDepthEditable = {1, 2};
    // Level 1: new depth, equation and counts; level 2: only the salinity D; level 4: temperature.
    for (SENSORINFOSTRUCT& row : rows) {
        if (row.byAddress == 1) {
            row.fDepth = 12.5f;
            row.fA = 0.232f;
            row.fB = 0.41f;
            row.fC = -0.021f;
            // Level 1's air write carries both counts of the level: the new moisture 31500 and the
            // unchanged salinity 28410 read earlier for address 65. That gives "0XA01" + "31500" +
            // "28410" + "!".
            row.wAirCount = 31500;
            row.wWaterCount = 2600;
            request.write.config.sensors.aSensors.push_back(row);
        } else if (row.byAddress == 66) {
            row.fD = 0.375f;
            request.write.config.sensors.aSensors.push_back(row);
        } else if (row.byAddress == 132) {
            row.fA = 0.125f;
            row.fC = -39.5f;
            request.write.config.sensors.aSensors.push_back(row);
        }
    }
    // aListRows gives the write every row, so a changed sensor can be paired with the unchanged
    // sensors of its level.
    request.aListRows = rows;
    m_listener.Clear();
    m_flags.m_bRun.store(true);
    ASSERT_TRUE(m_workflows->WriteWorker(request));

    std::vector<std::intptr_t> written;
    for (const REPORTSTRUCT& posted : m_listener.All(EV_CONFIG_SENSOR_WRITTEN))
        written.push_back(posted.w);
    // One EV_CONFIG_SENSOR_WRITTEN is posted per changed row, with w its address, in row order.
    EXPECT_EQ(written, (std::vector<std::intptr_t>{1, 66, 132}));
    // Level 3 holds no change: nothing is written to it.
    const auto commands = Commands();
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](const std::string& c) {
        return c.starts_with("0X") && c.substr(4, 2) == "03" && c.size() > 7;
    }));
    EXPECT_EQ(CountOf("0XA013150028410!"), 1);

    // The saved state shows what the probe kept. The air and water pairs are [moisture, salinity].
    // Equation position 5 is the depth and position 4 the salinity D. Temperature position 1 is
    // the C of address 132.
    const nlohmann::json state = State();
    ASSERT_TRUE(state.is_object());
    const auto& levels = state["sdi12"]["levels"];
    EXPECT_EQ(levels[0]["air"], nlohmann::json({31500, 28410}));
    EXPECT_EQ(levels[0]["water"], nlohmann::json({2600, 2230}));
    EXPECT_FLOAT_EQ(levels[0]["equation"][5].get<float>(), 12.5f);
    EXPECT_FLOAT_EQ(levels[1]["equation"][4].get<float>(), 0.375f);
    EXPECT_FLOAT_EQ(levels[3]["temperature"][1].get<float>(), -39.5f);

    m_listener.Clear();
    // A second read over the same connection returns the written values.
    ASSERT_TRUE(Read(ESdi12Family::Tamlet));
    EXPECT_FLOAT_EQ(Record(1)->sensor.fDepth, 12.5f);
    EXPECT_FLOAT_EQ(Record(1)->sensor.fA, 0.232f);
    EXPECT_EQ(Record(1)->sensor.wAirCount, 31500);
    EXPECT_FLOAT_EQ(Record(66)->sensor.fD, 0.375f);
    EXPECT_FLOAT_EQ(Record(132)->sensor.fC, -39.5f);
}

TEST_F(Sdi12WorkflowsTest, ASalinityRowIsFoundByItsAddressWhateverTheMix) {
    // Rows as a restored file may leave them: three moisture sensors and the salinity sensor of
    // level 2 only. Counting rows would take the third moisture row's counts for it.
    ConnectWith(TamletProfile(3, 3, 0));
    // These rows are built by hand rather than read, and the only salinity row is address 66.
    SENSORINFOSTRUCT moisture;
    moisture.bySensorType = SENSOR_TYPE_MOISTURE;
    moisture.fA = 0.5f;
    moisture.fB = 0.25f;
    moisture.fC = 0.125f;
    std::vector<SENSORINFOSTRUCT> rows;
    for (std::uint8_t i = 1; i <= 3; ++i) {
        moisture.byAddress = i;
        moisture.wAirCount = static_cast<std::uint16_t>(30000 + i);
        moisture.wWaterCount = static_cast<std::uint16_t>(2000 + i);
        rows.push_back(moisture);
    }
    SENSORINFOSTRUCT salinity = moisture;
    salinity.bySensorType = SENSOR_TYPE_SALINITY;
    salinity.byAddress = 66;
    salinity.wAirCount = 27777;
    salinity.wWaterCount = 1777;
    rows.push_back(salinity);

    SDI12WRITEREQUESTSTRUCT request;
    request.eFamily = ESdi12Family::Tamlet;
    request.strSerialNumber = "TL060001";
    request.write.dwGroups = PROBECONFIG_SENSORS;
    // Only level 2's salinity row changes, so the write must take that level's moisture counts
    // from the row with address 2 (30002 and 2002). Each count is sent as five digits: air "30002"
    // then "27777", water "02002" then "01777".
    request.write.config.sensors.aSensors = {salinity};
    request.aListRows = rows;
    ASSERT_TRUE(m_workflows->WriteWorker(request));
    EXPECT_EQ(CountOf("0XA023000227777!"), 1);
    EXPECT_EQ(CountOf("0XW020200201777!"), 1);
}

TEST_F(Sdi12WorkflowsTest, AnotherSerialNumberOrNoAnswerWritesNothing) {
    struct CASESTRUCT {
        std::vector<std::string> extra;
        bool bSerialChanged;
        std::intptr_t nBox;
    };
    // Each case changes the simulator's behaviour partway through. A swapped serial number posts
    // EV_SERIAL_CHANGED with no message box. Silence shows IDS_SDI12_COMMUNICATION.
    const CASESTRUCT cases[] = {{{"--swap-serial-after", "2"}, true, 0},
                                {{"--mute-after", "2"}, false, IDS_SDI12_COMMUNICATION}};
    for (const CASESTRUCT& testCase : cases) {
        TearDown();
        SetUp();
        Connect(TAMLET, testCase.extra);
        SDI12WRITEREQUESTSTRUCT request;
        request.eFamily = ESdi12Family::Tamlet;
        request.strSerialNumber = "TL040117";
        request.write.dwGroups = PROBECONFIG_SENSORS;
        SENSORINFOSTRUCT row;
        row.bySensorType = SENSOR_TYPE_MOISTURE;
        row.byAddress = 1;
        request.write.config.sensors.aSensors = {row};
        request.aListRows = {row};
        // Either way, WriteWorker returns false and posts one EV_WRITE_FINISHED with both w and l
        // at 0.
        EXPECT_FALSE(m_workflows->WriteWorker(request));
        EXPECT_EQ(m_listener.All(EV_SERIAL_CHANGED).size(), testCase.bSerialChanged ? 1u : 0u);
        EXPECT_EQ(Boxes(),
                  testCase.nBox ? std::vector<std::intptr_t>{testCase.nBox} : std::vector<std::intptr_t>{});
        const auto finished = m_listener.All(EV_WRITE_FINISHED);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].w, 0);
        EXPECT_EQ(finished[0].l, 0);
        const auto commands = Commands();
        // No command starting "0XA01" is logged, so level 1's air counts were neither queried nor
        // written.
        EXPECT_TRUE(std::none_of(commands.begin(), commands.end(),
                                 [](const std::string& c) { return c.starts_with("0XA01"); }));
    }
}

TEST_F(Sdi12WorkflowsTest, SensorTestShowsTheMeasuredValuesOfTheSelectedSensors) {
    struct CASESTRUCT {
        ESdi12Family eFamily;
        std::string strProfile;
        std::vector<std::uint8_t> selection;
        std::vector<std::pair<int, float>> expected;
    };
    const CASESTRUCT cases[] = {
        {ESdi12Family::Tamlet, TAMLET, {}, {{1, 26.2f}, {4, 33.1f}, {65, 0.52f}, {132, 15.8f}}},
        {ESdi12Family::Tamlet, TAMLET, {2, 130}, {{2, 30.7f}, {130, 16.5f}}},
        {ESdi12Family::XkreXkru, XKRE, {}, {{1, 24.8f}, {6, 33.0f}, {70, 0.63f}, {166, 16.6f}, {193, 64.5f}}},
    };
    for (const CASESTRUCT& testCase : cases) {
        SCOPED_TRACE(testCase.strProfile);
        TearDown();
        SetUp();
        Connect(testCase.strProfile);
        SDI12QUERYREQUESTSTRUCT request;
        request.eFamily = testCase.eFamily;
        request.abySelection = testCase.selection;
        if (testCase.selection.empty()) {
            // Without a selection the group counts are set by hand: four of each group for Tamlet,
            // or six for Xkre plus one humidity sensor.
            request.nMoisture = testCase.eFamily == ESdi12Family::Tamlet ? 4 : 6;
            request.nSalinity = request.nMoisture;
            request.nTemperature = request.nMoisture;
            request.nHumidity = testCase.eFamily == ESdi12Family::Tamlet ? 0 : 1;
        } else {
            // With a selection, CountAddresses derives the group counts from the chosen addresses.
            request.CountAddresses(testCase.selection);
        }
        // Stop once the last group of a cycle came: the cycle's values are all there.
        m_listener.React([this](const REPORTSTRUCT& posted) {
            if (posted.nId == EV_SENSORTEST_READING)
                m_flags.m_bStopRequest.store(true); // the stop button, pressed once a value came
        });
        // The flag is cleared before the worker starts, so a flag left over from the previous case
        // cannot end the query at once.
        m_flags.m_bStopRequest.store(false);
        // QueryWorker runs on its own thread and is joined before any check, so the listener's
        // messages are complete.
        std::thread worker([&] { m_workflows->QueryWorker(request); });
        worker.join();
        EXPECT_EQ(m_listener.All(EV_SENSORTEST_ABORTED).size(), 1u);

        const auto readings = m_listener.All(EV_SENSORTEST_READING);
        ASSERT_FALSE(readings.empty());
        for (const auto& [nAddress, fValue] : testCase.expected) {
            const auto it = std::find_if(readings.begin(), readings.end(),
                                         [&](const REPORTSTRUCT& p) { return p.w == nAddress; });
            // Addresses above 64 belong to later groups, which may not have arrived before the
            // stop. Moisture values must always be present.
            if (it == readings.end() && nAddress > 64)
                continue; // stopped before that group: the values that came are checked
            ASSERT_NE(it, readings.end()) << nAddress;
            const auto* pValue = it->ValueAs<float>();
            ASSERT_NE(pValue, nullptr);
            EXPECT_FLOAT_EQ(*pValue, fValue) << nAddress;
        }
        if (!testCase.selection.empty()) {
            // With a selection, no reading may come from an address outside it.
            for (const REPORTSTRUCT& reading : readings) {
                EXPECT_NE(std::find(testCase.selection.begin(), testCase.selection.end(), reading.w),
                          testCase.selection.end());
            }
        }
    }
}

TEST_F(Sdi12WorkflowsTest, TamletNormalisationReadsBackWhatTheProbeMeasured) {
    Connect(TAMLET);
    SDI12QUERYREQUESTSTRUCT request;
    // The configuration-page target with bWater set asks for raw water readings of four moisture
    // and four salinity sensors.
    request.eTarget = EQueryTarget::ConfigurationPage;
    request.eFamily = ESdi12Family::Tamlet;
    request.bWater = true;
    request.nMoisture = 4;
    request.nSalinity = 4;
    m_workflows->QueryWorker(request);

    // The probe is asked once as a whole with "0XW!", without a level number.
    EXPECT_EQ(CountOf("0XW!"), 1);
    std::vector<std::pair<std::intptr_t, std::intptr_t>> readings;
    for (const REPORTSTRUCT& posted : m_listener.All(EV_CONFIG_RAW_READING))
        readings.emplace_back(posted.w, posted.l);
    // Readings arrive level by level, moisture before salinity, with w the address and l the raw
    // value the named profile produces.
    const std::vector<std::pair<std::intptr_t, std::intptr_t>> expected = {
        {1, 2498}, {65, 2207}, {2, 2511}, {66, 2240}, {3, 2540}, {67, 2225}, {4, 2519}, {68, 2228}};
    EXPECT_EQ(readings, expected);
    // The query ends by posting one EV_CONFIG_RAW_ABORTED.
    EXPECT_EQ(m_listener.All(EV_CONFIG_RAW_ABORTED).size(), 1u);
}
