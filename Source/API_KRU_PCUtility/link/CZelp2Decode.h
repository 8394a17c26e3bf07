#pragma once

// Decoders from the payload of a successful answer (after CZelp2ByteOrder::FixUp, so the converted
// fields are in host order) into probe records and values, and encoders of the records that the
// write commands carry. Every decoder checks the length first: a payload too short or of the wrong
// shape gives nullopt or false and leaves the destination record unchanged; nothing is ever read
// outside the payload.

#include "link/ZELP2DATETIMESTRUCT.h"
#include "model/ProbeRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CZelp2Decode {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Payload = std::span<const std::uint8_t>;

    static constexpr std::size_t TYPE_TEXT_MAX = 511;
    static constexpr std::size_t SERIAL_TEXT_MAX = 31;
    static constexpr std::size_t SERVER_TEXT_MAX = 84;
    static constexpr std::size_t TEXT_MAX = 1023;
    static constexpr std::size_t VERSION_GROUPS = 4;
    static constexpr std::uint8_t OUTPUT_RECORD_FORMAT = 23;
    static constexpr std::size_t TOTAL_CONFIG_MAX = 252;
    static constexpr std::uint8_t TRANSFER_LOWER_THRESHOLD = 0x40;

    // Identification: probe type, address, serial number and firmware version groups.
    struct IDENTITYSTRUCT {
        std::string strType;
        std::uint16_t wAddress = 0;
        std::string strSerial;
        // Major, minor, build high byte, build low byte; only the first nVersionGroups are present.
        std::array<std::array<std::uint8_t, 4>, VERSION_GROUPS> abyVersion{};
        std::size_t nVersionGroups = 0;
    };

    // "drs": raw counts; "dcs": calibrated values. abySensors lists the sensor indexes the values
    // belong to, or is empty when the probe listed none (the values then follow sensor order).
    struct RAWREADINGSSTRUCT {
        std::uint8_t byMeasurement = 0;
        std::vector<std::uint8_t> abySensors;
        std::vector<std::uint16_t> awCounts;
    };
    struct CALREADINGSSTRUCT {
        std::uint8_t byMeasurement = 0;
        std::vector<std::uint8_t> abySensors;
        std::vector<float> afValues;
    };
    struct TOTALMOISTURESTRUCT {
        std::uint8_t byMeasurement = 0;
        std::vector<std::uint8_t> abySensors;
        float fTotal = 0.0f;
    };

    struct MODBUSREADSTRUCT {
        MODBUSSETTINGSSTRUCT settings;
        bool bTurnaroundPresent = false;
        bool bSampleDelayPresent = false;
    };

    struct PORTPARAMSSTRUCT {
        std::uint8_t byBaudRate = 0;
        std::uint8_t byParity = 0;
    };

    // "ure": the token the answer belongs to and the server's text, whose leading decimal number is
    // the server's status.
    struct SERVERRESPONSESTRUCT {
        std::uint16_t wToken = 0;
        std::string strText;
        bool bHasStatus = false;
        int nStatus = 0;
    };

    // "v": one voltage and the permitted range of its threshold.
    struct VOLTAGESTRUCT {
        float fValue = 0.0f;
        float fMinimum = 0.0f;
        float fMaximum = 0.0f;
    };

    // "gd" 0: two pulse inputs; each word is a status byte over a 24-bit count.
    struct PULSEDATASTRUCT {
        std::array<std::uint8_t, 2> abyStatus{};
        std::array<std::uint32_t, 2> adwCount{};
    };
    // "gd" 1: two temperatures.
    struct TEMPERATUREDATASTRUCT {
        float fT1 = 0.0f;
        float fT2 = 0.0f;
    };
    // "gd" 2: battery voltage, solar voltage, solar charge.
    struct SUPPLYDATASTRUCT {
        float fBattery = 0.0f;
        float fSolarVoltage = 0.0f;
        float fSolarCharge = 0.0f;
    };

    // A modem command string and the response expected to it.
    struct TEXTPAIRSTRUCT {
        std::string strFirst;
        std::string strSecond;
    };

    // --- decoders ---

    static std::optional<IDENTITYSTRUCT> Identity(Payload payload);

    // First byte of the answer to "k" 0 or "a" 0 (or of a rejection: the index).
    static std::optional<std::uint8_t> ItemCount(Payload payload);
    // "k" 0 answered in the extended format is exactly one byte.
    static bool IsSensorCountAnswer(Payload payload) { return payload.size() == 1; }

    // One sensor record; refused unless its first byte is byCount and its kind and length agree.
    // bTotal is set for a moisture sensor whose address is among totalAddresses.
    static std::optional<SENSORINFOSTRUCT> SensorConfig(Payload payload, std::uint8_t byCount,
                                                        std::span<const std::uint8_t> totalAddresses = {});
    // One output record; refused unless it is format 23, its first byte is byCount and its output
    // number does not exceed byCount. dwOutputType is left as default: it comes from the probe's
    // classification, not from the probe.
    static std::optional<SENSOROPINFOSTRUCT> OutputConfig(Payload payload, std::uint8_t byCount);

    static std::optional<RAWREADINGSSTRUCT> RawReadings(Payload payload);
    static std::optional<CALREADINGSSTRUCT> CalibratedReadings(Payload payload);
    static std::optional<std::uint16_t> RawReading(Payload payload);
    static std::optional<float> CalibratedReading(Payload payload);
    static std::optional<TOTALMOISTURESTRUCT> TotalMoisture(Payload payload);
    // Addresses summed into total moisture; the answer must be exactly count + 1 bytes.
    static std::optional<std::vector<std::uint8_t>> TotalMoistureConfig(Payload payload);

    // "t" and "ups".
    static std::optional<ZELP2DATETIMESTRUCT> DateTime(Payload payload);
    // "i", "urt", "upd": exactly four bytes.
    static std::optional<std::uint32_t> Value32(Payload payload);
    // "upl": exactly two bytes.
    static std::optional<std::uint16_t> Value16(Payload payload);

    static std::optional<MODBUSREADSTRUCT> ModbusSettings(Payload payload);
    static std::optional<PORTPARAMSSTRUCT> ExtPortParameters(Payload payload);

    // "unm", "url": the characters between the first and the last byte.
    static std::optional<std::string> QuotedText(Payload payload);
    static std::optional<SERVERRESPONSESTRUCT> ServerResponse(Payload payload);
    static std::optional<bool> TelemetryPower(Payload payload);
    static std::optional<std::uint8_t> TransferMethod(Payload payload);
    static bool LowerThreshold(std::uint8_t byTransferMethod) {
        return (byTransferMethod & TRANSFER_LOWER_THRESHOLD) != 0;
    }
    // The byte last read with only the lower-threshold bit changed.
    static std::uint8_t WithLowerThreshold(std::uint8_t byTransferMethod, bool bLowerThreshold);

    // "nus", "npw", "hsn", "hsi": text up to its NUL, at most TEXT_MAX characters.
    static std::string Text(Payload payload);
    // "nte", "ntd", "nis", "ncs", "nds".
    static TEXTPAIRSTRUCT TextPair(Payload payload);

    static std::optional<VOLTAGESTRUCT> VoltageSetting(Payload payload);

    // "gd": converted here, not by the fix-up.
    static std::optional<PULSEDATASTRUCT> PulseData(Payload payload);
    static std::optional<TEMPERATUREDATASTRUCT> TemperatureData(Payload payload);
    static std::optional<SUPPLYDATASTRUCT> SupplyData(Payload payload);

    // "gs" 0 (pulse inputs), 1 (temperature inputs), 2 (power logging flags; the supply flag is
    // the caller's, it follows whether the probe has a logger page).
    static bool PulseSettings(Payload payload, KAVRISETTINGSSTRUCT& settings);
    static bool TemperatureSettings(Payload payload, KAVRISETTINGSSTRUCT& settings);
    static bool PowerLogFlags(Payload payload, POWERLOGSETTINGSSTRUCT& settings);

    // The answer to a network read (operations 54 to 60) into its fields.
    static bool NetworkValue(int nOperation, Payload payload, NETWORKSETTINGSSTRUCT& settings);
    // The answer to a logger read (operations 24, 28, 31, 33, 35, 38, 63) into its field; time-outs
    // arrive in milliseconds and are kept in seconds.
    static bool LoggerValue(int nOperation, Payload payload, INTERNETSETTINGSSTRUCT& settings);

    // --- encoders (wire order) ---

    // The sensor record as "K" carries it after the sensor count: a record of length 28 is
    // announced as 24, the counts only for moisture and salinity, D only when it is not NaN.
    static Bytes EncodeSensorRecord(const SENSORINFOSTRUCT& sensor);
    // The 24-byte output record: count, format 23, output, address, error, lower calibrated value,
    // lower output, upper calibrated value, upper output.
    static Bytes EncodeOutputRecord(std::uint8_t byCount, const SENSOROPINFOSTRUCT& output);
    // Mode, baud rate, parity, turn-around time, sample delay: 9 bytes.
    static Bytes EncodeModbusSettings(const MODBUSSETTINGSSTRUCT& settings);

    // Input-group data as the read answer lays it out, 32-bit values in host order: this is what
    // a "Gs" request carries, and its builder puts them into wire order.
    static Bytes EncodePulseSettings(const KAVRISETTINGSSTRUCT& settings);       // 12 bytes
    static Bytes EncodeTemperatureSettings(const KAVRISETTINGSSTRUCT& settings); // 10 bytes
    static Bytes EncodePowerLogFlags(const POWERLOGSETTINGSSTRUCT& settings);    // 4 bytes
    // Count and addresses, at most TOTAL_CONFIG_MAX addresses, as "dtc" takes them.
    static Bytes EncodeTotalMoistureConfig(std::span<const std::uint8_t> addresses);
};
