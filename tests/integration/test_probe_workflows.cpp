// Read, write, auto-detect and the sensor queries of CProbeWorkflows against the real simulator on a
// pseudo-terminal. The window is a poster that records every message (and can act on one, as the
// window's thread would); the simulator's transcript tells which requests reached the probe.

#include "CRecordingListener.h"
#include "CSimProcess.h"
#include "SimTestProfile.h"

#include "controller/CClockRefreshWorker.h"
#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeSession.h"
#include "controller/CProbeWorkflows.h"
#include "resources/CStringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

// The window's side: records every message; an optional reaction runs on the poster's thread, as
// the window's answer to a message would arrive while the worker goes on.

template <typename T> const T* PayloadOf(const REPORTSTRUCT& posted) {
    return posted.ValueAs<T>();
}

template <typename T> const T* PayloadOf(const std::optional<REPORTSTRUCT>& posted) {
    return posted ? PayloadOf<T>(*posted) : nullptr;
}

// A transcript line "tid=0101 address=0102 payload=6B0001" as a short command: up to three leading
// letters, then the argument bytes in decimal when there are at most two ("k 0 1", "v 3", "P 0",
// "urt 99" for "urt" 'c').
std::string Command(const std::string& strLine) {
    const auto nPos = strLine.find("payload=");
    if (nPos == std::string::npos)
        return {};
    std::vector<std::uint8_t> payload;
    for (std::size_t i = nPos + 8; i + 1 < strLine.size(); i += 2)
        payload.push_back(static_cast<std::uint8_t>(std::stoi(strLine.substr(i, 2), nullptr, 16)));
    std::string strCommand;
    std::size_t i = 0;
    while (i < payload.size() && i < 3 && std::isalpha(payload[i]))
        strCommand += static_cast<char>(payload[i++]);
    if (payload.size() - i <= 2)
        for (; i < payload.size(); ++i)
            strCommand += " " + std::to_string(payload[i]);
    return strCommand;
}

using Commands = std::vector<std::string>;

Commands Join(std::initializer_list<Commands> parts) {
    Commands all;
    for (const Commands& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Commands SensorReads(int nCount) {
    Commands commands = {"dtg", "k 0 1"};
    for (int i = 1; i <= nCount; ++i)
        commands.push_back("k " + std::to_string(i) + " 1");
    return commands;
}

const Commands LOGGER_READS = {"can", "P 0", "ure", "unm", "urt 99", "urt 114",
                               "url", "b 2", "upl", "upd", "ups"};
const Commands NETWORK_READS = {"nus", "npw", "nis", "ncs", "nds", "nte", "ntd"};

class ProbeWorkflows : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("vendrix-workflows-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_session = std::make_unique<CProbeSession>(m_flags, m_listener, nullptr);
        m_workflows = std::make_unique<CProbeWorkflows>(*m_session);
    }
    void TearDown() override {
        m_listener.React(nullptr); // a reaction may refer to the test's own locals
        m_workflows.reset();
        m_session.reset();
        m_sim.Stop();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Starts the simulator with a profile (a name or a file) and connects to it at 9600 baud; the
    // transcript is then cut so that it holds what the workflows send.
    bool Connect(const std::string& strProfile) {
        m_transcript = m_dir / "transcript.txt";
        if (!m_sim.Start({"--profile", strProfile, "--transcript", m_transcript.string()}))
            return false;
        const std::string strPty = m_sim.ReadLine().value_or("");
        if (strPty.empty())
            return false;
        CONNECTREQUESTSTRUCT request;
        request.strPortName = strPty;
        request.dwBaud = 9600;
        request.settings.nRetries = 0;
        request.settings.nIdentTimeoutMs = 400;
        request.settings.nTimeoutMs = 1000;
        StartWorker();
        if (!m_session->ConnectWorker(request))
            return false;
        m_nSkip = Lines().size();
        m_listener.Clear();
        return true;
    }

    bool ConnectTestProbe(const std::string& strProfile) {
        const fs::path path = m_dir / "probe.json";
        std::ofstream(path) << strProfile;
        return Connect(path.string());
    }

    // As the worker start does.
    void StartWorker() {
        m_flags.m_bRun = true;
        m_flags.m_bStopRequest = false;
        m_flags.m_bTimeoutLatch = false;
    }

    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        std::ifstream in(m_transcript);
        for (std::string strLine; std::getline(in, strLine);)
            lines.push_back(strLine);
        return lines;
    }
    // Commands since the last call (or since the connection).
    Commands Sent() {
        const auto lines = Lines();
        Commands commands;
        for (std::size_t i = m_nSkip; i < lines.size(); ++i)
            commands.push_back(Command(lines[i]));
        m_nSkip = lines.size();
        return commands;
    }
    // The payload bytes of the latest request whose command is strCommand.
    std::vector<std::uint8_t> LastPayload(const std::string& strCommand) {
        const auto lines = Lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (Command(*it) != strCommand)
                continue;
            const std::string strHex = it->substr(it->find("payload=") + 8);
            std::vector<std::uint8_t> payload;
            for (std::size_t i = 0; i + 1 < strHex.size(); i += 2)
                payload.push_back(static_cast<std::uint8_t>(std::stoi(strHex.substr(i, 2), nullptr, 16)));
            return payload;
        }
        return {};
    }

    std::vector<SENSORINFOSTRUCT> SensorRecords() {
        std::vector<SENSORINFOSTRUCT> sensors;
        for (const REPORTSTRUCT& posted : m_listener.All(EV_SENSOR_RECORD))
            if (const auto* pSensor = PayloadOf<SENSORINFOSTRUCT>(posted))
                sensors.push_back(*pSensor);
        return sensors;
    }

    // The group of page values posted for eGroup.
    std::optional<PROBECONFIGSTRUCT> Group(EProbeConfigGroup eGroup) {
        for (const REPORTSTRUCT& posted : m_listener.All(EV_PAGE_VALUES))
            if (posted.w == eGroup)
                if (const auto* pConfig = PayloadOf<PROBECONFIGSTRUCT>(posted))
                    return *pConfig;
        return std::nullopt;
    }

    static READREQUESTSTRUCT LoggerRead() {
        READREQUESTSTRUCT request;
        request.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_CLOCK | PROBECONFIG_LOGGER |
                           PROBECONFIG_NETWORK | PROBECONFIG_INPUTS | PROBECONFIG_POWER | PROBECONFIG_ADDRESS;
        request.bProbeSupplyOption = true;
        request.bTelemetryOption = true;
        request.bBatterySolar = true;
        request.bHasInputsPage = true;
        request.bDuonOrKavri = true;
        return request;
    }

    fs::path m_dir;
    fs::path m_transcript;
    std::size_t m_nSkip = 0;
    CSimProcess m_sim;
    CControllerFlags m_flags;
    CRecordingListener m_listener;
    std::unique_ptr<CProbeSession> m_session;
    std::unique_ptr<CProbeWorkflows> m_workflows;
};

// ---------------------------------------------------------------------------------------------
// Read

TEST_F(ProbeWorkflows, ReadOfEveryLoggerPageAsksInOrderAndPostsTheDecodedValues) {
    ASSERT_TRUE(Connect("logger"));
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(LoggerRead()));

    EXPECT_EQ(Sent(), Join({{"e"},
                            SensorReads(12),
                            {"t", "i"},
                            LOGGER_READS,
                            NETWORK_READS,
                            {"gs 0", "gs 1"},
                            {"Gd 2", "gd 2", "v 0", "v 1", "v 2", "v 3", "gs 2", "upm"}}));

    // Twelve sensors in reading order, with the D only the extended format carries and the total
    // flag from the total-moisture list.
    const auto sensors = SensorRecords();
    ASSERT_EQ(sensors.size(), 12u);
    for (std::size_t i = 0; i < sensors.size(); ++i)
        EXPECT_EQ(sensors[i].byAddress, i + 1);
    EXPECT_EQ(sensors[0].bTotal, 1);
    EXPECT_FLOAT_EQ(sensors[0].fDepth, 10.0f);
    EXPECT_EQ(sensors[0].wWaterCount, 2480);
    EXPECT_EQ(sensors[0].wAirCount, 31250);
    EXPECT_TRUE(std::isnan(sensors[0].fD));
    EXPECT_EQ(sensors[2].byRecordLength, 28);
    EXPECT_FLOAT_EQ(sensors[2].fD, 0.0012f);
    EXPECT_EQ(sensors[4].bySensorType, 2);
    EXPECT_EQ(sensors[4].bTotal, 0);
    EXPECT_EQ(sensors[6].byRecordLength, 28); // a D of 0.0 is a D
    EXPECT_EQ(sensors[6].fD, 0.0f);
    EXPECT_EQ(sensors[8].byOpaque, 2);
    EXPECT_EQ(sensors[8].byRecordLength, 20);
    EXPECT_EQ(sensors[11].bySensorType, 3);

    const auto sensorGroup = Group(PROBECONFIG_SENSORS);
    ASSERT_TRUE(sensorGroup);
    EXPECT_EQ(sensorGroup->sensors.bySensorCount, 12);
    EXPECT_EQ(sensorGroup->sensors.abyTotalAddresses, (std::vector<std::uint8_t>{1, 2, 3, 4}));

    const auto clock = Group(PROBECONFIG_CLOCK);
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->clock.bClockRead);
    EXPECT_GE(clock->clock.dateTime.wYear, 2024);
    EXPECT_TRUE(clock->clock.bIntervalRead);
    EXPECT_EQ(clock->clock.interval.dwInterval, 900u);

    const auto logger = Group(PROBECONFIG_LOGGER);
    ASSERT_TRUE(logger);
    const INTERNETSETTINGSSTRUCT& internet = logger->logger.settings;
    EXPECT_EQ(internet.strLoggerId, "NORTHFIELD_03");
    EXPECT_EQ(internet.nConnectionTimeout, 60);
    EXPECT_EQ(internet.nResponseTimeout, 30);
    EXPECT_EQ(internet.strDestinationUrl, "ftp://northfield:field03@ftp.example.net/uploads/northfield");
    EXPECT_EQ(internet.byBaudRate, 5);
    EXPECT_EQ(internet.nUploadCount, 24);
    EXPECT_EQ(internet.nUptime, 3600);
    EXPECT_TRUE(logger->logger.bSampleOriginValid);
    EXPECT_EQ(internet.strUploadOrigin, "01-Jan-2024_00:00:00");

    const auto network = Group(PROBECONFIG_NETWORK);
    ASSERT_TRUE(network);
    EXPECT_EQ(network->network.settings.strUsername, "telemetry");
    EXPECT_EQ(network->network.settings.strPassword, "field03");
    EXPECT_EQ(network->network.settings.strInit, "AT+CGDCONT=1,\"IP\",\"internet.example\"");
    EXPECT_EQ(network->network.settings.strConnectResponse, "CONNECT");
    EXPECT_EQ(network->network.settings.strTelemDisable, "AT+CNMI=0,0");

    const auto inputs = Group(PROBECONFIG_INPUTS);
    ASSERT_TRUE(inputs);
    EXPECT_TRUE(inputs->inputs.bPulseRead && inputs->inputs.bTemperatureRead);
    EXPECT_EQ(inputs->inputs.settings.byP2Type, PULSE_TYPE_FLOW);
    EXPECT_FLOAT_EQ(inputs->inputs.settings.fP1Pulse, 0.2f);
    EXPECT_FLOAT_EQ(inputs->inputs.settings.fT2Depth, 45.0f);

    const auto power = Group(PROBECONFIG_POWER);
    ASSERT_TRUE(power);
    EXPECT_FLOAT_EQ(power->power.fSupplyVoltage, 12.6f);
    EXPECT_FLOAT_EQ(power->power.supply.fDisableProbe, 8.0f);
    EXPECT_FLOAT_EQ(power->power.supply.fEnableProbe, 8.5f);
    EXPECT_FLOAT_EQ(power->power.supply.fDisableTelem, 11.0f);
    EXPECT_FLOAT_EQ(power->power.aVoltages[1].fMinimum, 6.0f);
    EXPECT_FLOAT_EQ(power->power.fSolarCharge, 320.0f);
    EXPECT_EQ(power->power.logFlags.bLogBatteryVoltage, 1);
    EXPECT_EQ(power->power.logFlags.bLogSolarCharge, 0);
    EXPECT_EQ(power->power.byTransferMethod, 1);
    EXPECT_EQ(power->power.supply.bLowerThreshold, 0);

    const auto address = Group(PROBECONFIG_ADDRESS);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->address.probe.nAddress, 417);

    // Records first, then their group; read-finished last, with nothing rejected.
    const auto posted = m_listener.Posted();
    const auto itLastSensor = std::find_if(posted.rbegin(), posted.rend(),
                                           [](const REPORTSTRUCT& p) { return p.nId == EV_SENSOR_RECORD; });
    const auto itSensorGroup = std::find_if(posted.begin(), posted.end(), [](const REPORTSTRUCT& p) {
        return p.nId == EV_PAGE_VALUES && p.w == PROBECONFIG_SENSORS;
    });
    EXPECT_LT(posted.rend() - itLastSensor - 1, itSensorGroup - posted.begin());
    ASSERT_EQ(posted.back().nId, EV_READ_FINISHED);
    EXPECT_EQ(posted.back().w, 1);
    const auto* pRejected = PayloadOf<REJECTEDITEMSSTRUCT>(posted.back());
    ASSERT_NE(pRejected, nullptr);
    EXPECT_TRUE(pRejected->abySensors.empty() && pRejected->abyOutputs.empty());
    const auto progress = m_listener.All(EV_PROGRESS_READING_SENSOR);
    ASSERT_EQ(progress.size(), 12u);
    EXPECT_EQ(progress.back().w, 12);
    EXPECT_EQ(progress.back().l, 12);
}

TEST_F(ProbeWorkflows, ReadOfOutputsAndModbusTakesOnlyWellFormedRecords) {
    ASSERT_TRUE(ConnectTestProbe(simtest::TestProfile(9600)));
    READREQUESTSTRUCT request;
    request.dwGroups = PROBECONFIG_OUTPUTS | PROBECONFIG_MODBUS;
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(request));

    EXPECT_EQ(Sent(), (Commands{"e", "a 0", "a 1", "a 2", "b"}));
    const auto outputs = m_listener.All(EV_OUTPUT_RECORD);
    ASSERT_EQ(outputs.size(), 2u);
    const auto* pSecond = PayloadOf<SENSOROPINFOSTRUCT>(outputs[1]);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->byOutput, 2);
    EXPECT_EQ(pSecond->byAddress, 35);
    EXPECT_FLOAT_EQ(pSecond->fLowerCalib, -10.0f);
    EXPECT_FLOAT_EQ(pSecond->fErrorValue, 21.0f);
    const auto group = Group(PROBECONFIG_OUTPUTS);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->outputs.byOutputCount, 2);

    const auto modbus = Group(PROBECONFIG_MODBUS);
    ASSERT_TRUE(modbus);
    EXPECT_EQ(modbus->modbus.settings.byMode, 1);
    EXPECT_EQ(modbus->modbus.settings.byParity, 2);
    EXPECT_TRUE(modbus->modbus.bTurnaroundPresent);
    EXPECT_EQ(modbus->modbus.settings.wTurnaroundMs, 500);
    EXPECT_TRUE(modbus->modbus.bSampleDelayPresent);
    EXPECT_EQ(modbus->modbus.settings.dwSampleDelay, 60u);
}

TEST_F(ProbeWorkflows, ReadCancelledHalfWayStopsAtOnceAndIsNoSuccess) {
    ASSERT_TRUE(Connect("logger"));
    // The user cancels a time-out question while the fifth sensor arrives.
    m_listener.React([this](const REPORTSTRUCT& posted) {
        if (posted.nId == EV_SENSOR_RECORD && SensorRecords().size() == 5)
            m_flags.m_bRun = false;
    });
    StartWorker();
    EXPECT_FALSE(m_workflows->ReadWorker(LoggerRead()));

    const Commands sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "k 5 1");
    EXPECT_EQ(SensorRecords().size(), 5u);
    // Nothing half-read reaches the pages, and the window hears that the read failed.
    EXPECT_FALSE(Group(PROBECONFIG_SENSORS));
    EXPECT_FALSE(Group(PROBECONFIG_CLOCK));
    const auto finished = m_listener.Last(EV_READ_FINISHED);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->w, 0);
}

// ---------------------------------------------------------------------------------------------
// Write

TEST_F(ProbeWorkflows, WriteSendsOnlyWhatChangedAndTheProbeKeepsIt) {
    ASSERT_TRUE(Connect("logger"));
    READREQUESTSTRUCT read;
    read.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_CLOCK;
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(read));
    const auto sensorGroup = Group(PROBECONFIG_SENSORS);
    ASSERT_TRUE(sensorGroup);
    Sent();

    WRITEREQUESTSTRUCT write;
    write.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_CLOCK;
    write.bClockSupported = true;
    write.bIntervalSupported = true;
    write.bIntervalChanged = true;
    write.config.clock.interval.dwInterval = 600;
    SENSORINFOSTRUCT sensor = sensorGroup->sensors.aSensors[2]; // the one with a D
    sensor.fDepth = 45.0f;
    write.config.sensors.aSensors = {sensor};
    write.config.sensors.abyTotalAddresses = sensorGroup->sensors.abyTotalAddresses;
    write.wNewAddress = 420; // 0x01A4
    m_listener.Clear();
    StartWorker();
    EXPECT_TRUE(m_workflows->WriteWorker(write));

    EXPECT_EQ(Sent(), (Commands{"e", "e", "I", "E 1 164", "k 0 1", "K", "dtc"}));
    // "K" repeats the sensor count, announces the record with D as 24 and carries the D.
    const auto record = LastPayload("K");
    ASSERT_EQ(record.size(), 30u);
    EXPECT_EQ(record[1], 12);
    EXPECT_EQ(record[2], 24);
    EXPECT_EQ(record[5], 3);
    EXPECT_EQ(LastPayload("dtc"), (std::vector<std::uint8_t>{'d', 't', 'c', 4, 1, 2, 3, 4}));

    const auto interval = m_listener.Last(EV_INTERVAL_SET);
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->w, 1);
    EXPECT_FALSE(m_listener.Last(EV_CLOCK_SET)); // the clock did not change
    const auto address = m_listener.Last(EV_ADDRESS_RESULT);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->w, 1);
    EXPECT_EQ(address->l, 420);
    const auto written = m_listener.All(EV_CONFIG_SENSOR_WRITTEN);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].w, 3);
    EXPECT_TRUE(m_listener.Last(EV_CONFIG_TOTAL_WRITTEN));
    const auto finished = m_listener.Last(EV_WRITE_FINISHED);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->w, 1);
    EXPECT_EQ(finished->l, 1);
    EXPECT_FALSE(m_listener.Last(EV_OUTPUTS_WRITTEN)); // the outputs page took no part

    // The read that follows a write shows what the probe now holds, at its new address.
    m_listener.Clear();
    read.dwGroups |= PROBECONFIG_ADDRESS;
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(read));
    const auto after = SensorRecords();
    ASSERT_EQ(after.size(), 12u);
    EXPECT_FLOAT_EQ(after[2].fDepth, 45.0f);
    EXPECT_FLOAT_EQ(after[2].fD, 0.0012f);
    EXPECT_FLOAT_EQ(after[1].fDepth, 20.0f);
    EXPECT_EQ(Group(PROBECONFIG_CLOCK)->clock.interval.dwInterval, 600u);
    EXPECT_EQ(Group(PROBECONFIG_ADDRESS)->address.probe.nAddress, 420);
}

TEST_F(ProbeWorkflows, RejectedSensorAndOutputAreReportedAndTheWriteGoesOn) {
    // The test probe refuses "K" for sensor 35; its second output refuses "A".
    std::string strProfile = simtest::TestProfile(9600);
    const std::string strOutput2 = "{\"output\": 2,";
    strProfile.replace(strProfile.find(strOutput2), strOutput2.size(),
                       "{\"output\": 2, \"rejectWrite\": true,");
    ASSERT_TRUE(ConnectTestProbe(strProfile));
    READREQUESTSTRUCT read;
    read.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_OUTPUTS;
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(read));
    const auto sensors = Group(PROBECONFIG_SENSORS);
    const auto outputs = Group(PROBECONFIG_OUTPUTS);
    ASSERT_TRUE(sensors && outputs);
    ASSERT_EQ(sensors->sensors.aSensors.size(), 3u);
    ASSERT_EQ(outputs->outputs.aOutputs.size(), 2u);
    Sent();

    WRITEREQUESTSTRUCT write;
    write.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_OUTPUTS;
    write.config.sensors.aSensors = {sensors->sensors.aSensors[2], sensors->sensors.aSensors[0]};
    write.config.sensors.abyTotalAddresses = {33};
    write.config.outputs.aOutputs = outputs->outputs.aOutputs;
    m_listener.Clear();
    StartWorker();
    EXPECT_FALSE(m_workflows->WriteWorker(write));

    EXPECT_EQ(Sent(), (Commands{"e", "k 0 1", "K", "K", "dtc 1 33", "a 0", "A", "A"}));
    const auto written = m_listener.All(EV_CONFIG_SENSOR_WRITTEN);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].w, 33);
    EXPECT_TRUE(m_listener.Last(EV_CONFIG_TOTAL_WRITTEN));
    const auto outputWritten = m_listener.All(EV_OUTPUT_WRITTEN);
    ASSERT_EQ(outputWritten.size(), 1u);
    EXPECT_EQ(outputWritten[0].w, 1);
    EXPECT_EQ(outputWritten[0].l, 33);

    const auto outputsDone = m_listener.Last(EV_OUTPUTS_WRITTEN);
    ASSERT_TRUE(outputsDone);
    EXPECT_EQ(outputsDone->w, 0);
    const auto finished = m_listener.Last(EV_WRITE_FINISHED);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->w, 0); // the sensors step did not succeed
    EXPECT_EQ(finished->l, 1); // there was no address to set
    const auto* pRejected = PayloadOf<REJECTEDITEMSSTRUCT>(finished);
    ASSERT_NE(pRejected, nullptr);
    EXPECT_EQ(pRejected->abySensors, (std::vector<std::uint8_t>{35}));
    EXPECT_EQ(pRejected->abyOutputs, (std::vector<std::uint8_t>{2}));
    // Outputs-written comes first and carries the same lists.
    const auto posted = m_listener.Posted();
    EXPECT_EQ(posted.back().nId, EV_WRITE_FINISHED);
    EXPECT_EQ(posted[posted.size() - 2].nId, EV_OUTPUTS_WRITTEN);
}

// The groups go out in one fixed order whichever of them take part: the clock, the address, the
// sensors, the outputs, then the pages.
TEST_F(ProbeWorkflows, WriteSendsTheGroupsInTheirOrder) {
    ASSERT_TRUE(ConnectTestProbe(simtest::TestProfile(9600)));
    READREQUESTSTRUCT read;
    read.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_OUTPUTS | PROBECONFIG_MODBUS | PROBECONFIG_CLOCK;
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(read));
    const auto sensors = Group(PROBECONFIG_SENSORS);
    const auto outputs = Group(PROBECONFIG_OUTPUTS);
    const auto modbus = Group(PROBECONFIG_MODBUS);
    ASSERT_TRUE(sensors && outputs && modbus);
    Sent();

    WRITEREQUESTSTRUCT write;
    write.dwGroups = read.dwGroups;
    write.bIntervalSupported = true;
    write.bIntervalChanged = true;
    write.config.clock.interval.dwInterval = 600;
    write.wNewAddress = 420;
    write.config.sensors.aSensors = {sensors->sensors.aSensors[0]};
    write.config.sensors.abyTotalAddresses = sensors->sensors.abyTotalAddresses;
    write.config.outputs.aOutputs = {outputs->outputs.aOutputs[0]};
    write.config.modbus = modbus->modbus;
    StartWorker();
    EXPECT_TRUE(m_workflows->WriteWorker(write));
    EXPECT_EQ(Sent(), (Commands{"e", "e", "I", "E 1 164", "k 0 1", "K", "dtc 1 33", "a 0", "A", "B"}));
}

TEST_F(ProbeWorkflows, WriteOfLoggerNetworkInputsAndPowerSendsChangedFieldsOnly) {
    ASSERT_TRUE(Connect("logger"));
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(LoggerRead()));
    PROBECONFIGSTRUCT values;
    values.logger = Group(PROBECONFIG_LOGGER)->logger;
    values.network = Group(PROBECONFIG_NETWORK)->network;
    values.inputs = Group(PROBECONFIG_INPUTS)->inputs;
    values.power = Group(PROBECONFIG_POWER)->power;
    Sent();

    WRITEREQUESTSTRUCT write;
    write.dwGroups = PROBECONFIG_LOGGER | PROBECONFIG_NETWORK | PROBECONFIG_INPUTS | PROBECONFIG_POWER;
    write.config = values;
    write.bDuonOrKavri = true;
    write.bHasInputsPage = true;
    write.bTelemetryShown = true;
    write.config.logger.settings.nResponseTimeout = 45;
    write.bResponseTimeoutChanged = true;
    write.config.logger.settings.nUploadCount = 48;
    write.bSampleCountChanged = true;
    write.config.network.settings.strConnect = "ATD*99***1#";
    write.bConnectChanged = true;
    write.config.power.supply.fEnableProbe = 9.0f;
    write.bEnableProbeChanged = true;
    write.config.power.supply.bLowerThreshold = 1;
    write.bLowerThresholdChanged = true;
    StartWorker();
    EXPECT_TRUE(m_workflows->WriteWorker(write));

    EXPECT_EQ(Sent(), (Commands{"e", "URT", "UPL 0 48", "NCS", "Gs", "Gs", "V", "UPM 65"}));
    const auto* pDone = PayloadOf<REJECTEDITEMSSTRUCT>(m_listener.Last(EV_WRITE_FINISHED));
    ASSERT_NE(pDone, nullptr);
    EXPECT_FALSE(pDone->bCutShort);

    // The next read finds exactly those values; the rest is as it was.
    m_listener.Clear();
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(LoggerRead()));
    const auto logger = Group(PROBECONFIG_LOGGER);
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger->logger.settings.nResponseTimeout, 45);
    EXPECT_EQ(logger->logger.settings.nConnectionTimeout, 60);
    EXPECT_EQ(logger->logger.settings.nUploadCount, 48);
    EXPECT_EQ(Group(PROBECONFIG_NETWORK)->network.settings.strConnect, "ATD*99***1#");
    EXPECT_EQ(Group(PROBECONFIG_NETWORK)->network.settings.strConnectResponse, "CONNECT");
    const auto power = Group(PROBECONFIG_POWER);
    ASSERT_TRUE(power);
    EXPECT_FLOAT_EQ(power->power.supply.fEnableProbe, 9.0f);
    EXPECT_FLOAT_EQ(power->power.supply.fDisableProbe, 8.0f);
    EXPECT_EQ(power->power.byTransferMethod, 0x41); // the other bits stay as they were
    EXPECT_EQ(power->power.supply.bLowerThreshold, 1);
    const auto inputs = Group(PROBECONFIG_INPUTS);
    ASSERT_TRUE(inputs);
    EXPECT_FLOAT_EQ(inputs->inputs.settings.fP1Pulse, 0.2f);
    EXPECT_FLOAT_EQ(inputs->inputs.settings.fT1Depth, 15.0f);
}

TEST_F(ProbeWorkflows, WriteEndedInThePageStepsSaysItWasCutShort) {
    // The page steps have no result of their own: a restore must still learn that the logger step
    // was given up (as the window's Cancel of its time-out question does) and nothing after it sent.
    ASSERT_TRUE(Connect("logger"));
    StartWorker();
    ASSERT_TRUE(m_workflows->ReadWorker(LoggerRead()));
    PROBECONFIGSTRUCT values;
    values.logger = Group(PROBECONFIG_LOGGER)->logger;
    values.network = Group(PROBECONFIG_NETWORK)->network;
    Sent();
    m_listener.React([this](const REPORTSTRUCT& posted) {
        if (posted.nId == EV_PROGRESS_TEXT && posted.w == IDS_WRITING_LOGGER)
            m_flags.m_bRun = false;
    });
    WRITEREQUESTSTRUCT write;
    write.dwGroups = PROBECONFIG_LOGGER | PROBECONFIG_NETWORK;
    write.config = values;
    write.bDuonOrKavri = true;
    write.bTelemetryShown = true;
    write.config.logger.settings.nResponseTimeout = 45;
    write.bResponseTimeoutChanged = true;
    write.config.network.settings.strConnect = "ATD*99***1#";
    write.bConnectChanged = true;
    m_listener.Clear();
    StartWorker();
    m_workflows->WriteWorker(write);

    EXPECT_EQ(Sent(), (Commands{"e"}));
    const auto finished = m_listener.Last(EV_WRITE_FINISHED);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->w, 1); // no sensors step, no address step: both count as succeeded
    EXPECT_EQ(finished->l, 1);
    const auto* pRejected = PayloadOf<REJECTEDITEMSSTRUCT>(finished);
    ASSERT_NE(pRejected, nullptr);
    EXPECT_TRUE(pRejected->bCutShort);
}

TEST_F(ProbeWorkflows, WriteSendsNothingWhenTheProbeCheckFails) {
    ASSERT_TRUE(Connect("logger"));
    // The user cancels while the probe is checked before writing.
    m_listener.React([this](const REPORTSTRUCT& posted) {
        if (posted.nId == EV_PROGRESS_TEXT && posted.w == IDS_CHECKING_SERIAL)
            m_flags.m_bRun = false;
    });
    WRITEREQUESTSTRUCT write;
    write.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_CLOCK | PROBECONFIG_MODBUS;
    write.bIntervalSupported = true;
    write.bIntervalChanged = true;
    write.config.clock.interval.dwInterval = 600;
    SENSORINFOSTRUCT sensor;
    sensor.byRecordLength = 24;
    sensor.bySensorType = 1;
    sensor.byAddress = 1;
    write.config.sensors.aSensors = {sensor};
    write.wNewAddress = 420;
    StartWorker();
    EXPECT_FALSE(m_workflows->WriteWorker(write));

    EXPECT_TRUE(Sent().empty());
    const auto finished = m_listener.Last(EV_WRITE_FINISHED);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->w, 0);
    EXPECT_EQ(finished->l, 0);
    EXPECT_FALSE(m_listener.Last(EV_CONFIG_SENSOR_WRITTEN));
    EXPECT_FALSE(m_listener.Last(EV_INTERVAL_SET));
}

// ---------------------------------------------------------------------------------------------
// Auto-detect and queries

TEST_F(ProbeWorkflows, AutoDetectSendsTheDetectCommand) {
    ASSERT_TRUE(Connect("logger"));
    StartWorker();
    EXPECT_TRUE(m_workflows->AutoDetectWorker());
    EXPECT_EQ(Sent(), (Commands{"s"}));
    const auto finished = m_listener.Last(EV_AUTODETECT_FINISHED);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->w, 1);
    const auto progress = m_listener.All(EV_PROGRESS_TEXT);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
                            [](const REPORTSTRUCT& p) { return p.w == IDS_DETECTING_SENSORS; }));
}

struct QUERYCASESTRUCT {
    const char* szName;
    EQueryTarget eTarget;
    std::vector<std::uint8_t> abySelection;
    Commands expected;
    std::size_t nCalibrated; // per cycle
};

// Failure messages name the case instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const QUERYCASESTRUCT& c, std::ostream* os) {
    *os << c.szName;
}

class ProbeQueries : public ProbeWorkflows, public ::testing::WithParamInterface<QUERYCASESTRUCT> {};

TEST_P(ProbeQueries, OneCycleOrTwoPostTheReadingsOfTheirOwnCycle) {
    const QUERYCASESTRUCT& testCase = GetParam();
    ASSERT_TRUE(Connect("logger"));
    QUERYREQUESTSTRUCT request;
    request.eTarget = testCase.eTarget;
    request.abySelection = testCase.abySelection;
    for (std::uint8_t i = 1; i <= 12; ++i)
        request.abyAllSensors.push_back(i);
    // The sensor test page's stop button, pressed while the second cycle runs.
    std::atomic<int> nTotals{0};
    m_listener.React([this, &nTotals](const REPORTSTRUCT& posted) {
        if (posted.nId == EV_SENSORTEST_TOTAL && ++nTotals == 2)
            m_flags.m_bStopRequest = true;
    });
    StartWorker();
    m_workflows->QueryWorker(request);

    EXPECT_EQ(Sent(), testCase.expected);
    const bool bTestPage = testCase.eTarget == EQueryTarget::SensorTestPage;
    const std::size_t nCycles = bTestPage ? 2 : 1;
    const auto raw = m_listener.All(EV_CONFIG_RAW_READING);
    ASSERT_EQ(raw.size(), 12 * nCycles); // the plain "drs" answers for every sensor
    EXPECT_EQ(raw[2].w, 3);
    EXPECT_EQ(raw[2].l, 19575);
    const auto values = m_listener.All(EV_SENSORTEST_READING);
    ASSERT_EQ(values.size(), testCase.nCalibrated * nCycles);
    if (!values.empty()) {
        EXPECT_EQ(values[0].w, 1);
        ASSERT_NE(PayloadOf<float>(values[0]), nullptr);
        EXPECT_FLOAT_EQ(*PayloadOf<float>(values[0]), 23.4f);
        EXPECT_EQ(std::bit_cast<float>(static_cast<std::uint32_t>(values[0].l)),
                  *PayloadOf<float>(values[0]));
    }
    const auto totals = m_listener.All(EV_SENSORTEST_TOTAL);
    ASSERT_EQ(totals.size(), bTestPage ? 2u : 0u);
    if (bTestPage) {
        EXPECT_NEAR(*PayloadOf<float>(totals[0]), 23.4f + 27.9f + 31.2f + 34.5f, 1e-3f);
    }

    // The page hears that its query ended, and the progress line is emptied last.
    const auto posted = m_listener.Posted();
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted[posted.size() - 2].nId, bTestPage ? EV_SENSORTEST_ABORTED : EV_CONFIG_RAW_ABORTED);
    EXPECT_EQ(posted.back().nId, EV_PROGRESS_TEXT);
    EXPECT_EQ(posted.back().w, 0);
}

const Commands ALL_SENSORS_CYCLE = {"drs", "dcs", "dct"};

INSTANTIATE_TEST_SUITE_P(
    Targets, ProbeQueries,
    ::testing::Values(
        // Nothing selected: every sensor is taken, then read back in a group of addresses; the
        // measurement number counts 0, 1.
        QUERYCASESTRUCT{"AllSensors",
                        EQueryTarget::SensorTestPage,
                        {},
                        Join({{"Mt 0 0"}, ALL_SENSORS_CYCLE, {"Mt 1 0"}, ALL_SENSORS_CYCLE}),
                        12},
        // A selection is taken selectively and read back with the plain commands.
        QUERYCASESTRUCT{"Selected",
                        EQueryTarget::SensorTestPage,
                        {3, 5},
                        Join({{"m"}, ALL_SENSORS_CYCLE, {"m"}, ALL_SENSORS_CYCLE}),
                        12},
        // The configuration page wants one cycle of raw counts only.
        QUERYCASESTRUCT{"ConfigurationPage", EQueryTarget::ConfigurationPage, {}, {"Mt 0 0", "drs"}, 0}),
    [](const ::testing::TestParamInfo<QUERYCASESTRUCT>& paramInfo) {
        return std::string(paramInfo.param.szName);
    });

TEST_F(ProbeWorkflows, RawReadingPostsOneCountThenEndsTheRequest) {
    ASSERT_TRUE(Connect("logger"));
    StartWorker();
    m_workflows->RawReadingWorker(3);
    EXPECT_EQ(Sent(), (Commands{"dri 3"}));
    const auto posted = m_listener.Posted();
    const auto reading = m_listener.Last(EV_CONFIG_RAW_READING);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->w, 3);
    EXPECT_EQ(reading->l, 19575);
    const auto ended = m_listener.Last(EV_CONFIG_RAW_ABORTED);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->w, 1);
}

// ---------------------------------------------------------------------------------------------
// The clock page's running clock

TEST_F(ProbeWorkflows, RunningClockAsksFourTimesASecondAndPostsOnlyChanges) {
    // A probe that knows "t", and one that answers it "unsupported".
    std::ifstream in(std::string(VENDRIX_SOURCE_DIR) + "/data/sim/logger.json");
    const std::string profile((std::istreambuf_iterator<char>(in)), {});
    std::string withoutClock = profile;
    const std::string commands = "\"t\", \"T\", ";
    ASSERT_NE(withoutClock.find(commands), std::string::npos);
    withoutClock.erase(withoutClock.find(commands), commands.size());

    for (const bool bClock : {true, false}) {
        SCOPED_TRACE(bClock ? "clock" : "unsupported");
        ASSERT_TRUE(ConnectTestProbe(bClock ? profile : withoutClock));
        CClockRefreshWorker worker(*m_session);
        StartWorker();
        std::thread thread([&] { worker.Run(7); });
        std::this_thread::sleep_for(1600ms);
        m_flags.m_bRun = false;
        thread.join();

        const Commands sent = Sent();
        EXPECT_GE(sent.size(), 5u);
        EXPECT_LE(sent.size(), 8u) << "one request per 250 ms";
        EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](const std::string& s) { return s == "t"; }));
        const auto changes = m_listener.All(EV_CLOCK_CHANGED);
        if (bClock) {
            // The clock moves once a second: one message per new second, not one per answer.
            EXPECT_GE(changes.size(), 1u);
            EXPECT_LE(changes.size(), 3u);
            ASSERT_FALSE(changes.empty());
            EXPECT_NE(PayloadOf<ZELP2DATETIMESTRUCT>(changes.back()), nullptr);
        } else {
            EXPECT_TRUE(changes.empty());
            EXPECT_TRUE(m_listener.All(EV_UNSUPPORTED).empty()) << "no notice four times a second";
        }
        const auto ended = m_listener.Last(EV_CLOCK_REFRESH_ENDED);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->w, 7);
        m_sim.Stop();
        m_session->Close();
    }
}

} // namespace
