#pragma once

// Everything the simulated probe keeps and can be told to change: identity, sensors, outputs,
// clock, Modbus port, logger, network strings, power, inputs, and the behaviour of the modem and
// the upload server behind it. Loaded from a profile and written back in the same form
// (CProbeStateJson), so a test can read what the utility wrote.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr float SIM_NAN = std::numeric_limits<float>::quiet_NaN();

struct SIMSENSORSTRUCT {
    std::uint8_t byKind = 1; // 1 moisture, 2 salinity, 3 and 4 temperature, 5 humidity, 6 sixth kind
    std::uint8_t byAddress = 1;
    std::uint8_t byOpaque = 0;
    float fDepth = 0.0f;
    std::uint16_t wWater = 0; // only kinds 1 and 2 carry counts
    std::uint16_t wAir = 0;
    float fA = 0.0f;
    float fB = 0.0f;
    float fC = 0.0f;
    float fD = SIM_NAN;     // NaN: the sensor has no fourth coefficient
    std::uint16_t wRaw = 0; // what a reading returns
    float fValue = 0.0f;    // calibrated reading
    bool bRejectWrite = false;

    bool HasCounts() const { return byKind == 1 || byKind == 2; }
};

struct SIMOUTPUTSTRUCT {
    std::uint8_t byOutput = 1;
    std::uint8_t byAddress = 0;
    float fErrorValue = 0.0f;
    float fLowerCalib = 0.0f;
    float fLowerValue = 0.0f;
    float fUpperCalib = 0.0f;
    float fUpperValue = 0.0f;
    bool bRejectWrite = false;
    std::uint8_t byRecordFormat = 23; // second byte of the "a" answer; other firmware used others
};

// A date and time as the clock and sample-origin commands carry it.
struct SIMDATETIMESTRUCT {
    std::uint16_t wYear = 2000;
    std::uint8_t byMonth = 1;
    std::uint8_t byDay = 1;
    std::uint8_t byHour = 0;
    std::uint8_t byMinute = 0;
    std::uint8_t bySecond = 0;

    friend bool operator==(const SIMDATETIMESTRUCT&, const SIMDATETIMESTRUCT&) = default;
};

struct SIMIDENTITYSTRUCT {
    std::uint16_t wAddress = 1;
    std::uint32_t dwBaudRate = 9600;
    std::string strLoggerId;
    std::string strSerial; // soft serial number: reported by "e" and "hsn", set by "HSN"
    std::uint8_t bySerialKind = 'S';
    std::string strHardSerial; // "hsi"
    std::string strSwapSerial; // reported instead of strSerial after --swap-serial-after
};

struct SIMREADINGSSTRUCT {
    bool bListAll = true; // "drs"/"dcs" without a selection list the sensor addresses
    int nHolds = 0;       // hold frames before the answer to a take-readings command
};

struct SIMMODBUSSTRUCT {
    std::uint8_t byMode = 1;
    std::uint8_t byBaudRate = 5;
    std::uint8_t byParity = 0;
    std::uint16_t wTurnaroundMs = 500;
    std::uint32_t dwSampleDelay = 0;
    std::size_t nAnswerLength = 9; // 3, 5 or 9: older firmware answers without the later fields
};

struct SIMLOGGERSTRUCT {
    std::uint32_t dwConnectionTimeoutMs = 60000;
    std::uint32_t dwResponseTimeoutMs = 30000;
    std::uint16_t wSampleCount = 0;
    std::uint8_t byTelemetryPower = 0;
    std::uint8_t byTransferMethod = 0;
    std::uint32_t dwDialInUptime = 0;
    std::optional<SIMDATETIMESTRUCT> sampleOrigin; // none: all fields answered as all ones
    std::string strDestinationUrl;
    std::uint8_t byPortBaudRate = 5;
    std::uint8_t byPortParity = 0;
    std::uint32_t dwStoredRecords = 0; // "upf" 0 deletes them
    // A deletion takes a while: "upf" 0 is answered "not yet" (SET alone) this many times before the
    // probe answers that the files are gone.
    std::uint8_t byDeleteNotYet = 0;
};

struct SIMTEXTPAIRSTRUCT {
    std::string strCommand;
    std::string strResponse;
};

struct SIMNETWORKSTRUCT {
    std::string strUsername;
    std::string strPassword;
    SIMTEXTPAIRSTRUCT telemEnable;
    SIMTEXTPAIRSTRUCT telemDisable;
    SIMTEXTPAIRSTRUCT init;
    SIMTEXTPAIRSTRUCT connect;
    SIMTEXTPAIRSTRUCT disconnect;
};

struct SIMVOLTAGESTRUCT {
    float fValue = 0.0f;
    float fMinimum = 0.0f;
    float fMaximum = 0.0f;
    // Supply only: every other reading is this much higher, so a client sees a live value move.
    float fSwing = 0.0f;
};

struct SIMPULSEINPUTSTRUCT {
    std::uint8_t byLog = 0;
    std::uint8_t byType = 0; // 0 rainfall, 1 irrigation, 2 flow
    float fPerPulse = 0.0f;  // litres for flow, millimetres otherwise
    std::uint32_t dwCount = 0;
    std::uint8_t byStatus = 0;     // bit 1 stuck, bit 7 error
    std::uint32_t dwCountStep = 0; // pulses counted at every "Gd" 0, as if the gauge kept tipping
};

struct SIMTEMPERATUREINPUTSTRUCT {
    std::uint8_t byLog = 0;
    float fDepth = 0.0f;
    float fValue = SIM_NAN;
};

struct SIMINPUTSSTRUCT {
    std::array<SIMPULSEINPUTSTRUCT, 2> pulse{};
    std::array<SIMTEMPERATUREINPUTSTRUCT, 2> temperature{};
    std::array<std::uint8_t, 4> abyLogFlags{}; // "gs" 2: battery, solar voltage, (unused), solar charge
    std::array<std::uint8_t, 3> abyGroup3{};   // "gs" 3, kept as written
    float fBattery = SIM_NAN;
    float fSolarVoltage = SIM_NAN;
    float fSolarCharge = SIM_NAN;
    // Temperatures, battery and solar voltage are this much higher at every other measurement.
    float fSwing = 0.0f;
};

// One packet data context of the modem ("+CGDCONT:").
struct SIMPDPCONTEXTSTRUCT {
    int nCid = 1;
    std::string strPdpType = "IP";
    std::string strApn;
};

// The modem behind the external port.
struct SIMMODEMSTRUCT {
    std::map<std::string, std::string> replies; // command line (upper case) to a fixed reply text
    std::string strDefaultReply = "OK\r\n";     // any other line starting with AT
    std::string strErrorReply = "ERROR\r\n";    // any other line
    std::size_t nPieceSize = 0;                 // at most this many bytes per poll (0: all)
    int nReplyDelayPolls = 0;                   // polls that find nothing before a reply shows
    bool bEcho = false;                         // the modem echoes each command line
    std::vector<std::string> readyLines;        // sent when the telemetry power comes on
    // What the probe says when the utility takes its external port while the telemetry is off
    // (the modem is then powered and sends its ready lines): "*Port ready", a power-down notice
    // before it, or a "Not Available," notice (which may lack a line end; the modem then stays off).
    std::string strPortOpenText = "*Port ready\r\n";
    std::string strSimState = "ready"; // "ready", "absent", "pin" or "puk"
    std::vector<SIMPDPCONTEXTSTRUCT> contexts;
    std::vector<std::string> refusedApns;    // a write of one of these is answered ERROR
    std::vector<std::string> ignoredApns;    // answered OK, but the modem keeps its context
    std::vector<std::string> silentCommands; // command lines (upper case) the modem never answers
};

// The upload server the probe reaches for a URL test or an upload.
struct SIMUPLOADSERVERSTRUCT {
    int nPollsToFinish = 4; // the answer to this poll carries the final status
    std::vector<std::string> progress{"10 Dialling", "20 Connected", "30 Sending"};
    std::string strResult = "pass"; // "pass", "fail" or "abort" (token 0 instead of a final status)
    std::string strPassText = "40 Transfer complete";
    std::string strFailText = "55 Login refused";
};

struct SIMTESTREPLYSTRUCT {
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
};

class CProbeState {
public:
    SIMIDENTITYSTRUCT identity;
    std::vector<SIMSENSORSTRUCT> sensors;
    std::vector<std::uint8_t> totalMoisture; // sensor addresses
    SIMREADINGSSTRUCT readings;
    std::uint32_t dwOutputType = 0;
    std::vector<SIMOUTPUTSTRUCT> outputs;
    long long nClockOffsetSeconds = 0;
    std::uint32_t dwInterval = 900;
    SIMMODBUSSTRUCT modbus;
    SIMLOGGERSTRUCT logger;
    SIMNETWORKSTRUCT network;
    std::array<SIMVOLTAGESTRUCT, 4> voltages{};
    SIMINPUTSSTRUCT inputs;
    SIMMODEMSTRUCT modem;
    SIMUPLOADSERVERSTRUCT uploadServer;
    std::vector<SIMTESTREPLYSTRUCT> testReplies;
    // Fields a write answers OK to but leaves as they were ("sensor.2.depth", "loggerId",
    // "interval"): firmware that silently drops a setting, for the utility's verified write.
    std::vector<std::string> ignoredWrites;

    bool IgnoresWrite(const std::string& strField) const;

    SIMSENSORSTRUCT* SensorByAddress(std::uint8_t byAddress);
    const SIMSENSORSTRUCT* SensorByAddress(std::uint8_t byAddress) const;
    std::uint8_t SensorCount() const { return static_cast<std::uint8_t>(sensors.size()); }
    std::uint8_t OutputCount() const { return static_cast<std::uint8_t>(outputs.size()); }
};
