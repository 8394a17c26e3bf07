// Every numbered probe operation end to end: the real transaction engine and link on a real
// pseudo-terminal against the real simulator. For each operation the request payload the probe
// received (from the simulator's transcript) is compared with bytes written out by hand, and the
// answer the engine handed over is read with the utility's decoders; settable items are written
// and read back through the same path.

#include "CChildProcess.h"
#include "CRecordingListener.h"
#include "SimTestProfile.h"
#include "SimTestSupport.h"

#include "controller/CControllerFlags.h"
#include "controller/COperationRunner.h"
#include "link/CTransactionEngine.h"
#include "link/CZelp2.h"
#include "link/CZelp2Decode.h"
#include "link/EZelp2Operation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace simtest;
using enum EZelp2Operation;
using Payload = std::span<const std::uint8_t>;
using testsupport::CRecordingListener;
using namespace testsupport; // the report kinds

// Converts an enum value to the plain operation number that COperationRunner::Perform takes, which
// the scoped traces also print.
constexpr int Op(EZelp2Operation eOperation) {
    return Zelp2OperationNumber(eOperation);
}

// Fixture for one simulator session per test: SetUp makes a fresh temporary directory, Start
// launches the simulator and opens the link on it, and TearDown undoes both. The members are
// declared in the order they are built: m_engine takes references to m_link and m_flags, and
// m_runner takes references to m_engine, m_flags and m_notices. Moving a member below one that
// refers to it would hand over a reference to an object not yet constructed.
class Zelp2CommandsSimTest : public ::testing::Test {
protected:
    // The speed written into the generated test profile, and also the default link speed. Start's
    // dwBaud changes only the link side, so a different value there opens the port at a speed the
    // profile does not name.
    static constexpr std::uint32_t BAUD = 115200;

    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // array rather than a string literal pointer.
        char szTemplate[] = "/tmp/vendrix-cmdsim-test-XXXXXX";
        // A failed assertion in SetUp ends the test before any member uses m_dir.
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
    }

    // Closes the port before releasing the simulator that owns the far side of the terminal. The
    // directory, including the profile and the transcript, goes last.
    void TearDown() override {
        CloseLink();
        m_sim.reset();
        // The error_code overload of remove_all reports failure through ec instead of throwing
        // from TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Safe to call twice: after the first close the port is reset to INVALID_PORT, so the second
    // call does nothing.
    void CloseLink() {
        if (m_nPort != CZelp2::INVALID_PORT) {
            m_link.Close(m_nPort);
            m_nPort = CZelp2::INVALID_PORT;
        }
    }

    // The file the simulator is told to write with --transcript. Requests and LastRequest read the
    // probe's view of each request back from it.
    std::string Transcript() const { return (m_dir / "transcript.txt").string(); }

    // The simulator on a profile (the test probe unless a name is given), the link opened on it the
    // way the connection workflow does, with or without a logger ID.
    void Start(const std::string& strProfile = "", const std::string& strLoggerId = "",
               std::uint32_t dwBaud = BAUD) {
        // An empty profile name writes TestProfile(BAUD) into the test directory and uses that
        // file. Any other name, such as "basic", is passed unchanged as --profile.
        std::string strPath = strProfile;
        if (strPath.empty()) {
            strPath = (m_dir / "probe.json").string();
            std::ofstream(strPath) << TestProfile(BAUD);
        }
        m_sim = std::make_unique<CChildProcess>();
        ASSERT_TRUE(m_sim->Start(VENDRIX_BIN_DIR "/vendrix-probe-sim",
                                 {"--profile", strPath, "--transcript", Transcript()}));
        // Waits up to five seconds for the simulator's first stdout line, which is the path of the
        // terminal to open. On a timeout the simulator's stderr is attached to the failure.
        ASSERT_TRUE(m_sim->WaitForOutput("\n", 5000ms, false)) << m_sim->Err();
        // Keeps only the text before the first newline, so later output on the same stream cannot
        // become part of the port name.
        const std::string strSlave = m_sim->Out().substr(0, m_sim->Out().find('\n'));

        SERIALPARAMSSTRUCT params;
        params.strPortName = strSlave;
        params.dwBaudRate = dwBaud;
        // OpenSerial returns 0 on success. The logger ID is passed here and again to the engine in
        // the next steps, so an empty ID opens the link without one.
        ASSERT_EQ(m_link.OpenSerial(&params, &m_nPort, strLoggerId), 0) << m_link.LastError().strText;
        m_engine.SetPort(m_nPort);
        m_engine.SetEnteredLoggerId(strLoggerId);
        // With no retries each Run sends exactly one attempt, so a failure shows at once and is
        // not hidden by a repeat. The two-second timeouts and zero preambles keep failing cases
        // short.
        m_engine.Settings().nRetries = 0;
        m_engine.Settings().nTimeoutMs = 2000;
        m_engine.Settings().nIdentTimeoutMs = 2000;
        m_engine.Settings().nPreambleMs = 0;
        m_engine.Settings().nIdentPreambleMs = 0;
    }

    // One operation; true on success. The request the probe received is then in LastRequest().
    bool Run(EZelp2Operation eOperation, const ZELP2REQUESTSTRUCT& request = {}) {
        // Both flags are reset before every operation, so a stop or a timeout latched by the
        // previous Run cannot affect this one.
        m_flags.m_bRun.store(true);
        m_flags.m_bTimeoutLatch.store(false);
        const TRANSACTIONRESULTSTRUCT result = m_runner.Perform(Op(eOperation), request, false);
        // For an accepted result the reported length has to match the engine's response buffer,
        // which Answer hands to the checks. A rejected result is not compared.
        if (result.Accepted()) {
            EXPECT_EQ(result.nLength, m_engine.ResponseBuffer().size());
        }
        return result.Accepted();
    }

    // A view of the engine's response buffer. The checks read it right after the Run that filled
    // it.
    Payload Answer() const { return m_engine.ResponseBuffer(); }

    // One transcript line split into the probe address and the hex payload the simulator recorded.
    struct REQUESTSTRUCT {
        std::string strAddress;
        std::string strPayload;
    };
    // Reads the whole transcript on every call. Each line contributes the four characters after
    // "address=" and everything after "payload=" to the end of the line. For example, a line
    // ending in "address=0102 payload=6502" gives {"0102", "6502"}.
    std::vector<REQUESTSTRUCT> Requests() const {
        std::vector<REQUESTSTRUCT> requests;
        std::ifstream file(Transcript());
        for (std::string strLine; std::getline(file, strLine);) {
            const auto nAddress = strLine.find("address=") + 8;
            const auto nPayload = strLine.find("payload=") + 8;
            requests.push_back({strLine.substr(nAddress, 4), strLine.substr(nPayload)});
        }
        return requests;
    }
    // The payload of the last recorded request, or an empty string while the transcript has no
    // lines yet.
    std::string LastRequest() const {
        const auto requests = Requests();
        return requests.empty() ? std::string() : requests.back().strPayload;
    }

    std::filesystem::path m_dir;
    std::unique_ptr<CChildProcess> m_sim;
    CZelp2 m_link;
    CControllerFlags m_flags;
    CRecordingListener m_notices;
    CTransactionEngine m_engine{m_link, m_flags};
    COperationRunner m_runner{m_engine, m_flags, m_notices};
    int m_nPort = CZelp2::INVALID_PORT;
};

// One reading case. nArgument seeds the request, prepare runs afterwards and may overwrite it,
// szRequest is the exact hex the probe must record, and an empty check means only the request is
// compared.
struct OPERATIONCASESTRUCT {
    EZelp2Operation eOperation;
    std::uint32_t nArgument;
    std::function<void(ZELP2REQUESTSTRUCT&)> prepare; // may be empty
    const char* szRequest;                            // what the probe must receive
    std::function<void(Payload)> check;               // the handed-over answer
};

// The parameters come in a different order from the fields they set, with the record length last.
// bTotal is left as SENSORINFOSTRUCT sets it, and ExpectSensor takes the expected total flag
// separately.
SENSORINFOSTRUCT Sensor(std::uint8_t byKind, std::uint8_t byAddress, std::uint8_t byOpaque, float fDepth,
                        std::uint16_t wWater, std::uint16_t wAir, float fA, float fB, float fC, float fD,
                        std::uint8_t byRecordLength) {
    SENSORINFOSTRUCT sensor;
    sensor.byRecordLength = byRecordLength;
    sensor.bySensorType = byKind;
    sensor.byOpaque = byOpaque;
    sensor.byAddress = byAddress;
    sensor.fDepth = fDepth;
    sensor.wWaterCount = wWater;
    sensor.wAirCount = wAir;
    sensor.fA = fA;
    sensor.fB = fB;
    sensor.fC = fC;
    sensor.fD = fD;
    return sensor;
}

// Compares every decoded field exactly. The values used are small binary fractions such as 0.5,
// 0.25 and 0.0625, so exact float equality is meaningful.
void ExpectSensor(const std::optional<SENSORINFOSTRUCT>& actual, const SENSORINFOSTRUCT& expected,
                  std::uint8_t byTotal) {
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(actual->byRecordLength, expected.byRecordLength);
    EXPECT_EQ(actual->bySensorType, expected.bySensorType);
    EXPECT_EQ(actual->byOpaque, expected.byOpaque);
    EXPECT_EQ(actual->byAddress, expected.byAddress);
    EXPECT_EQ(actual->fDepth, expected.fDepth);
    EXPECT_EQ(actual->wWaterCount, expected.wWaterCount);
    EXPECT_EQ(actual->wAirCount, expected.wAirCount);
    EXPECT_EQ(actual->fA, expected.fA);
    EXPECT_EQ(actual->fB, expected.fB);
    EXPECT_EQ(actual->fC, expected.fC);
    // NaN never compares equal to itself, so the absence of a D coefficient is checked through
    // isnan on both sides, and the value is compared only when a D is expected.
    EXPECT_EQ(std::isnan(actual->fD), std::isnan(expected.fD));
    if (!std::isnan(expected.fD)) {
        EXPECT_EQ(actual->fD, expected.fD);
    }
    // The total flag depends on the list passed to SensorConfig, not on the sensor record, so the
    // caller states it separately.
    EXPECT_EQ(actual->bTotal, byTotal);
}

// Used as the D coefficient of sensors whose record has none. The write cases "gains a D" and
// "loses its D" show this: the record length goes 24 to 28 and 28 to 24 as D appears and
// disappears.
const float NAN_F = std::numeric_limits<float>::quiet_NaN();

// Runs the cases in table order against one simulator session. Later cases rely on state left by
// earlier ones; for example, the measurement numbers in the readings answers come from the
// TakeReadings cases that precede them.
TEST_F(Zelp2CommandsSimTest, EveryReadingOperationSendsItsRequestAndDecodesTheProbesAnswer) {
    Start();
    // Each helper builds a check lambda from the expected values and captures them by value, so
    // the table holds self-contained checks.
    const auto text = [](const char* sz) {
        return [strExpected = std::string(sz)](Payload payload) {
            EXPECT_EQ(CZelp2Decode::Text(payload), strExpected);
        };
    };
    const auto pair = [](const char* szFirst, const char* szSecond) {
        return [=](Payload payload) {
            const auto texts = CZelp2Decode::TextPair(payload);
            EXPECT_EQ(texts.strFirst, szFirst);
            EXPECT_EQ(texts.strSecond, szSecond);
        };
    };
    const auto value32 = [](std::uint32_t dwExpected) {
        return [=](Payload payload) { EXPECT_EQ(CZelp2Decode::Value32(payload), std::optional(dwExpected)); };
    };
    // For operations whose accepted answer carries no payload at all.
    const auto nothing = [](Payload payload) { EXPECT_TRUE(payload.empty()); };
    // Measurement number 9, which the following raw, calibrated and total-moisture answers report
    // as byMeasurement.
    const auto measure9 = [](ZELP2REQUESTSTRUCT& request) { request.nArgument = 9; };

    // The expected requests are hex written out by hand. Both the exact bytes and the case order
    // are part of the test.
    const OPERATIONCASESTRUCT cases[] = {
        {GetProbeType,
         0,
         {},
         "65",
         [](Payload payload) {
             // Identity decodes the answer to GetProbeType. The serial checked here is the soft
             // serial, which the write test later changes.
             const auto identity = CZelp2Decode::Identity(payload);
             ASSERT_TRUE(identity.has_value());
             EXPECT_EQ(identity->strType, "Mirelda TST-9 Probe");
             EXPECT_EQ(identity->wAddress, TEST_ADDRESS);
             EXPECT_EQ(identity->strSerial, "TST9A001");
             EXPECT_EQ(identity->nVersionGroups, 4u);
             // With four version groups, index 3 is the last group.
             EXPECT_EQ(identity->abyVersion[3], (std::array<std::uint8_t, 4>{0, 0, 0, 4}));
         }},
        {DetectSensors, 0, {}, "73", {}},
        {GetSensorConfig,
         0,
         {},
         "6B0001",
         [](Payload payload) {
             // Index 0 asks for the sensor count rather than a sensor. The answer of 3 is why
             // indices 1 to 3 below decode and index 4 is refused.
             EXPECT_TRUE(CZelp2Decode::IsSensorCountAnswer(payload));
             EXPECT_EQ(CZelp2Decode::ItemCount(payload), std::optional<std::uint8_t>(3));
         }},
        {GetSensorConfig,
         1,
         {},
         "6B0101",
         [](Payload payload) {
             // Passing the total-moisture list {0x21} marks sensor 0x21 as counted in the total,
             // so ExpectSensor expects bTotal 1. The other two sensors are decoded without a list
             // and expect 0.
             const std::uint8_t abyTotal[] = {0x21};
             ExpectSensor(CZelp2Decode::SensorConfig(payload, 3, abyTotal),
                          Sensor(1, 0x21, 5, 10.0f, 2560, 30720, 0.5f, 1.0f, 2.0f, 0.25f, 28), 1);
         }},
        {GetSensorConfig,
         2,
         {},
         "6B0201",
         [](Payload payload) {
             ExpectSensor(CZelp2Decode::SensorConfig(payload, 3),
                          Sensor(2, 0x22, 0, 20.0f, 2048, 28672, 0.5f, 1.0f, 0.0f, NAN_F, 24), 0);
         }},
        {GetSensorConfig,
         3,
         {},
         "6B0301",
         [](Payload payload) {
             ExpectSensor(CZelp2Decode::SensorConfig(payload, 3),
                          Sensor(4, 0x23, 2, 40.0f, 0, 0, 0.0625f, 1.0f, -40.0f, NAN_F, 20), 0);
         }},
        // A sensor that is not there: the rejection hands over the index.
        {GetSensorConfig,
         4,
         {},
         "6B0401",
         [](Payload payload) { EXPECT_EQ(Bytes(payload.begin(), payload.end()), Bytes{4}); }},
        {TakeReadings, 0, measure9, "4D740900", {}},
        {GetRawReadings,
         0,
         {},
         "647273",
         [](Payload payload) {
             // Reports measurement 9 from the TakeReadings case above it, with one count per
             // configured sensor in address order.
             const auto readings = CZelp2Decode::RawReadings(payload);
             ASSERT_TRUE(readings.has_value());
             EXPECT_EQ(readings->byMeasurement, 9);
             EXPECT_EQ(readings->abySensors, (std::vector<std::uint8_t>{0x21, 0x22, 0x23}));
             EXPECT_EQ(readings->awCounts, (std::vector<std::uint16_t>{20000, 10000, 912}));
         }},
        {GetCalibratedReadings,
         0,
         {},
         "646373",
         [](Payload payload) {
             const auto readings = CZelp2Decode::CalibratedReadings(payload);
             ASSERT_TRUE(readings.has_value());
             EXPECT_EQ(readings->byMeasurement, 9);
             EXPECT_EQ(readings->afValues, (std::vector<float>{25.0f, 0.5f, 17.0f}));
         }},
        {GetTotalMoistureConfig,
         0,
         {},
         "647467",
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::TotalMoistureConfig(payload),
                       std::optional(std::vector<std::uint8_t>{0x21}));
         }},
        {GetTotalMoisture,
         0,
         {},
         "646374",
         [](Payload payload) {
             const auto total = CZelp2Decode::TotalMoisture(payload);
             ASSERT_TRUE(total.has_value());
             EXPECT_EQ(total->byMeasurement, 9);
             EXPECT_EQ(total->abySensors, (std::vector<std::uint8_t>{0x21}));
             EXPECT_EQ(total->fTotal, 25.0f);
         }},
        // A selection taken with "m"; then readings of a selection of their own.
        {TakeReadings,
         0,
         [](ZELP2REQUESTSTRUCT& request) {
             // Takes measurement 10 over only two sensors, listed as 0x23 then 0x21. The later
             // calibrated and raw cases then ask for sensor 0x22 alone through their own record.
             request.nArgument = 10;
             request.record = Bytes{0x23, 0x21};
         },
         "6D0A022321",
         {}},
        {GetCalibratedReadings, 0, [](ZELP2REQUESTSTRUCT& request) { request.record = Bytes{0x22}; },
         "6463730122",
         [](Payload payload) {
             const auto readings = CZelp2Decode::CalibratedReadings(payload);
             ASSERT_TRUE(readings.has_value());
             // Still measurement 10, although the sensor asked for here, 0x22, was not in the list
             // given to that measurement.
             EXPECT_EQ(readings->byMeasurement, 10);
             EXPECT_EQ(readings->abySensors, (std::vector<std::uint8_t>{0x22}));
             EXPECT_EQ(readings->afValues, (std::vector<float>{0.5f}));
         }},
        {GetRawReadings, 0, [](ZELP2REQUESTSTRUCT& request) { request.record = Bytes{0x22}; }, "6472730122",
         [](Payload payload) {
             const auto readings = CZelp2Decode::RawReadings(payload);
             ASSERT_TRUE(readings.has_value());
             EXPECT_EQ(readings->abySensors, (std::vector<std::uint8_t>{0x22}));
             EXPECT_EQ(readings->awCounts, (std::vector<std::uint16_t>{10000}));
         }},
        {GetRawReading,
         0x22,
         {},
         "64726922",
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::RawReading(payload), std::optional<std::uint16_t>(10000));
         }},
        {GetCalibratedReading,
         0x21,
         {},
         "64636921",
         [](Payload payload) { EXPECT_EQ(CZelp2Decode::CalibratedReading(payload), std::optional(25.0f)); }},
        {GetClock,
         0,
         {},
         "74",
         [](Payload payload) {
             // Only the year is compared with the host's local time. The probe's seconds and
             // minutes cannot be predicted at the moment the check runs.
             const auto clock = CZelp2Decode::DateTime(payload);
             ASSERT_TRUE(clock.has_value());
             const std::time_t tNow = std::time(nullptr);
             std::tm local{};
             ::localtime_r(&tNow, &local);
             EXPECT_EQ(clock->wYear, local.tm_year + 1900);
         }},
        {GetSamplingInterval, 0, {}, "69", value32(900)},
        {GetOutputConfig,
         0,
         {},
         "6100",
         [](Payload payload) {
             // Index 0 yields the output count of 2. Output 2 therefore decodes and output 3 is
             // refused.
             EXPECT_EQ(CZelp2Decode::ItemCount(payload), std::optional<std::uint8_t>(2));
         }},
        {GetOutputConfig,
         2,
         {},
         "6102",
         [](Payload payload) {
             // The second argument is the output count taken from the index 0 answer.
             const auto output = CZelp2Decode::OutputConfig(payload, 2);
             ASSERT_TRUE(output.has_value());
             EXPECT_EQ(output->byOutput, 2);
             EXPECT_EQ(output->byAddress, 0x23);
             EXPECT_EQ(output->fErrorValue, 21.0f);
             EXPECT_EQ(output->fLowerCalib, -10.0f);
             EXPECT_EQ(output->fLowerValue, 4.0f);
             EXPECT_EQ(output->fUpperCalib, 50.0f);
             EXPECT_EQ(output->fUpperValue, 20.0f);
         }},
        {GetOutputConfig,
         3,
         {},
         "6103",
         [](Payload payload) { EXPECT_EQ(Bytes(payload.begin(), payload.end()), Bytes{3}); }},
        {GetModbusSettings,
         0,
         {},
         "62",
         [](Payload payload) {
             const auto modbus = CZelp2Decode::ModbusSettings(payload);
             ASSERT_TRUE(modbus.has_value());
             EXPECT_EQ(modbus->settings.byMode, 1);
             EXPECT_EQ(modbus->settings.byBaudRate, 5);
             EXPECT_EQ(modbus->settings.byParity, 2);
             EXPECT_EQ(modbus->settings.wTurnaroundMs, 500);
             EXPECT_EQ(modbus->settings.dwSampleDelay, 60u);
             EXPECT_TRUE(modbus->bTurnaroundPresent && modbus->bSampleDelayPresent);
         }},
        {SendTestData, 0, [](ZELP2REQUESTSTRUCT& request) { request.record = Str("ping"); }, "70696E67",
         [](Payload payload) { EXPECT_EQ(Bytes(payload.begin(), payload.end()), Str("pong")); }},
        {GetExtPortParameters,
         0,
         {},
         "6202",
         [](Payload payload) {
             const auto port = CZelp2Decode::ExtPortParameters(payload);
             ASSERT_TRUE(port.has_value());
             EXPECT_EQ(port->byBaudRate, 5);
             EXPECT_EQ(port->byParity, 2);
         }},
        {GetExtPortData, 0, {}, "6203", nothing},
        {GetLoggerId,
         0,
         {},
         "756E6D",
         [](Payload payload) {
             // "FIELD-1" is the same ID that the baud-rate test connects with.
             EXPECT_EQ(CZelp2Decode::QuotedText(payload), std::optional<std::string>("FIELD-1"));
         }},
        {GetDestinationUrl,
         0,
         {},
         "75726C",
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::QuotedText(payload), std::optional<std::string>("ftp://a.example/x"));
         }},
        {GetServerResponse,
         0,
         {},
         "757265",
         [](Payload payload) {
             // No upload or URL test has run yet in this session, so the answer carries token 0
             // and no status line.
             const auto response = CZelp2Decode::ServerResponse(payload);
             ASSERT_TRUE(response.has_value());
             EXPECT_EQ(response->wToken, 0);
             EXPECT_FALSE(response->bHasStatus);
         }},
        {GetConnectionTimeout, 0, {}, "75727463", value32(60000)},
        {GetResponseTimeout, 0, {}, "75727472", value32(30000)},
        {GetSampleCount,
         0,
         {},
         "75706C",
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::Value16(payload), std::optional<std::uint16_t>(24));
         }},
        {GetTelemetryPower,
         0,
         {},
         "70",
         [](Payload payload) { EXPECT_EQ(CZelp2Decode::TelemetryPower(payload), std::optional(false)); }},
        {Cancel, 0, {}, "63616E", {}},
        {FlushStoredData, 0, {}, "7570660000", nothing},
        {GetSampleOrigin,
         0,
         {},
         "757073",
         [](Payload payload) {
             // The sample origin preset in the test profile. The write test later sets a new one
             // and then clears it.
             EXPECT_EQ(CZelp2Decode::DateTime(payload),
                       std::optional(ZELP2DATETIMESTRUCT{2024, 3, 1, 6, 30, 0}));
         }},
        {GetTransferMethod,
         0,
         {},
         "75706D",
         [](Payload payload) {
             // Bit flags are read from the method byte. 0x41 has the lower-threshold flag set, and
             // the write test clears it to get 0x01.
             const auto byMethod = CZelp2Decode::TransferMethod(payload);
             ASSERT_TRUE(byMethod.has_value());
             EXPECT_EQ(*byMethod, 0x41);
             EXPECT_TRUE(CZelp2Decode::LowerThreshold(*byMethod));
         }},
        {GetNetworkUsername, 0, {}, "6E7573", text("user")},
        {GetNetworkPassword, 0, {}, "6E7077", text("pw")},
        {GetDialInEnableStrings, 0, {}, "6E7465", pair("AT+E", "OK")},
        {GetDialInDisableStrings, 0, {}, "6E7464", pair("AT+D", "OK")},
        {GetInitStrings, 0, {}, "6E6973", pair("ATZ", "OK")},
        {GetConnectStrings, 0, {}, "6E6373", pair("ATD*99#", "CONNECT")},
        {GetDisconnectStrings, 0, {}, "6E6473", pair("ATH", "")},
        {GetVoltageSettings,
         0,
         {},
         "7600",
         [](Payload payload) {
             // Index 0 returns only a value. Index 2 also returns the allowed range, and index 1
             // in the write test does too.
             const auto voltage = CZelp2Decode::VoltageSetting(payload);
             ASSERT_TRUE(voltage.has_value());
             EXPECT_EQ(voltage->fValue, 12.5f);
         }},
        {GetVoltageSettings,
         2,
         {},
         "7602",
         [](Payload payload) {
             const auto voltage = CZelp2Decode::VoltageSetting(payload);
             ASSERT_TRUE(voltage.has_value());
             EXPECT_EQ(voltage->fValue, 8.5f);
             EXPECT_EQ(voltage->fMinimum, 6.5f);
             EXPECT_EQ(voltage->fMaximum, 13.0f);
         }},
        {GetDialInUptime, 0, {}, "757064", value32(3600)},
        {RequestExtSensorMeasurement, 0, {}, "476400", {}},
        {GetExtSensorData,
         0,
         {},
         "676400",
         [](Payload payload) {
             // Both pulse inputs are decoded. The second status byte, 0x82, is compared exactly as
             // given by the profile.
             const auto pulses = CZelp2Decode::PulseData(payload);
             ASSERT_TRUE(pulses.has_value());
             EXPECT_EQ(pulses->adwCount, (std::array<std::uint32_t, 2>{152, 5}));
             EXPECT_EQ(pulses->abyStatus, (std::array<std::uint8_t, 2>{0, 0x82}));
         }},
        {GetExtSensorData,
         1,
         {},
         "676401",
         [](Payload payload) {
             const auto temperatures = CZelp2Decode::TemperatureData(payload);
             ASSERT_TRUE(temperatures.has_value());
             EXPECT_EQ(temperatures->fT1, 18.5f);
             // The second temperature is NaN, the same convention for a missing value as the
             // sensor D coefficient.
             EXPECT_TRUE(std::isnan(temperatures->fT2));
         }},
        {GetExtSensorData,
         2,
         {},
         "676402",
         [](Payload payload) {
             const auto supply = CZelp2Decode::SupplyData(payload);
             ASSERT_TRUE(supply.has_value());
             EXPECT_EQ(supply->fBattery, 12.5f);
             EXPECT_EQ(supply->fSolarVoltage, 18.0f);
             EXPECT_EQ(supply->fSolarCharge, 320.0f);
         }},
        {GetExtSensorSettings,
         0,
         {},
         "677300",
         [](Payload payload) {
             KAVRISETTINGSSTRUCT inputs;
             ASSERT_TRUE(CZelp2Decode::PulseSettings(payload, inputs));
             EXPECT_NE(inputs.bP1Log, 0);
             EXPECT_EQ(inputs.bP2Log, 0);
             EXPECT_EQ(inputs.byP1Type, 0);
             EXPECT_EQ(inputs.byP2Type, 2);
             EXPECT_EQ(inputs.fP1Pulse, 0.5f);
             EXPECT_EQ(inputs.fP2Pulse, 10.0f);
         }},
        {GetExtSensorSettings,
         1,
         {},
         "677301",
         [](Payload payload) {
             KAVRISETTINGSSTRUCT inputs;
             ASSERT_TRUE(CZelp2Decode::TemperatureSettings(payload, inputs));
             EXPECT_NE(inputs.bT1Log, 0);
             EXPECT_EQ(inputs.bT2Log, 0);
             EXPECT_EQ(inputs.fT1Depth, 15.0f);
             EXPECT_EQ(inputs.fT2Depth, 45.0f);
         }},
        {GetExtSensorSettings,
         2,
         {},
         "677302",
         [](Payload payload) {
             POWERLOGSETTINGSSTRUCT flags;
             ASSERT_TRUE(CZelp2Decode::PowerLogFlags(payload, flags));
             EXPECT_NE(flags.bLogBatteryVoltage, 0);
             EXPECT_EQ(flags.bLogSolarVoltage, 0);
             EXPECT_NE(flags.bLogSolarCharge, 0);
         }},
        {GetSoftSerialNumber, 0, {}, "68736E", text("TST9A001")},
        {GetHardSerialNumber, 0, {}, "687369", text("HW-77")},
        {Disconnect, 0, {}, "646973", {}},
    };
    // The trace names the operation number and the expected request, so a failure inside a check
    // lambda can be placed in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("operation ") + std::to_string(Op(c.eOperation)) + " " + c.szRequest);
        ZELP2REQUESTSTRUCT request(c.nArgument);
        // Set before prepare runs, so no GetSensorConfig case has to repeat it.
        if (c.eOperation == GetSensorConfig) {
            request.record = true; // the simulated probe takes the extended format
        }
        if (c.prepare) {
            c.prepare(request);
        }
        // ASSERT rather than EXPECT, because later cases depend on the state earlier ones leave
        // behind. The streamed value is the number of reports the runner has recorded so far.
        ASSERT_TRUE(Run(c.eOperation, request)) << m_notices.Reports().size();
        EXPECT_EQ(LastRequest(), c.szRequest);
        if (c.check) {
            c.check(Answer());
        }
    }
    // Even the refused sensor index 4 and output 3 produce no report. Their rejections come back
    // as accepted answers that carry the index.
    EXPECT_TRUE(m_notices.Reports().empty());
}

// One settable item: how to write it, the exact request the probe must record, and how to read it
// back. check is called for every case, so none may leave it empty.
struct WRITECASESTRUCT {
    const char* szWhat;
    EZelp2Operation eWrite;
    std::uint32_t nWriteArgument;
    std::function<void(ZELP2REQUESTSTRUCT&)> prepare;
    const char* szRequest; // the write as the probe must receive it
    EZelp2Operation eRead;
    std::uint32_t nReadArgument;
    std::function<void(Payload)> check; // the read after the write
};

// Every write is followed at once by a read of the same item. Several cases change values the
// reading test relies on: the total-moisture list, the soft serial and the sensor records.
TEST_F(Zelp2CommandsSimTest, EverySettableItemReadsBackWhatWasWritten) {
    Start();
    // Sensor 0x22 read back in the reading test with no D and record length 24. It is written here
    // with D 0.25 and length 28.
    const SENSORINFOSTRUCT salinity = Sensor(2, 0x22, 9, 20.0f, 0x0900, 0x7100, 0.5f, 1.0f, 0.0f, 0.25f, 28);
    // Sensor 0x21 had D 0.25 and length 28. It is written with no D and length 24.
    const SENSORINFOSTRUCT moisture = Sensor(1, 0x21, 7, 12.5f, 0x0B00, 0x7C00, 1.0f, 2.0f, 3.0f, NAN_F, 24);
    SENSOROPINFOSTRUCT output;
    output.byOutput = 1;
    output.byAddress = 0x22;
    output.fErrorValue = 21.0f;
    output.fLowerCalib = 0.5f;
    output.fLowerValue = 4.0f;
    output.fUpperCalib = 60.0f;
    output.fUpperValue = 20.0f;
    // One record feeds three different writes: pulse settings, temperature settings and, through
    // logFlags, the logged supply values.
    KAVRISETTINGSSTRUCT inputs;
    inputs.bP1Log = 0;
    inputs.byP1Type = 1;
    inputs.fP1Pulse = 2.0f;
    inputs.bP2Log = 1;
    inputs.byP2Type = 2;
    inputs.fP2Pulse = 0.25f;
    inputs.bT1Log = 0;
    inputs.fT1Depth = 20.0f;
    inputs.bT2Log = 1;
    inputs.fT2Depth = 40.0f;
    POWERLOGSETTINGSSTRUCT logFlags;
    logFlags.bLogBatteryVoltage = 0;
    logFlags.bLogSolarVoltage = 1;
    logFlags.bLogSolarCharge = 0;
    // Twelve strings, one per field of the network record. The network cases take their part of
    // this record through Zelp2NetworkRequest in the loop, not through prepare. The init response
    // is the empty string.
    NETWORKSETTINGSSTRUCT network{"newuser", "pa55", "AT+X",    "OK",           "AT+Y", "DONE",
                                  "ATE0",    "",     "ATD*98#", "CONNECT 9600", "+++",  "NO CARRIER"};

    const auto pair = [](const char* szFirst, const char* szSecond) {
        return [=](Payload payload) {
            const auto texts = CZelp2Decode::TextPair(payload);
            EXPECT_EQ(texts.strFirst, szFirst);
            EXPECT_EQ(texts.strSecond, szSecond);
        };
    };
    const auto value32 = [](std::uint32_t dwExpected) {
        return [=](Payload payload) { EXPECT_EQ(CZelp2Decode::Value32(payload), std::optional(dwExpected)); };
    };
    // Network writes take their part of the network record (the loop below asks for it by operation).
    const std::function<void(ZELP2REQUESTSTRUCT&)> withNetwork;

    const WRITECASESTRUCT cases[] = {
        {"salinity sensor gains a D", SetSensorConfig, 0,
         [&](ZELP2REQUESTSTRUCT& request) {
             request.record = ZELP2SENSORWRITESTRUCT{3, salinity};
         },
         "4B03180209224"
         "1A00000090071003F0000003F800000000000003E800000",
         GetSensorConfig, 2,
         [&](Payload payload) { ExpectSensor(CZelp2Decode::SensorConfig(payload, 3), salinity, 0); }},
        {"moisture sensor loses its D", SetSensorConfig, 0,
         [&](ZELP2REQUESTSTRUCT& request) {
             request.record = ZELP2SENSORWRITESTRUCT{3, moisture};
         },
         "4B031801072141480000"
         "0B007C003F8000004000000040400000",
         GetSensorConfig, 1,
         [&](Payload payload) { ExpectSensor(CZelp2Decode::SensorConfig(payload, 3), moisture, 0); }},
        {"total moisture list", SetTotalMoistureConfig, 0,
         [](ZELP2REQUESTSTRUCT& request) {
             // Encoding an empty list clears the total moisture selection, which was {0x21}
             // before.
             request.record = CZelp2Decode::EncodeTotalMoistureConfig(Bytes{});
         },
         "64746300", GetTotalMoistureConfig, 0,
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::TotalMoistureConfig(payload),
                       std::optional(std::vector<std::uint8_t>{}));
         }},
        {"clock", SetClock, 0,
         [](ZELP2REQUESTSTRUCT& request) { request.record = ZELP2DATETIMESTRUCT{2030, 6, 15, 12, 0, 0}; },
         "5407EE060F0C0000", GetClock, 0,
         [](Payload payload) {
             const auto clock = CZelp2Decode::DateTime(payload);
             ASSERT_TRUE(clock.has_value());
             EXPECT_EQ(clock->wYear, 2030);
             EXPECT_EQ(clock->byMonth, 6);
             EXPECT_EQ(clock->byDay, 15);
             EXPECT_EQ(clock->byHour, 12);
             EXPECT_EQ(clock->byMinute, 0);
             // The clock keeps running between the write and the read, so up to three seconds past
             // 12:00:00 is accepted.
             EXPECT_LE(clock->bySecond, 3);
         }},
        {"sampling interval",
         SetSamplingInterval,
         600,
         {},
         "4900000258",
         GetSamplingInterval,
         0,
         value32(600)},
        {"analog output", SetOutputConfig, 0,
         [&](ZELP2REQUESTSTRUCT& request) {
             // The 2 is the output count, the same count passed to OutputConfig when decoding the
             // read.
             request.record = ZELP2OUTPUTWRITESTRUCT{2, output};
         },
         "41021701224"
         "1A800003F0000004080000042700000"
         "41A00000",
         GetOutputConfig, 1,
         [](Payload payload) {
             // The write went to output 1 and is read back through index 1.
             const auto read = CZelp2Decode::OutputConfig(payload, 2);
             ASSERT_TRUE(read.has_value());
             EXPECT_EQ(read->byAddress, 0x22);
             EXPECT_EQ(read->fErrorValue, 21.0f);
             EXPECT_EQ(read->fLowerCalib, 0.5f);
             EXPECT_EQ(read->fUpperCalib, 60.0f);
         }},
        {"Modbus port", SetModbusSettings, 0,
         [](ZELP2REQUESTSTRUCT& request) {
             // The read-back below shows the field order: mode 0, baud code 3, parity 1,
             // turnaround 1000 ms, sample delay 601200.
             request.record = MODBUSSETTINGSSTRUCT{0, 3, 1, 1000, 601200};
         },
         "4200030103E800092C70", GetModbusSettings, 0,
         [](Payload payload) {
             const auto modbus = CZelp2Decode::ModbusSettings(payload);
             ASSERT_TRUE(modbus.has_value());
             EXPECT_EQ(modbus->settings.byMode, 0);
             EXPECT_EQ(modbus->settings.byBaudRate, 3);
             EXPECT_EQ(modbus->settings.byParity, 1);
             EXPECT_EQ(modbus->settings.wTurnaroundMs, 1000);
             EXPECT_EQ(modbus->settings.dwSampleDelay, 601200u);
         }},
        {"external port parameters", SetExtPortParameters, 0,
         [](ZELP2REQUESTSTRUCT& request) {
             request.record = ZELP2PORTPARAMSSTRUCT{7, 1};
         },
         "420207010103", GetExtPortParameters, 0,
         [](Payload payload) {
             const auto port = CZelp2Decode::ExtPortParameters(payload);
             ASSERT_TRUE(port.has_value());
             EXPECT_EQ(port->byBaudRate, 7);
             EXPECT_EQ(port->byParity, 1);
         }},
        {"logger ID", SetLoggerId, 0,
         [](ZELP2REQUESTSTRUCT& request) { request.record = std::string("RIVER-9"); },
         "554E4D2252495645522D3922", GetLoggerId, 0,
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::QuotedText(payload), std::optional<std::string>("RIVER-9"));
         }},
        {"destination URL", SetDestinationUrl, 0,
         [](ZELP2REQUESTSTRUCT& request) { request.record = std::string("ftp://b/up"); },
         "55524C0000226674703A2F2F622F757022", GetDestinationUrl, 0,
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::QuotedText(payload), std::optional<std::string>("ftp://b/up"));
         }},
        {"connection time-out",
         SetConnectionTimeout,
         45000,
         {},
         "5552546300"
         "00AFC8",
         GetConnectionTimeout,
         0,
         value32(45000)},
        {"response time-out",
         SetResponseTimeout,
         20000,
         {},
         "55525472"
         "00004E20",
         GetResponseTimeout,
         0,
         value32(20000)},
        {"sample count",
         SetSampleCount,
         999,
         {},
         "55504C03E7",
         GetSampleCount,
         0,
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::Value16(payload), std::optional<std::uint16_t>(999));
         }},
        {"telemetry power",
         SetTelemetryPower,
         1,
         {},
         "5001",
         GetTelemetryPower,
         0,
         [](Payload payload) { EXPECT_EQ(CZelp2Decode::TelemetryPower(payload), std::optional(true)); }},
        {"sample origin", SetSampleOrigin, 0,
         [](ZELP2REQUESTSTRUCT& request) { request.record = ZELP2DATETIMESTRUCT{2025, 12, 31, 23, 59, 59}; },
         "55505307E90C1F173B3B", GetSampleOrigin, 0,
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::DateTime(payload),
                       std::optional(ZELP2DATETIMESTRUCT{2025, 12, 31, 23, 59, 59}));
         }},
        {"no sample origin", SetSampleOrigin, 0,
         [](ZELP2REQUESTSTRUCT& request) { request.record = std::monostate{}; }, "555053FFFFFFFFFFFFFF",
         GetSampleOrigin, 0,
         [](Payload payload) { EXPECT_EQ(Bytes(payload.begin(), payload.end()), P("FFFF FF FF FF FF FF")); }},
        {"transfer method",
         SetTransferMethod,
         CZelp2Decode::WithLowerThreshold(0x41, false),
         {},
         "55504D01",
         GetTransferMethod,
         0,
         [](Payload payload) {
             EXPECT_EQ(CZelp2Decode::TransferMethod(payload), std::optional<std::uint8_t>(0x01));
         }},
        {"username", SetNetworkUsername, 0, withNetwork, "4E55536E65777573657200", GetNetworkUsername, 0,
         [](Payload payload) { EXPECT_EQ(CZelp2Decode::Text(payload), "newuser"); }},
        {"password", SetNetworkPassword, 0, withNetwork,
         "4E505770613535"
         "00",
         GetNetworkPassword, 0, [](Payload payload) { EXPECT_EQ(CZelp2Decode::Text(payload), "pa55"); }},
        {"dial-in enable", SetDialInEnableStrings, 0, withNetwork,
         "4E5445"
         "41542B5800"
         "4F4B00",
         GetDialInEnableStrings, 0, pair("AT+X", "OK")},
        {"dial-in disable", SetDialInDisableStrings, 0, withNetwork,
         "4E5444"
         "41542B5900"
         "444F4E4500",
         GetDialInDisableStrings, 0, pair("AT+Y", "DONE")},
        {"init, empty response", SetInitStrings, 0, withNetwork,
         "4E4953"
         "4154453000"
         "00",
         GetInitStrings, 0, pair("ATE0", "")},
        {"connect", SetConnectStrings, 0, withNetwork,
         "4E4353"
         "4154442A39382300"
         "434F4E4E4543542039363030"
         "00",
         GetConnectStrings, 0, pair("ATD*98#", "CONNECT 9600")},
        {"disconnect", SetDisconnectStrings, 0, withNetwork,
         "4E4453"
         "2B2B2B00"
         "4E4F204341525249455200",
         GetDisconnectStrings, 0, pair("+++", "NO CARRIER")},
        {"disable-probe threshold", SetVoltageSettings, 1,
         [](ZELP2REQUESTSTRUCT& request) { request.record = 9.0f; }, "560141100000", GetVoltageSettings, 1,
         [](Payload payload) {
             const auto voltage = CZelp2Decode::VoltageSetting(payload);
             ASSERT_TRUE(voltage.has_value());
             EXPECT_EQ(voltage->fValue, 9.0f);
             // The read also returns the range for index 1, 6 to 12. The 20.0 that the rejection
             // test writes falls outside it.
             EXPECT_EQ(voltage->fMinimum, 6.0f);
             EXPECT_EQ(voltage->fMaximum, 12.0f);
         }},
        {"dial-in uptime", SetDialInUptime, 7200, {}, "55504400001C20", GetDialInUptime, 0, value32(7200)},
        {"pulse inputs", SetExtSensorSettings, 0,
         [&](ZELP2REQUESTSTRUCT& request) { request.record = CZelp2Decode::EncodePulseSettings(inputs); },
         "4773"
         "00"
         "0001"
         "40000000"
         "0102"
         "3E800000",
         GetExtSensorSettings, 0,
         [&](Payload payload) {
             KAVRISETTINGSSTRUCT read;
             ASSERT_TRUE(CZelp2Decode::PulseSettings(payload, read));
             EXPECT_EQ(read.bP1Log, 0);
             EXPECT_EQ(read.byP1Type, 1);
             EXPECT_EQ(read.fP1Pulse, 2.0f);
             EXPECT_NE(read.bP2Log, 0);
             EXPECT_EQ(read.byP2Type, 2);
             EXPECT_EQ(read.fP2Pulse, 0.25f);
         }},
        {"temperature inputs", SetExtSensorSettings, 1,
         [&](ZELP2REQUESTSTRUCT& request) {
             request.record = CZelp2Decode::EncodeTemperatureSettings(inputs);
         },
         "4773"
         "01"
         "0041A00000"
         "0142200000",
         GetExtSensorSettings, 1,
         [&](Payload payload) {
             KAVRISETTINGSSTRUCT read;
             ASSERT_TRUE(CZelp2Decode::TemperatureSettings(payload, read));
             EXPECT_EQ(read.bT1Log, 0);
             EXPECT_EQ(read.fT1Depth, 20.0f);
             EXPECT_NE(read.bT2Log, 0);
             EXPECT_EQ(read.fT2Depth, 40.0f);
         }},
        {"logged supply values", SetExtSensorSettings, 2,
         [&](ZELP2REQUESTSTRUCT& request) { request.record = CZelp2Decode::EncodePowerLogFlags(logFlags); },
         "4773"
         "02"
         "00010000",
         GetExtSensorSettings, 2,
         [](Payload payload) {
             POWERLOGSETTINGSSTRUCT read;
             ASSERT_TRUE(CZelp2Decode::PowerLogFlags(payload, read));
             EXPECT_EQ(read.bLogBatteryVoltage, 0);
             EXPECT_NE(read.bLogSolarVoltage, 0);
             EXPECT_EQ(read.bLogSolarCharge, 0);
         }},
        {"soft serial number", SetSoftSerialNumber, 0,
         [](ZELP2REQUESTSTRUCT& request) {
             // Overrides the argument set from the table, which is 0, with the character 'M'. The
             // final GetProbeType then checks that the probe identifies with "NEW123".
             request.nArgument = 'M';
             request.record = std::string("NEW123");
         },
         "48534E4D4E455731323300", GetSoftSerialNumber, 0,
         [](Payload payload) { EXPECT_EQ(CZelp2Decode::Text(payload), "NEW123"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szWhat);
        // The request starts from the write argument. prepare then changes the argument or record
        // where the case needs to.
        ZELP2REQUESTSTRUCT write(c.nWriteArgument);
        if (c.prepare) {
            c.prepare(write);
        }
        // For a network operation the whole request is replaced by the one built from the network
        // record. Any other operation gets no value, and the prepared request is kept.
        if (const auto networkWrite = Zelp2NetworkRequest(Op(c.eWrite), network)) {
            write = *networkWrite;
        }
        ASSERT_TRUE(Run(c.eWrite, write));
        EXPECT_EQ(LastRequest(), c.szRequest);
        // The read uses its own request, so nothing set for the write leaks into it.
        ZELP2REQUESTSTRUCT read(c.nReadArgument);
        if (c.eRead == GetSensorConfig) {
            read.record = true; // the simulated probe takes the extended format
        }
        ASSERT_TRUE(Run(c.eRead, read));
        c.check(Answer());
    }
    // The new soft serial number is the one the probe now identifies with.
    ASSERT_TRUE(Run(GetProbeType));
    // The identity read after all writes shows that the soft serial written last is the one the
    // probe now reports.
    const auto identity = CZelp2Decode::Identity(Answer());
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->strSerial, "NEW123");
    EXPECT_TRUE(m_notices.Reports().empty());
}

// Each refused write is still an accepted transaction whose answer names the refused item. Only
// the out-of-range voltage threshold reaches the listener as a report.
TEST_F(Zelp2CommandsSimTest, RejectedWritesHandOverTheItemAndLeaveTheProbeAsItWas) {
    Start();
    // The temperature sensor is set to refuse writes; output 3 does not exist.
    ASSERT_TRUE(Run(SetSensorConfig,
                    ZELP2REQUESTSTRUCT(0, ZELP2SENSORWRITESTRUCT{3, Sensor(4, 0x23, 2, 41.0f, 0, 0, 0.0625f,
                                                                           1.0f, -40.0f, NAN_F, 20)})));
    // The request is still sent in full: the depth, 41, is part of the record even though the
    // probe then refuses it.
    EXPECT_EQ(LastRequest(), "4B0314040223"
                             "42240000"
                             "3D8000003F800000C2200000");
    // The answer is the sensor's address, 0x23, in place of an acknowledgement.
    EXPECT_EQ(Bytes(Answer().begin(), Answer().end()), Bytes{0x23});
    ZELP2OUTPUTWRITESTRUCT missing;
    // Output 3 does not exist when the count is 2, so the refused write answers with the output
    // number 3.
    missing.byOutputCount = 2;
    missing.output.byOutput = 3;
    ASSERT_TRUE(Run(SetOutputConfig, ZELP2REQUESTSTRUCT(0, missing)));
    EXPECT_EQ(Bytes(Answer().begin(), Answer().end()), Bytes{3});
    // The depth reads back as 40, the profile's value, so the refused write changed nothing.
    ASSERT_TRUE(Run(GetSensorConfig, 3));
    const auto sensor = CZelp2Decode::SensorConfig(Answer(), 3);
    ASSERT_TRUE(sensor.has_value());
    EXPECT_EQ(sensor->fDepth, 40.0f);
    EXPECT_TRUE(m_notices.Reports().empty());

    // A threshold outside the probe's range is refused, which the engine reports.
    EXPECT_FALSE(Run(SetVoltageSettings, ZELP2REQUESTSTRUCT(1, 20.0f)));
    ASSERT_EQ(m_notices.Reports().size(), 1u);
    EXPECT_EQ(m_notices.Reports()[0].nId, unsigned{EV_REJECTED});
}

TEST_F(Zelp2CommandsSimTest, OptionalReadsOfAProbeWithoutThemAreAcceptedAsUnsupported) {
    // The "basic" profile at 9600 baud. This profile lacks the optional items that the test probe
    // has.
    Start("basic", "", 9600);
    struct CASESTRUCT {
        EZelp2Operation eOperation;
        std::uint32_t nArgument;
        bool bSucceeds;
    };
    // bSucceeds true means the operation is accepted with an empty answer. False means it fails
    // with exactly one EV_UNSUPPORTED report. Voltage index 0 is in the first group and index 1 in
    // the second.
    const CASESTRUCT cases[] = {
        {GetClock, 0, true},
        {GetSamplingInterval, 0, true},
        {GetSampleOrigin, 0, true},
        {GetNetworkUsername, 0, true},
        {GetVoltageSettings, 0, true},
        {GetDialInUptime, 0, true},
        {GetVoltageSettings, 1, false},
        {GetModbusSettings, 0, false},
        {GetLoggerId, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Op(c.eOperation));
        // Cleared per case, so each comparison sees only the reports of its own operation.
        m_notices.Clear();
        EXPECT_EQ(Run(c.eOperation, c.nArgument), c.bSucceeds);
        if (c.bSucceeds) {
            EXPECT_TRUE(Answer().empty());
            EXPECT_TRUE(m_notices.Reports().empty());
        } else {
            // The report carries the operation's enum value as its detail and 0 as its last field.
            EXPECT_EQ(m_notices.Reports(),
                      (std::vector<testsupport::REPORTSTRUCT>{
                          {EV_UNSUPPORTED, static_cast<std::intptr_t>(c.eOperation), 0}}));
        }
    }
}

TEST_F(Zelp2CommandsSimTest, BaudChangeAndNewAddressAreFollowedByTheLink) {
    // Connected by logger ID: the first answer moves the link to the probe's own address.
    Start("", "FIELD-1");
    ASSERT_TRUE(Run(GetProbeType));
    ASSERT_TRUE(Run(Disconnect));

    // From here the probe listens at 19200 while the port is still at the profile speed.
    ASSERT_TRUE(Run(SetBaudRate, 19200));
    EXPECT_EQ(LastRequest(), "5804");
    // The probe now listens at 19200 only.
    m_engine.Settings().nTimeoutMs = 1000;
    EXPECT_FALSE(Run(GetProbeType));
    // Moves the local end to the new speed. The same GetProbeType then succeeds.
    ASSERT_EQ(m_link.SetPortBaudRate(m_nPort, 19200), 0);
    ASSERT_TRUE(Run(GetProbeType));

    // After this the link addresses the probe at 0x0345, as the last transcript address and the
    // identity both show.
    ASSERT_TRUE(Run(SetAddress, 0x0345));
    EXPECT_EQ(LastRequest(), "450345");
    ASSERT_TRUE(Run(GetProbeType));
    const auto identity = CZelp2Decode::Identity(Answer());
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->wAddress, 0x0345);

    std::vector<std::string> addresses;
    std::vector<std::string> payloads;
    for (const auto& request : Requests()) {
        addresses.push_back(request.strAddress);
        payloads.push_back(request.strPayload);
    }
    EXPECT_EQ(payloads.front(), "65224649454C442D3122"); // e"FIELD-1"
    // The first request is broadcast to FFFF, the requests in between go to 0102, and the request
    // after SetAddress goes to 0345.
    EXPECT_EQ(addresses, (std::vector<std::string>{"FFFF", "0102", "0102", "0102", "0102", "0102", "0345"}));
}

TEST_F(Zelp2CommandsSimTest, ServerTestAndModemSessionRunOverSeveralPolls) {
    Start();
    // A URL test: "ure" is polled until the answer with the test's token carries a status of 40 or more.
    ASSERT_TRUE(Run(SetDestinationUrl, ZELP2REQUESTSTRUCT(0x5A5A, std::string("ftp://t/"))));
    int nPolls = 0;
    std::optional<CZelp2Decode::SERVERRESPONSESTRUCT> response;
    // Polls until the status reaches 40, with at most ten polls. Expecting nPolls 2 means three
    // polls: two below 40, each adding one, and a third with status 42 that ends the loop before
    // the increment is reached.
    do {
        ASSERT_TRUE(Run(GetServerResponse));
        response = CZelp2Decode::ServerResponse(Answer());
        ASSERT_TRUE(response.has_value());
        ASSERT_TRUE(response->bHasStatus) << response->strText;
        EXPECT_EQ(response->wToken, 0x5A5A);
    } while (response->nStatus < 40 && ++nPolls < 10);
    EXPECT_EQ(nPolls, 2);
    EXPECT_EQ(response->nStatus, 42);
    EXPECT_EQ(response->strText, "42 Done");
    // An upload of the stored data reports the same way under its own token.
    ASSERT_TRUE(Run(FlushStoredData, 0x0BAD));
    EXPECT_EQ(LastRequest(), "7570660BAD");
    // Each poll yields the next stage of the upload, in order, all under the upload's token.
    for (const char* szText : {"10 Dialling", "20 Connected", "42 Done"}) {
        ASSERT_TRUE(Run(GetServerResponse));
        response = CZelp2Decode::ServerResponse(Answer());
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->wToken, 0x0BAD);
        EXPECT_EQ(response->strText, szText);
    }

    // An AT line through the external port, its answer collected over the following polls.
    ASSERT_TRUE(Run(SetTelemetryPower, 1));
    ASSERT_TRUE(Run(SetExtPortData, ZELP2REQUESTSTRUCT(0, Str("AT+CPIN?\r"))));
    EXPECT_EQ(LastRequest(), "4203000001"
                             "41542B4350494E3F0D");
    std::string strModem;
    // A fixed twelve polls, each appending whatever part of the modem answer the probe hands over.
    // Empty answers add nothing, so the joined text has to equal the full reply.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(Run(GetExtPortData));
        strModem.append(Answer().begin(), Answer().end());
    }
    EXPECT_EQ(strModem, "RDY\r\n+CPIN: READY\r\nOK\r\n");
}

} // namespace
