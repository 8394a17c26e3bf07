#pragma once

// Request payloads of the structured probe commands (the simple ones are described by their row in
// the command table, Zelp2Commands.h): the command letters followed by byte-coded or text
// arguments. Integers and floats go big-endian. Texts go without a length prefix, either quoted or
// NUL-terminated, and are cut to what the probe accepts; a text is also cut at an embedded NUL,
// which would otherwise end it early on the probe and shift everything after it.

#include "link/ZELP2DATETIMESTRUCT.h"
#include "model/ProbeRecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class CZelp2Payload {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Indexes = std::span<const std::uint8_t>;

    static constexpr std::size_t IDENTIFY_LOGGER_ID_MAX = 37;
    // Selections travel with a one-byte count, so no more indexes can be announced than it holds.
    static constexpr std::size_t SELECTION_MAX = 255;
    static constexpr std::size_t TOTAL_CONFIG_MAX = 252;
    static constexpr std::size_t SOFT_SERIAL_MAX = 13;
    static constexpr std::size_t LOGGER_ID_MAX = 1019;
    static constexpr std::size_t URL_MAX = 1017;
    static constexpr std::size_t NETWORK_TEXT_MAX = 1020;
    static constexpr std::size_t TEXT_PAIR_MAX = 1020; // both texts' characters together
    static constexpr std::size_t EXT_PORT_DATA_MAX = 1018;
    static constexpr std::size_t TEST_DATA_MAX = 1023;

    static constexpr std::uint8_t SOFT_SERIAL_SENSOR = 'S';
    static constexpr std::uint8_t SOFT_SERIAL_MODULE = 'M';

    // --- identification, sensors, readings, outputs ---

    // "e" alone without a logger ID, otherwise "e" and the quoted ID (its first 37 characters).
    static Bytes Identify(std::string_view strLoggerId);
    // "k" and the index; 0x01 appended when the probe takes the extended format.
    static Bytes GetSensorConfig(std::uint8_t byIndex, bool bExtendedFormat);
    static Bytes SetSensorConfig(std::uint8_t bySensorCount, const SENSORINFOSTRUCT& sensor);
    static Bytes TakeReadingsAll(std::uint8_t byMeasurement);
    static Bytes TakeReadingsSelected(std::uint8_t byMeasurement, Indexes sensors);
    static Bytes GetRawReadingsAll();
    static Bytes GetRawReadingsSelected(Indexes sensors);
    static Bytes GetCalibratedReadingsAll();
    static Bytes GetCalibratedReadingsSelected(Indexes sensors);
    // config is a count byte followed by addresses, as read with "dtg" or prepared by
    // CZelp2Decode::EncodeTotalMoistureConfig; at most 252 addresses, never more than it holds.
    static Bytes SetTotalMoistureConfig(std::span<const std::uint8_t> config);
    static Bytes SetClock(const ZELP2DATETIMESTRUCT& clock);
    // Code for "X": 1200 baud 1, 2400 2, 9600 3, 19200 4, 38400 5, any other rate 0.
    static std::uint8_t BaudRateCode(std::uint32_t dwBaudRate);
    static Bytes SetBaudRate(std::uint32_t dwBaudRate);
    static Bytes SetOutputConfig(std::uint8_t byOutputCount, const SENSOROPINFOSTRUCT& output);
    // byKind is SOFT_SERIAL_SENSOR or SOFT_SERIAL_MODULE; the text is cut to 13 characters.
    static Bytes SetSoftSerialNumber(std::uint8_t byKind, std::string_view strSerial);

    // --- external sensors and inputs ---

    // "Gs", the type and the type's data (12, 10, 4 or 3 bytes for types 0 to 3) taken from data,
    // which holds the read layout with 32-bit values in host order; a short buffer is padded with
    // zeros. Nothing for any other type: the command does not exist.
    static std::optional<Bytes> SetExtSensorSettings(std::uint8_t byType, std::span<const std::uint8_t> data);

    // --- logger, telemetry, power, Modbus, external port ---

    static Bytes SetModbusSettings(const MODBUSSETTINGSSTRUCT& settings);
    static Bytes SetVoltageSettings(std::uint8_t byIndex, float fVolts);
    static Bytes SetDialInEnableStrings(std::string_view strCommand, std::string_view strResponse);
    static Bytes SetDialInDisableStrings(std::string_view strCommand, std::string_view strResponse);
    static Bytes SetInitStrings(std::string_view strCommand, std::string_view strResponse);
    static Bytes SetConnectStrings(std::string_view strCommand, std::string_view strResponse);
    static Bytes SetDisconnectStrings(std::string_view strCommand, std::string_view strResponse);
    // Without a date every field is sent as all ones.
    static Bytes SetSampleOrigin(const std::optional<ZELP2DATETIMESTRUCT>& origin);
    static Bytes SetExtPortParameters(std::uint8_t byBaudRate, std::uint8_t byParity);
    static Bytes SetLoggerId(std::string_view strLoggerId);
    // Token 0 stores the URL; any other token starts a test connection to it.
    static Bytes SetDestinationUrl(std::uint16_t wToken, std::string_view strUrl);
};
