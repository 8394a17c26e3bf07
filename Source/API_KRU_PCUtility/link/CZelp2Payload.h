#pragma once

// Request payloads of every probe command: the command letters followed by byte-coded or text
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

    static constexpr std::uint8_t TIMEOUT_CONNECTION = 'c';
    static constexpr std::uint8_t TIMEOUT_RESPONSE = 'r';
    static constexpr std::uint8_t SOFT_SERIAL_SENSOR = 'S';
    static constexpr std::uint8_t SOFT_SERIAL_MODULE = 'M';

    // --- identification, sensors, readings, outputs ---

    // "e" alone without a logger ID, otherwise "e" and the quoted ID (its first 37 characters).
    static Bytes Identify(std::string_view strLoggerId);
    static Bytes DetectSensors();
    // "k" and the index; 0x01 appended when the probe takes the extended format.
    static Bytes GetSensorConfig(std::uint8_t byIndex, bool bExtendedFormat);
    static Bytes SetSensorConfig(std::uint8_t bySensorCount, const SENSORINFOSTRUCT& sensor);
    static Bytes TakeReadingsAll(std::uint8_t byMeasurement);
    static Bytes TakeReadingsSelected(std::uint8_t byMeasurement, Indexes sensors);
    static Bytes GetRawReadingsAll();
    static Bytes GetRawReadingsSelected(Indexes sensors);
    static Bytes GetCalibratedReadingsAll();
    static Bytes GetCalibratedReadingsSelected(Indexes sensors);
    static Bytes GetRawReading(std::uint8_t bySensor);
    static Bytes GetCalibratedReading(std::uint8_t bySensor);
    static Bytes GetTotalMoisture();
    static Bytes GetTotalMoistureConfig();
    // config is a count byte followed by addresses, as read with "dtg" or prepared by
    // CZelp2Decode::EncodeTotalMoistureConfig; at most 252 addresses, never more than it holds.
    static Bytes SetTotalMoistureConfig(std::span<const std::uint8_t> config);
    static Bytes GetSamplingInterval();
    static Bytes SetSamplingInterval(std::uint32_t dwSeconds);
    static Bytes GetClock();
    static Bytes SetClock(const ZELP2DATETIMESTRUCT& clock);
    // Code for "X": 1200 baud 1, 2400 2, 9600 3, 19200 4, 38400 5, any other rate 0.
    static std::uint8_t BaudRateCode(std::uint32_t dwBaudRate);
    static Bytes SetBaudRate(std::uint32_t dwBaudRate);
    static Bytes SetAddress(std::uint16_t wAddress);
    static Bytes GetOutputConfig(std::uint8_t byIndex);
    static Bytes SetOutputConfig(std::uint8_t byOutputCount, const SENSOROPINFOSTRUCT& output);
    static Bytes Cancel();
    static Bytes GetSoftSerialNumber();
    // byKind is SOFT_SERIAL_SENSOR or SOFT_SERIAL_MODULE; the text is cut to 13 characters.
    static Bytes SetSoftSerialNumber(std::uint8_t byKind, std::string_view strSerial);
    static Bytes GetHardSerialNumber();
    static Bytes Disconnect();
    static Bytes SendEst();

    // --- external sensors and inputs ---

    static Bytes GetExtSensorData(std::uint8_t byIndex);
    static Bytes RequestExtSensorMeasurement(std::uint8_t byIndex);
    static Bytes GetExtSensorSettings(std::uint8_t byIndex);
    // "Gs", the type and the type's data (12, 10, 4 or 3 bytes for types 0 to 3) taken from data,
    // which holds the read layout with 32-bit values in host order; a short buffer is padded with
    // zeros. Nothing for any other type: the command does not exist.
    static std::optional<Bytes> SetExtSensorSettings(std::uint8_t byType, std::span<const std::uint8_t> data);

    // --- logger, telemetry, power, Modbus, external port ---

    static Bytes GetModbusSettings();
    static Bytes SetModbusSettings(const MODBUSSETTINGSSTRUCT& settings);
    static Bytes GetDialInUptime();
    static Bytes SetDialInUptime(std::uint32_t dwSeconds);
    static Bytes GetVoltageSettings(std::uint8_t byIndex);
    static Bytes SetVoltageSettings(std::uint8_t byIndex, float fVolts);
    static Bytes GetTransferMethod();
    static Bytes SetTransferMethod(std::uint8_t byTransferMethod);
    static Bytes GetNetworkUsername();
    static Bytes GetNetworkPassword();
    static Bytes SetNetworkUsername(std::string_view strUsername);
    static Bytes SetNetworkPassword(std::string_view strPassword);
    static Bytes GetDialInEnableStrings();
    static Bytes GetDialInDisableStrings();
    static Bytes GetInitStrings();
    static Bytes GetConnectStrings();
    static Bytes GetDisconnectStrings();
    static Bytes SetDialInEnableStrings(std::string_view strCommand, std::string_view strResponse);
    static Bytes SetDialInDisableStrings(std::string_view strCommand, std::string_view strResponse);
    static Bytes SetInitStrings(std::string_view strCommand, std::string_view strResponse);
    static Bytes SetConnectStrings(std::string_view strCommand, std::string_view strResponse);
    static Bytes SetDisconnectStrings(std::string_view strCommand, std::string_view strResponse);
    // The write of operations 47 to 53 from the network record; nothing for other operations.
    static std::optional<Bytes> NetworkSettings(int nOperation, const NETWORKSETTINGSSTRUCT& settings);
    static Bytes GetSampleOrigin();
    // Without a date every field is sent as all ones.
    static Bytes SetSampleOrigin(const std::optional<ZELP2DATETIMESTRUCT>& origin);
    static Bytes GetExtPortParameters();
    static Bytes SetExtPortParameters(std::uint8_t byBaudRate, std::uint8_t byParity);
    static Bytes GetExtPortData();
    static Bytes SetExtPortData(std::span<const std::uint8_t> data);
    static Bytes GetLoggerId();
    static Bytes SetLoggerId(std::string_view strLoggerId);
    // Token 0 stores the URL; any other token starts a test connection to it.
    static Bytes SetDestinationUrl(std::uint16_t wToken, std::string_view strUrl);
    static Bytes GetDestinationUrl();
    static Bytes GetServerResponse();
    // byWhich is TIMEOUT_CONNECTION or TIMEOUT_RESPONSE.
    static Bytes GetTimeout(std::uint8_t byWhich);
    static Bytes SetTimeout(std::uint8_t byWhich, std::uint32_t dwMilliseconds);
    static Bytes SetSampleCount(std::uint16_t wCount);
    static Bytes GetSampleCount();
    // Token 0 deletes the stored data; any other token uploads it.
    static Bytes FlushStoredData(std::uint16_t wToken);
    static Bytes GetTelemetryPower();
    static Bytes SetTelemetryPower(std::uint8_t byState);
    // The bytes as entered, at most 1023, no command letters added.
    static Bytes SendTestData(std::span<const std::uint8_t> data);
};
