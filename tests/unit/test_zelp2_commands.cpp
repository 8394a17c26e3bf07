// Probe command set: request payloads, acceptance rules, byte-order fix-up of answers and their
// decoding. Expected bytes were worked out by hand from the command layouts (big-endian integers,
// big-endian IEEE 754 floats: 1.0 = 3F800000, 2.5 = 40200000, -1.0 = BF800000, 0.5 = 3F000000,
// 4.0 = 40800000, 8.5 = 41080000, 10.0 = 41200000, 12.5 = 41480000, 20.0 = 41A00000,
// 25.0 = 41C80000, 100.0 = 42C80000), not produced by the code under test.

#include "link/CZelp2ByteOrder.h"
#include "link/CZelp2Decode.h"
#include "link/CZelp2Payload.h"
#include "link/EZelp2Operation.h"
#include "link/Zelp2Commands.h"
#include "link/Zelp2Frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using P = CZelp2Payload;
using D = CZelp2Decode;

// Builds a byte vector from int literals, each narrowed to std::uint8_t modulo 256, so character
// literals such as 'k' become their character codes. This lets one list mix letters, counts and
// raw hex bytes.
Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int n : values)
        out.push_back(static_cast<std::uint8_t>(n));
    return out;
}

// Copies each character of the text as one byte, with no terminating NUL added. Terminators in
// expected payloads are therefore always spelled out with B({0}).
Bytes S(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Joins the parts in the order given, so an expected payload can be written piece by piece:
// letters, binary fields, then quoted text.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Gives n copies of one byte. It is used for long texts and data blocks that the payload builders
// must cut to a length limit.
Bytes Repeat(std::size_t n, std::uint8_t by) {
    return Bytes(n, by);
}

// Maps the enumerator to the operation number that the command table, the acceptance rules, the
// byte-order fix-up and the decoders take. Tests therefore name operations and never hard-code
// their numbers, except where a decoder is called with a bare number.
constexpr int Op(EZelp2Operation e) {
    return Zelp2OperationNumber(e);
}

using enum EZelp2Operation;

// The request of an operation as the command table builds it.
Bytes Req(EZelp2Operation eOperation, const ZELP2REQUESTSTRUCT& request = {}) {
    // If the table has no request for the operation, the expectation fails and names the operation
    // number. The empty vector returned by value_or then also fails the byte comparison, instead
    // of value() throwing and hiding which case broke.
    const auto payload = Zelp2RequestPayload(Op(eOperation), request);
    EXPECT_TRUE(payload.has_value()) << Op(eOperation);
    return payload.value_or(Bytes{});
}

// Answer bytes as the caller gets them: byte order fixed for the operation.
Bytes Fixed(EZelp2Operation eOperation, Bytes answer) {
    // FixUp rewrites the answer in place. The answer is taken by value, so the caller's expected
    // bytes stay untouched and can be compared with the result, as the tests that expect an
    // unconverted answer do.
    CZelp2ByteOrder::FixUp(Op(eOperation), answer);
    return answer;
}

// Sensor record whose fixed fields match the hand-worked bytes of the "K" cases: depth 10.0 gives
// 41 20 00 00, water 0x1234, air 0x5678, and A, B, C of 1.0, 2.5 and -1.0 give 3F800000, 40200000
// and BF800000. Only the record length, the kind and D vary per case, because those decide how
// many bytes are sent.
SENSORINFOSTRUCT Sensor(std::uint8_t byLength, std::uint8_t byKind, float fD) {
    SENSORINFOSTRUCT sensor;
    sensor.byRecordLength = byLength;
    sensor.bySensorType = byKind;
    sensor.byOpaque = 7;
    sensor.byAddress = 3;
    sensor.fDepth = 10.0f;
    sensor.wWaterCount = 0x1234;
    sensor.wAirCount = 0x5678;
    sensor.fA = 1.0f;
    sensor.fB = 2.5f;
    sensor.fC = -1.0f;
    sensor.fD = fD;
    return sensor;
}

// Output record for the "A" case. Error level 20.0 gives 41A00000 and is expected right after
// output 2 and address 3, then lower calibration 0.0, lower value 4.0 (40800000), upper
// calibration 100.0 (42C80000) and upper value 20.0.
SENSOROPINFOSTRUCT Output() {
    SENSOROPINFOSTRUCT output;
    output.byOutput = 2;
    output.byAddress = 3;
    output.fErrorValue = 20.0f;
    output.fLowerCalib = 0.0f;
    output.fLowerValue = 4.0f;
    output.fUpperCalib = 100.0f;
    output.fUpperValue = 20.0f;
    return output;
}

// Input settings shared by the "Gs" payload cases and the round trip. The pulse amounts 0.5 and
// 10.0 give 3F000000 and 41200000, and the depths 12.5 and 20.0 give 41480000 and 41A00000.
KAVRISETTINGSSTRUCT Inputs() {
    KAVRISETTINGSSTRUCT inputs;
    inputs.bP1Log = 1;
    inputs.byP1Type = 2;
    inputs.fP1Pulse = 0.5f;
    inputs.bP2Log = 0;
    inputs.byP2Type = 1;
    inputs.fP2Pulse = 10.0f;
    inputs.bT1Log = 1;
    inputs.fT1Depth = 12.5f;
    inputs.bT2Log = 0;
    inputs.fT2Depth = 20.0f;
    return inputs;
}

// A NaN D marks a record without a fourth coefficient. NaN never compares equal, so the tests
// check it with std::isnan and not EXPECT_EQ.
const float NaN = std::nanf("");

// ---------------------------------------------------------------------------------------------
// Request payloads

struct PAYLOADCASE {
    // Shown by SCOPED_TRACE, so a failing comparison names its case.
    const char* pszName;
    // Deferred builder, run only inside the test, so a builder that records a failed expectation
    // does so within the test body.
    std::function<Bytes()> build;
    // Hand-worked bytes the builder must produce exactly.
    Bytes expected;
};

// The long inputs are built once here and captured by value, so each lambda owns its copy after
// this function returns. The sizes are chosen just past the limits being tested: 40 against the
// 37-character ID, 1030 against the 1017 to 1020 text limits, and 2000 against the 1018 and 1023
// data limits.
std::vector<PAYLOADCASE> PayloadCases() {
    const std::string id40(40, 'L');
    const std::string long1030(1030, 'x');
    const std::string text1020(1020, 'x');
    const Bytes data2000(2000, 0x41);
    // Only the init strings and the username are set. The "NIS" and "NUS" cases below show that
    // Zelp2NetworkRequest picks the right fields for operations 51 and 47.
    NETWORKSETTINGSSTRUCT net;
    net.strInit = "AT&F";
    net.strInitResponse = "OK";
    net.strUsername = "user";

    // Each case is one request. The expected bytes follow the layouts: command letters, then
    // single bytes, then big-endian integers and floats. For example, "I 3600" is 'I' followed by
    // 3600 = 0x00000E10, and "K" with D sends 24 as its length byte while the record says 28.
    return {
        // Identification and sensors
        {"e without logger ID", [] { return P::Identify(""); }, S("e")},
        {"e with logger ID", [] { return P::Identify("LOG1"); }, S("e\"LOG1\"")},
        {"e cuts a 40-char ID to 37", [id40] { return P::Identify(id40); },
         Cat({S("e\""), Repeat(37, 'L'), S("\"")})},
        {"s", [] { return Req(DetectSensors); }, S("s")},
        {"k 0 extended", [] { return P::GetSensorConfig(0, true); }, B({'k', 0, 1})},
        {"k 3 plain", [] { return P::GetSensorConfig(3, false); }, B({'k', 3})},
        {"K moisture with D: 28 announced as 24", [] { return P::SetSensorConfig(5, Sensor(28, 1, 0.5f)); },
         B({'K',  5, 24, 1,    7,    3, 0x41, 0x20, 0,    0, 0x12, 0x34, 0x56, 0x78, 0x3F,
            0x80, 0, 0,  0x40, 0x20, 0, 0,    0xBF, 0x80, 0, 0,    0x3F, 0,    0,    0})},
        {"K record 28 with NaN D sends neither 28 nor D",
         [] { return P::SetSensorConfig(5, Sensor(28, 2, NaN)); },
         B({'K',  5,    24,   2, 7, 3,    0x41, 0x20, 0, 0,    0x12, 0x34, 0x56,
            0x78, 0x3F, 0x80, 0, 0, 0x40, 0x20, 0,    0, 0xBF, 0x80, 0,    0})},
        {"K temperature: no counts", [] { return P::SetSensorConfig(5, Sensor(20, 4, NaN)); },
         B({'K', 5, 20, 4, 7, 3, 0x41, 0x20, 0, 0, 0x3F, 0x80, 0, 0, 0x40, 0x20, 0, 0, 0xBF, 0x80, 0, 0})},
        {"K temperature with D: 26 bytes", [] { return P::SetSensorConfig(5, Sensor(20, 3, 0.0f)); },
         B({'K', 5,    20,   3, 7, 3,    0x41, 0x20, 0, 0, 0x3F, 0x80, 0,
            0,   0x40, 0x20, 0, 0, 0xBF, 0x80, 0,    0, 0, 0,    0,    0})},

        // Readings
        {"Mt", [] { return P::TakeReadingsAll(7); }, B({'M', 't', 7, 0})},
        {"m with 3 sensors",
         [] {
             // Measurement number 9, then the count 3 taken from the selection's size, then the
             // indexes as given.
             return P::TakeReadingsSelected(9, B({1, 2, 3}));
         },
         B({'m', 9, 3, 1, 2, 3})},
        {"drs all", [] { return P::GetRawReadingsAll(); }, S("drs")},
        {"drs with 3 selected is 6 bytes",
         [] {
             // Expected is "drs", the count byte 3, then the indexes 4, 5 and 6 unchanged.
             return P::GetRawReadingsSelected(B({4, 5, 6}));
         },
         B({'d', 'r', 's', 3, 4, 5, 6})},
        {"dcs all", [] { return P::GetCalibratedReadingsAll(); }, S("dcs")},
        {"dcs with 1 selected", [] { return P::GetCalibratedReadingsSelected(B({17})); },
         B({'d', 'c', 's', 1, 17})},
        {"dri", [] { return Req(GetRawReading, 4); }, B({'d', 'r', 'i', 4})},
        {"dci", [] { return Req(GetCalibratedReading, 2); }, B({'d', 'c', 'i', 2})},
        {"dct", [] { return Req(GetTotalMoisture); }, S("dct")},
        {"dtg", [] { return Req(GetTotalMoistureConfig); }, S("dtg")},
        {"dtc from a read list",
         [] {
             // The input is already count-prefixed, in the form the total-moisture decoder and
             // encoder use. Its count 3 and the three items are copied after "dtc".
             return P::SetTotalMoistureConfig(B({3, 10, 20, 30}));
         },
         B({'d', 't', 'c', 3, 10, 20, 30})},
        {"dtc count larger than the list",
         [] {
             // The input claims 5 items but holds 2. The payload announces 2, the number actually
             // present, and sends only those.
             return P::SetTotalMoistureConfig(B({5, 1, 2}));
         },
         B({'d', 't', 'c', 2, 1, 2})},
        {"dtc empty buffer", [] { return P::SetTotalMoistureConfig({}); }, B({'d', 't', 'c', 0})},

        // Clock, interval, baud rate, address
        {"i", [] { return Req(GetSamplingInterval); }, S("i")},
        {"I 3600", [] { return Req(SetSamplingInterval, 3600); }, B({'I', 0, 0, 0x0E, 0x10})},
        {"t", [] { return Req(GetClock); }, S("t")},
        {"T",
         [] {
             // Year 2024 = 0x07E8 goes out as two big-endian bytes, then month, day, hour, minute
             // and second one byte each: 8 bytes in all.
             return P::SetClock({2024, 3, 15, 13, 45, 30});
         },
         B({'T', 0x07, 0xE8, 3, 15, 13, 45, 30})},
        {"X 1200", [] { return P::SetBaudRate(1200); }, B({'X', 1})},
        {"X 2400", [] { return P::SetBaudRate(2400); }, B({'X', 2})},
        {"X 4800 has no code", [] { return P::SetBaudRate(4800); }, B({'X', 0})},
        {"X 9600", [] { return P::SetBaudRate(9600); }, B({'X', 3})},
        {"X 19200", [] { return P::SetBaudRate(19200); }, B({'X', 4})},
        {"X 38400", [] { return P::SetBaudRate(38400); }, B({'X', 5})},
        {"X 115200 has no code", [] { return P::SetBaudRate(115200); }, B({'X', 0})},
        {"E", [] { return Req(SetAddress, 0x1234); }, B({'E', 0x12, 0x34})},

        // Outputs
        {"a", [] { return Req(GetOutputConfig, 2); }, B({'a', 2})},
        {"A is 25 bytes, error level first", [] { return P::SetOutputConfig(4, Output()); },
         B({'A',  4,    23, 2, 3,    0x41, 0xA0, 0, 0,    0,    0, 0, 0,
            0x40, 0x80, 0,  0, 0x42, 0xC8, 0,    0, 0x41, 0xA0, 0, 0})},

        // Cancel, serial numbers, disconnect
        {"can", [] { return Req(Cancel); }, S("can")},
        {"hsn", [] { return Req(GetSoftSerialNumber); }, S("hsn")},
        {"hsi", [] { return Req(GetHardSerialNumber); }, S("hsi")},
        {"HSN", [] { return P::SetSoftSerialNumber(P::SOFT_SERIAL_SENSOR, "AB12"); },
         Cat({S("HSNSAB12"), B({0})})},
        {"HSN cuts to 13", [] { return P::SetSoftSerialNumber(P::SOFT_SERIAL_MODULE, "0123456789ABCDEFG"); },
         Cat({S("HSNM0123456789ABC"), B({0})})},
        {"dis", [] { return Req(Disconnect); }, S("dis")},

        // External sensors
        {"gd", [] { return Req(GetExtSensorData, 1); }, B({'g', 'd', 1})},
        {"Gd", [] { return Req(RequestExtSensorMeasurement, 0); }, B({'G', 'd', 0})},
        {"gs", [] { return Req(GetExtSensorSettings, 2); }, B({'g', 's', 2})},
        {"Gs 0 pulses, amounts big-endian",
         [] { return *P::SetExtSensorSettings(0, D::EncodePulseSettings(Inputs())); },
         B({'G', 's', 0, 1, 2, 0x3F, 0, 0, 0, 0, 1, 0x41, 0x20, 0, 0})},
        {"Gs 1 temperatures, depths big-endian",
         [] { return *P::SetExtSensorSettings(1, D::EncodeTemperatureSettings(Inputs())); },
         B({'G', 's', 1, 1, 0x41, 0x48, 0, 0, 0, 0x41, 0xA0, 0, 0})},
        {"Gs 2 logging flags",
         [] {
             // Type 2 carries four flag bytes. For the fields 1, 1, 0, 1 the expected bytes are 1,
             // 0, 0, 1, so the byte order comes from EncodePowerLogFlags and not from the field
             // order.
             return *P::SetExtSensorSettings(2, D::EncodePowerLogFlags(POWERLOGSETTINGSSTRUCT{1, 1, 0, 1}));
         },
         B({'G', 's', 2, 1, 0, 0, 1})},
        {"Gs 3 bytes as given",
         [] {
             // Type 3 takes exactly three data bytes, so the fourth given byte 10 is dropped. The
             // next case shows that type 2 pads a short buffer with zeros instead.
             return *P::SetExtSensorSettings(3, B({7, 8, 9, 10}));
         },
         B({'G', 's', 3, 7, 8, 9})},
        {"Gs short buffer padded", [] { return *P::SetExtSensorSettings(2, B({1})); },
         B({'G', 's', 2, 1, 0, 0, 0})},

        // Modbus, uptime, voltages, transfer method
        {"b", [] { return Req(GetModbusSettings); }, S("b")},
        {"B Modbus is 10 bytes",
         [] {
             // Mode 1, baud code 5, parity 2, turnaround 500 = 0x01F4 as two bytes, and sample
             // delay 601200 = 0x00092C70 as four big-endian bytes, 10 bytes with the 'B'.
             return P::SetModbusSettings(MODBUSSETTINGSSTRUCT{1, 5, 2, 500, 601200});
         },
         B({'B', 1, 5, 2, 0x01, 0xF4, 0x00, 0x09, 0x2C, 0x70})},
        {"upd", [] { return Req(GetDialInUptime); }, S("upd")},
        {"UPD", [] { return Req(SetDialInUptime, 5400); }, B({'U', 'P', 'D', 0, 0, 0x15, 0x18})},
        {"v", [] { return Req(GetVoltageSettings, 3); }, B({'v', 3})},
        {"V is 6 bytes", [] { return P::SetVoltageSettings(1, 8.5f); }, B({'V', 1, 0x41, 0x08, 0, 0})},
        {"upm", [] { return Req(GetTransferMethod); }, S("upm")},
        {"UPM", [] { return Req(SetTransferMethod, 0x41); }, B({'U', 'P', 'M', 0x41})},

        // Network strings
        {"nus", [] { return Req(GetNetworkUsername); }, S("nus")},
        {"npw", [] { return Req(GetNetworkPassword); }, S("npw")},
        {"NUS",
         [] {
             // The username goes after "NUS" with one terminating NUL.
             return Req(SetNetworkUsername, {0, std::string("user")});
         },
         Cat({S("NUSuser"), B({0})})},
        {"NPW cut at an embedded NUL",
         [] {
             // The inner string holds all five characters, including the embedded NUL. The payload
             // stops at that NUL, so only "pa" and one terminator are sent.
             return Req(SetNetworkPassword, {0, std::string(std::string("pa\0ss", 5))});
         },
         Cat({S("NPWpa"), B({0})})},
        {"NUS at most 1020",
         [long1030] {
             // 1030 characters are cut to 1020, so the payload is 3 letters + 1020 + NUL = 1024
             // bytes.
             return Req(SetNetworkUsername, {0, std::string(long1030)});
         },
         Cat({S("NUS"), Repeat(1020, 'x'), B({0})})},
        {"nte", [] { return Req(GetDialInEnableStrings); }, S("nte")},
        {"ntd", [] { return Req(GetDialInDisableStrings); }, S("ntd")},
        {"nis", [] { return Req(GetInitStrings); }, S("nis")},
        {"ncs", [] { return Req(GetConnectStrings); }, S("ncs")},
        {"nds", [] { return Req(GetDisconnectStrings); }, S("nds")},
        {"NTE two texts", [] { return P::SetDialInEnableStrings("AT", "OK"); },
         Cat({S("NTEAT"), B({0}), S("OK"), B({0})})},
        {"NTE 1020-char first leaves the second empty",
         [text1020] { return P::SetDialInEnableStrings(text1020, "OK"); },
         Cat({S("NTE"), Repeat(1020, 'x'), B({0, 0})})},
        {"NTD second text cut first",
         [] { return P::SetDialInDisableStrings(std::string(1015, 'a'), "0123456789"); },
         Cat({S("NTD"), Repeat(1015, 'a'), B({0}), S("01234"), B({0})})},
        {"NCS", [] { return P::SetConnectStrings("ATD*99***1#", "CONNECT"); },
         Cat({S("NCSATD*99***1#"), B({0}), S("CONNECT"), B({0})})},
        {"NDS", [] { return P::SetDisconnectStrings("", ""); }, Cat({S("NDS"), B({0, 0})})},
        {"NIS from the network record", [net] { return Req(SetInitStrings, *Zelp2NetworkRequest(51, net)); },
         Cat({S("NISAT&F"), B({0}), S("OK"), B({0})})},
        {"NUS from the network record",
         [net] { return Req(SetNetworkUsername, *Zelp2NetworkRequest(47, net)); },
         Cat({S("NUSuser"), B({0})})},

        // Sample origin, external port
        {"ups", [] { return Req(GetSampleOrigin); }, S("ups")},
        {"UPS",
         [] {
             // 2023 = 0x07E7 big-endian, then the five one-byte fields, 10 bytes with "UPS". The
             // next case sends all seven date bytes as 0xFF when no date is given.
             return P::SetSampleOrigin(ZELP2DATETIMESTRUCT{2023, 1, 2, 3, 4, 5});
         },
         B({'U', 'P', 'S', 0x07, 0xE7, 1, 2, 3, 4, 5})},
        {"UPS without a date is all ones", [] { return P::SetSampleOrigin(std::nullopt); },
         B({'U', 'P', 'S', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"b 2", [] { return Req(GetExtPortParameters); }, B({'b', 2})},
        {"B 2", [] { return P::SetExtPortParameters(6, 2); }, B({'B', 2, 6, 1, 2, 3})},
        {"b 3", [] { return Req(GetExtPortData); }, B({'b', 3})},
        {"B 3",
         [] {
             // Header 'B', 3, 0, 0, 1, then the data bytes unchanged, with no terminator.
             return Req(SetExtPortData, {0, Bytes(S("AT\r"))});
         },
         B({'B', 3, 0, 0, 1, 'A', 'T', '\r'})},
        {"B 3 at most 1018 data bytes",
         [data2000] {
             // 2000 data bytes are cut to 1018, so the 5-byte header plus data comes to 1023
             // bytes.
             return Req(SetExtPortData, {0, Bytes(data2000)});
         },
         Cat({B({'B', 3, 0, 0, 1}), Repeat(1018, 0x41)})},

        // Logger ID, URL, server response, time-outs, counts, power, test data
        {"unm", [] { return Req(GetLoggerId); }, S("unm")},
        {"UNM quoted", [] { return P::SetLoggerId("LOGGER_1"); }, S("UNM\"LOGGER_1\"")},
        {"UNM at most 1019", [long1030] { return P::SetLoggerId(long1030); },
         Cat({S("UNM\""), Repeat(1019, 'x'), S("\"")})},
        {"URL token 0 and 10 chars is 17 bytes", [] { return P::SetDestinationUrl(0, "ftp://a.b/"); },
         Cat({S("URL"), B({0, 0}), S("\"ftp://a.b/\"")})},
        {"URL test token", [] { return P::SetDestinationUrl(0xBEEF, "x"); },
         Cat({S("URL"), B({0xBE, 0xEF}), S("\"x\"")})},
        {"URL at most 1017", [long1030] { return P::SetDestinationUrl(0, long1030); },
         Cat({S("URL"), B({0, 0}), S("\""), Repeat(1017, 'x'), S("\"")})},
        {"url", [] { return Req(GetDestinationUrl); }, S("url")},
        {"ure", [] { return Req(GetServerResponse); }, S("ure")},
        {"urt c", [] { return Req(GetConnectionTimeout); }, S("urtc")},
        {"urt r", [] { return Req(GetResponseTimeout); }, S("urtr")},
        {"URT c 30 s", [] { return Req(SetConnectionTimeout, 30000); },
         B({'U', 'R', 'T', 'c', 0, 0, 0x75, 0x30})},
        {"URT r 600 s", [] { return Req(SetResponseTimeout, 600000); },
         B({'U', 'R', 'T', 'r', 0, 0x09, 0x27, 0xC0})},
        {"UPL", [] { return Req(SetSampleCount, 144); }, B({'U', 'P', 'L', 0, 0x90})},
        {"upl", [] { return Req(GetSampleCount); }, S("upl")},
        {"upf delete", [] { return Req(FlushStoredData, 0); }, B({'u', 'p', 'f', 0, 0})},
        {"upf upload", [] { return Req(FlushStoredData, 0x1234); }, B({'u', 'p', 'f', 0x12, 0x34})},
        {"p", [] { return Req(GetTelemetryPower); }, S("p")},
        {"P", [] { return Req(SetTelemetryPower, 0); }, B({'P', 0})},
        {"test data as entered",
         [] {
             // Test data is sent as entered, with no command letters in front, so the payload
             // equals the input bytes.
             return Req(SendTestData, {0, Bytes(B({0x41, 0x62, 0x43, 0x64, 0x0C, 0x05}))});
         },
         B({0x41, 0x62, 0x43, 0x64, 0x0C, 0x05})},
        {"test data at most 1023",
         [data2000] {
             // 2000 bytes are cut to the first 1023.
             return Req(SendTestData, {0, Bytes(data2000)});
         },
         Repeat(1023, 0x41)},
    };
}

// SCOPED_TRACE adds the case name to any failure, since every case runs inside this one test.
TEST(Zelp2Payload, EveryCommandBuildsItsExactPayload) {
    for (const PAYLOADCASE& c : PayloadCases()) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.build(), c.expected);
    }
}

// Indexes 0 to 299, narrowed to bytes, so 256 to 299 wrap to 0 to 43. Only the length matters
// here: a count byte holds at most 255, so only 255 indexes may follow it.
TEST(Zelp2Payload, SelectionsNeverAnnounceMoreIndexesThanTheCountByteHolds) {
    Bytes selection(300);
    for (std::size_t i = 0; i < selection.size(); ++i)
        selection[i] = static_cast<std::uint8_t>(i);
    // "drs" + count + indexes: 3 + 1 + 255 = 259 bytes, with the count byte at offset 3.
    const Bytes drs = P::GetRawReadingsSelected(selection);
    ASSERT_EQ(drs.size(), 3u + 1u + 255u);
    EXPECT_EQ(drs[3], 255);
    // 'm' + measurement + count + indexes: 1 + 1 + 1 + 255 = 258 bytes, with the count at offset
    // 2.
    const Bytes m = P::TakeReadingsSelected(1, selection);
    ASSERT_EQ(m.size(), 1u + 1u + 1u + 255u);
    EXPECT_EQ(m[2], 255);

    // The total-moisture list is capped lower, at 252 entries, so the encoded form is the count
    // 252 plus 252 items = 253 bytes.
    const Bytes config = D::EncodeTotalMoistureConfig(selection);
    ASSERT_EQ(config.size(), 253u);
    EXPECT_EQ(config[0], 252);
    // The capped list passes through "dtc" unchanged: 3 + 1 + 252 = 256 bytes.
    const Bytes dtc = P::SetTotalMoistureConfig(config);
    EXPECT_EQ(dtc.size(), 3u + 1u + 252u);
    EXPECT_EQ(dtc[3], 252);
}

// Settings types 4 and 255 have no layout, so the builder returns no payload at all, even with
// data or with an empty buffer. Operations 54 and 46 are not network setters, so no request is
// built from the network record for them.
TEST(Zelp2Payload, UnknownExternalSettingsTypeAndNonNetworkOperationsBuildNothing) {
    EXPECT_FALSE(P::SetExtSensorSettings(4, B({1, 2, 3, 4})).has_value());
    EXPECT_FALSE(P::SetExtSensorSettings(255, {}).has_value());
    EXPECT_FALSE(Zelp2NetworkRequest(54, NETWORKSETTINGSSTRUCT{}).has_value());
    EXPECT_FALSE(Zelp2NetworkRequest(46, NETWORKSETTINGSSTRUCT{}).has_value());
}

// ---------------------------------------------------------------------------------------------
// Operation numbers and acceptance

TEST(Zelp2Operation, PhrasesAndMissingDescriptions) {
    // Operation numbers map to the phrases used in messages. Five of them are pinned here, spread
    // over the table.
    EXPECT_EQ(Zelp2OperationDescription(0), "detecting sensors");
    EXPECT_EQ(Zelp2OperationDescription(1), "getting the probe type");
    EXPECT_EQ(Zelp2OperationDescription(21), "getting Modbus settings");
    EXPECT_EQ(Zelp2OperationDescription(66), "requesting external sensor measurement");
    EXPECT_EQ(Zelp2OperationDescription(72), "getting hard serial number");
    // Numbers with no entry, including gaps inside the range and values outside it, give an empty
    // phrase. Their description falls back to the fixed text ": reason unknown.".
    for (int n : {22, 45, 46, 69, 73, -1, 1000}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(Zelp2OperationPhrase(n).empty());
        EXPECT_EQ(Zelp2OperationDescription(n), ": reason unknown.");
    }
    // Operations 2 and 73 and the negative number have no request, while 0 and 72 do. These bound
    // the checks made through Req.
    EXPECT_FALSE(Zelp2OperationHasRequest(2));
    EXPECT_FALSE(Zelp2OperationHasRequest(73));
    EXPECT_FALSE(Zelp2OperationHasRequest(-1));
    EXPECT_TRUE(Zelp2OperationHasRequest(0));
    EXPECT_TRUE(Zelp2OperationHasRequest(72));
}

// One acceptance check. The argument is what the request carried, such as a sensor or output
// index, and is passed to Zelp2Acceptance. The flags and length describe the answer frame. The
// handover is checked only when the answer is accepted.
struct ACCEPTCASE {
    EZelp2Operation eOperation;
    std::uint32_t nArgument;
    std::uint8_t byFlags;
    std::size_t nLength;
    bool bAccepted;
    EZelp2Handover eHandover;
};

TEST(Zelp2Operation, AcceptanceByOperationFlagsAndLength) {
    using enum EZelp2Operation;
    using enum EZelp2Handover;
    // Answer flags: response, rejection, unsupported and set. The cases combine them with bitwise
    // or.
    constexpr std::uint8_t RSP = zelp2::FLAG_RSP, REJ = zelp2::FLAG_REJ, UNS = zelp2::FLAG_UNS,
                           SET = zelp2::FLAG_SET;
    // The cases show that a getter's rejection is accepted with the argument byte handed over, and
    // a setter's rejection with the written item's byte. Unsupported is accepted only for some
    // getters, and for voltage settings only with the arguments 0 and 3. Single readings need
    // their exact length: 2 bytes raw, 4 bytes calibrated. A set flag alone does not accept a
    // probe-type answer, but response plus set does.
    const std::vector<ACCEPTCASE> cases = {
        {GetSensorConfig, 3, RSP, 25, true, Payload},
        {GetSensorConfig, 3, REJ, 0, true, ArgumentByte},
        {GetOutputConfig, 2, REJ, 0, true, ArgumentByte},
        {SetSensorConfig, 1, RSP, 0, true, Nothing},
        {SetSensorConfig, 1, REJ, 0, true, WrittenItemByte},
        {SetOutputConfig, 1, REJ, 0, true, WrittenItemByte},
        {GetSensorConfig, 3, UNS, 0, false, Nothing},
        {GetClock, 0, UNS, 0, true, Nothing},
        {GetSamplingInterval, 0, UNS, 0, true, Nothing},
        {GetSampleOrigin, 0, UNS, 0, true, Nothing},
        {GetNetworkUsername, 0, UNS, 0, true, Nothing},
        {GetDialInUptime, 0, UNS, 0, true, Nothing},
        {GetModbusSettings, 0, UNS, 0, false, Nothing},
        {GetModbusSettings, 0, REJ, 0, false, Nothing},
        {GetVoltageSettings, 0, UNS, 0, true, Nothing},
        {GetVoltageSettings, 3, UNS, 0, true, Nothing},
        {GetVoltageSettings, 1, UNS, 0, false, Nothing},
        {GetVoltageSettings, 2, UNS, 0, false, Nothing},
        {GetVoltageSettings, 1, RSP, 12, true, Payload},
        {GetRawReading, 1, RSP, 1, false, Nothing},
        {GetRawReading, 1, RSP, 2, true, Payload},
        {GetCalibratedReading, 1, RSP, 3, false, Nothing},
        {GetCalibratedReading, 1, RSP, 4, true, Payload},
        {GetProbeType, 0, SET, 10, false, Nothing},
        {GetProbeType, 0, RSP | SET, 10, true, Payload},
        {GetClock, 0, RSP | UNS, 7, true, Payload},
    };
    // The trace prints the operation number and the flags as integers, since a std::uint8_t would
    // otherwise be streamed as a character.
    for (const ACCEPTCASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << Op(c.eOperation) << " arg " << c.nArgument << " flags "
                                        << int(c.byFlags) << " len " << c.nLength);
        const ZELP2ACCEPTANCESTRUCT rule = Zelp2Acceptance(Op(c.eOperation), c.nArgument);
        // Starting from Nothing gives the cases that expect Nothing a defined value to compare,
        // whether or not Zelp2Accepts writes it.
        EZelp2Handover eHandover = Nothing;
        EXPECT_EQ(Zelp2Accepts(rule, c.byFlags, c.nLength, &eHandover), c.bAccepted);
        if (c.bAccepted) {
            EXPECT_EQ(eHandover, c.eHandover);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Answers: byte-order fix-up and decoding

// 29-byte salinity answer: count 3, length 24, kind 2, opaque 9, address 66, depth 25.0,
// water 0x0100, air 0x0F00, A 1.0, B 2.5, C -1.0, D 0.5.
const Bytes SALINITY_29 = {3, 24, 2,    9,    66, 0x41, 0xC8, 0,    0, 0x01, 0x00, 0x0F, 0x00, 0x3F, 0x80,
                           0, 0,  0x40, 0x20, 0,  0,    0xBF, 0x80, 0, 0,    0x3F, 0,    0,    0};

// The answer is the count 3 plus a 28-byte record whose length byte says 24. The fix-up sees 29
// bytes, so a D coefficient is present, and it rewrites the length to 28 along with converting the
// floats and counts.
TEST(Zelp2Answer, SalinityRecordWithDBecomesLength28WithFourCoefficients) {
    const Bytes fixed = Fixed(EZelp2Operation::GetSensorConfig, SALINITY_29);
    EXPECT_EQ(fixed[1], 28);
    const std::uint8_t totals[] = {66};
    // Address 66 is in the totals list, yet bTotal stays 0 because the kind is 2. The sensor kind,
    // not the list alone, decides membership.
    const auto sensor = D::SensorConfig(fixed, 3, totals);
    ASSERT_TRUE(sensor.has_value());
    EXPECT_EQ(sensor->byRecordLength, 28);
    EXPECT_EQ(sensor->bySensorType, 2);
    EXPECT_EQ(sensor->byOpaque, 9);
    EXPECT_EQ(sensor->byAddress, 66);
    EXPECT_EQ(sensor->fDepth, 25.0f);
    EXPECT_EQ(sensor->wWaterCount, 0x0100);
    EXPECT_EQ(sensor->wAirCount, 0x0F00);
    EXPECT_EQ(sensor->fA, 1.0f);
    EXPECT_EQ(sensor->fB, 2.5f);
    EXPECT_EQ(sensor->fC, -1.0f);
    EXPECT_EQ(sensor->fD, 0.5f);
    EXPECT_EQ(sensor->bTotal, 0) << "only moisture sensors join the total";
}

// The first 25 bytes are the count plus a 24-byte record without D. The kind is changed to 1 so
// that the record is a moisture sensor.
TEST(Zelp2Answer, MoistureRecordWithoutDJoinsTheTotalWhenListed) {
    Bytes answer(SALINITY_29.begin(), SALINITY_29.begin() + 25);
    answer[2] = 1;
    const Bytes fixed = Fixed(EZelp2Operation::GetSensorConfig, answer);
    EXPECT_EQ(fixed[1], 24);
    // Address 66 appears second in the list, so the lookup scans the list and does not test only
    // its first entry. With no list, bTotal is 0.
    const std::uint8_t totals[] = {5, 66};
    const auto sensor = D::SensorConfig(fixed, 3, totals);
    ASSERT_TRUE(sensor.has_value());
    EXPECT_EQ(sensor->byRecordLength, 24);
    EXPECT_TRUE(std::isnan(sensor->fD));
    EXPECT_EQ(sensor->fC, -1.0f);
    EXPECT_EQ(sensor->bTotal, 1);
    EXPECT_EQ(D::SensorConfig(fixed, 3, {})->bTotal, 0);
}

// For kind 3 the fix-up converts the depth at offsets 5 to 8 and the floats A, B and C at offsets
// 9 to 20. It leaves the fourth float at 21 to 24 as received, and the decoder reports D as NaN
// and the counts as zero.
TEST(Zelp2Answer, TemperatureRecordConvertsOnlyThreeCoefficients) {
    // 25 bytes, kind 3, length 20: depth 10.0, A 1.0, B 2.5, C -1.0, then a fourth float 0.5.
    const Bytes answer = {3,    20,   3, 0, 130,  0x41, 0x20, 0, 0,    0x3F, 0x80, 0, 0,
                          0x40, 0x20, 0, 0, 0xBF, 0x80, 0,    0, 0x3F, 0,    0,    0};
    const Bytes fixed = Fixed(EZelp2Operation::GetSensorConfig, answer);
    EXPECT_EQ(fixed[1], 20);
    EXPECT_EQ(Bytes(fixed.begin() + 21, fixed.end()), B({0x3F, 0, 0, 0})) << "fourth float left as received";
    const auto sensor = D::SensorConfig(fixed, 3);
    ASSERT_TRUE(sensor.has_value());
    EXPECT_EQ(sensor->fDepth, 10.0f);
    EXPECT_EQ(sensor->fA, 1.0f);
    EXPECT_EQ(sensor->fB, 2.5f);
    EXPECT_EQ(sensor->fC, -1.0f);
    EXPECT_TRUE(std::isnan(sensor->fD));
    EXPECT_EQ(sensor->wWaterCount, 0);
    EXPECT_EQ(sensor->wAirCount, 0);
}

// Each case breaks one rule of a sensor answer. The decoder must refuse it, and the fix-up must
// not have reshaped it first.
TEST(Zelp2Answer, SensorRecordsThatDoNotFitAreLeftAloneAndRefused) {
    struct CASE {
        const char* pszName;
        Bytes answer;
        std::uint8_t byCount;
    };
    // 27 bytes: a moisture record with neither 25 bytes (no D) nor 29 bytes (with D).
    Bytes moisture27(SALINITY_29.begin(), SALINITY_29.begin() + 27);
    moisture27[2] = 1;
    // 20 bytes, one short of the 21-byte minimum.
    Bytes shortRecord(SALINITY_29.begin(), SALINITY_29.begin() + 20);
    // The bytes are whole, but the count byte 3 will be compared with an expected count of 4.
    Bytes wrongCount = SALINITY_29;
    // 21 bytes with length 20 would fit, but kind 7 is not a known kind.
    Bytes unknownKind(SALINITY_29.begin(), SALINITY_29.begin() + 21);
    unknownKind[1] = 20;
    unknownKind[2] = 7;
    // A moisture kind with length 20, which is shorter than a moisture record.
    Bytes moistureShortLength(SALINITY_29.begin(), SALINITY_29.begin() + 25);
    moistureShortLength[1] = 20;
    moistureShortLength[2] = 1;
    const std::vector<CASE> cases = {
        {"moisture of 27 bytes", moisture27, 3},
        {"20 bytes", shortRecord, 3},
        {"count differs", wrongCount, 4},
        {"unknown kind", unknownKind, 3},
        {"moisture with length 20", moistureShortLength, 3},
        {"count answer", B({3}), 3},
        {"empty", Bytes{}, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_FALSE(
            D::SensorConfig(Fixed(EZelp2Operation::GetSensorConfig, c.answer), c.byCount).has_value());
    }
    // Moisture answers of any other length than 25 or 29, and anything under 21 bytes, stay as received.
    EXPECT_EQ(Fixed(EZelp2Operation::GetSensorConfig, moisture27), moisture27);
    // Under 21 bytes the fix-up changes nothing.
    EXPECT_EQ(Fixed(EZelp2Operation::GetSensorConfig, shortRecord), shortRecord);
    // A single byte is a count answer and gives the count. Two bytes are not a count answer, and
    // an empty answer gives no count.
    EXPECT_TRUE(D::IsSensorCountAnswer(B({12})));
    EXPECT_EQ(D::ItemCount(B({12})), 12);
    EXPECT_FALSE(D::IsSensorCountAnswer(B({12, 0})));
    EXPECT_FALSE(D::ItemCount({}).has_value());
}

// Each record is written with "K", "A", "B" or "Gs", the command bytes are stripped, and the rest
// is fed back through the read fix-up and decoder.
TEST(Zelp2Answer, WrittenRecordsReadBackAsTheSameRecords) {
    // What "K", "A", "B" and "Gs" carry is the read layout, so a probe that echoes it must give back
    // the record that was written, whatever the host byte order.
    for (const SENSORINFOSTRUCT& sensor : {Sensor(28, 1, 0.5f), Sensor(24, 2, NaN), Sensor(20, 5, NaN)}) {
        // The kind is printed as an int, since a std::uint8_t would otherwise be streamed as a
        // character.
        SCOPED_TRACE(int(sensor.bySensorType));
        // Dropping the 'K' leaves the index byte 6 where an answer carries its count, so the
        // answer is decoded with an expected count of 6.
        const Bytes request = P::SetSensorConfig(6, sensor);
        const Bytes answer(request.begin() + 1, request.end()); // count, record
        const auto back = D::SensorConfig(Fixed(EZelp2Operation::GetSensorConfig, answer), 6);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->byRecordLength, sensor.byRecordLength);
        EXPECT_EQ(back->fDepth, sensor.fDepth);
        // Kinds without counts send no counts, so zero comes back and not the 0x5678 that was set.
        EXPECT_EQ(back->wAirCount, SensorKindHasCounts(sensor.bySensorType) ? sensor.wAirCount : 0);
        EXPECT_EQ(back->fC, sensor.fC);
        EXPECT_EQ(std::isnan(back->fD), std::isnan(sensor.fD));
    }

    // Dropping the 'A' leaves the index 4 in the count position, which matches the count argument
    // 4.
    const Bytes a = P::SetOutputConfig(4, Output());
    const auto output =
        D::OutputConfig(Fixed(EZelp2Operation::GetOutputConfig, Bytes(a.begin() + 1, a.end())), 4);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->byOutput, 2);
    EXPECT_EQ(output->byAddress, 3);
    EXPECT_EQ(output->fErrorValue, 20.0f);
    EXPECT_EQ(output->fLowerCalib, 0.0f);
    EXPECT_EQ(output->fLowerValue, 4.0f);
    EXPECT_EQ(output->fUpperCalib, 100.0f);
    EXPECT_EQ(output->fUpperValue, 20.0f);

    // Turnaround 750 and sample delay 86400 fill every optional field, so both presence flags must
    // come back true.
    const MODBUSSETTINGSSTRUCT modbus{1, 6, 1, 750, 86400};
    const Bytes b = P::SetModbusSettings(modbus);
    // Dropping the 'B' leaves mode, baud rate, parity, turnaround and delay in the read order.
    const auto read =
        D::ModbusSettings(Fixed(EZelp2Operation::GetModbusSettings, Bytes(b.begin() + 1, b.end())));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->bTurnaroundPresent);
    EXPECT_TRUE(read->bSampleDelayPresent);
    EXPECT_EQ(read->settings.wTurnaroundMs, 750);
    EXPECT_EQ(read->settings.dwSampleDelay, 86400u);

    const KAVRISETTINGSSTRUCT inputs = Inputs();
    // Both decoders fill this one record, pulse fields first and then temperature fields. The
    // checks below therefore cover both round trips.
    KAVRISETTINGSSTRUCT back;
    // The three bytes 'G', 's' and the type are dropped, leaving only the settings block.
    const Bytes gs0 = *P::SetExtSensorSettings(0, D::EncodePulseSettings(inputs));
    ASSERT_TRUE(D::PulseSettings(
        Fixed(EZelp2Operation::GetExtSensorSettings, Bytes(gs0.begin() + 3, gs0.end())), back));
    const Bytes gs1 = *P::SetExtSensorSettings(1, D::EncodeTemperatureSettings(inputs));
    ASSERT_TRUE(D::TemperatureSettings(
        Fixed(EZelp2Operation::GetExtSensorSettings, Bytes(gs1.begin() + 3, gs1.end())), back));
    EXPECT_EQ(back.bP1Log, 1);
    EXPECT_EQ(back.byP1Type, 2);
    EXPECT_EQ(back.fP1Pulse, 0.5f);
    EXPECT_EQ(back.bP2Log, 0);
    EXPECT_EQ(back.byP2Type, 1);
    EXPECT_EQ(back.fP2Pulse, 10.0f);
    EXPECT_EQ(back.bT1Log, 1);
    EXPECT_EQ(back.fT1Depth, 12.5f);
    EXPECT_EQ(back.fT2Depth, 20.0f);
}

// Identity layout: one leading byte, the quoted type text, a two-byte big-endian address, the
// quoted serial, then one byte before the four-byte version groups. Here 9 bytes follow the
// serial's closing quote: 1 skipped + 2 × 4, so 2 groups.
TEST(Zelp2Answer, Identification) {
    const Bytes answer = Cat(
        {B({0}), S("\"PROBE XKRU-8\""), B({0x12, 0x34}), S("\"SN0042\""), B({0, 1, 2, 0, 7, 3, 4, 1, 0})});
    // The fix-up is applied before decoding, and the decoder is still expected to read the address
    // 0x1234 from the two bytes 12 34.
    const Bytes fixed = Fixed(EZelp2Operation::GetProbeType, answer);
    const auto identity = D::Identity(fixed);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->strType, "PROBE XKRU-8");
    EXPECT_EQ(identity->wAddress, 0x1234);
    EXPECT_EQ(identity->strSerial, "SN0042");
    ASSERT_EQ(identity->nVersionGroups, 2u);
    EXPECT_EQ(identity->abyVersion[0], (std::array<std::uint8_t, 4>{1, 2, 0, 7}));
    EXPECT_EQ(identity->abyVersion[1], (std::array<std::uint8_t, 4>{3, 4, 1, 0}));

    // Four bytes after the serial number make no version group (the first needs five); an empty
    // type text still has its address right after the closing quote.
    const auto partial = D::Identity(Fixed(EZelp2Operation::GetProbeType,
                                           Cat({B({0}), S("\"\""), B({0, 5}), S("\"X\""), B({0, 1, 2, 3})})));
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->strType, "");
    EXPECT_EQ(partial->wAddress, 5);
    EXPECT_EQ(partial->nVersionGroups, 0u);

    // This answer skips the fix-up. The 600-character type is cut to 511 and the 40-character
    // serial to 31, and decoding still succeeds.
    const auto longType =
        D::Identity(Cat({B({0, '"'}), Repeat(600, 'T'), B({'"', 0, 1, '"'}), Repeat(40, 'S'), S("\"")}));
    ASSERT_TRUE(longType.has_value());
    EXPECT_EQ(longType->strType.size(), 511u);
    EXPECT_EQ(longType->strSerial.size(), 31u);

    // Refused shapes: nothing after the type for the address, no opening quote at offset 1, an
    // unclosed type text, and a single byte after the quote where the address needs two.
    for (const Bytes& bad : {Cat({B({0}), S("\"AB\"")}), Cat({B({0}), S("XAB\""), B({0, 1, 0})}),
                             Cat({B({0}), S("\"ABCDEF")}), Cat({B({0}), S("\"ABCD\""), B({0})})}) {
        EXPECT_FALSE(D::Identity(Fixed(EZelp2Operation::GetProbeType, bad)).has_value());
    }
}

// With n bytes after the closing quote, the groups are (n − 1) / 4 rounded down, for n ≥ 1. For
// example 4 gives 0, 5 gives 1 and 9 gives 2, up to 17 giving 4. The last two groups are filler,
// and only the first two are compared.
TEST(Zelp2Answer, VersionGroupsStartOneByteAfterTheSerialNumbersClosingQuote) {
    // Firmware 3.1.12 and 2.0.300: a probe puts one byte (here 0) between the quote and the groups.
    const Bytes groups = B({0, 3, 1, 0, 12, 2, 0, 0x01, 0x2C, 9, 9, 9, 9, 7, 7, 7, 7});
    struct CASESTRUCT {
        std::size_t nAfterQuote; // bytes of `groups` that follow the closing quote
        std::size_t nGroups;
    };
    // Each pair is the bytes kept after the quote and the groups expected, stepping over each
    // boundary of five bytes (skip plus first group) and then four bytes per group.
    const CASESTRUCT cases[] = {{0, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {12, 2}, {13, 3}, {16, 3}, {17, 4}};
    for (const CASESTRUCT& c : cases) {
        SCOPED_TRACE(c.nAfterQuote);
        // Here the leading byte is 'e' and the address is 0x0009, so any first byte is skipped and
        // the serial "A1" is short.
        const Bytes answer =
            Cat({B({'e'}), S("\"Mirelda AOC-4\""), B({0, 9}), S("\"A1\""),
                 Bytes(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(c.nAfterQuote))});
        const auto identity = D::Identity(Fixed(EZelp2Operation::GetProbeType, answer));
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->strSerial, "A1");
        ASSERT_EQ(identity->nVersionGroups, c.nGroups);
        if (c.nGroups >= 1) {
            // The fourth byte 12 of the first group and 0x01 0x2C (300) of the second group are
            // compared as raw bytes, with no conversion.
            EXPECT_EQ(identity->abyVersion[0], (std::array<std::uint8_t, 4>{3, 1, 0, 12}));
        }
        if (c.nGroups >= 2) {
            EXPECT_EQ(identity->abyVersion[1], (std::array<std::uint8_t, 4>{2, 0, 0x01, 0x2C}));
        }
    }
}

// The good answer is the "A" request without its letter: count 4, format 23, output 2, address 3,
// and five floats.
TEST(Zelp2Answer, OutputRecordsOfTheWrongShapeAreRefused) {
    const Bytes a = P::SetOutputConfig(4, Output());
    const Bytes good(a.begin() + 1, a.end());
    Bytes format22 = good;
    // 22 replaces the format byte 23, which is refused.
    format22[1] = 22;
    Bytes beyondCount = good;
    // Output 5 is higher than the count 4, which is refused.
    beyondCount[2] = 5;
    // 23 bytes are too short to be converted, so the fix-up leaves them as received and the
    // decoder refuses them.
    const Bytes short23(good.begin(), good.begin() + 23);
    EXPECT_EQ(Fixed(EZelp2Operation::GetOutputConfig, short23), short23);
    for (const Bytes& bad : {format22, beyondCount, short23}) {
        EXPECT_FALSE(D::OutputConfig(Fixed(EZelp2Operation::GetOutputConfig, bad), 4).has_value());
    }
    // The same good bytes are refused when the expected count is 3, because the count byte says 4.
    EXPECT_FALSE(D::OutputConfig(Fixed(EZelp2Operation::GetOutputConfig, good), 3).has_value());
}

// Raw layout: measurement number, count, that many sensor indexes, then one big-endian 16-bit
// value per sensor. For example 01 02 becomes 0x0102.
TEST(Zelp2Answer, Readings) {
    const auto raw = D::RawReadings(
        Fixed(EZelp2Operation::GetRawReadings, B({7, 3, 1, 2, 3, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06})));
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->byMeasurement, 7);
    EXPECT_EQ(raw->abySensors, B({1, 2, 3}));
    EXPECT_EQ(raw->awCounts, (std::vector<std::uint16_t>{0x0102, 0x0304, 0x0506}));

    // None listed: as many values as fill the answer; a stray odd byte is no value.
    const auto all =
        D::RawReadings(Fixed(EZelp2Operation::GetRawReadings, B({8, 0, 0x10, 0x20, 0x30, 0x40, 0x99})));
    ASSERT_TRUE(all.has_value());
    EXPECT_TRUE(all->abySensors.empty());
    EXPECT_EQ(all->awCounts, (std::vector<std::uint16_t>{0x1020, 0x3040}));

    // Three sensors need 6 value bytes but only 4 follow, so the fix-up leaves the bytes alone and
    // the decoder refuses them. A count of 3 with only one index is refused as well.
    const Bytes shortRaw = B({7, 3, 1, 2, 3, 0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(Fixed(EZelp2Operation::GetRawReadings, shortRaw), shortRaw);
    EXPECT_FALSE(D::RawReadings(shortRaw).has_value());
    EXPECT_FALSE(D::RawReadings(B({7, 3, 1})).has_value());

    // Calibrated readings have the same header, and the values are four-byte big-endian floats:
    // 41480000 gives 12.5 and BF800000 gives -1.0.
    const auto cal = D::CalibratedReadings(
        Fixed(EZelp2Operation::GetCalibratedReadings, B({9, 0, 0x41, 0x48, 0, 0, 0xBF, 0x80, 0, 0})));
    ASSERT_TRUE(cal.has_value());
    EXPECT_EQ(cal->afValues, (std::vector<float>{12.5f, -1.0f}));

    // Total moisture is measurement 9, count 2, indexes 1 and 2, then one float, 42C80000 = 100.0.
    // With two of the float's bytes missing, the answer is refused.
    const auto total =
        D::TotalMoisture(Fixed(EZelp2Operation::GetTotalMoisture, B({9, 2, 1, 2, 0x42, 0xC8, 0, 0})));
    ASSERT_TRUE(total.has_value());
    EXPECT_EQ(total->byMeasurement, 9);
    EXPECT_EQ(total->abySensors, B({1, 2}));
    EXPECT_EQ(total->fTotal, 100.0f);
    EXPECT_FALSE(
        D::TotalMoisture(Fixed(EZelp2Operation::GetTotalMoisture, B({9, 2, 1, 2, 0x42, 0xC8}))).has_value());

    // A single raw reading must be exactly 2 bytes, so a third byte makes it invalid. A single
    // calibrated reading is one 4-byte float, 41200000 = 10.0.
    EXPECT_EQ(D::RawReading(Fixed(EZelp2Operation::GetRawReading, B({0x12, 0x34}))), 0x1234);
    EXPECT_FALSE(D::RawReading(Fixed(EZelp2Operation::GetRawReading, B({0x12, 0x34, 0}))).has_value());
    EXPECT_EQ(D::CalibratedReading(Fixed(EZelp2Operation::GetCalibratedReading, B({0x41, 0x20, 0, 0}))),
              10.0f);

    // The count byte is followed by exactly that many items. Count 0 gives a present but empty
    // list, while a short list or an empty answer gives none.
    EXPECT_EQ(D::TotalMoistureConfig(B({3, 1, 2, 3})), B({1, 2, 3}));
    EXPECT_EQ(D::TotalMoistureConfig(B({0})), Bytes{});
    EXPECT_FALSE(D::TotalMoistureConfig(B({3, 1, 2})).has_value());
    EXPECT_FALSE(D::TotalMoistureConfig({}).has_value());
}

// Date and time is 7 bytes: a big-endian year and five single bytes. Six bytes are refused. The
// sample-origin answer goes through its own fix-up and still gives year 2023 from 07 E7.
TEST(Zelp2Answer, ClockIntervalAndLoggerValues) {
    const auto clock = D::DateTime(Fixed(EZelp2Operation::GetClock, B({0x07, 0xE8, 3, 15, 13, 45, 30})));
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(*clock, (ZELP2DATETIMESTRUCT{2024, 3, 15, 13, 45, 30}));
    EXPECT_FALSE(
        D::DateTime(Fixed(EZelp2Operation::GetSampleOrigin, B({0x07, 0xE8, 3, 15, 13, 45}))).has_value());
    EXPECT_EQ(D::DateTime(Fixed(EZelp2Operation::GetSampleOrigin, B({0x07, 0xE7, 1, 2, 3, 4, 5})))->wYear,
              2023);

    // 00 00 0E 10 gives 3600. Three bytes are not a 32-bit value.
    EXPECT_EQ(D::Value32(Fixed(EZelp2Operation::GetSamplingInterval, B({0, 0, 0x0E, 0x10}))), 3600u);
    EXPECT_FALSE(D::Value32(Fixed(EZelp2Operation::GetSamplingInterval, B({0, 0x0E, 0x10}))).has_value());

    // 45 is set first so the test can show that a refused answer leaves the stored value as it
    // was.
    INTERNETSETTINGSSTRUCT logger;
    logger.nConnectionTimeout = 45;
    // A 3-byte time-out answer is handed over unconverted and the value is kept.
    const Bytes urt3 = B({0, 0x75, 0x30});
    EXPECT_EQ(Fixed(EZelp2Operation::GetConnectionTimeout, urt3), urt3);
    // Operation 33 is given the 3-byte answer and refuses it, so the time-out stays 45.
    EXPECT_FALSE(D::LoggerValue(33, urt3, logger));
    EXPECT_EQ(logger.nConnectionTimeout, 45);

    struct CASE {
        EZelp2Operation eOperation;
        Bytes answer;
    };
    // The answers update the logger record. The time-outs arrive in milliseconds and are kept in
    // seconds: 0x7530 = 30000 becomes 30, and 0x0927C0 = 600000 becomes 600. The sample count
    // 0x0090 is 144, and the uptime 0x1518 is 5400.
    const std::vector<CASE> cases = {
        {EZelp2Operation::GetConnectionTimeout, B({0, 0, 0x75, 0x30})},
        {EZelp2Operation::GetResponseTimeout, B({0, 0x09, 0x27, 0xC0})},
        {EZelp2Operation::GetSampleCount, B({0, 0x90})},
        {EZelp2Operation::GetDialInUptime, B({0, 0, 0x15, 0x18})},
        {EZelp2Operation::GetLoggerId, S("\"LOGGER_1\"")},
        {EZelp2Operation::GetDestinationUrl, S("\"ftp://u:p@h/d\"")},
        {EZelp2Operation::GetExtPortParameters, B({6, 1, 2, 3})},
    };
    // The same logger record collects every answer in turn, so the checks after the loop see each
    // field written by its own operation.
    for (const CASE& c : cases) {
        SCOPED_TRACE(Op(c.eOperation));
        EXPECT_TRUE(D::LoggerValue(Op(c.eOperation), Fixed(c.eOperation, c.answer), logger));
    }
    EXPECT_EQ(logger.nConnectionTimeout, 30);
    EXPECT_EQ(logger.nResponseTimeout, 600);
    EXPECT_EQ(logger.nUploadCount, 144);
    EXPECT_EQ(logger.nUptime, 5400);
    EXPECT_EQ(logger.strLoggerId, "LOGGER_1");
    EXPECT_EQ(logger.strDestinationUrl, "ftp://u:p@h/d");
    // From the port answer 6, 1, 2, 3 the first byte becomes the baud rate and the third the
    // parity.
    EXPECT_EQ(logger.byBaudRate, 6);
    EXPECT_EQ(logger.byParity, 2);

    // Sample count must be exactly two bytes; nothing else changes the record.
    EXPECT_FALSE(D::LoggerValue(38, B({0, 0x90, 0}), logger));
    // A lone quote is not a quoted text, and operation 21 is not one that LoggerValue stores. The
    // checks after these calls show that no refused answer changed the record.
    EXPECT_FALSE(D::LoggerValue(28, B({'"'}), logger));
    EXPECT_FALSE(D::LoggerValue(21, B({0, 0, 0, 0}), logger));
    EXPECT_EQ(logger.nUploadCount, 144);
    EXPECT_EQ(logger.strLoggerId, "LOGGER_1");
}

// Layout: a big-endian token, one byte, then the reply text up to its NUL. A number at the start
// of the text becomes the status, so "45 Upload complete" gives status 45.
TEST(Zelp2Answer, ServerResponseCarriesTokenTextAndStatus) {
    const auto response = D::ServerResponse(Fixed(
        EZelp2Operation::GetServerResponse, Cat({B({0x12, 0x34, 0}), S("45 Upload complete"), B({0})})));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->wToken, 0x1234);
    EXPECT_EQ(response->strText, "45 Upload complete");
    EXPECT_TRUE(response->bHasStatus);
    EXPECT_EQ(response->nStatus, 45);

    // 100 characters of text are kept as 84.
    const auto longText = D::ServerResponse(
        Fixed(EZelp2Operation::GetServerResponse, Cat({B({0, 1, 0}), Repeat(100, '7'), B({0})})));
    ASSERT_TRUE(longText.has_value());
    EXPECT_EQ(longText->strText.size(), 84u);

    // Two bytes hold the token alone: token 0, empty text, and no status.
    const auto tokenOnly = D::ServerResponse(Fixed(EZelp2Operation::GetServerResponse, B({0, 0})));
    ASSERT_TRUE(tokenOnly.has_value());
    EXPECT_EQ(tokenOnly->wToken, 0);
    EXPECT_FALSE(tokenOnly->bHasStatus);

    // One byte is too short for the token, so the fix-up leaves it as received and the decoder
    // refuses it.
    const Bytes one = B({0x12});
    EXPECT_EQ(Fixed(EZelp2Operation::GetServerResponse, one), one);
    EXPECT_FALSE(D::ServerResponse(one).has_value());
}

// The first three bytes (mode, baud rate, parity) are required. The turnaround counts only when
// both of its bytes are present (offsets 3 and 4), and the delay only when all four of its bytes
// are present (5 to 8). A partial field reads as absent and zero.
TEST(Zelp2Answer, ModbusFieldsCountOnlyWhenComplete) {
    struct CASE {
        Bytes answer;
        bool bTurnaround;
        bool bDelay;
    };
    const std::vector<CASE> cases = {
        {B({1, 5, 2}), false, false},
        {B({1, 5, 2, 0x01}), false, false},
        {B({1, 5, 2, 0x01, 0xF4}), true, false},
        {B({1, 5, 2, 0x01, 0xF4, 0, 0x09, 0x2C}), true, false},
        {B({1, 5, 2, 0x01, 0xF4, 0, 0x09, 0x2C, 0x70}), true, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.answer.size());
        const auto modbus = D::ModbusSettings(Fixed(EZelp2Operation::GetModbusSettings, c.answer));
        ASSERT_TRUE(modbus.has_value());
        EXPECT_EQ(modbus->settings.byMode, 1);
        EXPECT_EQ(modbus->settings.byBaudRate, 5);
        EXPECT_EQ(modbus->settings.byParity, 2);
        EXPECT_EQ(modbus->bTurnaroundPresent, c.bTurnaround);
        EXPECT_EQ(modbus->bSampleDelayPresent, c.bDelay);
        EXPECT_EQ(modbus->settings.wTurnaroundMs, c.bTurnaround ? 500 : 0);
        EXPECT_EQ(modbus->settings.dwSampleDelay, c.bDelay ? 601200u : 0u);
    }
    // Two bytes lack the parity byte, so nothing is decoded.
    EXPECT_FALSE(D::ModbusSettings(B({1, 5})).has_value());
}

// Voltage settings are three big-endian floats, in the order value, minimum and maximum. Eleven
// bytes are one short, so they are refused.
TEST(Zelp2Answer, PowerAndInputValues) {
    const auto voltage = D::VoltageSetting(Fixed(EZelp2Operation::GetVoltageSettings,
                                                 B({0x41, 0x48, 0, 0, 0x41, 0x08, 0, 0, 0x41, 0x20, 0, 0})));
    ASSERT_TRUE(voltage.has_value());
    EXPECT_EQ(voltage->fValue, 12.5f);
    EXPECT_EQ(voltage->fMinimum, 8.5f);
    EXPECT_EQ(voltage->fMaximum, 10.0f);
    EXPECT_FALSE(D::VoltageSetting(Fixed(EZelp2Operation::GetVoltageSettings, Repeat(11, 0x41))).has_value());

    // "gd" answers are not touched by the fix-up; the decoder converts them.
    const Bytes pulses = B({0x82, 0, 0, 0x10, 0x02, 0, 0, 0x05});
    EXPECT_EQ(Fixed(EZelp2Operation::GetExtSensorData, pulses), pulses);
    const auto counts = D::PulseData(pulses);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->adwCount[0], 16u);
    EXPECT_EQ(counts->abyStatus[0], 0x82);
    EXPECT_EQ(counts->adwCount[1], 5u);
    EXPECT_EQ(counts->abyStatus[1], 0x02);
    // Temperature data needs two floats, 8 bytes, so 7 are refused. The second float BF800000 is
    // T2 = -1.0.
    EXPECT_FALSE(D::TemperatureData(Repeat(7, 0)).has_value());
    EXPECT_EQ(D::TemperatureData(B({0x41, 0xC8, 0, 0, 0xBF, 0x80, 0, 0}))->fT2, -1.0f);
    // Supply data is 16 bytes: battery at offset 0, solar voltage at 4, and solar charge at 12.
    // The bytes at 8 to 11 are not read by these checks, and 15 bytes are refused.
    const auto supply = D::SupplyData(B({0x41, 0x48, 0, 0, 0x41, 0x20, 0, 0, 9, 9, 9, 9, 0x42, 0xC8, 0, 0}));
    ASSERT_TRUE(supply.has_value());
    EXPECT_EQ(supply->fBattery, 12.5f);
    EXPECT_EQ(supply->fSolarVoltage, 10.0f);
    EXPECT_EQ(supply->fSolarCharge, 100.0f);
    EXPECT_FALSE(D::SupplyData(Repeat(15, 0)).has_value());

    POWERLOGSETTINGSSTRUCT log;
    // The four answer bytes 1, 0, 7, 2 decode to the flags 1, 1, 0, 1. Three bytes are refused.
    ASSERT_TRUE(D::PowerLogFlags(Fixed(EZelp2Operation::GetExtSensorSettings, B({1, 0, 7, 2})), log));
    EXPECT_EQ(log.bLogSupplyVoltage, 1);
    EXPECT_EQ(log.bLogBatteryVoltage, 1);
    EXPECT_EQ(log.bLogSolarVoltage, 0);
    EXPECT_EQ(log.bLogSolarCharge, 1);
    EXPECT_FALSE(D::PowerLogFlags(B({1, 1, 1}), log));

    // Input groups as a probe sends them: amounts and depths big-endian at offsets 2/8 and 1/6.
    KAVRISETTINGSSTRUCT wire;
    // The pulse block is 12 bytes: log flag, type and float for input 1 at offset 2, then the same
    // for input 2 with its float at 8. The temperature block is 10 bytes, with its floats at
    // offsets 1 and 6.
    ASSERT_TRUE(D::PulseSettings(
        Fixed(EZelp2Operation::GetExtSensorSettings, B({1, 2, 0x3F, 0, 0, 0, 1, 0, 0x41, 0x20, 0, 0})),
        wire));
    EXPECT_EQ(wire.bP1Log, 1);
    EXPECT_EQ(wire.byP1Type, 2);
    EXPECT_EQ(wire.fP1Pulse, 0.5f);
    EXPECT_EQ(wire.bP2Log, 1);
    EXPECT_EQ(wire.byP2Type, 0);
    EXPECT_EQ(wire.fP2Pulse, 10.0f);
    ASSERT_TRUE(D::TemperatureSettings(
        Fixed(EZelp2Operation::GetExtSensorSettings, B({0, 0x41, 0x48, 0, 0, 1, 0x41, 0xA0, 0, 0})), wire));
    EXPECT_EQ(wire.bT1Log, 0);
    EXPECT_EQ(wire.fT1Depth, 12.5f);
    EXPECT_EQ(wire.bT2Log, 1);
    EXPECT_EQ(wire.fT2Depth, 20.0f);

    // A pulse-settings answer of another length is not converted, so it must not be decoded.
    KAVRISETTINGSSTRUCT inputs = Inputs();
    // Only the exact 12-byte pulse block is converted. Thirteen bytes stay as received, and the
    // decoder refuses them so that unconverted floats are never stored.
    const Bytes thirteen = Repeat(13, 0x41);
    EXPECT_EQ(Fixed(EZelp2Operation::GetExtSensorSettings, thirteen), thirteen);
    EXPECT_FALSE(D::PulseSettings(thirteen, inputs));
    EXPECT_FALSE(D::TemperatureSettings(Repeat(9, 0), inputs));
    // The refused answers must leave the record as it was, so the 0.5 from Inputs() is still
    // there.
    EXPECT_EQ(inputs.fP1Pulse, 0.5f);

    // The transfer method is the answer's single byte. Bit 0x40 is the lower-threshold flag:
    // clearing it turns 0x41 into 0x01, and setting it turns 0x81 into 0xC1. Any non-zero power
    // byte, such as 2, reads as on, and an empty answer gives no value.
    EXPECT_EQ(D::TransferMethod(B({0x41})), 0x41);
    EXPECT_TRUE(D::LowerThreshold(0x41));
    EXPECT_EQ(D::WithLowerThreshold(0x41, false), 0x01);
    EXPECT_EQ(D::WithLowerThreshold(0x81, true), 0xC1);
    EXPECT_EQ(D::TelemetryPower(B({2})), true);
    EXPECT_FALSE(D::TelemetryPower({}).has_value());
}

// Network answers are NUL-separated texts. A missing second text reads as empty, a leading NUL
// gives an empty first text, and anything after a single text's NUL is ignored. Operation 49
// stores nothing.
TEST(Zelp2Answer, NetworkTexts) {
    NETWORKSETTINGSSTRUCT net;
    EXPECT_TRUE(D::NetworkValue(56, Cat({S("AT+X"), B({0}), S("OK"), B({0})}), net));
    EXPECT_EQ(net.strTelemEnable, "AT+X");
    EXPECT_EQ(net.strTelemEnableResponse, "OK");
    EXPECT_TRUE(D::NetworkValue(59, S("ATD*99#"), net));
    EXPECT_EQ(net.strConnect, "ATD*99#");
    EXPECT_EQ(net.strConnectResponse, "");
    EXPECT_TRUE(D::NetworkValue(60, Cat({B({0}), S("NO CARRIER")}), net));
    EXPECT_EQ(net.strDisconnect, "");
    EXPECT_EQ(net.strDisconnectResponse, "NO CARRIER");
    EXPECT_TRUE(D::NetworkValue(54, Cat({S("user"), B({0}), S("junk")}), net));
    EXPECT_EQ(net.strUsername, "user");
    EXPECT_TRUE(D::NetworkValue(55, {}, net));
    EXPECT_EQ(net.strPassword, "");
    EXPECT_FALSE(D::NetworkValue(49, S("x"), net));

    // Plain text is capped at 1023 characters. A quoted text needs both quotes, so "" gives an
    // empty string and a lone quote gives nothing.
    EXPECT_EQ(D::Text(Repeat(1100, 'h')).size(), 1023u);
    EXPECT_EQ(D::QuotedText(S("\"\"")), "");
    EXPECT_FALSE(D::QuotedText(S("\"")).has_value());
}

// ---------------------------------------------------------------------------------------------
// Robustness: whatever a probe sends, the fix-up and every decoder stay inside the payload. Each
// payload lives in a heap buffer of exactly its size, so a sanitizer build catches any stray read.

TEST(Zelp2Answer, RandomAnswersNeverReachOutsideThePayload) {
    // A fixed seed makes every run feed the same bytes, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byteDist(0, 255);
    std::uniform_int_distribution<int> lengthDist(0, 48);
    std::uniform_int_distribution<int> pickDist(0, 9);
    // Bytes that steer the parsers into their branches: the counts, the record lengths 20, 23, 24
    // and 28, the quote, and 0xFF.
    const std::uint8_t interesting[] = {0, 1, 2, 3, 20, 23, 24, 28, '"', 0xFF};

    for (int nRound = 0; nRound < 3000; ++nRound) {
        // Most answers have 0 to 48 bytes. Every tenth round multiplies the length by 30, up to
        // 1440 bytes, to reach past the text and data limits.
        const std::size_t nLength = nRound % 10 == 0 ? static_cast<std::size_t>(lengthDist(rng)) * 30
                                                     : static_cast<std::size_t>(lengthDist(rng));
        Bytes original(nLength);
        // When the first draw is below 4 (4 in 10 of the time), a second draw picks one of the ten
        // interesting bytes; otherwise the byte is uniform.
        for (std::uint8_t& by : original) {
            by = pickDist(rng) < 4 ? interesting[pickDist(rng)] : static_cast<std::uint8_t>(byteDist(rng));
        }
        // Every operation number from one below the first to one past ZELP2_OPERATION_LAST is
        // tried, so the out-of-range numbers on both sides are covered too.
        for (int nOperation = -1; nOperation <= ZELP2_OPERATION_LAST + 1; ++nOperation) {
            // A fresh buffer of exactly nLength bytes per operation, because FixUp changes it in
            // place and each operation must start from the original bytes. The exact size lets a
            // sanitizer flag any read past the end.
            auto payload = std::make_unique<std::uint8_t[]>(nLength);
            std::copy(original.begin(), original.end(), payload.get());
            const std::span<std::uint8_t> view(payload.get(), nLength);
            CZelp2ByteOrder::FixUp(nOperation, view);
            const std::span<const std::uint8_t> in(view);

            // The expected count is taken from the answer's own first byte, so the count check
            // passes and the decoders go on to parse the rest.
            const std::uint8_t byCount = nLength > 0 ? in[0] : 0;
            const std::uint8_t totals[] = {1, 66};
            (void)D::Identity(in);
            (void)D::ItemCount(in);
            (void)D::SensorConfig(in, byCount, totals);
            (void)D::OutputConfig(in, byCount);
            (void)D::RawReadings(in);
            (void)D::CalibratedReadings(in);
            (void)D::RawReading(in);
            (void)D::CalibratedReading(in);
            (void)D::TotalMoisture(in);
            (void)D::TotalMoistureConfig(in);
            (void)D::DateTime(in);
            (void)D::Value32(in);
            (void)D::Value16(in);
            (void)D::ModbusSettings(in);
            (void)D::ExtPortParameters(in);
            (void)D::QuotedText(in);
            (void)D::ServerResponse(in);
            (void)D::TelemetryPower(in);
            (void)D::TransferMethod(in);
            (void)D::Text(in);
            (void)D::TextPair(in);
            (void)D::VoltageSetting(in);
            (void)D::PulseData(in);
            (void)D::TemperatureData(in);
            (void)D::SupplyData(in);
            // Fresh records for each call, since these decoders write into the object passed.
            KAVRISETTINGSSTRUCT inputs;
            (void)D::PulseSettings(in, inputs);
            (void)D::TemperatureSettings(in, inputs);
            POWERLOGSETTINGSSTRUCT log;
            (void)D::PowerLogFlags(in, log);
            NETWORKSETTINGSSTRUCT net;
            (void)D::NetworkValue(nOperation, in, net);
            INTERNETSETTINGSSTRUCT logger;
            (void)D::LoggerValue(nOperation, in, logger);
            (void)P::SetTotalMoistureConfig(in);
            // Types 0 to 3 have layouts and 4 has none, so both the building and the refusing
            // paths run on the random bytes.
            for (std::uint8_t byType = 0; byType < 5; ++byType)
                (void)P::SetExtSensorSettings(byType, in);

            // A decoded sensor always obeys its kind's rules, whatever the bytes said.
            if (const auto sensor = D::SensorConfig(in, byCount, totals)) {
                // A decoded sensor's length must fit its kind and, for kinds that cannot join the
                // total, bTotal must be 0. The totals list holds 66 and 1, so a listed address
                // alone never sets bTotal for such kinds.
                EXPECT_TRUE(SensorRecordLengthFits(sensor->bySensorType, sensor->byRecordLength));
                if (!SensorKindAllowsTotal(sensor->bySensorType)) {
                    EXPECT_EQ(sensor->bTotal, 0);
                }
            }
        }
    }
}

} // namespace
