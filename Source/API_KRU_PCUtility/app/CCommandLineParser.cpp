/*
 * Turns a list of program arguments into a CStartupOptions value, and renders the same option
 * table as help text and as a roff manual page. Parse matches each argument case-insensitively
 * against g_options, where the first entry to match wins. It passes the text after the option name
 * to that entry's handler, which validates it, writes the options and appends "\n"-prefixed error
 * lines to one shared string. Handlers read numbers through ScanPattern, which combines ScanInt,
 * ScanFloat and literal matching in the manner of sscanf, but saturates or refuses out-of-range
 * values. After every argument is applied, CheckJobs refuses conflicting job combinations unless
 * help was asked for, and whether any lines were collected decides Parse's result.
 */
#include "app/CCommandLineParser.h"

#include "app/CRoffText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Number scanning. Callers and scripts rely on the forgiving scanf conventions (leading blanks
// skipped, reading stops at the first character that is not part of the number), but scanf itself
// has undefined behaviour on overflow and follows the C locale, so the conversions are done here.

bool IsBlank(char c) {
    // The cast keeps bytes above 127, which are negative as char, out of isspace, where a negative
    // argument is undefined.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    // A plain ASCII range test, so digits are recognised the same way whatever the locale.
    return c >= '0' && c <= '9';
}

// Takes the view by reference and advances it, so the caller's text goes on right after the
// blanks.
void SkipBlanks(std::string_view& text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
}

// "%d": optional sign and decimal digits; values beyond int saturate at its limits.
bool ScanInt(std::string_view& text, int& nValue) {
    // The blanks are consumed even when no number follows, so on failure text is left just past
    // them while nValue is untouched.
    SkipBlanks(text);
    std::size_t nPos = 0;
    bool bNegative = false;
    // A sign alone, as in "-" or "+x", is not a number: the digit test below fails before anything
    // is written.
    if (nPos < text.size() && (text[nPos] == '+' || text[nPos] == '-')) {
        bNegative = text[nPos] == '-';
        ++nPos;
    }
    if (nPos >= text.size() || !IsDigit(text[nPos])) {
        return false;
    }
    // The cap is one above INT_MAX so that "-2147483648" still reaches INT_MIN after negation.
    // Capping each step keeps llValue * 10 far inside long long however many digits follow, e.g.
    // "99999999999" stops growing at 2147483648.
    constexpr long long llCap = static_cast<long long>(INT_MAX) + 1;
    long long llValue = 0;
    while (nPos < text.size() && IsDigit(text[nPos])) {
        llValue = std::min(llCap, llValue * 10 + (text[nPos] - '0'));
        ++nPos;
    }
    if (bNegative) {
        llValue = -llValue;
    }
    // The clamp turns a capped +2147483648 into INT_MAX, while -2147483648 passes through
    // unchanged as INT_MIN.
    nValue = static_cast<int>(std::clamp<long long>(llValue, INT_MIN, INT_MAX));
    text.remove_prefix(nPos);
    return true;
}

// "%f": decimal notation only (no "nan", "inf" or hexadecimal floats, which have no meaning for
// these options). A value outside the float range is not a number.
bool ScanFloat(std::string_view& text, float& fValue) {
    // The extent of the number is found by hand first, and only that token is handed to
    // from_chars, so text after it, such as "-" in "0.2-0.8", stays for the pattern.
    SkipBlanks(text);
    std::size_t nPos = 0;
    if (nPos < text.size() && (text[nPos] == '+' || text[nPos] == '-')) {
        ++nPos;
    }
    // nDigits counts digits on both sides of the point, so ".5" and "5." are numbers, but "." or
    // "-." alone is not.
    std::size_t nDigits = 0;
    while (nPos < text.size() && IsDigit(text[nPos])) {
        ++nPos;
        ++nDigits;
    }
    if (nPos < text.size() && text[nPos] == '.') {
        ++nPos;
        while (nPos < text.size() && IsDigit(text[nPos])) {
            ++nPos;
            ++nDigits;
        }
    }
    if (nDigits == 0) {
        return false;
    }
    // An exponent is taken only with at least one digit. In "2e" or "2e+", the number ends before
    // the "e", which stays in the text.
    if (nPos < text.size() && (text[nPos] == 'e' || text[nPos] == 'E')) {
        std::size_t nExp = nPos + 1;
        if (nExp < text.size() && (text[nExp] == '+' || text[nExp] == '-')) {
            ++nExp;
        }
        if (nExp < text.size() && IsDigit(text[nExp])) {
            while (nExp < text.size() && IsDigit(text[nExp])) {
                ++nExp;
            }
            nPos = nExp;
        }
    }
    std::string_view token = text.substr(0, nPos);
    // The token is never empty here, because nDigits > 0 guarantees at least one digit in it.
    if (token.front() == '+') {
        token.remove_prefix(1); // from_chars takes no plus sign
    }
    double dValue = 0.0;
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), dValue);
    // Values beyond double come back from from_chars as an error. Values that fit a double but not
    // a float, e.g. "1e39", fail the FLT_MAX test. Either way fValue is untouched and text is
    // advanced only past the blanks.
    if (ec != std::errc{} || ptr != token.data() + token.size() || dValue > FLT_MAX || dValue < -FLT_MAX) {
        return false;
    }
    fValue = static_cast<float>(dValue);
    text.remove_prefix(nPos);
    return true;
}

// "%x" and "%llx": optional sign, optional "0x"/"0X", hexadecimal digits; saturates at 64 bits.
bool ScanHex(std::string_view& text, std::uint64_t& qwValue, bool& bNegative) {
    // The sign comes back separately from the unsigned magnitude, so each caller decides what a
    // minus means.
    SkipBlanks(text);
    std::size_t nPos = 0;
    bNegative = false;
    if (nPos < text.size() && (text[nPos] == '+' || text[nPos] == '-')) {
        bNegative = text[nPos] == '-';
        ++nPos;
    }
    // The prefix is skipped only when a hex digit follows it, so "0x" alone reads as the number 0
    // and stops at the "x". The nPos + 2 < size test keeps the look-ahead inside the text.
    if (nPos + 2 < text.size() && text[nPos] == '0' && (text[nPos + 1] == 'x' || text[nPos + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[nPos + 2])) != 0) {
        nPos += 2;
    }
    if (nPos >= text.size() || std::isxdigit(static_cast<unsigned char>(text[nPos])) == 0) {
        return false;
    }
    std::uint64_t qwAcc = 0;
    bool bOverflow = false;
    while (nPos < text.size() && std::isxdigit(static_cast<unsigned char>(text[nPos])) != 0) {
        const char c = text[nPos];
        const unsigned nDigit =
            IsDigit(c) ? static_cast<unsigned>(c - '0')
                       : static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        // Testing before the shift catches any value whose top four bits would be shifted out.
        // E.g. "10000000000000000" (a 1 and sixteen zeros) is 0x1000000000000000 after sixteen
        // digits and trips the test on the seventeenth.
        if (qwAcc > (UINT64_MAX >> 4)) {
            bOverflow = true;
        }
        qwAcc = (qwAcc << 4) | nDigit;
        ++nPos;
    }
    // Reading goes on through every hex digit even after overflow, so the whole number is consumed
    // and reported as UINT64_MAX.
    qwValue = bOverflow ? UINT64_MAX : qwAcc;
    text.remove_prefix(nPos);
    return true;
}

using ScanTarget = std::variant<int*, float*>;

// Callers compare nCount against the number of conversions they need. bAtEnd can be true only when
// the whole pattern matched.
struct SCANRESULTSTRUCT {
    int nCount = 0;      // conversions done, as scanf counts them
    bool bAtEnd = false; // the whole text was consumed
};

// Scans a pattern made of "%d" and "%f" conversions and literal characters, like sscanf.
// A target is written only when its conversion succeeds.
SCANRESULTSTRUCT ScanPattern(std::string_view text, std::string_view pattern,
                             std::initializer_list<ScanTarget> targets) {
    SCANRESULTSTRUCT result;
    auto itTarget = targets.begin();
    std::size_t i = 0;
    // Literal pattern characters must match the text exactly with no blank skipping, while each
    // conversion skips its own leading blanks. E.g. "3, 4" against "%d,%d" gives 2 conversions,
    // but "3 ,4" stops at the blank with 1.
    while (i < pattern.size()) {
        // A '%' that is the last pattern character, or has no target left, falls through and is
        // matched as a literal character.
        if (pattern[i] == '%' && i + 1 < pattern.size() && itTarget != targets.end()) {
            bool bRead = false;
            // A conversion letter that does not agree with the target's type counts as a failed
            // read and ends the scan.
            if (pattern[i + 1] == 'd' && std::holds_alternative<int*>(*itTarget)) {
                bRead = ScanInt(text, *std::get<int*>(*itTarget));
            } else if (pattern[i + 1] == 'f' && std::holds_alternative<float*>(*itTarget)) {
                bRead = ScanFloat(text, *std::get<float*>(*itTarget));
            }
            if (!bRead) {
                return result;
            }
            ++result.nCount;
            ++itTarget;
            i += 2;
            continue;
        }
        // Returning here keeps nCount at the conversions already done. E.g. "3" against "%d,%d"
        // gives 1, because the text ends where "," is expected.
        if (text.empty() || text.front() != pattern[i]) {
            return result;
        }
        text.remove_prefix(1);
        ++i;
    }
    result.bAtEnd = text.empty();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Text helpers

char ToLowerAscii(char c) {
    // Same unsigned char cast as IsBlank, for the same reason.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // A text shorter than the prefix can never match, and this test also keeps the loop below
    // inside text.
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (ToLowerAscii(text[i]) != ToLowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The size test makes this an exact comparison ignoring case; StartsWithNoCase alone would
    // accept any longer text.
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Blanks are those isspace reports. The result is a new string, so the caller's text is unchanged.
std::string Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string ToUpper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Option handlers. Each receives the text after the option name and appends its error lines.

using OptionHandler = void (*)(std::string_view value, CStartupOptions& options, std::string& errors);

// "a" or "a,b" within [nMin, nMax]; b defaults to a. Both values change together or not at all.
void ApplyPair(std::string_view value, int nMin, int nMax, int& nFirst, int& nSecond,
               const char* szBadArgument, const char* szBadRange, std::string& errors) {
    int nA = 0;
    int nB = 0;
    const SCANRESULTSTRUCT scan = ScanPattern(value, "%d,%d", {&nA, &nB});
    // One conversion means the text stopped fitting "a,b" after the first number, whatever
    // follows, so "/timeout:3000" sets both to 3000. Two conversions must also consume the whole
    // text, so "3000,4000x" is a bad argument.
    if (scan.nCount == 1) {
        nB = nA;
    } else if (scan.nCount != 2 || !scan.bAtEnd) {
        errors += szBadArgument;
        return;
    }
    // Both values are checked before either is written. E.g. "/preamble:100,600" fails on 600 and
    // leaves both earlier values in place.
    if (nA < nMin || nA > nMax || nB < nMin || nB > nMax) {
        errors += szBadRange;
        return;
    }
    nFirst = nA;
    nSecond = nB;
}

void OnRetries(std::string_view value, CStartupOptions& options, std::string& errors) {
    int nRetries = 0; // text that is not a number reads as 0
    // The scan result is not used. A partial read keeps the number read, so "3x" gives 3, and text
    // without a number gives 0.
    ScanPattern(value, "%d", {&nRetries});
    if (nRetries < 0 || nRetries > 9) {
        errors += "\n/RETRIES: valid range is 0..9";
        return;
    }
    options.m_nRetries = nRetries;
}

void OnPreamble(std::string_view value, CStartupOptions& options, std::string& errors) {
    ApplyPair(value, 0, 500, options.m_nIdentPreamble, options.m_nPreamble, "\n/PREAMBLE: bad argument",
              "\n/PREAMBLE: valid range is 0..500 milliseconds", errors);
}

void OnTimeout(std::string_view value, CStartupOptions& options, std::string& errors) {
    ApplyPair(value, 1000, 15000, options.m_nIdentTimeout, options.m_nTimeout, "\n/TIMEOUT: bad argument",
              "\n/TIMEOUT: valid range is 1000..15000 milliseconds", errors);
}

void OnPort(std::string_view value, CStartupOptions& options, std::string&) {
    // Device paths are case-sensitive here, so the name is kept as typed.
    options.m_strPortName = std::string(value);
    // An empty "/port:" stores an empty name but leaves the lock flag as it was.
    if (!value.empty()) {
        options.m_bPortLocked = true;
    }
}

void OnBaud(std::string_view value, CStartupOptions& options, std::string& errors) {
    static constexpr std::string_view rates[] = {"1200", "2400", "9600", "19200", "38400", "115200"};
    // "auto" in any case is stored as "Auto". A rate must equal one of the listed digit strings
    // exactly, so "09600" or "9600 " is refused.
    if (EqualsNoCase(value, "auto")) {
        options.m_strBaud = "Auto";
    } else if (std::find(std::begin(rates), std::end(rates), value) != std::end(rates)) {
        options.m_strBaud = std::string(value);
    } else {
        errors += "\n/BAUD: valid rates are 1200, 2400, 9600, 19200, 38400 and Auto";
        // A refused rate also clears a rate set by an earlier "/baud:", and the lock flag is left
        // as it was.
        options.m_strBaud.clear();
        return;
    }
    options.m_bBaudLocked = true;
}

void OnId(std::string_view value, CStartupOptions& options, std::string&) {
    options.m_strProbeId = std::string(value);
    // As with "/port:", an empty value clears the stored ID without locking the box.
    if (!value.empty()) {
        options.m_bIdLocked = true;
    }
}

void OnPortHandle(std::string_view value, CStartupOptions& options, std::string& errors) {
    std::uint64_t qwHandle = 0;
    bool bNegative = false;
    // A value holding no hex number leaves qwHandle at 0, so the zero test below reports it as
    // well.
    ScanHex(value, qwHandle, bNegative);
    // Cleared first, so any rejected "/ph:" also drops a descriptor accepted from an earlier
    // "/ph:".
    options.m_hInheritedPort = 0;
    if (qwHandle == 0) {
        // Descriptor 0 is standard input, never a handed-over port.
        errors += "\n/PH: port handle must be a hexadecimal number";
        errors += "\n/PH: invalid port handle passed";
        return;
    }
    // Checked before narrowing: a truncated number could name an unrelated open descriptor.
    if (bNegative || qwHandle > static_cast<std::uint64_t>(INT_MAX) ||
        ::fcntl(static_cast<int>(qwHandle), F_GETFD) == -1) {
        // Reached for a minus sign, a number above INT_MAX, or a number that fcntl(F_GETFD)
        // reports as not an open descriptor.
        errors += "\n/PH: invalid port handle passed";
        return;
    }
    // Only a line to a probe: a terminal, or a socket to a relay. Any other descriptor (standard
    // output, a file the program holds) would receive frames meant for a probe.
    struct stat info {};
    const int nFd = static_cast<int>(qwHandle);
    // A terminal is accepted by isatty. Otherwise fstat must succeed and report a socket, so pipes
    // and regular files are refused.
    if (::isatty(nFd) == 0 && (::fstat(nFd, &info) != 0 || !S_ISSOCK(info.st_mode))) {
        errors += "\n/PH: port handle is neither a terminal nor a socket";
        errors += "\n/PH: invalid port handle passed";
        return;
    }
    // A valid handle locks both the port and the baud box, as "/udpserver:" does.
    options.m_hInheritedPort = nFd;
    options.m_bPortLocked = true;
    options.m_bBaudLocked = true;
}

void OnConnect(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bConnectAtStart = true;
}

void OnLegacyOpenSession(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bLegacyOpenSession = true;
}

void OnNoBatteryWarning(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bNoBatteryWarning = true;
}

void OnMireldaIni(std::string_view value, CStartupOptions& options, std::string&) {
    // Stored exactly as typed, without trimming; an empty value clears the name.
    options.m_strMireldaIni = std::string(value);
}

void OnTest(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bTestPage = true;
}

void OnLog(std::string_view value, CStartupOptions& options, std::string& errors) {
    const std::string strPath(value);
    // Naming the open log again keeps it; reopening would collide with its own write lock.
    if (options.m_pLogFile && options.m_pLogFile->IsSameFile(strPath)) {
        return;
    }
    // The new log is opened before the old one is replaced, so a failed open keeps the earlier log
    // in use.
    auto pLog = std::make_shared<CLogFile>();
    if (!pLog->Open(strPath)) {
        errors += "\nFailed to open log file \"" + strPath + "\"";
        errors += "\n/LOG: " + pLog->ErrorText();
        return;
    }
    // Replacing the shared pointer releases this object's share of the earlier log; other owners,
    // if any, keep it.
    options.m_pLogFile = std::move(pLog);
}

void OnLogZelp2(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bLogZelp2 = true;
}

void OnLogSdi12(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bLogSdi12 = true;
}

// The range options: the per-address form first, then the default form. name is the option as
// shown in its error lines.
bool IsValidGroup(const CNormalRanges& r) {
    // Each group is valid when every high bound is at least its low bound, with equal bounds
    // allowed. StoreRanges picks the overload by T.
    return r.nAirHigh >= r.nAirLow && r.nWaterHigh >= r.nWaterLow;
}
bool IsValidGroup(const CNormalSpan& r) {
    return r.nHigh >= r.nLow;
}
bool IsValidGroup(const CSFRange& r) {
    return r.fHigh >= r.fLow;
}

template <typename T>
void StoreRanges(std::string_view value, CAddressRangeMap<T>& map, const SCANRESULTSTRUCT& perAddress,
                 int nAddress, const T& addressGroup, const SCANRESULTSTRUCT& defaults, int nOneGroup,
                 const T& moisture, const T& salinity, std::string_view name, std::string_view invalid,
                 std::string& errors) {
    // The per-address form is the address plus one group, e.g. 5 conversions for "/normal:", whose
    // group has 4 numbers.
    const int nPerAddressCount = nOneGroup + 1;
    // Only a complete per-address scan counts. E.g. "/span:10-20" scanned as "%d,%d-%d" stops
    // after 1 conversion, because "-" is not ",", and falls to the default forms.
    if (perAddress.nCount == nPerAddressCount) {
        // A sensor address is one byte; anything else cannot name a sensor.
        if (nAddress < 0 || nAddress > 255 || !IsValidGroup(addressGroup)) {
            errors += "\n" + std::string(name) + std::string(value) + ", " + std::string(invalid);
            return;
        }
        // One entry per address; a later option for the same address overwrites it.
        map.byAddress[static_cast<std::uint8_t>(nAddress)] = addressGroup;
        return;
    }
    // The defaults accept exactly one group (moisture) or two (moisture then salinity). E.g.
    // "/span:10-20" scans 2 numbers, which is one group.
    if (defaults.nCount != nOneGroup && defaults.nCount != 2 * nOneGroup) {
        errors += "\n" + std::string(name) + std::string(value) + ", invalid argument format";
        return;
    }
    // With one group the salinity default is reset to zeros (an unset range).
    const T salinityGroup = defaults.nCount == nOneGroup ? T{} : salinity;
    bool bAllValid = true;
    // Moisture and salinity defaults are stored independently, so a valid moisture group is kept
    // even when the salinity group fails and an error line is added.
    if (IsValidGroup(moisture)) {
        map.moistureDefault = moisture;
    } else {
        bAllValid = false;
    }
    if (IsValidGroup(salinityGroup)) {
        map.salinityDefault = salinityGroup;
    } else {
        bAllValid = false;
    }
    if (!bAllValid) {
        errors += "\n" + std::string(name) + std::string(value) + ", " + std::string(invalid);
    }
}

void OnNormal(std::string_view value, CStartupOptions& options, std::string& errors) {
    int nAddress = 0;
    CNormalRanges one;
    const SCANRESULTSTRUCT perAddress = ScanPattern(
        value, "%d,%d-%d,%d-%d", {&nAddress, &one.nAirLow, &one.nAirHigh, &one.nWaterLow, &one.nWaterHigh});
    CNormalRanges m;
    CNormalRanges s;
    SCANRESULTSTRUCT defaults;
    // The default form is scanned only when the per-address form did not fully match. Otherwise
    // defaults keeps nCount 0, which StoreRanges never looks at on that path.
    if (perAddress.nCount != 5) {
        defaults = ScanPattern(value, "%d-%d,%d-%d,%d-%d,%d-%d",
                               {&m.nAirLow, &m.nAirHigh, &m.nWaterLow, &m.nWaterHigh, &s.nAirLow, &s.nAirHigh,
                                &s.nWaterLow, &s.nWaterHigh});
    }
    StoreRanges(value, options.m_normalRanges, perAddress, nAddress, one, defaults, 4, m, s,
                "/NORMAL:", "invalid ranges", errors);
}

void OnSpan(std::string_view value, CStartupOptions& options, std::string& errors) {
    int nAddress = 0;
    CNormalSpan one;
    const SCANRESULTSTRUCT perAddress = ScanPattern(value, "%d,%d-%d", {&nAddress, &one.nLow, &one.nHigh});
    CNormalSpan m;
    CNormalSpan s;
    SCANRESULTSTRUCT defaults;
    if (perAddress.nCount != 3) {
        defaults = ScanPattern(value, "%d-%d,%d-%d", {&m.nLow, &m.nHigh, &s.nLow, &s.nHigh});
    }
    StoreRanges(value, options.m_normalSpans, perAddress, nAddress, one, defaults, 2, m, s,
                "/SPAN:", "invalid span", errors);
}

void OnSfRange(std::string_view value, CStartupOptions& options, std::string& errors) {
    int nAddress = 0;
    CSFRange one;
    // E.g. "/SFRANGE:0.2-0.8": "%d" reads 0, then "," does not match ".", so the count is 1 and
    // the float default form is tried instead.
    const SCANRESULTSTRUCT perAddress = ScanPattern(value, "%d,%f-%f", {&nAddress, &one.fLow, &one.fHigh});
    CSFRange m;
    CSFRange s;
    SCANRESULTSTRUCT defaults;
    if (perAddress.nCount != 3) {
        defaults = ScanPattern(value, "%f-%f,%f-%f", {&m.fLow, &m.fHigh, &s.fLow, &s.fHigh});
    }
    StoreRanges(value, options.m_sfRanges, perAddress, nAddress, one, defaults, 2, m, s,
                "/SFRANGE:", "invalid range", errors);
}

void OnTmlProd(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bProductionMode = true;
}

void OnTmlProdGroup(std::string_view value, CStartupOptions& options, std::string&) {
    // Production mode is set even when no hex number follows; the group ID then keeps its earlier
    // value.
    options.m_bProductionMode = true;
    std::uint64_t qwGroup = 0;
    bool bNegative = false;
    if (ScanHex(value, qwGroup, bNegative)) {
        // The minus is applied as two's-complement negation, e.g. "-1" gives 0xFFFFFFFFFFFFFFFF.
        options.m_qwProductionGroupId = bNegative ? ~qwGroup + 1 : qwGroup; // as "%llx" reads "-n"
    }
}

void OnBackupCfg(std::string_view value, CStartupOptions& options, std::string&) {
    options.m_bConnectAtStart = true;
    options.m_bBackupAtStart = true;
    // The file name is kept as typed, while the restore options trim theirs. Backup and restore
    // share this field, so the later option's file wins, and CheckJobs then refuses the pair.
    options.m_strBackupRestoreFile = std::string(value);
}

void OnAutoDetect(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bConnectAtStart = true;
    options.m_bAutoDetectAtStart = true;
}

void OnRestoreCfg(std::string_view value, CStartupOptions& options, std::string&) {
    options.m_bConnectAtStart = true;
    options.m_bRestoreAtStart = true;
    options.m_strBackupRestoreFile = Trim(value);
}

void OnWithIdentity(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bWithIdentity = true;
}

void OnConnectRestoreCfg(std::string_view value, CStartupOptions& options, std::string&) {
    options.m_bRestoreAfterConnect = true;
    options.m_strConnectRestoreFile = Trim(value);
}

void OnBackupDir(std::string_view value, CStartupOptions& options, std::string&) {
    options.m_strBackupDir = std::string(value);
}

void OnRestoreDir(std::string_view value, CStartupOptions& options, std::string&) {
    options.m_strRestoreDir = std::string(value);
}

void OnExit(std::string_view, CStartupOptions& options, std::string&) {
    options.m_bExitAfterRun = true;
}

template <std::size_t nKind>
void OnRawRange(std::string_view value, CStartupOptions& options, std::string& errors) {
    // nKind indexes both this table and the stored ranges. Each instantiation in g_options uses 1
    // to 6, so entry 0 is never printed.
    static constexpr const char* errorTexts[] = {"",
                                                 "\n/VRA: bad args",
                                                 "\n/VRS: bad args",
                                                 "\n/VRT: bad args",
                                                 "\n/VRT2:bad args",
                                                 "\n/VRH: bad args",
                                                 "\n/VRP: bad args"};
    CIntRange range;
    // Only the count is tested. On failure the range stored earlier for this kind stays in place.
    if (ScanPattern(value, "%d,%d", {&range.nLow, &range.nHigh}).nCount != 2) {
        errors += errorTexts[nKind];
        return;
    }
    options.m_rawRanges[nKind] = range;
}

template <std::size_t nKind>
void OnCalibratedRange(std::string_view value, CStartupOptions& options, std::string& errors) {
    static constexpr const char* errorTexts[] = {"",
                                                 "\n/VCA: bad args",
                                                 "\n/VCS: bad args",
                                                 "\n/VCT: bad args",
                                                 "\n/VCT2: bad args",
                                                 "\n/VCH: bad args",
                                                 "\n/VCP: bad args"};
    CFloatRange range;
    // Same rule as OnRawRange, with float bounds read by ScanFloat.
    if (ScanPattern(value, "%f,%f", {&range.fLow, &range.fHigh}).nCount != 2) {
        errors += errorTexts[nKind];
        return;
    }
    options.m_calibratedRanges[nKind] = range;
}

void OnUdpClientPort(std::string_view value, CStartupOptions& options, std::string&) {
    // Trimmed and upper-cased before it is stored; an all-blank value stores an empty string
    // without an error.
    options.m_strUdpClientPort = ToUpper(Trim(value));
}

void OnUdpServerPort(std::string_view value, CStartupOptions& options, std::string&) {
    options.m_strUdpServerPort = ToUpper(Trim(value));
}

void OnUdpServer(std::string_view value, CStartupOptions& options, std::string& errors) {
    std::string strServer = Trim(value);
    // A value of blanks only counts as missing, and nothing is changed.
    if (strServer.empty()) {
        errors += "\n/UDPSERVER: no argument";
        return;
    }
    options.m_strUdpServer = std::move(strServer);
    options.m_bPortLocked = true;
    options.m_bBaudLocked = true;
}

void OnEquationD(std::string_view value, CStartupOptions& options, std::string& errors) {
    float fMoisture = 0.0f;
    float fSalinity = 0.0f;
    const SCANRESULTSTRUCT scan = ScanPattern(value, "%f,%f", {&fMoisture, &fSalinity});
    // One value sets only the moisture coefficient; "D1,D2" sets both. Writing m_fMoistureD also
    // makes CheckJobs count "/TC:" as a job, since it treats any value other than NaN as given.
    if (scan.nCount < 1) {
        errors += "\n/TC: bad args";
        return;
    }
    options.m_fMoistureD = fMoisture;
    if (scan.nCount == 2) {
        options.m_fSalinityD = fSalinity;
    }
}

struct OPTIONSTRUCT {
    // Compared ignoring case. Its length is cut from the argument to leave the value, so the
    // colon, when present, is never part of the value.
    std::string_view szName;
    bool bWhole;                  // the argument must equal the name; else it must begin with it
    std::string_view szValueForm; // for the help text
    std::string_view szHelp;
    OptionHandler pfnApply;
};

// Tried in this order; the first match takes the argument ("/connect" before "/connectrestorecfg:"
// only works because "/connect" must match the whole argument).
constexpr OPTIONSTRUCT g_options[] = {
    {"/retries:", false, "N", "re-sends after a response time-out, 0..9 (default 1)", OnRetries},
    {"/preamble:", false, "A[,B]", "wake-up preamble in ms for identification (A) and afterwards (B), 0..500",
     OnPreamble},
    {"/port:", false, "NAME", "serial port (ttyUSB0 or a device path); locks the port box", OnPort},
    {"/baud:", false, "RATE", "1200, 2400, 9600, 19200, 38400, 115200 or Auto; locks the baud box", OnBaud},
    {"/id:", false, "ID", "probe ID; locks the ID box", OnId},
    {"/ph:", false, "HEX", "inherited serial port file descriptor (hexadecimal, optional 0x)", OnPortHandle},
    {"/connect", true, "", "connect at start", OnConnect},
    {"/legacy-opensession", true, "", "open modem sessions the legacy way", OnLegacyOpenSession},
    {"/nobatterywarning", true, "", "do not warn about the probe's battery", OnNoBatteryWarning},
    {"/mireldaini:", false, "FILE", "modem configuration file (default Mirelda.ini)", OnMireldaIni},
    {"/test", true, "", "show the test page", OnTest},
    {"/log:", false, "FILE", "append a log to FILE", OnLog},
    {"/logzelp2", true, "", "log ZELP2 frames and probe text (with /log:)", OnLogZelp2},
    {"/logsdi12", true, "", "log SDI-12 traffic (with /log:)", OnLogSdi12},
    {"/timeout:", false, "A[,B]",
     "response time-out in ms, identification (A) and afterwards (B), 1000..15000", OnTimeout},
    {"/normal:", false, "[ADDR,]ALO-AHI,WLO-WHI[,ALO-AHI,WLO-WHI]",
     "acceptable air and water counts of one sensor, or moisture[, salinity] defaults", OnNormal},
    {"/span:", false, "[ADDR,]LO-HI[,LO-HI]",
     "acceptable air-minus-water span of one sensor, or moisture[, salinity] defaults", OnSpan},
    {"/SFRANGE:", false, "[ADDR,]LO-HI[,LO-HI]",
     "acceptable scaled frequency of one sensor, or moisture[, salinity] defaults", OnSfRange},
    {"/tmlprod", true, "", "production mode", OnTmlProd},
    {"/tmlprod:", false, "HEX", "production mode with a production group ID (up to 64 bits)", OnTmlProdGroup},
    {"/backupcfg:", false, "FILE", "connect and back the configuration up to FILE", OnBackupCfg},
    {"/autodetect", true, "", "connect and auto-detect the sensors", OnAutoDetect},
    {"/restorecfg:", false, "FILE", "connect and restore the configuration from FILE", OnRestoreCfg},
    {"/connectrestorecfg:", false, "FILE", "restore FILE after each connection", OnConnectRestoreCfg},
    {"/withidentity", true, "",
     "a restore of another probe's file takes its logger ID and probe address as well", OnWithIdentity},
    {"/backupdir:", false, "DIR", "backup folder (production mode)", OnBackupDir},
    {"/restoredir:", false, "DIR", "restore folder (production mode)", OnRestoreDir},
    {"/exit", true, "", "exit after the unattended run", OnExit},
    {"/vra:", false, "LO,HI", "acceptable raw counts of moisture sensors", OnRawRange<1>},
    {"/vrs:", false, "LO,HI", "acceptable raw counts of salinity sensors", OnRawRange<2>},
    {"/vrt:", false, "LO,HI", "acceptable raw counts of temperature sensors", OnRawRange<3>},
    {"/vrt2:", false, "LO,HI", "acceptable raw counts of second temperature sensors", OnRawRange<4>},
    {"/vrh:", false, "LO,HI", "acceptable raw counts of humidity sensors", OnRawRange<5>},
    {"/vrp:", false, "LO,HI", "acceptable raw counts of sensors of the sixth kind", OnRawRange<6>},
    {"/vca:", false, "LO,HI", "acceptable calibrated values of moisture sensors", OnCalibratedRange<1>},
    {"/vcs:", false, "LO,HI", "acceptable calibrated values of salinity sensors", OnCalibratedRange<2>},
    {"/vct:", false, "LO,HI", "acceptable calibrated values of temperature sensors", OnCalibratedRange<3>},
    {"/vct2:", false, "LO,HI", "acceptable calibrated values of second temperature sensors",
     OnCalibratedRange<4>},
    {"/vch:", false, "LO,HI", "acceptable calibrated values of humidity sensors", OnCalibratedRange<5>},
    {"/vcp:", false, "LO,HI", "acceptable calibrated values of sensors of the sixth kind",
     OnCalibratedRange<6>},
    {"/udpclientport:", false, "PORT", "local UDP port", OnUdpClientPort},
    {"/udpserverport:", false, "PORT", "UDP port of the relay server", OnUdpServerPort},
    {"/udpserver:", false, "HOST", "reach the probe through this UDP relay server", OnUdpServer},
    {"/tc:", false, "D1[,D2]", "equation coefficient D for moisture (D1) and salinity (D2)", OnEquationD},
};

// Both help forms must match exactly, and unlike the table names they are case-sensitive.
bool IsHelpRequest(std::string_view arg) {
    return arg == "--help" || arg == "/?";
}

// A run does one job. Two would share one file name and one "/exit", so one of them would be
// lost without a word (a backup written over the file meant for a restore, a restore skipped for
// new equations); the combination is refused before anything is touched.
void CheckJobs(const CStartupOptions& options, std::string& errors) {
    // Names collected in a fixed order, so the message lists them the same way whatever the
    // argument order.
    std::vector<std::string_view> jobs;
    if (options.m_bBackupAtStart)
        jobs.push_back("/BACKUPCFG:");
    if (options.m_bRestoreAtStart)
        jobs.push_back("/RESTORECFG:");
    if (options.m_bAutoDetectAtStart)
        jobs.push_back("/AUTODETECT");
    if (!std::isnan(options.m_fMoistureD))
        jobs.push_back("/TC:");
    // Joined as "A and B" for two jobs, or "A, B and C" for three.
    if (jobs.size() > 1) {
        std::string strList;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (i > 0)
                strList += i + 1 == jobs.size() ? " and " : ", ";
            strList += jobs[i];
        }
        errors += "\n" + strList + " are separate jobs; a run does one of them";
    }
    // "/exit" ends the run after its job; without one there is nothing to wait for and nothing
    // would ever end the window.
    if (options.m_bExitAfterRun && !options.m_bConnectAtStart)
        errors += "\n/EXIT: nothing to do; give /connect, /autodetect, /backupcfg: or /restorecfg:";
}

} // namespace

// Arguments are applied left to right, so a later option of the same kind overwrites an earlier
// one. An error does not stop parsing, so every bad argument gets its line.
bool CCommandLineParser::Parse(const std::vector<std::string>& args, CStartupOptions& options) {
    std::string strErrors;
    for (const std::string& arg : args) {
        // Help is recorded and parsing goes on, so errors in the other arguments are still
        // collected.
        if (IsHelpRequest(arg)) {
            options.m_bShowHelp = true;
            continue;
        }
        const OPTIONSTRUCT* pMatch = nullptr;
        for (const OPTIONSTRUCT& option : g_options) {
            // The first matching entry wins, so table order decides between names sharing a
            // prefix. "/tmlprod" must match whole, which lets "/tmlprod:5" reach the "/tmlprod:"
            // entry.
            if (option.bWhole ? EqualsNoCase(arg, option.szName) : StartsWithNoCase(arg, option.szName)) {
                pMatch = &option;
                break;
            }
        }
        if (pMatch == nullptr) {
            strErrors += "\nUnrecognized argument: " + arg;
            continue;
        }
        // The value is the rest of the argument after the name, e.g. "/RETRIES:3" hands "3" to
        // OnRetries.
        pMatch->pfnApply(std::string_view(arg).substr(pMatch->szName.size()), options, strErrors);
    }
    // Job combinations are not checked when help was asked for, so "--help" still works beside
    // conflicting options.
    if (!options.m_bShowHelp)
        CheckJobs(options, strErrors);
    if (strErrors.empty()) {
        // Clears any errors left on the same options by an earlier Parse.
        options.m_strCommandLineErrors.clear();
        return true;
    }
    options.m_strCommandLineErrors = "Error on command-line:" + strErrors;
    return false;
}

std::string CCommandLineParser::HelpText() {
    constexpr std::size_t nColumn = 26;
    std::string strText = "Usage: vendrix [OPTION]...\n"
                          "Options are one argument each, values follow the colon without a blank; "
                          "option names are not case-sensitive.\n\n";
    auto addLine = [&strText](std::string_view left, std::string_view help) {
        std::string strLeft = "  " + std::string(left);
        // A left part of 26 characters or more gets its own line, and the help starts on the next
        // one, indented to column 26. E.g. "  /retries:N" is 12 characters and gets 14 spaces of
        // padding.
        if (strLeft.size() + 1 > nColumn) {
            strText += strLeft + "\n" + std::string(nColumn, ' ');
        } else {
            strText += strLeft + std::string(nColumn - strLeft.size(), ' ');
        }
        strText += std::string(help) + "\n";
    };
    for (const OPTIONSTRUCT& option : g_options) {
        // Name and value form are joined, e.g. "/retries:" with "N" gives "/retries:N".
        addLine(std::string(option.szName) + std::string(option.szValueForm), option.szHelp);
    }
    addLine("--help, /?", "show this list and exit");
    return strText;
}

namespace {
std::string Roff(std::string_view text) {
    // Table and version text pass through here before entering the page; the hand-written roff
    // below does not.
    return CRoffText::Escape(text);
}
} // namespace

std::string CCommandLineParser::ManPage(const std::string& strVersion) {
    // The date field of .TH is left empty, and the version is escaped like the table text.
    std::string strText = ".TH VENDRIX 1 \"\" \"Vendrix " + Roff(strVersion) + "\" \"User Commands\"\n";
    // Literal text here is written already escaped (\\- for a hyphen), so it must not go through
    // Roff again.
    strText += ".SH NAME\nvendrix \\- configure soil\\-moisture probes\n";
    strText += ".SH SYNOPSIS\n.B vendrix\n[\\fIOPTION\\fR]...\n";
    strText +=
        ".SH DESCRIPTION\n"
        "Vendrix connects to one probe over a serial port (auto baud), an inherited port, a UDP relay "
        "or an SDI\\-12 adapter, reads its configuration into settings pages, lets you edit and write it "
        "back, backs it up to a .cfg file and restores it, and runs unattended from the command line.\n"
        ".PP\nOptions are one argument each, values follow the colon without a blank; option names are "
        "not case\\-sensitive.\n";
    strText += ".SH OPTIONS\n";
    for (const OPTIONSTRUCT& option : g_options) {
        strText += ".TP\n.B " + Roff(option.szName);
        // Options that must match whole have an empty value form and get no italic part.
        if (!option.szValueForm.empty())
            strText += "\\fI" + Roff(option.szValueForm) + "\\fR";
        strText += "\n" + Roff(option.szHelp) + "\n";
    }
    strText += ".TP\n.B \\-\\-help\\fR, \\fB/?\\fR\nshow the list of options and exit\n";
    strText += ".SH EXIT STATUS\n"
               "An unattended run (\\fB/exit\\fR) ends with 0 only when it did its job, 1 when it failed and "
               "\\-1 (255) for options it did not understand; it prints one line saying what it did or why "
               "it failed.\n";
    strText += ".SH FILES\n.TP\n.I Mirelda.nme\\fR, \\fIMirelda.ini\n"
               "the name map and the modem configuration: beside the program, else in ../share/vendrix "
               "beside it\n";
    return strText;
}
