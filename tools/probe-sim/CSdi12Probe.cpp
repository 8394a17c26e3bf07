/*
 * Simulates an SDI-12 probe answering commands made of an address, a body and '!'. Respond routes
 * the body to handlers that read or change a copy of the initial state and build the answer,
 * always led by the current address. Timing is held as time points: m_tBusyUntil silences the
 * probe after a counts measurement, and m_tDataReady gates D commands after C or M. An answer may
 * also carry a later line and its delay for the caller to send. m_nFailAirLevel, m_bBadEquation
 * and m_nSwapSerialAfter alter chosen answers. Values travel as signed decimal text through
 * FormatValue and ParseValues.
 */
#include "CSdi12Probe.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAddressChar(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    // Empty text is not counted as digits, so an empty field fails every check that uses this.
    return !text.empty();
}

unsigned long DigitsValue(std::string_view text) {
    unsigned long n = 0;
    // The result is ignored: on any failure, including a value too large for unsigned long, n
    // stays 0.
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

std::string Printf3(int n) {
    char sz[8];
    // Pads to three digits, so 5 becomes "005".
    std::snprintf(sz, sizeof(sz), "%03d", n);
    return sz;
}

std::string Count5(std::uint16_t w) {
    char sz[8];
    // A 16-bit count has at most five digits, so 42 becomes "00042" and nothing is cut.
    std::snprintf(sz, sizeof(sz), "%05u", static_cast<unsigned>(w));
    return sz;
}

// Splits the values into the parts of successive data answers, none longer than nLimit characters.
std::vector<std::string> DataParts(const std::vector<float>& values, std::size_t nLimit) {
    std::vector<std::string> parts;
    std::string strPart;
    for (const float f : values) {
        const std::string strValue = CSdi12Probe::FormatValue(f);
        // A value is never split across parts, and one value longer than nLimit still gets a part
        // to itself. With limit 10, "+1.5" and "+22.25" share one part of 10 characters, and "+3"
        // starts a new one.
        if (!strPart.empty() && strPart.size() + strValue.size() > nLimit) {
            parts.push_back(std::move(strPart));
            strPart.clear();
        }
        strPart += strValue;
    }
    if (!strPart.empty()) {
        parts.push_back(std::move(strPart));
    }
    return parts;
}

} // namespace

CSdi12Probe::CSdi12Probe(const SDI12SIMSTATESTRUCT& initial) : m_state(initial) {}

std::string CSdi12Probe::FormatValue(float f) {
    const double dAbs = std::fabs(static_cast<double>(f));
    char sz[64];
    // The shortest text that reads back as the same float, so a written value reads back exactly.
    auto result = std::to_chars(sz, sz + sizeof(sz), std::fabs(f), std::chars_format::fixed);
    // A failed conversion leaves strDigits empty, which sends it to the six-decimal branch below.
    std::string strDigits(sz, result.ec == std::errc() ? result.ptr : sz);
    if (strDigits.empty() || strDigits.size() > 15) {
        // Tiny magnitudes would make a very long text: six decimals are what the utility writes.
        result = std::to_chars(sz, sz + sizeof(sz), dAbs, std::chars_format::fixed, 6);
        strDigits.assign(sz, result.ptr);
        // Example: 1e-20f gives "0.000000", trimmed to "0." and then "0", so the result is "+0".
        while (strDigits.size() > 1 && strDigits.back() == '0') {
            strDigits.pop_back();
        }
        if (strDigits.back() == '.') {
            strDigits.pop_back();
        }
    }
    // -0.0f is not below zero and is written with '+'.
    return (f < 0.0f ? "-" : "+") + strDigits;
}

// Each value is a sign, then digits with at most one point, ending at the next sign or at the end:
// "+1.5-2" gives 1.5 and -2. Empty text gives an empty list and true. values is untouched on
// failure.
bool CSdi12Probe::ParseValues(std::string_view text, std::vector<float>& values) {
    std::vector<float> parsed;
    std::size_t nPos = 0;
    while (nPos < text.size()) {
        const char cSign = text[nPos];
        if (cSign != '+' && cSign != '-') {
            return false;
        }
        std::size_t nEnd = nPos + 1;
        int nDigits = 0;
        int nPoints = 0;
        for (; nEnd < text.size() && text[nEnd] != '+' && text[nEnd] != '-'; ++nEnd) {
            if (IsDigit(text[nEnd])) {
                ++nDigits;
            } else if (text[nEnd] == '.') {
                ++nPoints;
            } else {
                return false;
            }
        }
        // Refuses texts such as "+." (no digits) and "+1.2.3" (two points).
        if (nDigits == 0 || nPoints > 1) {
            return false;
        }
        const std::string_view body = text.substr(nPos + 1, nEnd - nPos - 1);
        double d = 0.0;
        const auto result =
            std::from_chars(body.data(), body.data() + body.size(), d, std::chars_format::fixed);
        // Magnitudes at or above VALUE_LIMIT are refused along with texts from_chars does not
        // consume whole.
        if (result.ec != std::errc() || result.ptr != body.data() + body.size() ||
            d >= SDI12SIMSTATESTRUCT::VALUE_LIMIT) {
            return false;
        }
        parsed.push_back(static_cast<float>(cSign == '-' ? -d : d));
        nPos = nEnd;
    }
    values = std::move(parsed);
    return true;
}

bool CSdi12Probe::IsAddressed(std::string_view command) const {
    // "?!" counts as addressed to every probe, whatever its address.
    return command == "?!" || (!command.empty() && command[0] == m_state.cAddress);
}

SDI12SIMANSWERSTRUCT CSdi12Probe::Line(std::string strText) const {
    SDI12SIMANSWERSTRUCT answer;
    answer.bAnswer = true;
    answer.strLine = std::string(1, m_state.cAddress) + strText;
    return answer;
}

SDI12SIMLEVELSTRUCT* CSdi12Probe::Level(std::string_view index) {
    if (index.size() != 2 || !AllDigits(index)) {
        return nullptr;
    }
    const unsigned long n = DigitsValue(index);
    // Level numbers start at 1: "01" is levels[0]; "00", non-digits or a number past the last
    // level give nullptr.
    return n >= 1 && n <= m_state.levels.size() ? &m_state.levels[n - 1] : nullptr;
}

SDI12SIMANSWERSTRUCT CSdi12Probe::Respond(std::string_view command, Clock::time_point tArrived) {
    // Counts every command, including those ignored while busy or sent to another address;
    // Identification compares against this count.
    ++m_nCommands;
    // Taking air or water readings keeps the probe off the bus.
    if (tArrived < m_tBusyUntil) {
        // Inside the busy window even "?!" gets the default answer.
        return {};
    }
    if (command == "?!") {
        return Line("");
    }
    if (command.size() < 2 || command[0] != m_state.cAddress || command.back() != '!') {
        return {};
    }
    // The address and '!' are stripped: "0XA01!" leaves "XA01".
    const std::string_view body = command.substr(1, command.size() - 2);
    if (body.empty()) {
        return Line(""); // acknowledge
    }
    if (body == "I") {
        return Identification();
    }
    if (body.size() == 2 && body[0] == 'A') {
        return ChangeAddress(body[1]);
    }
    if (body == "XQ") {
        return Line(m_state.strQAString);
    }
    if (body.starts_with("XP")) {
        return SetProbeType(body.substr(2));
    }
    // The bare forms start a counts measurement. They must be matched before the prefixed forms
    // below, which read or write one level's counts.
    if (body == "XA" || body == "XW") {
        return MeasureCounts(body[1], tArrived);
    }
    if (body.starts_with("XA") || body.starts_with("XW")) {
        return Counts(body[1], body.substr(2));
    }
    if (body.starts_with("XE")) {
        return Equation(body.substr(2));
    }
    if (body.starts_with("XT")) {
        return Temperature(body.substr(2));
    }
    if (body.starts_with("XG")) {
        return GroupId(body.substr(2));
    }
    // Accepts "C" or "M" alone, or with one group digit such as "C3".
    if ((body[0] == 'C' || body[0] == 'M') && (body.size() == 1 || (body.size() == 2 && IsDigit(body[1])))) {
        return StartMeasurement(body[0], body.substr(1), tArrived);
    }
    if (body.size() == 2 && body[0] == 'D' && IsDigit(body[1])) {
        return Data(body[1] - '0', tArrived);
    }
    // Only the stored command's length and leading characters are compared, so its last character
    // can be anything.
    for (const SDI12SIMTEXTREPLYSTRUCT& reply : m_state.textReplies) {
        if (reply.strCommand.size() == body.size() + 1 && reply.strCommand.starts_with(body)) {
            return Line(reply.strReply);
        }
    }
    return {};
}

SDI12SIMANSWERSTRUCT CSdi12Probe::Identification() const {
    std::string strType = m_state.strType;
    strType.resize(SDI12SIMSTATESTRUCT::TYPE_LENGTH, ' ');
    // A negative m_nSwapSerialAfter never swaps. With 3, the swapped serial appears from the
    // fourth command on.
    const bool bSwapped = m_nSwapSerialAfter >= 0 && m_nCommands > m_nSwapSerialAfter;
    // The answer is "13", then the type padded with spaces or cut to TYPE_LENGTH, then the version
    // and the serial.
    return Line("13" + strType + m_state.strVersion + (bSwapped ? m_state.strSwapSerial : m_state.strSerial));
}

SDI12SIMANSWERSTRUCT CSdi12Probe::ChangeAddress(char cNewAddress) {
    // A change to anything but a digit or ASCII letter is ignored without an answer.
    if (!IsAddressChar(cNewAddress)) {
        return {};
    }
    m_state.cAddress = cNewAddress;
    return Line(""); // the new address alone
}

SDI12SIMANSWERSTRUCT CSdi12Probe::SetProbeType(std::string_view args) {
    // Needs the kind letter S or M followed by 1 to SERIAL_MAX serial characters, each printable
    // ASCII.
    if (args.size() < 2 || args.size() > 1 + SDI12SIMSTATESTRUCT::SERIAL_MAX ||
        (args[0] != 'S' && args[0] != 'M')) {
        return {};
    }
    for (const char c : args.substr(1)) {
        if (c < 0x20 || c > 0x7E) {
            return {};
        }
    }
    m_state.cSerialKind = args[0];
    m_state.strSerial = std::string(args.substr(1));
    return Line(std::string(1, args[0]));
}

SDI12SIMANSWERSTRUCT CSdi12Probe::MeasureCounts(char cKind, Clock::time_point tArrived) {
    if (m_state.levels.empty()) {
        return {};
    }
    // The readings are taken now; the probe only answers again once it is done.
    for (SDI12SIMLEVELSTRUCT& level : m_state.levels) {
        // The stored readings for every level are copied into the reported air or water counts at
        // once.
        if (cKind == 'A') {
            level.awAir = level.awInAir;
        } else {
            level.awWater = level.awInWater;
        }
    }
    m_tBusyUntil = tArrived + std::chrono::seconds(m_state.nMeasureSeconds);
    return Line(Printf3(m_state.nMeasureSeconds));
}

SDI12SIMANSWERSTRUCT CSdi12Probe::Counts(char cKind, std::string_view args) {
    SDI12SIMLEVELSTRUCT* pLevel = Level(args.substr(0, 2));
    if (pLevel == nullptr) {
        return {};
    }
    std::array<std::uint16_t, 2>& counts = cKind == 'A' ? pLevel->awAir : pLevel->awWater;
    const std::string strIndex(args.substr(0, 2));
    if (args.size() == 2) {
        // m_nFailAirTimes counts down while positive and is never decremented when negative, so a
        // negative value fails the chosen level indefinitely and zero turns the failure off.
        if (cKind == 'A' && m_nFailAirLevel > 0 &&
            DigitsValue(args) == static_cast<unsigned long>(m_nFailAirLevel) && m_nFailAirTimes != 0) {
            if (m_nFailAirTimes > 0) {
                --m_nFailAirTimes;
            }
            return Line(strIndex);
        }
        // Example: address '0', level 01, air count 1234, salinity 56 gives "00100123400056".
        return Line(strIndex + Count5(counts[0]) + (pLevel->bSalinity ? Count5(counts[1]) : std::string()));
    }
    const std::string_view moisture = args.substr(2, 5);
    const std::string_view salinity = args.size() > 7 ? args.substr(7) : std::string_view();
    // A write is exactly two index digits, five moisture digits and five salinity digits. The
    // salinity digits are required even on a level with no salinity sensor.
    if (args.size() != 12 || !AllDigits(moisture) || !AllDigits(salinity) || DigitsValue(moisture) > 0xFFFF ||
        DigitsValue(salinity) > 0xFFFF) {
        return {};
    }
    counts[0] = static_cast<std::uint16_t>(DigitsValue(moisture));
    // A level without a salinity sensor has nowhere to keep the second count.
    if (pLevel->bSalinity) {
        counts[1] = static_cast<std::uint16_t>(DigitsValue(salinity));
    }
    return Line(strIndex);
}

SDI12SIMANSWERSTRUCT CSdi12Probe::Equation(std::string_view args) {
    SDI12SIMLEVELSTRUCT* pLevel = Level(args.substr(0, 2));
    if (pLevel == nullptr) {
        return {};
    }
    const std::string strIndex(args.substr(0, 2));
    if (args.size() == 2) {
        std::vector<float> values = pLevel->equation;
        if (m_bBadEquation) {
            // A, B, C and one D: a form the utility must refuse.
            values.resize(4, 0.0f);
        }
        std::string strLine = strIndex;
        for (const float f : values) {
            strLine += FormatValue(f);
        }
        return Line(strLine);
    }
    std::vector<float> values;
    if (!ParseValues(args.substr(2), values) ||
        (values.size() != 3 && values.size() != 5 && values.size() != 6)) {
        return {};
    }
    pLevel->equation = std::move(values);
    return Line(strIndex);
}

SDI12SIMANSWERSTRUCT CSdi12Probe::Temperature(std::string_view args) {
    SDI12SIMLEVELSTRUCT* pLevel = Level(args.substr(0, 2));
    if (pLevel == nullptr || !pLevel->bTemperature) {
        return {};
    }
    const std::string strIndex(args.substr(0, 2));
    if (args.size() == 2) {
        // A read answers both stored temperatures; a write must give exactly two values.
        return Line(strIndex + FormatValue(pLevel->afTemperature[0]) + FormatValue(pLevel->afTemperature[1]));
    }
    std::vector<float> values;
    if (!ParseValues(args.substr(2), values) || values.size() != 2) {
        return {};
    }
    pLevel->afTemperature = {values[0], values[1]};
    return Line(strIndex);
}

SDI12SIMANSWERSTRUCT CSdi12Probe::GroupId(std::string_view args) {
    // Twelve hex digits are 48 bits, well within unsigned long long.
    if (args.size() != 12 || args.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos) {
        return {};
    }
    m_state.groupId = std::strtoull(std::string(args).c_str(), nullptr, 16);
    // Answers the store time in three digits now, then the address alone after nGroupIdStoreMs.
    SDI12SIMANSWERSTRUCT answer = Line(Printf3(m_state.nGroupIdSeconds));
    // Storing takes a while; the probe then announces itself with its address alone.
    answer.bLater = true;
    answer.strLaterLine = std::string(1, m_state.cAddress);
    answer.laterDelay = std::chrono::milliseconds(m_state.nGroupIdStoreMs);
    return answer;
}

SDI12SIMANSWERSTRUCT CSdi12Probe::StartMeasurement(char cKind, std::string_view group,
                                                   Clock::time_point tArrived) {
    // A group the probe has no sensors for measures nothing: zero values, ready at once.
    SDI12SIMMEASUREMENTSTRUCT measurement;
    // Both C and M look up the "C" key, so "M2" uses the entry stored under "C2".
    if (const auto it = m_state.measurements.find("C" + std::string(group));
        it != m_state.measurements.end()) {
        measurement = it->second;
    }
    const bool bConcurrent = cKind == 'C';
    // M answers are cut to MAX_M_VALUES values, while C keeps every value and gives their count in
    // two digits.
    if (!bConcurrent && measurement.values.size() > MAX_M_VALUES) {
        measurement.values.resize(MAX_M_VALUES);
    }
    m_dataParts = DataParts(measurement.values, bConcurrent ? DATA_PART_LENGTH_C : DATA_PART_LENGTH_M);
    m_tDataReady = tArrived + std::chrono::seconds(measurement.nSeconds);

    char sz[16];
    if (bConcurrent) {
        // Example: 5 seconds and 12 values make "00512" for C; 5 seconds and 3 values make "0053"
        // for M.
        std::snprintf(sz, sizeof(sz), "%03d%02zu", measurement.nSeconds, measurement.values.size());
        return Line(sz);
    }
    std::snprintf(sz, sizeof(sz), "%03d%zu", measurement.nSeconds, measurement.values.size());
    SDI12SIMANSWERSTRUCT answer = Line(sz);
    // A plain measurement ends with a service request once the values are ready.
    if (measurement.nSeconds > 0) {
        answer.bLater = true;
        answer.strLaterLine = std::string(1, m_state.cAddress);
        answer.laterDelay = std::chrono::seconds(measurement.nSeconds);
    }
    return answer;
}

SDI12SIMANSWERSTRUCT CSdi12Probe::Data(int nPart, Clock::time_point tArrived) const {
    // Asked too early, or for a part there is none of: the address alone, no values.
    if (tArrived < m_tDataReady || nPart < 0 || static_cast<std::size_t>(nPart) >= m_dataParts.size()) {
        return Line("");
    }
    return Line(m_dataParts[static_cast<std::size_t>(nPart)]);
}
