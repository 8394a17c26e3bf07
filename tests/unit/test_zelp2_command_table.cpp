// The command table walked row by row: every operation's letters, phrase, acceptance rule and the
// exact request it sends for a sample request. The expected requests were recorded from the link as
// it sent them before the table existed (one wrapper per command and a switch in the engine), so
// they pin the bytes on the wire to what probes have always received.

#include "link/CMemoryPipe.h"
#include "link/CProbeSpecifyLoggerID.h"
#include "link/CTransactionEngine.h"
#include "link/CZelp2.h"
#include "link/Zelp2Commands.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using enum EZelp2Operation;
using enum EZelp2Handover;

// These are the accepted-flag sets the rows expect: a plain response, a response or reject, and a
// response or unsupported answer.
constexpr std::uint8_t RSP = zelp2::FLAG_RSP;
constexpr std::uint8_t RSP_REJ = zelp2::FLAG_RSP | zelp2::FLAG_REJ;
constexpr std::uint8_t RSP_UNS = zelp2::FLAG_RSP | zelp2::FLAG_UNS;

// Each byte becomes two upper-case hex digits with no separator, for example {0x0C, 0x05} gives
// "0C05", and an empty vector gives "". The buffer sz holds two digits and the terminator.
std::string Hex(const Bytes& bytes) {
    std::string out;
    char sz[3];
    for (std::uint8_t by : bytes) {
        std::snprintf(sz, sizeof sz, "%02X", by);
        out += sz;
    }
    return out;
}

// The sample request of every operation: the argument of the row and the record it needs.
ZELP2REQUESTSTRUCT SampleRequest(EZelp2Operation eOperation, std::uint32_t nArgument) {
    // Each network string is distinct and short, so every network set request carries text that
    // can be told apart.
    NETWORKSETTINGSSTRUCT network;
    network.strUsername = "user";
    network.strPassword = "pw";
    network.strTelemEnable = "TE";
    network.strTelemEnableResponse = "te";
    network.strTelemDisable = "TD";
    network.strTelemDisableResponse = "td";
    network.strInit = "AT&F";
    network.strInitResponse = "OK";
    network.strConnect = "ATD";
    network.strConnectResponse = "CONNECT";
    network.strDisconnect = "ATH";
    network.strDisconnectResponse = "NO CARRIER";
    // Zelp2NetworkRequest yields a request only for network operations. The row's argument then
    // replaces the argument it built, and every other operation falls through to the switch.
    if (auto request = Zelp2NetworkRequest(Zelp2OperationNumber(eOperation), network)) {
        request->nArgument = nArgument;
        return *request;
    }
    // Each case passes the record type its operation needs, and the ZELP2REQUESTSTRUCT constructor
    // is chosen by the type of the second value.
    switch (eOperation) {
    case GetSensorConfig:
        return {nArgument, true};
    case SetSensorConfig: {
        ZELP2SENSORWRITESTRUCT write;
        write.bySensorCount = 5;
        write.sensor.byRecordLength = 28;
        write.sensor.bySensorType = 1;
        write.sensor.byOpaque = 7;
        write.sensor.byAddress = 3;
        write.sensor.fDepth = 10.0f;
        write.sensor.wWaterCount = 0x1234;
        write.sensor.wAirCount = 0x5678;
        write.sensor.fA = 1.0f;
        write.sensor.fB = 2.5f;
        write.sensor.fC = -1.0f;
        write.sensor.fD = 0.5f;
        return {nArgument, write};
    }
    case TakeReadings:
        return {7}; // the reading cycle; all sensors
    case GetRawReadings:
    case GetCalibratedReadings:
        return {nArgument, Bytes{4, 5, 6}};
    case SetTotalMoistureConfig:
        return {nArgument, Bytes{3, 10, 20, 30}};
    case SetClock:
        return {nArgument, ZELP2DATETIMESTRUCT{2024, 3, 15, 13, 45, 30}};
    case SetOutputConfig: {
        ZELP2OUTPUTWRITESTRUCT write;
        write.byOutputCount = 4;
        write.output.byOutput = 2;
        write.output.byAddress = 3;
        write.output.fErrorValue = 20.0f;
        write.output.fLowerCalib = 0.0f;
        write.output.fLowerValue = 4.0f;
        write.output.fUpperCalib = 100.0f;
        write.output.fUpperValue = 20.0f;
        return {nArgument, write};
    }
    case SetModbusSettings:
        return {nArgument, MODBUSSETTINGSSTRUCT{1, 5, 2, 500, 601200}};
    case SendTestData:
        return {nArgument, Bytes{0x41, 0x62, 0x43}};
    case SetExtPortParameters:
        return {nArgument, ZELP2PORTPARAMSSTRUCT{6, 2}};
    case SetExtPortData:
        return {nArgument, Bytes{'A', 'T', '\r'}};
    case SetLoggerId:
        return {nArgument, std::string("LOGGER_1")};
    case SetDestinationUrl:
        return {nArgument, std::string("ftp://a.b/")};
    case SetSampleOrigin:
        return {nArgument, ZELP2DATETIMESTRUCT{2023, 1, 2, 3, 4, 5}};
    case SetVoltageSettings:
        return {nArgument, 8.5f};
    case SetExtSensorSettings:
        return {nArgument, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    case SetSoftSerialNumber:
        // The row's argument is ignored here, and the character 'M' is used as the argument
        // instead.
        return {'M', std::string("NEW123")};
    default:
        // Operations that carry only their argument.
        return {nArgument};
    }
}

// One expected row per operation number: the mnemonic letters, the phrase, the acceptance rule for
// nArgument, and the request payload in hex.
struct ROWCASESTRUCT {
    EZelp2Operation eOperation;
    std::uint32_t nArgument;
    const char* szMnemonic;
    const char* szPhrase;
    std::uint8_t byAccepted;
    std::size_t nMinLength;
    EZelp2Handover eOnResponse, eOnReject, eOnUnsupported;
    const char* szRequest; // hex; empty: no request
};

// clang-format off
const ROWCASESTRUCT ROWS[] = {
        {DetectSensors, 3, "s", "detecting sensors", RSP, 0, Payload, Nothing, Nothing, "73"},
        {GetProbeType, 3, "e", "getting the probe type", RSP, 0, Payload, Nothing, Nothing, "65"},
        {DummyCommand, 3, "", "sending a dummy command", RSP, 0, Payload, Nothing, Nothing, ""},
        {GetSensorConfig, 3, "k", "getting sensor configuration", RSP_REJ, 0, Payload, ArgumentByte, Nothing, "6B0301"},
        {SetSensorConfig, 3, "K", "setting sensor configuration", RSP_REJ, 0, Nothing, WrittenItemByte, Nothing, "4B051801070341200000123456783F80000040200000BF8000003F000000"},
        {TakeReadings, 3, "Mt", "taking and storing readings", RSP, 0, Payload, Nothing, Nothing, "4D740700"},
        {GetRawReadings, 3, "drs", "getting raw readings", RSP, 0, Payload, Nothing, Nothing, "64727303040506"},
        {GetCalibratedReadings, 3, "dcs", "getting calibrated readings", RSP, 0, Payload, Nothing, Nothing, "64637303040506"},
        {SetTotalMoistureConfig, 3, "dtc", "setting the total moisture config", RSP, 0, Payload, Nothing, Nothing, "647463030A141E"},
        {GetTotalMoistureConfig, 3, "dtg", "getting the total moisture config", RSP, 0, Payload, Nothing, Nothing, "647467"},
        {GetTotalMoisture, 3, "dct", "getting a total moisture value", RSP, 0, Payload, Nothing, Nothing, "646374"},
        {GetRawReading, 3, "dri", "getting a raw reading", RSP, 2, Payload, Nothing, Nothing, "64726903"},
        {GetCalibratedReading, 3, "dci", "getting a calibrated reading", RSP, 4, Payload, Nothing, Nothing, "64636903"},
        {SetBaudRate, 0x4B00, "X", "setting the baud rate", RSP, 0, Payload, Nothing, Nothing, "5804"},
        {SetAddress, 0x1234, "E", "setting the address", RSP, 0, Payload, Nothing, Nothing, "451234"},
        {GetClock, 3, "t", "getting the clock time", RSP_UNS, 0, Payload, Nothing, Nothing, "74"},
        {SetClock, 3, "T", "setting the clock time", RSP, 0, Payload, Nothing, Nothing, "5407E8030F0D2D1E"},
        {GetSamplingInterval, 3, "i", "getting the sampling interval", RSP_UNS, 0, Payload, Nothing, Nothing, "69"},
        {SetSamplingInterval, 0xE10, "I", "setting the sampling interval", RSP, 0, Payload, Nothing, Nothing, "4900000E10"},
        {GetOutputConfig, 3, "a", "getting sensor output configuration", RSP_REJ, 0, Payload, ArgumentByte, Nothing, "6103"},
        {SetOutputConfig, 3, "A", "setting sensor output configuration", RSP_REJ, 0, Nothing, WrittenItemByte, Nothing, "410417020341A00000000000004080000042C8000041A00000"},
        {GetModbusSettings, 3, "b", "getting Modbus settings", RSP, 0, Payload, Nothing, Nothing, "62"},
        {SetModbusSettings, 3, "B", "", RSP, 0, Payload, Nothing, Nothing, "4201050201F400092C70"},
        {SendTestData, 3, "", "sending test data", RSP, 0, Payload, Nothing, Nothing, "416243"},
        {GetExtPortParameters, 3, "b", "getting external port parameters", RSP, 0, Payload, Nothing, Nothing, "6202"},
        {SetExtPortParameters, 3, "B", "setting external port parameters", RSP, 0, Payload, Nothing, Nothing, "420206010203"},
        {GetExtPortData, 3, "b", "getting external port data", RSP, 0, Payload, Nothing, Nothing, "6203"},
        {SetExtPortData, 3, "B", "setting external port data", RSP, 0, Payload, Nothing, Nothing, "420300000141540D"},
        {GetLoggerId, 3, "unm", "getting Logger ID", RSP, 0, Payload, Nothing, Nothing, "756E6D"},
        {SetLoggerId, 3, "UNM", "setting Logger ID", RSP, 0, Payload, Nothing, Nothing, "554E4D224C4F474745525F3122"},
        {SetDestinationUrl, 0xBEEF, "URL", "setting Destination URL", RSP, 0, Payload, Nothing, Nothing, "55524CBEEF226674703A2F2F612E622F22"},
        {GetDestinationUrl, 3, "url", "getting Destination URL", RSP, 0, Payload, Nothing, Nothing, "75726C"},
        {GetServerResponse, 3, "ure", "getting last server response", RSP, 0, Payload, Nothing, Nothing, "757265"},
        {GetConnectionTimeout, 3, "urt", "getting connection timeout", RSP, 0, Payload, Nothing, Nothing, "75727463"},
        {SetConnectionTimeout, 0x7530, "URT", "setting connection timeout", RSP, 0, Payload, Nothing, Nothing, "5552546300007530"},
        {GetResponseTimeout, 3, "urt", "getting response timeout", RSP, 0, Payload, Nothing, Nothing, "75727472"},
        {SetResponseTimeout, 0x927C0, "URT", "setting response timeout", RSP, 0, Payload, Nothing, Nothing, "55525472000927C0"},
        {SetSampleCount, 144, "UPL", "setting sample count", RSP, 0, Payload, Nothing, Nothing, "55504C0090"},
        {GetSampleCount, 3, "upl", "getting sample count", RSP, 0, Payload, Nothing, Nothing, "75706C"},
        {FlushStoredData, 0x1234, "upf", "flushing or purging stored data", RSP, 0, Payload, Nothing, Nothing, "7570661234"},
        {GetTelemetryPower, 3, "p", "getting telemetry power state", RSP, 0, Payload, Nothing, Nothing, "70"},
        {SetTelemetryPower, 3, "P", "setting telemetry power state", RSP, 0, Payload, Nothing, Nothing, "5003"},
        {Cancel, 3, "can", "sending cancel command", RSP, 0, Payload, Nothing, Nothing, "63616E"},
        {GetSampleOrigin, 3, "ups", "getting sample origin", RSP_UNS, 0, Payload, Nothing, Nothing, "757073"},
        {SetSampleOrigin, 3, "UPS", "setting sample origin", RSP, 0, Payload, Nothing, Nothing, "55505307E70102030405"},
        {SetTransferMethod, 3, "UPM", "", RSP, 0, Payload, Nothing, Nothing, "55504D03"},
        {GetTransferMethod, 3, "upm", "", RSP, 0, Payload, Nothing, Nothing, "75706D"},
        {SetNetworkUsername, 3, "NUS", "setting network username", RSP, 0, Payload, Nothing, Nothing, "4E55537573657200"},
        {SetNetworkPassword, 3, "NPW", "setting network password", RSP, 0, Payload, Nothing, Nothing, "4E5057707700"},
        {SetDialInEnableStrings, 3, "NTE", "setting dial-in enable strings", RSP, 0, Payload, Nothing, Nothing, "4E5445544500746500"},
        {SetDialInDisableStrings, 3, "NTD", "setting dial-in disable strings", RSP, 0, Payload, Nothing, Nothing, "4E5444544400746400"},
        {SetInitStrings, 3, "NIS", "setting init string", RSP, 0, Payload, Nothing, Nothing, "4E495341542646004F4B00"},
        {SetConnectStrings, 3, "NCS", "setting connect strings", RSP, 0, Payload, Nothing, Nothing, "4E435341544400434F4E4E45435400"},
        {SetDisconnectStrings, 3, "NDS", "setting disconnect strings", RSP, 0, Payload, Nothing, Nothing, "4E4453415448004E4F204341525249455200"},
        {GetNetworkUsername, 3, "nus", "getting network username", RSP_UNS, 0, Payload, Nothing, Nothing, "6E7573"},
        {GetNetworkPassword, 3, "npw", "getting network password", RSP, 0, Payload, Nothing, Nothing, "6E7077"},
        {GetDialInEnableStrings, 3, "nte", "getting dial-in enable strings", RSP, 0, Payload, Nothing, Nothing, "6E7465"},
        {GetDialInDisableStrings, 3, "ntd", "getting dial-in disable strings", RSP, 0, Payload, Nothing, Nothing, "6E7464"},
        {GetInitStrings, 3, "nis", "getting init string", RSP, 0, Payload, Nothing, Nothing, "6E6973"},
        {GetConnectStrings, 3, "ncs", "getting connect strings", RSP, 0, Payload, Nothing, Nothing, "6E6373"},
        {GetDisconnectStrings, 3, "nds", "getting disconnect strings", RSP, 0, Payload, Nothing, Nothing, "6E6473"},
        {GetVoltageSettings, 3, "v", "getting voltage settings", RSP_UNS, 0, Payload, Nothing, Nothing, "7603"},
        {SetVoltageSettings, 3, "V", "setting voltage settings", RSP, 0, Payload, Nothing, Nothing, "560341080000"},
        {GetDialInUptime, 3, "upd", "getting dial-in uptime", RSP_UNS, 0, Payload, Nothing, Nothing, "757064"},
        {SetDialInUptime, 0x1518, "UPD", "setting dial-in uptime", RSP, 0, Payload, Nothing, Nothing, "55504400001518"},
        {GetExtSensorData, 3, "gd", "getting external sensor data", RSP, 0, Payload, Nothing, Nothing, "676403"},
        {RequestExtSensorMeasurement, 3, "Gd", "requesting external sensor measurement", RSP, 0, Payload, Nothing, Nothing, "476403"},
        {GetExtSensorSettings, 3, "gs", "getting external sensor settings", RSP, 0, Payload, Nothing, Nothing, "677303"},
        {SetExtSensorSettings, 1, "Gs", "setting external sensor settings", RSP, 0, Payload, Nothing, Nothing, "4773010105040302060A090807"},
        {Disconnect, 3, "dis", "", RSP, 0, Payload, Nothing, Nothing, "646973"},
        {GetSoftSerialNumber, 3, "hsn", "getting soft serial number", RSP, 0, Payload, Nothing, Nothing, "68736E"},
        {SetSoftSerialNumber, 3, "HSN", "setting soft serial number", RSP, 0, Payload, Nothing, Nothing, "48534E4D4E455731323300"},
        {GetHardSerialNumber, 3, "hsi", "getting hard serial number", RSP, 0, Payload, Nothing, Nothing, "687369"},
};
// clang-format on

// A link on an in-memory pipe: what the engine sends for a request is read back off the pipe.
class Zelp2CommandTableTest : public ::testing::Test {
protected:
    // The pipe is a datagram pipe, so each write the link makes can be read back as one whole
    // frame. A non-null addressing object changes what some requests carry.
    void Open(std::unique_ptr<CProbeSpecifyBase> pAddressing = nullptr) {
        m_pPipe = std::make_shared<CMemoryPipe>(CByteTransport::EKind::Datagram);
        ASSERT_EQ(m_link.OpenTransport(m_pPipe, std::move(pAddressing)), 0);
    }

    // The payload of the request the engine wrote; empty when it wrote nothing.
    std::string Sent(int nOperation, const ZELP2REQUESTSTRUCT& request, int* pnResult = nullptr) {
        // The pipe is kept across calls, so comparing write counts tells whether this call wrote
        // anything at all.
        const std::size_t nBefore = m_pPipe->WriteCount();
        std::uint16_t wTid = 0;
        // The transaction id is not checked; only the result and the written bytes are.
        const int nResult = m_engine.SendOperation(nOperation, request, &wTid);
        if (pnResult != nullptr)
            *pnResult = nResult;
        // If nothing was written the result is an empty string, which is what rows without a
        // request expect.
        if (m_pPipe->WriteCount() == nBefore)
            return {};
        const Bytes datagram = m_pPipe->Writes().back();
        // The datagram's last byte is its checksum.
        const auto frame =
            Zelp2DecodeFrame(std::span<const std::uint8_t>(datagram).first(datagram.size() - 1));
        // A frame that fails to decode records a failure and yields "?", which matches no expected
        // request.
        EXPECT_TRUE(frame.has_value());
        return frame ? Hex(frame->payload) : std::string("?");
    }

    CZelp2 m_link;
    CTransactionFlags m_flags;
    // Members are initialised in declaration order, so m_link and m_flags must stay declared
    // before m_engine, which is built from them. m_pPipe stays null until Open, so Sent must not
    // be called before Open.
    CTransactionEngine m_engine{m_link, m_flags};
    std::shared_ptr<CMemoryPipe> m_pPipe;
};

} // namespace

// ROWS is indexed by operation number, so the rows must stay in operation order with exactly one
// row per number from 0 through ZELP2_OPERATION_LAST.
TEST_F(Zelp2CommandTableTest, EveryOperationHasItsRowAndSendsTheBytesItAlwaysSent) {
    // Adding an operation without a row, or a row without an operation, fails here before any row
    // is read.
    ASSERT_EQ(std::size(ROWS), static_cast<std::size_t>(ZELP2_OPERATION_LAST + 1));
    Open();
    for (int nOperation = 0; nOperation <= ZELP2_OPERATION_LAST; ++nOperation) {
        const ROWCASESTRUCT& c = ROWS[nOperation];
        SCOPED_TRACE(nOperation);
        // If the enum and the number disagree, the indexing into ROWS is meaningless, so the test
        // stops here.
        ASSERT_EQ(Zelp2OperationNumber(c.eOperation), nOperation);
        const ZELP2COMMANDSTRUCT& command = Zelp2Command(nOperation);
        EXPECT_EQ(command.eOperation, c.eOperation);
        EXPECT_EQ(command.strMnemonic, c.szMnemonic);
        EXPECT_EQ(command.strPhrase, c.szPhrase);
        EXPECT_EQ(Zelp2OperationPhrase(nOperation), c.szPhrase);

        // The acceptance rule can depend on the argument as well as the operation, so it is asked
        // with the row's own argument.
        const ZELP2ACCEPTANCESTRUCT rule = Zelp2Acceptance(nOperation, c.nArgument);
        EXPECT_EQ(rule.byAcceptedFlags, c.byAccepted);
        EXPECT_EQ(rule.nMinLength, c.nMinLength);
        EXPECT_EQ(rule.eOnResponse, c.eOnResponse);
        EXPECT_EQ(rule.eOnReject, c.eOnReject);
        EXPECT_EQ(rule.eOnUnsupported, c.eOnUnsupported);

        const ZELP2REQUESTSTRUCT request = SampleRequest(c.eOperation, c.nArgument);
        int nResult = 0;
        // Sending returns 0 when a request was written and -1 when the operation has none, as for
        // the dummy command.
        EXPECT_EQ(Sent(nOperation, request, &nResult), c.szRequest);
        const bool bHasRequest = *c.szRequest != '\0';
        EXPECT_EQ(nResult, bHasRequest ? 0 : -1);
        // The table's own flag must agree with whether bytes actually went out.
        EXPECT_EQ(Zelp2OperationHasRequest(nOperation), bHasRequest);
        // The letters open every request that has them.
        EXPECT_EQ(std::string(c.szRequest).substr(0, 2 * command.strMnemonic.size()),
                  Hex(Bytes(command.strMnemonic.begin(), command.strMnemonic.end())));
    }
}

TEST_F(Zelp2CommandTableTest, CornerRulesOfTheRequests) {
    Open();
    // Readings: a selection switches "Mt" to "m"; readings without a selection ask for all sensors.
    EXPECT_EQ(Sent(5, ZELP2REQUESTSTRUCT(7, Bytes{0x23, 0x21})), "6D07022321");
    // The table's rows send the argument and the selection bytes after the mnemonic. With argument
    // 0 and no selection, only the mnemonic is sent.
    EXPECT_EQ(Sent(6, ZELP2REQUESTSTRUCT(0)), "647273");
    EXPECT_EQ(Sent(7, ZELP2REQUESTSTRUCT(0)), "646373");
    // "Gs" with a type beyond one byte would wrap onto a real input group: nothing is sent, result 1.
    int nResult = 0;
    // Operation 68 is the "Gs" row.
    EXPECT_EQ(Sent(68, ZELP2REQUESTSTRUCT(256, Bytes{1, 2, 3}), &nResult), "");
    // A result of 1 marks a request that was refused while being built, which differs from -1 for
    // an operation that has no request.
    EXPECT_EQ(nResult, 1);
    // A sample origin without a date goes out as all ones.
    EXPECT_EQ(Sent(44, ZELP2REQUESTSTRUCT(0)), "555053FFFFFFFFFFFFFF");
    // The dummy command and numbers outside the table have no request.
    for (int nOperation : {2, -1, ZELP2_OPERATION_LAST + 1}) {
        // Numbers -1 and ZELP2_OPERATION_LAST + 1 lie outside the table and are treated like the
        // dummy command.
        EXPECT_EQ(Sent(nOperation, ZELP2REQUESTSTRUCT(0), &nResult), "") << nOperation;
        EXPECT_EQ(nResult, -1);
        EXPECT_FALSE(Zelp2OperationHasRequest(nOperation));
        // A table row's description is its phrase, and a number outside the table gets a fixed
        // fallback text.
        EXPECT_EQ(Zelp2OperationDescription(nOperation),
                  nOperation == 2 ? "sending a dummy command" : ": reason unknown.");
    }
    // A structured write without its record cannot be built and sends nothing.
    EXPECT_EQ(Sent(4, ZELP2REQUESTSTRUCT(1), &nResult), "");
    // Operation 4 is the sensor configuration write. An argument alone gives it no record, so
    // building fails with the same result 1 as the refused "Gs" request.
    EXPECT_EQ(nResult, 1);
}

// Operation 1 sends only its mnemonic in the table test, where no addressing is given. With
// logger-ID addressing, the request also carries the ID passed to the addressing object.
TEST_F(Zelp2CommandTableTest, IdentifyCarriesTheLoggerIdOfTheAddressing) {
    Open(std::make_unique<CProbeSpecifyLoggerID>("LOG1"));
    EXPECT_EQ(Sent(1, ZELP2REQUESTSTRUCT(3)), "65224C4F473122");
}

// Operation 61 is the voltage settings read, whose table row uses argument 3 and so expects the
// response-or-unsupported rule. Every other index accepts only a plain response.
TEST(Zelp2CommandTable, VoltageIndexesZeroAndThreeAreOptional) {
    for (std::uint32_t nIndex : {0u, 1u, 2u, 3u, 4u}) {
        const bool bOptional = nIndex == 0 || nIndex == 3;
        EXPECT_EQ(Zelp2Acceptance(61, nIndex).byAcceptedFlags, bOptional ? RSP_UNS : RSP) << nIndex;
    }
}
