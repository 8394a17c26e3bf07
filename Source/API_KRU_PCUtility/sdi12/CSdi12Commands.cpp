/*
 * Builds SDI-12 command strings for the probe and checks or parses its answers. Each builder puts
 * the address first and "!" last. It returns nullopt when an index, group, text or coefficient is
 * out of range, so no malformed command is ever produced. Each parser compares the answer's
 * leading address with the expected one, and for per-sensor commands also the two index digits
 * (HasHead). It writes its outputs only after every check has passed. ParseValues reads the signed
 * decimal lists that the equation, temperature and data answers share, and AnswerBelongs decides
 * whether an incoming line can be the reply to the command just sent.
 */
#include "sdi12/CSdi12Commands.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    // An empty field counts as no number, so for example a count field with no digits fails.
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// Digits only, so from_chars cannot fail on the form; the limit keeps the result in range.
bool ParseUnsigned(std::string_view text, unsigned long& nValue) {
    if (!AllDigits(text)) {
        return false;
    }
    // Too many digits for an unsigned long make from_chars report result_out_of_range, and the
    // result is false.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), nValue);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool IndexInRange(int nIndex) {
    return nIndex >= 0 && nIndex <= CSdi12Commands::MAX_INDEX;
}

// Pads to two digits, e.g. index 7 gives "07".
std::string TwoDigits(int nIndex) {
    char sz[8];
    std::snprintf(sz, sizeof(sz), "%02d", nIndex);
    return sz;
}

// The address, then the two index digits: the head of every per-sensor answer.
bool HasHead(std::string_view answer, char cAddress, int nIndex) {
    // The size check comes first because substr(1, 2) needs at least three characters to compare
    // both index digits.
    return IndexInRange(nIndex) && answer.size() >= 3 && answer[0] == cAddress &&
           answer.substr(1, 2) == TwoDigits(nIndex);
}

std::string Prefix(char cAddress, const char* szCommand) {
    std::string str(1, cAddress);
    str += szCommand;
    return str;
}

} // namespace

// Accepts only ASCII digits and ASCII letters, which gives 62 possible addresses.
bool CSdi12Commands::IsAddressChar(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The text is a sign followed by the magnitude with six fixed decimals, e.g. -0.25 gives
// "-0.250000" before any cut.
std::optional<std::string> CSdi12Commands::FormatCoefficient(float fValue) {
    const double dValue = fValue;
    // NaN, infinity and magnitudes at or above the limit are refused. The limit also bounds how
    // many integer digits are written into the 64-byte buffer.
    if (!std::isfinite(dValue) || std::fabs(dValue) >= COEFFICIENT_LIMIT) {
        return std::nullopt;
    }
    char szDigits[64];
    const auto result =
        std::to_chars(szDigits, szDigits + sizeof(szDigits), std::fabs(dValue), std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    // -0.0 compares equal to 0.0, so negative zero is written with a "+".
    std::string str(1, dValue >= 0.0 ? '+' : '-');
    str.append(szDigits, result.ptr);
    if (str.size() > COEFFICIENT_WIDTH) {
        // Cutting from the right drops the last decimals and keeps the sign and the integer
        // digits.
        str.resize(COEFFICIENT_WIDTH);
    }
    return str;
}

// Each value starts at a sign and ends before the next sign, e.g. "+1.5-2+0.25" gives 1.5, -2 and
// 0.25. Empty text succeeds and adds nothing. Values are gathered in a local vector, so a failure
// part-way leaves the caller's vector unchanged.
bool CSdi12Commands::ParseValues(std::string_view text, std::vector<float>& values) {
    std::vector<float> parsed;
    std::size_t nPos = 0;
    while (nPos < text.size()) {
        const char cSign = text[nPos];
        // The text must start with a sign, so a line such as "1.5" fails at once.
        if (cSign != '+' && cSign != '-') {
            return false;
        }
        std::size_t nEnd = nPos + 1;
        while (nEnd < text.size() && text[nEnd] != '+' && text[nEnd] != '-') {
            ++nEnd;
        }
        const std::string_view body = text.substr(nPos + 1, nEnd - nPos - 1);
        // Plain decimals only: digits with at most one point. Anything else (blanks, exponents,
        // "nan") means the line is not what the probe sends.
        bool bDigit = false;
        int nPoints = 0;
        for (char c : body) {
            if (IsDigit(c)) {
                bDigit = true;
            } else if (c == '.') {
                ++nPoints;
            } else {
                return false;
            }
        }
        // A sign with no digits after it, such as "+" or "+.", is refused, and so are two points.
        if (!bDigit || nPoints > 1) {
            return false;
        }
        double dValue = 0.0;
        const auto result =
            std::from_chars(body.data(), body.data() + body.size(), dValue, std::chars_format::fixed);
        // Values above float's maximum are refused before the narrowing cast. The sign is applied
        // afterwards, so large negative values are bounded the same way.
        if (result.ec != std::errc() || result.ptr != body.data() + body.size() ||
            dValue > static_cast<double>(std::numeric_limits<float>::max())) {
            return false;
        }
        parsed.push_back(static_cast<float>(cSign == '-' ? -dValue : dValue));
        nPos = nEnd;
    }
    values.insert(values.end(), parsed.begin(), parsed.end());
    return true;
}

// Digits give 0–9, capitals give 10–35 and small letters give 36–61, e.g. 'B' gives 11 and 'c'
// gives 38. Any other character gives 255.
std::uint8_t CSdi12Commands::VersionNumber(char c) {
    if (IsDigit(c)) {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<std::uint8_t>(c - 'a' + 36);
    }
    return 255;
}

std::string CSdi12Commands::AddressQuery() {
    return "?!";
}

std::string CSdi12Commands::Identification(char cAddress) {
    return Prefix(cAddress, "I!");
}

std::string CSdi12Commands::QAString(char cAddress) {
    return Prefix(cAddress, "XQ!");
}

std::string CSdi12Commands::Acknowledge(char cAddress) {
    return Prefix(cAddress, "!");
}

std::string CSdi12Commands::MeasureCounts(char cAddress, ECounts eCounts) {
    // The ECounts value itself is sent as the command letter after the 'X'.
    return std::string{cAddress, 'X', static_cast<char>(eCounts), '!'};
}

std::optional<std::string> CSdi12Commands::ChangeAddress(char cAddress, char cNewAddress) {
    // Only the new address is checked here; the current address is used as given.
    if (!IsAddressChar(cNewAddress)) {
        return std::nullopt;
    }
    return std::string{cAddress, 'A', cNewAddress, '!'};
}

std::optional<std::string> CSdi12Commands::SetProbeType(char cAddress, char cKind,
                                                        std::string_view strSerialNumber) {
    if (cKind != 'S' && cKind != 'M') {
        return std::nullopt;
    }
    // A "!" would end the command early and control characters never belong in a serial number.
    for (char c : strSerialNumber) {
        // A byte at 0x80 or above is refused either way: if char is signed it is negative and
        // below 0x20, and if it is unsigned it is above 0x7E.
        if (c < 0x20 || c > 0x7E || c == '!') {
            return std::nullopt;
        }
    }
    std::string str{cAddress, 'X', 'P', cKind};
    str += strSerialNumber;
    str += '!';
    return str;
}

std::optional<std::string> CSdi12Commands::ReadCounts(char cAddress, ECounts eCounts, int nIndex) {
    if (!IndexInRange(nIndex)) {
        return std::nullopt;
    }
    // For example, address '1' with index 3 gives "1X", the counts letter, then "03!".
    return std::string{cAddress, 'X', static_cast<char>(eCounts)} + TwoDigits(nIndex) + "!";
}

std::optional<std::string> CSdi12Commands::WriteCounts(char cAddress, ECounts eCounts, int nIndex,
                                                       std::uint16_t wMoisture, std::uint16_t wSalinity) {
    if (!IndexInRange(nIndex)) {
        return std::nullopt;
    }
    char sz[32];
    // "%05u" pads each count to five digits, so 65535 is the widest. Moisture 812 and salinity
    // 40000 are written as "0081240000".
    std::snprintf(sz, sizeof(sz), "%c%c%c%02d%05u%05u!", cAddress, 'X', static_cast<char>(eCounts), nIndex,
                  static_cast<unsigned>(wMoisture), static_cast<unsigned>(wSalinity));
    return std::string(sz);
}

std::optional<std::string> CSdi12Commands::ReadEquation(char cAddress, int nIndex) {
    if (!IndexInRange(nIndex)) {
        return std::nullopt;
    }
    return Prefix(cAddress, "XE") + TwoDigits(nIndex) + "!";
}

std::optional<std::string> CSdi12Commands::WriteEquation(char cAddress, int nIndex,
                                                         const SDI12EQUATIONSTRUCT& equation) {
    if (!IndexInRange(nIndex)) {
        return std::nullopt;
    }
    // The probe keeps the two D values as a pair and reads back 3, 5 or 6 values; a four-field
    // write would leave it holding an equation that cannot be read again.
    const bool bDepth = !std::isnan(equation.fDepth);
    // Setting any of fD, fSalinityD or fDepth makes the D pair be written, and a NaN member of the
    // pair is sent as 0. For example, with only fDepth set the command carries A, B, C, 0, 0 and
    // the depth, which is six fields.
    const bool bPair = bDepth || !std::isnan(equation.fD) || !std::isnan(equation.fSalinityD);
    std::vector<float> fields{equation.fA, equation.fB, equation.fC};
    if (bPair) {
        fields.push_back(std::isnan(equation.fD) ? 0.0f : equation.fD);
        fields.push_back(std::isnan(equation.fSalinityD) ? 0.0f : equation.fSalinityD);
    }
    if (bDepth) {
        fields.push_back(equation.fDepth);
    }
    std::string str = Prefix(cAddress, "XE") + TwoDigits(nIndex);
    for (float fField : fields) {
        const auto strField = FormatCoefficient(fField);
        // If any field cannot be formatted, the whole command is dropped rather than sent with a
        // field missing.
        if (!strField) {
            return std::nullopt;
        }
        str += *strField;
    }
    str += '!';
    return str;
}

std::optional<std::string> CSdi12Commands::ReadTemperature(char cAddress, int nIndex) {
    if (!IndexInRange(nIndex)) {
        return std::nullopt;
    }
    return Prefix(cAddress, "XT") + TwoDigits(nIndex) + "!";
}

std::optional<std::string> CSdi12Commands::WriteTemperature(char cAddress, int nIndex, float fFirst,
                                                            float fSecond) {
    const auto strFirst = FormatCoefficient(fFirst);
    const auto strSecond = FormatCoefficient(fSecond);
    // Both coefficients are formatted before the index is checked. Any one failure gives nullopt.
    if (!IndexInRange(nIndex) || !strFirst || !strSecond) {
        return std::nullopt;
    }
    return Prefix(cAddress, "XT") + TwoDigits(nIndex) + *strFirst + *strSecond + "!";
}

std::optional<std::string> CSdi12Commands::StartMeasurement(char cAddress, int nGroup) {
    // A negative group gives the plain "aC!". Otherwise the group becomes the single character '0'
    // + nGroup.
    if (nGroup < 0) {
        return Prefix(cAddress, "C!");
    }
    if (nGroup > MAX_GROUP) {
        return std::nullopt;
    }
    return std::string{cAddress, 'C', static_cast<char>('0' + nGroup), '!'};
}

std::optional<std::string> CSdi12Commands::SendData(char cAddress, int nPart) {
    // Only parts 0 to 9 are allowed, giving "aD0!" through "aD9!".
    if (nPart < 0 || nPart > 9) {
        return std::nullopt;
    }
    return std::string{cAddress, 'D', static_cast<char>('0' + nPart), '!'};
}

std::optional<std::string> CSdi12Commands::SetGroupId(char cAddress, std::uint64_t qwGroupId) {
    if (qwGroupId > MAX_GROUP_ID) {
        return std::nullopt;
    }
    char sz[32];
    // Twelve zero-padded upper-case hex digits, e.g. 0x1A gives "00000000001A".
    std::snprintf(sz, sizeof(sz), "%cXG%012llX!", cAddress, static_cast<unsigned long long>(qwGroupId));
    return std::string(sz);
}

bool CSdi12Commands::AnswerBelongs(std::string_view command, std::string_view answer) {
    // "?!" has no address to compare against, so any answer is taken as its reply.
    if (command == AddressQuery() || command.size() < 2) {
        return true;
    }
    // An address change is answered from the new address, e.g. "0A5!" expects an answer starting
    // with '5'.
    const bool bChangeAddress = command.size() == 4 && command[1] == 'A' && command[3] == '!';
    const char cFrom = bChangeAddress ? command[2] : command[0];
    if (answer.empty() || answer[0] != cFrom) {
        return false;
    }
    const std::string_view rest = answer.substr(1);
    switch (command[1]) {
    case 'D':
        // Values, each beginning with its sign, or none at all.
        return rest.empty() || rest[0] == '+' || rest[0] == '-';
    case 'C':
        // After a measurement command the rest must be digits only. An answer that is just the
        // address passes, because all_of is true on an empty range.
        return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    default:
        return true;
    }
}

bool CSdi12Commands::ParseAddressAnswer(std::string_view answer, char& cAddress) {
    // The answer must be exactly one address character and nothing else.
    if (answer.size() != 1 || !IsAddressChar(answer[0])) {
        return false;
    }
    cAddress = answer[0];
    return true;
}

bool CSdi12Commands::CheckChangeAddressAnswer(std::string_view answer, char cNewAddress) {
    return answer.size() == 1 && answer[0] == cNewAddress;
}

bool CSdi12Commands::ParseIdentification(std::string_view answer, char cAddress,
                                         SDI12IDENTIFICATIONSTRUCT& identification) {
    // The fields sit at fixed offsets: the type is 14 characters from offset 3, the version
    // characters start at 17, and the serial number starts at 20.
    if (answer.size() < IDENTIFICATION_MIN_LENGTH || answer[0] != cAddress) {
        return false;
    }
    SDI12IDENTIFICATIONSTRUCT result;
    std::string_view type = answer.substr(3, 14);
    while (!type.empty() && type.back() == ' ') {
        type.remove_suffix(1);
    }
    result.strType = std::string(type);
    const bool bOwnVendor = answer.substr(3, OWN_VENDOR.size()) == OWN_VENDOR;
    for (std::size_t i = 0; i < result.abyVersion.size(); ++i) {
        const char c = answer[17 + i];
        // For the own vendor, each version character is turned into a number with VersionNumber.
        // For other vendors the raw character code is kept.
        result.abyVersion[i] = bOwnVendor ? VersionNumber(c) : static_cast<std::uint8_t>(c);
    }
    result.strSerialNumber = std::string(answer.substr(20, SERIAL_NUMBER_MAX_LENGTH));
    identification = std::move(result);
    return true;
}

bool CSdi12Commands::ParseQAString(std::string_view answer, char cAddress, std::string& strQAString) {
    if (answer.empty() || answer[0] != cAddress) {
        return false;
    }
    // The length cap only shortens the string. An answer that is just the address yields an empty
    // string and true.
    strQAString = std::string(answer.substr(1, QA_STRING_MAX_LENGTH));
    return true;
}

bool CSdi12Commands::CheckProbeTypeAnswer(std::string_view answer, char cAddress, char cKind) {
    return answer.size() == 2 && answer[0] == cAddress && answer[1] == cKind;
}

bool CSdi12Commands::ParseCounts(std::string_view answer, char cAddress, int nIndex,
                                 SDI12COUNTSSTRUCT& counts) {
    // Eight characters hold one five-digit count and thirteen hold two. For example, "00300812"
    // reads address '0', index 3 and moisture 812 with no salinity.
    if ((answer.size() != 8 && answer.size() != 13) || !HasHead(answer, cAddress, nIndex)) {
        return false;
    }
    unsigned long nMoisture = 0;
    unsigned long nSalinity = 0;
    const bool bHasSalinity = answer.size() == 13;
    // Counts are 16-bit in the probe; a larger number is a garbled line, not a count.
    if (!ParseUnsigned(answer.substr(3, 5), nMoisture) || nMoisture > 0xFFFF ||
        (bHasSalinity && (!ParseUnsigned(answer.substr(8, 5), nSalinity) || nSalinity > 0xFFFF))) {
        return false;
    }
    counts.wMoisture = static_cast<std::uint16_t>(nMoisture);
    // When the answer has no salinity field, wSalinity is set to 0.
    counts.wSalinity = static_cast<std::uint16_t>(nSalinity);
    counts.bHasSalinity = bHasSalinity;
    return true;
}

bool CSdi12Commands::CheckWriteAnswer(std::string_view answer, char cAddress, int nIndex) {
    return answer.size() == 3 && HasHead(answer, cAddress, nIndex);
}

bool CSdi12Commands::CheckMeasureCountsAnswer(std::string_view answer, char cAddress) {
    unsigned long nValue = 0;
    // Everything after the address must be a positive number. "012" passes as 12, while "000" and
    // a bare "0" fail.
    return answer.size() >= 2 && answer[0] == cAddress && ParseUnsigned(answer.substr(1), nValue) &&
           nValue > 0;
}

bool CSdi12Commands::ParseEquation(std::string_view answer, char cAddress, int nIndex,
                                   SDI12EQUATIONSTRUCT& equation) {
    std::vector<float> values;
    if (answer.size() <= 3 || !HasHead(answer, cAddress, nIndex) || !ParseValues(answer.substr(3), values)) {
        return false;
    }
    // Four values are refused, matching the rule WriteEquation keeps. Members that the answer does
    // not carry keep their SDI12EQUATIONSTRUCT defaults, not the caller's old values.
    if (values.size() != 3 && values.size() != 5 && values.size() != 6) {
        return false;
    }
    SDI12EQUATIONSTRUCT result;
    result.fA = values[0];
    result.fB = values[1];
    result.fC = values[2];
    if (values.size() >= 5) {
        result.fD = values[3];
        result.fSalinityD = values[4];
    }
    if (values.size() == 6) {
        result.fDepth = values[5];
    }
    equation = result;
    return true;
}

bool CSdi12Commands::ParseTemperature(std::string_view answer, char cAddress, int nIndex, float& fFirst,
                                      float& fSecond) {
    std::vector<float> values;
    // A temperature answer must carry exactly two values after the head.
    if (answer.size() <= 3 || !HasHead(answer, cAddress, nIndex) || !ParseValues(answer.substr(3), values) ||
        values.size() != 2) {
        return false;
    }
    fFirst = values[0];
    fSecond = values[1];
    return true;
}

bool CSdi12Commands::ParseMeasurement(std::string_view answer, char cAddress,
                                      SDI12MEASUREMENTSTRUCT& measurement) {
    unsigned long nSeconds = 0;
    unsigned long nValues = 0;
    // The six characters are the address, three digits of seconds and two digits of value count.
    // For example, "000502" gives 5 seconds and 2 values.
    if (answer.size() != 6 || answer[0] != cAddress || !ParseUnsigned(answer.substr(1, 3), nSeconds) ||
        !ParseUnsigned(answer.substr(4, 2), nValues)) {
        return false;
    }
    measurement.nSeconds = static_cast<int>(nSeconds);
    measurement.nValues = static_cast<int>(nValues);
    return true;
}

bool CSdi12Commands::ParseData(std::string_view answer, char cAddress, std::vector<float>& values) {
    // The parsed values are appended to the caller's vector, so successive D answers build one
    // list. A bare address fails the size check.
    return answer.size() >= 2 && answer[0] == cAddress && ParseValues(answer.substr(1), values);
}

bool CSdi12Commands::ParseGroupIdAnswer(std::string_view answer, char cAddress, int& nSeconds) {
    unsigned long nValue = 0;
    // The answer is the address followed by three digits, e.g. "0030" gives 30 seconds.
    if (answer.size() != 4 || answer[0] != cAddress || !ParseUnsigned(answer.substr(1), nValue)) {
        return false;
    }
    nSeconds = static_cast<int>(nValue);
    return true;
}
