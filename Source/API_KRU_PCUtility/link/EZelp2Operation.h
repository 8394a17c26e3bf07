#pragma once

// The numbered probe operations. The number selects the operation's row in the command table
// (Zelp2Commands.h): its request, how the answer is accepted and how its byte order is fixed, and
// the phrase naming it in every failure message. The functions below read that row.

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class EZelp2Operation : int {
    DetectSensors = 0,
    GetProbeType = 1,
    DummyCommand = 2, // has no request; always fails
    GetSensorConfig = 3,
    SetSensorConfig = 4,
    TakeReadings = 5,
    GetRawReadings = 6,
    GetCalibratedReadings = 7,
    SetTotalMoistureConfig = 8,
    GetTotalMoistureConfig = 9,
    GetTotalMoisture = 10,
    GetRawReading = 11,
    GetCalibratedReading = 12,
    SetBaudRate = 13,
    SetAddress = 14,
    GetClock = 15,
    SetClock = 16,
    GetSamplingInterval = 17,
    SetSamplingInterval = 18,
    GetOutputConfig = 19,
    SetOutputConfig = 20,
    GetModbusSettings = 21,
    SetModbusSettings = 22,
    SendTestData = 23,
    GetExtPortParameters = 24,
    SetExtPortParameters = 25,
    GetExtPortData = 26,
    SetExtPortData = 27,
    GetLoggerId = 28,
    SetLoggerId = 29,
    SetDestinationUrl = 30,
    GetDestinationUrl = 31,
    GetServerResponse = 32,
    GetConnectionTimeout = 33,
    SetConnectionTimeout = 34,
    GetResponseTimeout = 35,
    SetResponseTimeout = 36,
    SetSampleCount = 37,
    GetSampleCount = 38,
    FlushStoredData = 39,
    GetTelemetryPower = 40,
    SetTelemetryPower = 41,
    Cancel = 42,
    GetSampleOrigin = 43,
    SetSampleOrigin = 44,
    SetTransferMethod = 45,
    GetTransferMethod = 46,
    SetNetworkUsername = 47,
    SetNetworkPassword = 48,
    SetDialInEnableStrings = 49,
    SetDialInDisableStrings = 50,
    SetInitStrings = 51,
    SetConnectStrings = 52,
    SetDisconnectStrings = 53,
    GetNetworkUsername = 54,
    GetNetworkPassword = 55,
    GetDialInEnableStrings = 56,
    GetDialInDisableStrings = 57,
    GetInitStrings = 58,
    GetConnectStrings = 59,
    GetDisconnectStrings = 60,
    GetVoltageSettings = 61,
    SetVoltageSettings = 62,
    GetDialInUptime = 63,
    SetDialInUptime = 64,
    GetExtSensorData = 65,
    RequestExtSensorMeasurement = 66,
    GetExtSensorSettings = 67,
    SetExtSensorSettings = 68,
    Disconnect = 69,
    GetSoftSerialNumber = 70,
    SetSoftSerialNumber = 71,
    GetHardSerialNumber = 72,
};

inline constexpr int ZELP2_OPERATION_LAST = 72;

constexpr int Zelp2OperationNumber(EZelp2Operation eOperation) {
    return static_cast<int>(eOperation);
}

// The phrase naming the operation in messages ("detecting sensors"); empty for an operation that
// has none and for numbers outside 0..72.
std::string_view Zelp2OperationPhrase(int nOperation);

// What a failure message appends after its fixed part: the phrase, or ": reason unknown." for an
// operation without one.
std::string_view Zelp2OperationDescription(int nOperation);

// Operation 2 and numbers outside 0..72 have no request; the engine refuses them.
bool Zelp2OperationHasRequest(int nOperation);

// What the engine hands to the caller for an accepted answer.
enum class EZelp2Handover : std::uint8_t {
    Payload,         // the answer's payload, byte order fixed
    Nothing,         // an empty response buffer
    ArgumentByte,    // one byte: the low byte of the operation's argument (the item index)
    WrittenItemByte, // one byte taken from the record that was written
};

struct ZELP2ACCEPTANCESTRUCT {
    std::uint8_t byAcceptedFlags = 0; // FLAG_RSP, optionally with FLAG_REJ or FLAG_UNS
    std::size_t nMinLength = 0;       // payload length the answer must reach
    EZelp2Handover eOnResponse = EZelp2Handover::Payload;
    EZelp2Handover eOnReject = EZelp2Handover::Nothing;
    EZelp2Handover eOnUnsupported = EZelp2Handover::Nothing;
};

// Acceptance rule of an operation; nArgument matters for operation 61, whose voltage indexes 0 and
// 3 are optional on a probe.
ZELP2ACCEPTANCESTRUCT Zelp2Acceptance(int nOperation, std::uint32_t nArgument);

// Whether an answer with these flags and payload length succeeds under the rule, and what is then
// handed over. A normal response wins over a rejection, which wins over "unsupported".
bool Zelp2Accepts(const ZELP2ACCEPTANCESTRUCT& rule, std::uint8_t byFlags, std::size_t nLength,
                  EZelp2Handover* pHandover = nullptr);
