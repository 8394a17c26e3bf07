/*
 * Returns the JSON profile the simulator is started with in these tests: one probe's identity,
 * three sensors, outputs, clock, modbus, logger, network, power, inputs, modem, upload-server and
 * test-reply sections. Only two placeholders change: BAUD becomes dwBaud and RESULT becomes
 * strServerResult. This lets a test start the same probe at another rate, or with another upload
 * result, without keeping a second file. TEST_ADDRESS repeats the identity's address so requests
 * can be built to match it.
 */
#pragma once

// The test probe of the simulator tests: every value is an exactly representable number, so its
// answers can be written out byte by byte in the tests.

#include <cstdint>
#include <string>

namespace simtest {

inline std::string TestProfile(std::uint32_t dwBaud, const std::string& strServerResult = "pass") {
    // A raw string keeps the quotes and line breaks exactly as written, so the JSON needs no
    // escaping.
    std::string str = R"({
 "identity": {"typeText": "Mirelda TST-9 Probe", "serialNumber": "TST9A001", "swapSerialNumber": "TST9B002",
              "hardSerial": "HW-77", "firmware": [1, 2, 3, 4], "address": 258, "loggerId": "FIELD-1",
              "baudRate": BAUD},
 "sensors": [
   {"kind": 1, "address": 33, "opaque": 5, "depth": 10, "water": 2560, "air": 30720, "a": 0.5, "b": 1, "c": 2,
    "d": 0.25, "raw": 20000, "value": 25},
   {"kind": 2, "address": 34, "depth": 20, "water": 2048, "air": 28672, "a": 0.5, "b": 1, "c": 0, "raw": 10000,
    "value": 0.5},
   {"kind": 4, "address": 35, "opaque": 2, "depth": 40, "a": 0.0625, "b": 1, "c": -40, "raw": 912, "value": 17,
    "rejectWrite": true}
 ],
 "totalMoisture": [33],
 "outputs": {"outputType": 3, "channels": [
   {"output": 1, "address": 33, "error": 3.5, "lowerCalib": 0, "lowerValue": 4, "upperCalib": 50, "upperValue": 20},
   {"output": 2, "address": 35, "error": 21, "lowerCalib": -10, "lowerValue": 4, "upperCalib": 50, "upperValue": 20}]},
 "clock": {"offsetSeconds": 0, "interval": 900},
 "modbus": {"mode": 1, "baudRate": 5, "parity": 2, "turnaroundMs": 500, "sampleDelay": 60},
 "logger": {"connectionTimeoutMs": 60000, "responseTimeoutMs": 30000, "sampleCount": 24, "telemetryPower": 0,
            "transferMethod": 65, "dialInUptime": 3600, "sampleOrigin": "2024-03-01 06:30:00",
            "destinationUrl": "ftp://a.example/x", "portBaudRate": 5, "portParity": 2, "storedRecords": 100},
 "network": {"username": "user", "password": "pw", "telemEnable": ["AT+E", "OK"], "telemDisable": ["AT+D", "OK"],
             "init": ["ATZ", "OK"], "connect": ["ATD*99#", "CONNECT"], "disconnect": ["ATH", ""]},
 "power": {"supply": {"value": 12.5, "min": 0, "max": 20}, "disableProbe": {"value": 8, "min": 6, "max": 12},
           "enableProbe": {"value": 8.5, "min": 6.5, "max": 13},
           "disableTelemetry": {"value": 11, "min": 8, "max": 13}},
 "inputs": {"pulse": [{"log": 1, "type": 0, "perPulse": 0.5, "count": 152, "status": 0},
                      {"log": 0, "type": 2, "perPulse": 10, "count": 5, "status": 130}],
            "temperature": [{"log": 1, "depth": 15, "value": 18.5}, {"log": 0, "depth": 45, "value": null}],
            "logFlags": [1, 0, 0, 1], "group3": [7, 8, 9], "battery": 12.5, "solarVoltage": 18, "solarCharge": 320},
 "modem": {"replies": {"at+cpin?": "+CPIN: READY\r\nOK\r\n"}, "pieceSize": 4, "replyDelayPolls": 1,
           "readyLines": ["RDY"]},
 "uploadServer": {"pollsToFinish": 3, "progress": ["10 Dialling", "20 Connected"], "result": "RESULT",
                  "passText": "42 Done", "failText": "55 Failed"},
 "testReplies": [{"request": "ping", "reply": "pong"}]
})";
    // Only the first "BAUD" is replaced. The number is inserted without quotes, so "baudRate"
    // stays a JSON number; for example, 9600 gives "baudRate": 9600.
    str.replace(str.find("BAUD"), 4, std::to_string(dwBaud));
    // find is case-sensitive, so the "result" key is left alone and only the quoted value changes.
    // For example, TestProfile(9600, "fail") gives "result": "fail". The text goes in unescaped,
    // so a quote or backslash in it would break the JSON.
    str.replace(str.find("RESULT"), 6, strServerResult);
    return str;
}

// Has to match "address": 258 in the identity section; 258 is 0x0102 as a 16-bit address.
inline constexpr std::uint16_t TEST_ADDRESS = 258;

} // namespace simtest
