/*
 * Turns response payloads into typed values and builds the byte records that configuration
 * requests carry. Most decoders read wide fields in host order, so they expect a payload that
 * CZelp2ByteOrder::FixUp has already converted for the same operation, as TakeResponse does before
 * handing the copy out. Their length and shape checks match the ones FixUp uses, so an answer that
 * FixUp left as received is refused here with nullopt or false. A few answers are read big-endian
 * straight from the bytes instead. The encoders write big-endian fields except for the pulse and
 * temperature settings, which use host-order floats.
 */
#include "link/CZelp2Decode.h"

#include "link/EZelp2Operation.h"
#include "link/Zelp2Bytes.h"

#include <algorithm>
#include <limits>

namespace {

using namespace zelp2bytes;
using Payload = CZelp2Decode::Payload;

// Marks the start and end of the type and serial texts in an identify answer, and is skipped
// around quoted text.
constexpr std::uint8_t QUOTE = '"';

// Bytes [nBegin, nEnd) as text, ending early at a NUL and cut to nMax characters.
std::string TextAt(Payload payload, std::size_t nBegin, std::size_t nEnd, std::size_t nMax) {
    // nEnd is clamped to the payload, so callers may pass ends past the data. For example,
    // QuotedText on a 2-byte payload gives nBegin 1 and nEnd 1, which yields an empty string.
    nEnd = std::min(nEnd, payload.size());
    if (nBegin >= nEnd)
        return {};
    const auto first = payload.begin() + static_cast<std::ptrdiff_t>(nBegin);
    // The text stops at the first NUL inside the range; with no NUL, it runs to nEnd.
    auto last = std::find(first, payload.begin() + static_cast<std::ptrdiff_t>(nEnd), std::uint8_t{0});
    // The cut is applied after the NUL search. A 40-byte run with nMax 32 keeps the first 32
    // bytes.
    if (static_cast<std::size_t>(last - first) > nMax)
        last = first + static_cast<std::ptrdiff_t>(nMax);
    return std::string(first, last);
}

// Returns the index of the first by at or after nFrom, or nullopt when there is none, including
// when nFrom is past the end.
std::optional<std::size_t> FindByte(Payload payload, std::size_t nFrom, std::uint8_t by) {
    for (std::size_t i = nFrom; i < payload.size(); ++i) {
        if (payload[i] == by)
            return i;
    }
    return std::nullopt;
}

// Leading decimal number of a server response, after optional blanks.
void ParseStatus(CZelp2Decode::SERVERRESPONSESTRUCT& response) {
    // For example, " 204 No Content" skips the blank and reads 204. "OK" has no leading digits, so
    // bHasStatus is false and nStatus is 0.
    std::size_t i = 0;
    const std::string& text = response.strText;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    long long nValue = 0;
    bool bDigits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        bDigits = true;
        // Any status this large ends a test anyway; stop growing before it could overflow.
        if (nValue < std::numeric_limits<int>::max())
            nValue = nValue * 10 + (text[i] - '0');
    }
    // A digit run that reaches INT_MAX or more is reported as INT_MAX, because nValue can exceed
    // it by at most one more step before the clamp.
    response.bHasStatus = bDigits;
    response.nStatus = static_cast<int>(std::min<long long>(nValue, std::numeric_limits<int>::max()));
}

// Any nonzero byte reads as 1, so flag bytes of 1 and 255 decode the same way.
std::int32_t Flag(std::uint8_t by) {
    return by != 0 ? 1 : 0;
}

// Turns a stored flag back into a byte of 0 or 1 for the encoders.
std::uint8_t FlagByte(std::int32_t b) {
    return b != 0 ? 1 : 0;
}

// Common layout of "drs", "dcs" and "dct": measurement number, count n, n sensor indexes.
struct READINGSHEADSTRUCT {
    std::uint8_t byMeasurement = 0;
    std::vector<std::uint8_t> abySensors;
    // The offset of the first value is 2 plus the number of listed indexes. For example, {7, 2, 3,
    // 5, …} gives measurement 7, sensors {3, 5} and values from offset 4.
    std::size_t nValuesOffset = 2;
};

std::optional<READINGSHEADSTRUCT> ReadingsHead(Payload payload) {
    if (payload.size() < 2)
        return std::nullopt;
    READINGSHEADSTRUCT head;
    head.byMeasurement = payload[0];
    const std::size_t nListed = payload[1];
    // An index list that runs past the payload rejects the answer, so nValuesOffset is never past
    // the end and ValueCount cannot underflow.
    if (!Fits(payload, 2, nListed))
        return std::nullopt;
    head.abySensors.assign(payload.begin() + 2, payload.begin() + 2 + static_cast<std::ptrdiff_t>(nListed));
    head.nValuesOffset = 2 + nListed;
    return head;
}

// How many values of nWidth bytes follow the head: one per listed sensor (all must be there), or
// as many as fill the answer when none are listed.
std::optional<std::size_t> ValueCount(Payload payload, const READINGSHEADSTRUCT& head, std::size_t nWidth) {
    // Trailing bytes too few for a whole value are ignored. An 11-byte answer with no list and
    // width 4 gives (11 - 2) / 4 = 2 values.
    if (head.abySensors.empty())
        return (payload.size() - head.nValuesOffset) / nWidth;
    // With sensors listed, every value must be present; a 7-byte answer listing {3, 5} at width 2
    // needs 8 bytes and is refused.
    if (!Fits(payload, head.nValuesOffset, head.abySensors.size() * nWidth))
        return std::nullopt;
    return head.abySensors.size();
}

} // namespace

// Layout: an unread first byte, then the type text in quotes, a 2-byte address, the serial text in
// quotes and version groups. For example, type "AB" puts the closing quote at index 4, the address
// at 5 and 6, and the serial from index 8.
std::optional<CZelp2Decode::IDENTITYSTRUCT> CZelp2Decode::Identity(Payload payload) {
    // Requiring the quote at index 1 matches FixIdentification, which searches for the closing
    // quote from index 2 and converts the 2 bytes after it.
    if (payload.size() <= 5 || payload[1] != QUOTE)
        return std::nullopt;
    const auto nTypeEnd = FindByte(payload, 2, QUOTE);
    // The address must follow the closing quote of the type text.
    if (!nTypeEnd || !Fits(payload, *nTypeEnd + 1, 2))
        return std::nullopt;

    IDENTITYSTRUCT identity;
    identity.strType = TextAt(payload, 2, *nTypeEnd, TYPE_TEXT_MAX);
    identity.wAddress = GetHost16(payload, *nTypeEnd + 1);

    // One byte (the serial number's opening quote) separates the address from the serial number.
    const std::size_t nSerial = *nTypeEnd + 4;
    const auto nSerialEnd = FindByte(payload, nSerial, QUOTE);
    // A serial without a closing quote runs to the end of the payload, and no version groups are
    // read.
    identity.strSerial = TextAt(payload, nSerial, nSerialEnd.value_or(payload.size()), SERIAL_TEXT_MAX);
    if (!nSerialEnd)
        return identity;

    // One byte sits between the serial number's closing quote and the first version group; it is
    // skipped whatever it holds. A group counts only when all four of its bytes are there, so the
    // groups need at least 5, 9, 13 and 17 bytes after the quote.
    for (std::size_t i = 0; i < VERSION_GROUPS; ++i) {
        // For example, with the serial's closing quote at index 20, the groups start at 22, 26, 30
        // and 34, and a group is copied only while its 4 bytes fit.
        const std::size_t nOffset = *nSerialEnd + 2 + 4 * i;
        if (!Fits(payload, nOffset, 4))
            break;
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(nOffset), 4,
                    identity.abyVersion[i].begin());
        identity.nVersionGroups = i + 1;
    }
    return identity;
}

// Returns the first byte, with no check on the rest of the answer.
std::optional<std::uint8_t> CZelp2Decode::ItemCount(Payload payload) {
    if (payload.empty())
        return std::nullopt;
    return payload[0];
}

// byCount must equal the answer's first byte, so an answer meant for another request count is
// refused. bTotal is set when the record's address appears in totalAddresses.
std::optional<SENSORINFOSTRUCT> CZelp2Decode::SensorConfig(Payload payload, std::uint8_t byCount,
                                                           std::span<const std::uint8_t> totalAddresses) {
    // The 21-byte minimum covers the count, the 4 header bytes, the depth and three floats at 9,
    // 13 and 17.
    if (payload.size() < 21 || payload[0] != byCount)
        return std::nullopt;
    SENSORINFOSTRUCT sensor;
    sensor.byRecordLength = payload[1];
    sensor.bySensorType = payload[2];
    sensor.byOpaque = payload[3];
    sensor.byAddress = payload[4];
    if (!SensorRecordLengthFits(sensor.bySensorType, sensor.byRecordLength))
        return std::nullopt;
    sensor.fDepth = GetHostFloat(payload, 5);

    // Without the two counts, A, B and C sit at 9, 13 and 17. With them, the counts take 9 to 12
    // and the coefficients move to 13, 17 and 21, with D at 25.
    std::size_t nCoefficients = 9;
    if (SensorKindHasCounts(sensor.bySensorType)) {
        // Only these two lengths were put into host order.
        if (payload.size() != 25 && payload.size() != 29)
            return std::nullopt;
        // A 29-byte answer had its record-length byte raised by 4 in FixSensorRecord, which is how
        // the record with D is recognised here.
        const bool bHasD = sensor.byRecordLength == SENSOR_RECORD_WITH_D;
        if (bHasD && payload.size() != 29)
            return std::nullopt;
        sensor.wWaterCount = GetHost16(payload, 9);
        sensor.wAirCount = GetHost16(payload, 11);
        nCoefficients = 13;
        if (bHasD)
            sensor.fD = GetHostFloat(payload, 25);
    }
    sensor.fA = GetHostFloat(payload, nCoefficients);
    sensor.fB = GetHostFloat(payload, nCoefficients + 4);
    sensor.fC = GetHostFloat(payload, nCoefficients + 8);

    sensor.bTotal =
        std::find(totalAddresses.begin(), totalAddresses.end(), sensor.byAddress) != totalAddresses.end();
    ApplySensorKindRules(sensor);
    return sensor;
}

// The 24 bytes are four header bytes and five host-order floats at 4, 8, 12, 16 and 20. The output
// index in byte 2 may not exceed byCount.
std::optional<SENSOROPINFOSTRUCT> CZelp2Decode::OutputConfig(Payload payload, std::uint8_t byCount) {
    if (payload.size() < 24 || payload[0] != byCount || payload[1] != OUTPUT_RECORD_FORMAT ||
        payload[2] > byCount)
        return std::nullopt;
    SENSOROPINFOSTRUCT output;
    output.byOutput = payload[2];
    output.byAddress = payload[3];
    output.fErrorValue = GetHostFloat(payload, 4);
    output.fLowerCalib = GetHostFloat(payload, 8);
    output.fLowerValue = GetHostFloat(payload, 12);
    output.fUpperCalib = GetHostFloat(payload, 16);
    output.fUpperValue = GetHostFloat(payload, 20);
    return output;
}

// Each raw count is 2 bytes after the head, and the listed indexes are moved into the result in
// the order received.
std::optional<CZelp2Decode::RAWREADINGSSTRUCT> CZelp2Decode::RawReadings(Payload payload) {
    auto head = ReadingsHead(payload);
    if (!head)
        return std::nullopt;
    const auto nValues = ValueCount(payload, *head, 2);
    if (!nValues)
        return std::nullopt;
    RAWREADINGSSTRUCT readings;
    readings.byMeasurement = head->byMeasurement;
    readings.abySensors = std::move(head->abySensors);
    for (std::size_t i = 0; i < *nValues; ++i)
        readings.awCounts.push_back(GetHost16(payload, head->nValuesOffset + 2 * i));
    return readings;
}

// This works the same way as RawReadings, with 4-byte floats; FixReadings converted each of these
// values at the same offsets.
std::optional<CZelp2Decode::CALREADINGSSTRUCT> CZelp2Decode::CalibratedReadings(Payload payload) {
    auto head = ReadingsHead(payload);
    if (!head)
        return std::nullopt;
    const auto nValues = ValueCount(payload, *head, 4);
    if (!nValues)
        return std::nullopt;
    CALREADINGSSTRUCT readings;
    readings.byMeasurement = head->byMeasurement;
    readings.abySensors = std::move(head->abySensors);
    for (std::size_t i = 0; i < *nValues; ++i)
        readings.afValues.push_back(GetHostFloat(payload, head->nValuesOffset + 4 * i));
    return readings;
}

std::optional<std::uint16_t> CZelp2Decode::RawReading(Payload payload) {
    return Value16(payload);
}

std::optional<float> CZelp2Decode::CalibratedReading(Payload payload) {
    if (payload.size() != 4)
        return std::nullopt;
    return GetHostFloat(payload, 0);
}

// Only the one float right after the index list is read; bytes after it are ignored.
std::optional<CZelp2Decode::TOTALMOISTURESTRUCT> CZelp2Decode::TotalMoisture(Payload payload) {
    auto head = ReadingsHead(payload);
    if (!head || !Fits(payload, head->nValuesOffset, 4))
        return std::nullopt;
    TOTALMOISTURESTRUCT total;
    total.byMeasurement = head->byMeasurement;
    total.abySensors = std::move(head->abySensors);
    total.fTotal = GetHostFloat(payload, head->nValuesOffset);
    return total;
}

std::optional<std::vector<std::uint8_t>> CZelp2Decode::TotalMoistureConfig(Payload payload) {
    // The first byte counts the addresses that follow and must match exactly. For example, {2, a,
    // b} gives {a, b}, and {0} gives an empty list.
    if (payload.empty() || payload.size() != static_cast<std::size_t>(payload[0]) + 1)
        return std::nullopt;
    return std::vector<std::uint8_t>(payload.begin() + 1, payload.end());
}

// The year is 2 host-order bytes, followed by one byte each for month, day, hour, minute and
// second; bytes past the seventh are ignored.
std::optional<ZELP2DATETIMESTRUCT> CZelp2Decode::DateTime(Payload payload) {
    if (payload.size() < 7)
        return std::nullopt;
    ZELP2DATETIMESTRUCT dateTime;
    dateTime.wYear = GetHost16(payload, 0);
    dateTime.byMonth = payload[2];
    dateTime.byDay = payload[3];
    dateTime.byHour = payload[4];
    dateTime.byMinute = payload[5];
    dateTime.bySecond = payload[6];
    return dateTime;
}

// Only an answer of exactly 4 bytes is accepted.
std::optional<std::uint32_t> CZelp2Decode::Value32(Payload payload) {
    if (payload.size() != 4)
        return std::nullopt;
    return GetHost32(payload, 0);
}

// Only an answer of exactly 2 bytes is accepted.
std::optional<std::uint16_t> CZelp2Decode::Value16(Payload payload) {
    if (payload.size() != 2)
        return std::nullopt;
    return GetHost16(payload, 0);
}

std::optional<CZelp2Decode::MODBUSREADSTRUCT> CZelp2Decode::ModbusSettings(Payload payload) {
    if (payload.size() < 3)
        return std::nullopt;
    MODBUSREADSTRUCT modbus;
    modbus.settings.byMode = payload[0];
    modbus.settings.byBaudRate = payload[1];
    modbus.settings.byParity = payload[2];
    // Older probes stop after the parity; each later field counts only when all its bytes came.
    if (Fits(payload, 3, 2)) {
        // The turnaround is read big-endian straight from the bytes, while the sample delay below
        // is read in host order.
        modbus.settings.wTurnaroundMs = GetBe16(payload, 3);
        modbus.bTurnaroundPresent = true;
    }
    if (Fits(payload, 5, 4)) {
        modbus.settings.dwSampleDelay = GetHost32(payload, 5);
        modbus.bSampleDelayPresent = true;
    }
    return modbus;
}

// Byte 1 is not read; the baud rate comes from byte 0 and the parity from byte 2.
std::optional<CZelp2Decode::PORTPARAMSSTRUCT> CZelp2Decode::ExtPortParameters(Payload payload) {
    if (payload.size() < 3)
        return std::nullopt;
    return PORTPARAMSSTRUCT{payload[0], payload[2]};
}

// Drops the first and last byte, so "\"abc\"" gives abc. The text also stops at a NUL, and nMax
// equals the payload size, so nothing else is cut.
std::optional<std::string> CZelp2Decode::QuotedText(Payload payload) {
    if (payload.size() < 2)
        return std::nullopt;
    return TextAt(payload, 1, payload.size() - 1, payload.size());
}

// A 2- or 3-byte answer carries only the token, so the text stays empty and ParseStatus reports no
// status.
std::optional<CZelp2Decode::SERVERRESPONSESTRUCT> CZelp2Decode::ServerResponse(Payload payload) {
    if (payload.size() < 2)
        return std::nullopt;
    SERVERRESPONSESTRUCT response;
    response.wToken = GetHost16(payload, 0);
    // Token, one byte, the text, one byte.
    if (payload.size() >= 4)
        response.strText = TextAt(payload, 3, payload.size() - 1, SERVER_TEXT_MAX);
    ParseStatus(response);
    return response;
}

std::optional<bool> CZelp2Decode::TelemetryPower(Payload payload) {
    if (payload.empty())
        return std::nullopt;
    return payload[0] != 0;
}

std::optional<std::uint8_t> CZelp2Decode::TransferMethod(Payload payload) {
    if (payload.empty())
        return std::nullopt;
    return payload[0];
}

// Sets or clears only the TRANSFER_LOWER_THRESHOLD bits and keeps every other bit of the method
// byte.
std::uint8_t CZelp2Decode::WithLowerThreshold(std::uint8_t byTransferMethod, bool bLowerThreshold) {
    return bLowerThreshold ? static_cast<std::uint8_t>(byTransferMethod | TRANSFER_LOWER_THRESHOLD)
                           : static_cast<std::uint8_t>(byTransferMethod & ~TRANSFER_LOWER_THRESHOLD);
}

// Reads the whole payload up to the first NUL, cut to TEXT_MAX characters.
std::string CZelp2Decode::Text(Payload payload) {
    return TextAt(payload, 0, payload.size(), TEXT_MAX);
}

// Splits at the first NUL. With no NUL the second text is empty, because its start lies past the
// end. The second text also stops at its own NUL, and neither text is cut to a maximum.
CZelp2Decode::TEXTPAIRSTRUCT CZelp2Decode::TextPair(Payload payload) {
    TEXTPAIRSTRUCT pair;
    const std::size_t nFirstEnd = FindByte(payload, 0, 0).value_or(payload.size());
    pair.strFirst = TextAt(payload, 0, nFirstEnd, payload.size());
    pair.strSecond = TextAt(payload, nFirstEnd + 1, payload.size(), payload.size());
    return pair;
}

std::optional<CZelp2Decode::VOLTAGESTRUCT> CZelp2Decode::VoltageSetting(Payload payload) {
    if (payload.size() != 12)
        return std::nullopt;
    return VOLTAGESTRUCT{GetHostFloat(payload, 0), GetHostFloat(payload, 4), GetHostFloat(payload, 8)};
}

// Each 4-byte big-endian word holds a status in the top byte and a 24-bit count. For example,
// 0x01000010 gives status 1 and count 16.
std::optional<CZelp2Decode::PULSEDATASTRUCT> CZelp2Decode::PulseData(Payload payload) {
    if (payload.size() != 8)
        return std::nullopt;
    PULSEDATASTRUCT pulses;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::uint32_t dwWord = GetBe32(payload, 4 * i);
        pulses.abyStatus[i] = static_cast<std::uint8_t>(dwWord >> 24);
        pulses.adwCount[i] = dwWord & 0x00FFFFFFu;
    }
    return pulses;
}

// Both floats are read big-endian straight from the bytes, with no fix-up needed.
std::optional<CZelp2Decode::TEMPERATUREDATASTRUCT> CZelp2Decode::TemperatureData(Payload payload) {
    if (payload.size() != 8)
        return std::nullopt;
    return TEMPERATUREDATASTRUCT{GetFloatBe(payload, 0), GetFloatBe(payload, 4)};
}

std::optional<CZelp2Decode::SUPPLYDATASTRUCT> CZelp2Decode::SupplyData(Payload payload) {
    if (payload.size() != 16)
        return std::nullopt;
    // Bytes 8 to 11 are not read; the three values come from offsets 0, 4 and 12.
    return SUPPLYDATASTRUCT{GetFloatBe(payload, 0), GetFloatBe(payload, 4), GetFloatBe(payload, 12)};
}

bool CZelp2Decode::PulseSettings(Payload payload, KAVRISETTINGSSTRUCT& settings) {
    // The fix-up converts the two amounts only in an answer of exactly this length.
    if (payload.size() != 12)
        return false;
    settings.bP1Log = Flag(payload[0]);
    settings.byP1Type = payload[1];
    settings.fP1Pulse = GetHostFloat(payload, 2);
    settings.bP2Log = Flag(payload[6]);
    settings.byP2Type = payload[7];
    settings.fP2Pulse = GetHostFloat(payload, 8);
    return true;
}

// The layout is a flag, a float, a flag and a float: 10 bytes, with the floats at 1 and 6.
bool CZelp2Decode::TemperatureSettings(Payload payload, KAVRISETTINGSSTRUCT& settings) {
    if (payload.size() != 10)
        return false;
    settings.bT1Log = Flag(payload[0]);
    settings.fT1Depth = GetHostFloat(payload, 1);
    settings.bT2Log = Flag(payload[5]);
    settings.fT2Depth = GetHostFloat(payload, 6);
    return true;
}

// Byte 2 is not read; EncodePowerLogFlags writes 0 there.
bool CZelp2Decode::PowerLogFlags(Payload payload, POWERLOGSETTINGSSTRUCT& settings) {
    if (payload.size() < 4)
        return false;
    settings.bLogBatteryVoltage = Flag(payload[0]);
    settings.bLogSolarVoltage = Flag(payload[1]);
    settings.bLogSolarCharge = Flag(payload[3]);
    return true;
}

// Looks nOperation up in the table below; an operation not listed returns false and leaves
// settings untouched.
bool CZelp2Decode::NetworkValue(int nOperation, Payload payload, NETWORKSETTINGSSTRUCT& settings) {
    using Field = std::string NETWORKSETTINGSSTRUCT::*;
    struct NETWORKFIELDSTRUCT {
        EZelp2Operation eOperation;
        Field pFirst;
        Field pSecond; // null for the single texts
    };
    using enum EZelp2Operation;
    static constexpr std::array<NETWORKFIELDSTRUCT, 7> FIELDS = {{
        {GetNetworkUsername, &NETWORKSETTINGSSTRUCT::strUsername, nullptr},
        {GetNetworkPassword, &NETWORKSETTINGSSTRUCT::strPassword, nullptr},
        {GetDialInEnableStrings, &NETWORKSETTINGSSTRUCT::strTelemEnable,
         &NETWORKSETTINGSSTRUCT::strTelemEnableResponse},
        {GetDialInDisableStrings, &NETWORKSETTINGSSTRUCT::strTelemDisable,
         &NETWORKSETTINGSSTRUCT::strTelemDisableResponse},
        {GetInitStrings, &NETWORKSETTINGSSTRUCT::strInit, &NETWORKSETTINGSSTRUCT::strInitResponse},
        {GetConnectStrings, &NETWORKSETTINGSSTRUCT::strConnect, &NETWORKSETTINGSSTRUCT::strConnectResponse},
        {GetDisconnectStrings, &NETWORKSETTINGSSTRUCT::strDisconnect,
         &NETWORKSETTINGSSTRUCT::strDisconnectResponse},
    }};
    for (const NETWORKFIELDSTRUCT& field : FIELDS) {
        if (Zelp2OperationNumber(field.eOperation) != nOperation)
            continue;
        // Single texts go through Text, which cuts at TEXT_MAX, while paired command and response
        // texts are split at the first NUL with no length cut.
        if (field.pSecond == nullptr) {
            settings.*field.pFirst = Text(payload);
        } else {
            TEXTPAIRSTRUCT pair = TextPair(payload);
            settings.*field.pFirst = std::move(pair.strFirst);
            settings.*field.pSecond = std::move(pair.strSecond);
        }
        return true;
    }
    return false;
}

bool CZelp2Decode::LoggerValue(int nOperation, Payload payload, INTERNETSETTINGSSTRUCT& settings) {
    using enum EZelp2Operation;
    // The raw operation number is cast to the enum, so a number matching no case falls to default
    // and returns false.
    switch (static_cast<EZelp2Operation>(nOperation)) {
    case GetLoggerId:
    case GetDestinationUrl: {
        // A failed decode returns false and keeps the earlier value in settings.
        auto text = QuotedText(payload);
        if (!text)
            return false;
        (nOperation == Zelp2OperationNumber(GetLoggerId) ? settings.strLoggerId
                                                         : settings.strDestinationUrl) = std::move(*text);
        return true;
    }
    case GetConnectionTimeout:
    case GetResponseTimeout: {
        const auto dwMilliseconds = Value32(payload);
        if (!dwMilliseconds)
            return false;
        // Milliseconds are cut down to whole seconds, so 1999 ms is stored as 1.
        const int nSeconds = static_cast<int>(*dwMilliseconds / 1000u);
        (nOperation == Zelp2OperationNumber(GetConnectionTimeout) ? settings.nConnectionTimeout
                                                                  : settings.nResponseTimeout) = nSeconds;
        return true;
    }
    case GetSampleCount: {
        const auto wCount = Value16(payload);
        if (!wCount)
            return false;
        settings.nUploadCount = *wCount;
        return true;
    }
    case GetDialInUptime: {
        const auto dwUptime = Value32(payload);
        if (!dwUptime)
            return false;
        // Values above INT_MAX are stored as INT_MAX rather than wrapping negative.
        settings.nUptime =
            static_cast<int>(std::min<std::uint32_t>(*dwUptime, std::numeric_limits<int>::max()));
        return true;
    }
    case GetExtPortParameters: {
        const auto params = ExtPortParameters(payload);
        if (!params)
            return false;
        settings.byBaudRate = params->byBaudRate;
        settings.byParity = params->byParity;
        return true;
    }
    default:
        return false;
    }
}

// The record starts at the record-length byte, with no count byte in front. Without counts it is
// 20 bytes; with counts it is 24, or 28 when D is appended.
CZelp2Decode::Bytes CZelp2Decode::EncodeSensorRecord(const SENSORINFOSTRUCT& sensor) {
    Bytes out;
    // The probe knows a record with D by its 24-byte head; 28 is only our name for it.
    out.push_back(sensor.byRecordLength == SENSOR_RECORD_WITH_D ? SENSOR_RECORD_COUNTS
                                                                : sensor.byRecordLength);
    out.push_back(sensor.bySensorType);
    out.push_back(sensor.byOpaque);
    out.push_back(sensor.byAddress);
    PutFloatBe(out, sensor.fDepth);
    if (SensorKindHasCounts(sensor.bySensorType)) {
        PutBe16(out, sensor.wWaterCount);
        PutBe16(out, sensor.wAirCount);
    }
    PutFloatBe(out, sensor.fA);
    PutFloatBe(out, sensor.fB);
    PutFloatBe(out, sensor.fC);
    if (SensorHasD(sensor))
        PutFloatBe(out, sensor.fD);
    return out;
}

CZelp2Decode::Bytes CZelp2Decode::EncodeOutputRecord(std::uint8_t byCount, const SENSOROPINFOSTRUCT& output) {
    // Builds the same 24-byte layout that OutputConfig reads, with the five floats written
    // big-endian.
    Bytes out{byCount, OUTPUT_RECORD_FORMAT, output.byOutput, output.byAddress};
    PutFloatBe(out, output.fErrorValue);
    PutFloatBe(out, output.fLowerCalib);
    PutFloatBe(out, output.fLowerValue);
    PutFloatBe(out, output.fUpperCalib);
    PutFloatBe(out, output.fUpperValue);
    return out;
}

// Always writes the full 9-byte form: three bytes, a big-endian 16-bit turnaround and a big-endian
// 32-bit sample delay.
CZelp2Decode::Bytes CZelp2Decode::EncodeModbusSettings(const MODBUSSETTINGSSTRUCT& settings) {
    Bytes out{settings.byMode, settings.byBaudRate, settings.byParity};
    PutBe16(out, settings.wTurnaroundMs);
    PutBe32(out, settings.dwSampleDelay);
    return out;
}

// Writes the 12-byte layout that PulseSettings reads, with host-order floats at 2 and 8.
CZelp2Decode::Bytes CZelp2Decode::EncodePulseSettings(const KAVRISETTINGSSTRUCT& settings) {
    Bytes out{FlagByte(settings.bP1Log), settings.byP1Type};
    PutHostFloat(out, settings.fP1Pulse);
    out.push_back(FlagByte(settings.bP2Log));
    out.push_back(settings.byP2Type);
    PutHostFloat(out, settings.fP2Pulse);
    return out;
}

// Writes the 10-byte layout that TemperatureSettings reads.
CZelp2Decode::Bytes CZelp2Decode::EncodeTemperatureSettings(const KAVRISETTINGSSTRUCT& settings) {
    Bytes out{FlagByte(settings.bT1Log)};
    PutHostFloat(out, settings.fT1Depth);
    out.push_back(FlagByte(settings.bT2Log));
    PutHostFloat(out, settings.fT2Depth);
    return out;
}

// Writes four bytes, with byte 2 fixed at 0, matching the offsets PowerLogFlags reads.
CZelp2Decode::Bytes CZelp2Decode::EncodePowerLogFlags(const POWERLOGSETTINGSSTRUCT& settings) {
    return Bytes{FlagByte(settings.bLogBatteryVoltage), FlagByte(settings.bLogSolarVoltage), 0,
                 FlagByte(settings.bLogSolarCharge)};
}

CZelp2Decode::Bytes CZelp2Decode::EncodeTotalMoistureConfig(std::span<const std::uint8_t> addresses) {
    // Addresses past TOTAL_CONFIG_MAX are dropped. Three addresses give {3, a, b, c}, and an empty
    // span gives {0}, the same count-prefixed form TotalMoistureConfig accepts.
    const std::size_t nCount = std::min(addresses.size(), TOTAL_CONFIG_MAX);
    Bytes out(nCount + 1);
    out[0] = static_cast<std::uint8_t>(nCount);
    std::copy_n(addresses.begin(), nCount, out.begin() + 1);
    return out;
}
