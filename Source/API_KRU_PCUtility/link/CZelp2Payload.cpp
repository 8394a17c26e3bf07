/*
 * Builds the request payloads of the ZELP2 commands: the command's ASCII letters, then its
 * arguments. Texts are first clipped at an embedded NUL and at the command's limit, then sent
 * quoted or NUL-terminated. Record arguments come from CZelp2Decode's encoders and are appended
 * unchanged. Sensor selections are cut to SELECTION_MAX and preceded by their count. "Gs" data
 * arrives laid out as the read answer gives it and has its 32-bit fields rewritten most
 * significant byte first here.
 */
#include "link/CZelp2Payload.h"

#include "link/CZelp2Decode.h"
#include "link/Zelp2Bytes.h"

#include <algorithm>
#include <array>

namespace {

using namespace zelp2bytes;

constexpr std::uint8_t QUOTE = '"';

Bytes Command(std::string_view letters) {
    return Bytes(letters.begin(), letters.end());
}

// A text as the probe will see it: up to an embedded NUL, at most nMax characters.
std::string_view Clip(std::string_view text, std::size_t nMax) {
    // With no NUL, find returns npos and substr keeps the whole text; "ab\0cd" with nMax 10 gives
    // "ab".
    text = text.substr(0, text.find('\0'));
    return text.substr(0, nMax);
}

void PutQuoted(Bytes& out, std::string_view text) {
    out.push_back(QUOTE);
    PutText(out, text.data(), text.size());
    out.push_back(QUOTE);
}

void PutNulTerminated(Bytes& out, std::string_view text) {
    PutText(out, text.data(), text.size());
    out.push_back(0);
}

Bytes WithIndexes(std::string_view letters, std::span<const std::uint8_t> prefix,
                  CZelp2Payload::Indexes sensors) {
    // Indexes beyond SELECTION_MAX are dropped without notice, and the count byte always matches
    // the indexes actually sent; "drs" with {0, 2, 5} gives 'd','r','s',3,0,2,5.
    const std::size_t nCount = std::min(sensors.size(), CZelp2Payload::SELECTION_MAX);
    Bytes out = Command(letters);
    out.insert(out.end(), prefix.begin(), prefix.end());
    out.push_back(static_cast<std::uint8_t>(nCount));
    out.insert(out.end(), sensors.begin(), sensors.begin() + static_cast<std::ptrdiff_t>(nCount));
    return out;
}

Bytes CommandAndByte(std::string_view letters, std::uint8_t by) {
    Bytes out = Command(letters);
    out.push_back(by);
    return out;
}

void PutDateTime(Bytes& out, const ZELP2DATETIMESTRUCT& dateTime) {
    // The year takes the first two bytes, then month, day, hour, minute and second follow as
    // single bytes, seven bytes in all.
    PutBe16(out, dateTime.wYear);
    out.insert(out.end(),
               {dateTime.byMonth, dateTime.byDay, dateTime.byHour, dateTime.byMinute, dateTime.bySecond});
}

// Both texts with their NULs; the second is cut first when together they exceed the limit.
Bytes TextPair(std::string_view letters, std::string_view strFirst, std::string_view strSecond) {
    const std::string_view first = Clip(strFirst, CZelp2Payload::TEXT_PAIR_MAX);
    // The second text gets only what the first leaves of TEXT_PAIR_MAX; if the first fills the
    // limit, the second is sent as just its NUL. The two NULs are not counted against the limit.
    const std::string_view second = Clip(strSecond, CZelp2Payload::TEXT_PAIR_MAX - first.size());
    Bytes out = Command(letters);
    PutNulTerminated(out, first);
    PutNulTerminated(out, second);
    return out;
}

// Only the first nWide entries of anWideOffsets are used; the table gives type 0 a 12-byte block
// with 32-bit fields at 2 and 8, type 1 10 bytes with fields at 1 and 6, and types 2 and 3 no
// fields to convert.
struct EXTSETTINGSLAYOUTSTRUCT {
    std::size_t nLength;
    std::array<std::size_t, 2> anWideOffsets;
    std::size_t nWide;
};

// Data length of each "Gs" type and where its 32-bit values sit.
constexpr std::array<EXTSETTINGSLAYOUTSTRUCT, 4> EXT_SETTINGS_LAYOUTS = {{
    {12, {2, 8}, 2},
    {10, {1, 6}, 2},
    {4, {0, 0}, 0},
    {3, {0, 0}, 0},
}};

} // namespace

CZelp2Payload::Bytes CZelp2Payload::Identify(std::string_view strLoggerId) {
    Bytes out = Command("e");
    const std::string_view id = Clip(strLoggerId, IDENTIFY_LOGGER_ID_MAX);
    // An empty id, or one that a leading NUL clips to nothing, sends the bare "e" without quotes.
    if (!id.empty())
        PutQuoted(out, id);
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::GetSensorConfig(std::uint8_t byIndex, bool bExtendedFormat) {
    Bytes out = CommandAndByte("k", byIndex);
    // Without the flag the request is just the letter and the index.
    if (bExtendedFormat)
        out.push_back(0x01);
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetSensorConfig(std::uint8_t bySensorCount,
                                                    const SENSORINFOSTRUCT& sensor) {
    // The sensor count goes between "K" and the record, so the record bytes start at offset 2.
    Bytes out = CommandAndByte("K", bySensorCount);
    const Bytes record = CZelp2Decode::EncodeSensorRecord(sensor);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::TakeReadingsAll(std::uint8_t byMeasurement) {
    Bytes out = Command("Mt");
    out.insert(out.end(), {byMeasurement, 0});
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::TakeReadingsSelected(std::uint8_t byMeasurement, Indexes sensors) {
    const std::array<std::uint8_t, 1> prefix{byMeasurement};
    return WithIndexes("m", prefix, sensors);
}

CZelp2Payload::Bytes CZelp2Payload::GetRawReadingsAll() {
    return Command("drs");
}

CZelp2Payload::Bytes CZelp2Payload::GetRawReadingsSelected(Indexes sensors) {
    // The empty prefix leaves just the letters, the count and the indexes.
    return WithIndexes("drs", {}, sensors);
}

CZelp2Payload::Bytes CZelp2Payload::GetCalibratedReadingsAll() {
    return Command("dcs");
}

CZelp2Payload::Bytes CZelp2Payload::GetCalibratedReadingsSelected(Indexes sensors) {
    return WithIndexes("dcs", {}, sensors);
}

CZelp2Payload::Bytes CZelp2Payload::SetTotalMoistureConfig(std::span<const std::uint8_t> config) {
    // The count byte must agree with the addresses that actually follow it.
    std::size_t nCount = config.empty() ? 0 : config[0];
    // The count is the smallest of the stated count, TOTAL_CONFIG_MAX and the bytes actually
    // present; {5, 10, 11} sends "dtc",2,10,11, and an empty span sends "dtc",0.
    nCount = std::min({nCount, TOTAL_CONFIG_MAX, config.empty() ? std::size_t{0} : config.size() - 1});
    Bytes out = CommandAndByte("dtc", static_cast<std::uint8_t>(nCount));
    if (nCount > 0)
        out.insert(out.end(), config.begin() + 1, config.begin() + 1 + static_cast<std::ptrdiff_t>(nCount));
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetClock(const ZELP2DATETIMESTRUCT& clock) {
    Bytes out = Command("T");
    PutDateTime(out, clock);
    return out;
}

std::uint8_t CZelp2Payload::BaudRateCode(std::uint32_t dwBaudRate) {
    switch (dwBaudRate) {
    case 1200:
        return 1;
    case 2400:
        return 2;
    case 9600:
        return 3;
    case 19200:
        return 4;
    case 38400:
        return 5;
    default:
        // Rates outside the five listed give code 0, and SetBaudRate still sends that 0.
        return 0;
    }
}

CZelp2Payload::Bytes CZelp2Payload::SetBaudRate(std::uint32_t dwBaudRate) {
    return CommandAndByte("X", BaudRateCode(dwBaudRate));
}

CZelp2Payload::Bytes CZelp2Payload::SetOutputConfig(std::uint8_t byOutputCount,
                                                    const SENSOROPINFOSTRUCT& output) {
    // No count byte follows "A"; the count travels as the first byte of the output record.
    Bytes out = Command("A");
    const Bytes record = CZelp2Decode::EncodeOutputRecord(byOutputCount, output);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetSoftSerialNumber(std::uint8_t byKind, std::string_view strSerial) {
    Bytes out = CommandAndByte("HSN", byKind);
    PutNulTerminated(out, Clip(strSerial, SOFT_SERIAL_MAX));
    return out;
}

std::optional<CZelp2Payload::Bytes> CZelp2Payload::SetExtSensorSettings(std::uint8_t byType,
                                                                        std::span<const std::uint8_t> data) {
    // Only types 0 to 3 have a layout, so any other type gives nullopt and nothing is built.
    if (byType >= EXT_SETTINGS_LAYOUTS.size())
        return std::nullopt;
    const EXTSETTINGSLAYOUTSTRUCT& layout = EXT_SETTINGS_LAYOUTS[byType];
    Bytes block(layout.nLength, 0);
    // Short data is zero-padded to nLength and extra bytes are dropped, so the loop below never
    // reads past the block.
    std::copy_n(data.begin(), std::min(data.size(), layout.nLength), block.begin());
    for (std::size_t i = 0; i < layout.nWide; ++i) {
        const std::size_t nOffset = layout.anWideOffsets[i];
        // Each field is read in host order and written back over the same four bytes, most
        // significant byte first.
        const std::uint32_t dw = GetHost32(block, nOffset);
        const std::array<std::uint8_t, 4> be{
            static_cast<std::uint8_t>(dw >> 24), static_cast<std::uint8_t>(dw >> 16),
            static_cast<std::uint8_t>(dw >> 8), static_cast<std::uint8_t>(dw)};
        std::copy(be.begin(), be.end(), block.begin() + static_cast<std::ptrdiff_t>(nOffset));
    }
    Bytes out = CommandAndByte("Gs", byType);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetModbusSettings(const MODBUSSETTINGSSTRUCT& settings) {
    Bytes out = Command("B");
    const Bytes record = CZelp2Decode::EncodeModbusSettings(settings);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetVoltageSettings(std::uint8_t byIndex, float fVolts) {
    Bytes out = CommandAndByte("V", byIndex);
    // The index byte comes first, then the voltage as a four-byte float.
    PutFloatBe(out, fVolts);
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetDialInEnableStrings(std::string_view strCommand,
                                                           std::string_view strResponse) {
    // All five modem string setters share TextPair and differ only in their letters.
    return TextPair("NTE", strCommand, strResponse);
}

CZelp2Payload::Bytes CZelp2Payload::SetDialInDisableStrings(std::string_view strCommand,
                                                            std::string_view strResponse) {
    return TextPair("NTD", strCommand, strResponse);
}

CZelp2Payload::Bytes CZelp2Payload::SetInitStrings(std::string_view strCommand,
                                                   std::string_view strResponse) {
    return TextPair("NIS", strCommand, strResponse);
}

CZelp2Payload::Bytes CZelp2Payload::SetConnectStrings(std::string_view strCommand,
                                                      std::string_view strResponse) {
    return TextPair("NCS", strCommand, strResponse);
}

CZelp2Payload::Bytes CZelp2Payload::SetDisconnectStrings(std::string_view strCommand,
                                                         std::string_view strResponse) {
    return TextPair("NDS", strCommand, strResponse);
}

CZelp2Payload::Bytes CZelp2Payload::SetSampleOrigin(const std::optional<ZELP2DATETIMESTRUCT>& origin) {
    Bytes out = Command("UPS");
    // With no origin, every field is sent with all bits set: 0xFFFF for the year and 0xFF for each
    // other byte.
    PutDateTime(out, origin.value_or(ZELP2DATETIMESTRUCT{0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetExtPortParameters(std::uint8_t byBaudRate, std::uint8_t byParity) {
    // This shares the "B" letter with SetModbusSettings. Here a 0x02 comes first, and the two
    // caller bytes are interleaved with the fixed bytes 0x01 and 0x03.
    Bytes out = CommandAndByte("B", 0x02);
    out.insert(out.end(), {byBaudRate, 0x01, byParity, 0x03});
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetLoggerId(std::string_view strLoggerId) {
    Bytes out = Command("UNM");
    // Unlike Identify, the quotes are sent even for an empty id, so "UNM" is always followed by at
    // least two bytes.
    PutQuoted(out, Clip(strLoggerId, LOGGER_ID_MAX));
    return out;
}

CZelp2Payload::Bytes CZelp2Payload::SetDestinationUrl(std::uint16_t wToken, std::string_view strUrl) {
    Bytes out = Command("URL");
    // The token comes before the quoted URL, so the answer can be matched to this request through
    // the token that "ure" returns.
    PutBe16(out, wToken);
    PutQuoted(out, Clip(strUrl, URL_MAX));
    return out;
}
