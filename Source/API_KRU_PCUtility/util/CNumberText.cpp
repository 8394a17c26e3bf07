/*
 * Formats and parses numbers in text the same way under any user locale, using to_chars,
 * from_chars and a per-thread "C" locale for printf-style output. Scanning mimics the strtod
 * family: leading blanks, a sign, "inf", "infinity", "nan" and decimal numbers. Out-of-range
 * values become infinity or zero, and integers saturate. Float results pass through ToFloat, so
 * large values become infinity instead of going through an out-of-range conversion.
 */
#include "util/CNumberText.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <system_error>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive match of an ASCII word at nPos.
bool MatchWord(std::string_view strText, std::size_t nPos, std::string_view strWord) {
    // Callers keep nPos within the text.
    if (strText.size() - nPos < strWord.size())
        return false;
    for (std::size_t i = 0; i < strWord.size(); ++i) {
        // Only the text is lowered, so strWord must be given in lower case.
        if (LowerAscii(strText[nPos + i]) != strWord[i])
            return false;
    }
    return true;
}

// Length of the decimal number (digits, optional point and fraction, optional exponent) at the
// start of the text; 0 when there is no digit. llMagnitude receives the decimal order of the first
// significant digit plus the exponent, which tells an overflow from an underflow when the value is
// out of range.
std::size_t MeasureDecimal(std::string_view strText, long long& llMagnitude) {
    std::size_t n = 0;
    std::size_t nDigits = 0;
    long long llIntegerDigits = 0; // significant digits before the point
    long long llLeadingZeros = 0;  // zeros after the point before the first significant digit
    bool bSignificant = false;
    while (n < strText.size() && IsDigit(strText[n])) {
        // Leading zeros before the point are not significant: "007" counts one integer digit.
        if (strText[n] != '0' || bSignificant) {
            bSignificant = true;
            ++llIntegerDigits;
        }
        ++n;
        ++nDigits;
    }
    if (n < strText.size() && strText[n] == '.') {
        ++n;
        while (n < strText.size() && IsDigit(strText[n])) {
            // Zeros right after the point only shift the order: "0.004" has two leading zeros and
            // order -2.
            if (!bSignificant) {
                if (strText[n] == '0')
                    ++llLeadingZeros;
                else
                    bSignificant = true;
            }
            ++n;
            ++nDigits;
        }
    }
    // A bare "." or no digit at all is not a number.
    if (nDigits == 0)
        return 0;
    long long llExponent = 0;
    if (n < strText.size() && (strText[n] == 'e' || strText[n] == 'E')) {
        std::size_t nExp = n + 1;
        bool bNegative = false;
        if (nExp < strText.size() && (strText[nExp] == '+' || strText[nExp] == '-')) {
            bNegative = strText[nExp] == '-';
            ++nExp;
        }
        // An "e" not followed by digits is not taken, so "1e" measures as "1" with length 1.
        if (nExp < strText.size() && IsDigit(strText[nExp])) {
            while (nExp < strText.size() && IsDigit(strText[nExp])) {
                // Caps the value near 1e9 so that a very long exponent cannot overflow; the order
                // still points the right way.
                if (llExponent < 1000000000LL)
                    llExponent = llExponent * 10 + (strText[nExp] - '0');
                ++nExp;
            }
            n = nExp;
            if (bNegative)
                llExponent = -llExponent;
        }
    }
    // Examples: "12.5e3" gives 2 + 3 = 5; "0.004e-400" gives -2 - 400 = -402; "1e-400" gives 1 -
    // 400 = -399.
    llMagnitude = (llIntegerDigits > 0 ? llIntegerDigits : -llLeadingZeros) + llExponent;
    return n;
}

} // namespace

bool CNumberText::IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string CNumberText::FormatFixed(double dValue, int nDecimals) {
    if (nDecimals < 0)
        nDecimals = 0;
    // Largest double in fixed notation: sign, 309 digits, point, decimals.
    std::string strBuffer(static_cast<std::size_t>(nDecimals) + 320, '\0');
    const auto result = std::to_chars(strBuffer.data(), strBuffer.data() + strBuffer.size(), dValue,
                                      std::chars_format::fixed, nDecimals);
    if (result.ec != std::errc{})
        return "ERR";
    strBuffer.resize(static_cast<std::size_t>(result.ptr - strBuffer.data()));
    return strBuffer;
}

std::string CNumberText::TrimTrailingZeros(std::string strNumber, bool bKeepOneDigit) {
    const std::size_t nPoint = strNumber.find('.');
    if (nPoint == std::string::npos)
        return strNumber;
    std::size_t nFractionEnd = strNumber.find_first_of("eE", nPoint);
    if (nFractionEnd == std::string::npos)
        nFractionEnd = strNumber.size();
    // Example: "3.000" keeps "3.0" with bKeepOneDigit and becomes "3" without; "1.2500" becomes
    // "1.25"; "1.50e5" becomes "1.5e5".
    const std::size_t nMinEnd = (bKeepOneDigit && nFractionEnd > nPoint + 1) ? nPoint + 2 : nPoint + 1;
    std::size_t nEnd = nFractionEnd;
    while (nEnd > nMinEnd && strNumber[nEnd - 1] == '0')
        --nEnd;
    // With no fraction digit left, the point goes too.
    if (!bKeepOneDigit && nEnd == nPoint + 1)
        nEnd = nPoint;
    strNumber.erase(nEnd, nFractionEnd - nEnd);
    return strNumber;
}

std::string CNumberText::FormatTrimmed(double dValue, int nDecimals, bool bKeepOneDigit) {
    // Infinity and NaN yield "ERR" instead of their text.
    if (!std::isfinite(dValue))
        return "ERR";
    return TrimTrailingZeros(FormatFixed(dValue, nDecimals), bKeepOneDigit);
}

std::string CNumberText::Printf(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::string strText = VPrintf(pszFormat, args);
    va_end(args);
    return strText;
}

std::string CNumberText::VPrintf(const char* pszFormat, va_list args) {
    // One "C" locale for the life of the program, made current only on this thread and only while
    // printing.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    va_list measure;
    // Measuring consumes a va_list, so the measure runs on a copy and the original is kept for the
    // real print.
    va_copy(measure, args);
    const int nLength = std::vsnprintf(nullptr, 0, pszFormat, measure);
    va_end(measure);
    std::string strText;
    // A zero length or a negative result from a bad format gives an empty string.
    if (nLength > 0) {
        // One extra byte holds vsnprintf's terminator, which is cut off after printing.
        strText.resize(static_cast<std::size_t>(nLength) + 1);
        std::vsnprintf(strText.data(), strText.size(), pszFormat, args);
        strText.resize(static_cast<std::size_t>(nLength));
    }
    // The thread's previous locale is restored so other code on the thread is unaffected.
    if (cLocale)
        uselocale(previous);
    return strText;
}

std::string CNumberText::FormatInt(long long llValue) {
    // 24 bytes cover the 20 characters of LLONG_MIN.
    char szBuffer[24];
    const auto result = std::to_chars(szBuffer, szBuffer + sizeof szBuffer, llValue);
    return std::string(szBuffer, result.ptr);
}

// Returns false, with dValue 0 and *pnUsed 0, when no number follows the blanks and sign;
// hexadecimal forms are not read.
bool CNumberText::ScanDouble(std::string_view strText, double& dValue, std::size_t* pnUsed) {
    dValue = 0.0;
    if (pnUsed != nullptr)
        *pnUsed = 0;
    std::size_t n = 0;
    while (n < strText.size() && IsBlank(strText[n]))
        ++n;
    bool bNegative = false;
    if (n < strText.size() && (strText[n] == '+' || strText[n] == '-')) {
        bNegative = strText[n] == '-';
        ++n;
    }
    double dMagnitude = 0.0;
    // "infinity" is tried before "inf", so the longer word is consumed whole.
    if (MatchWord(strText, n, "infinity")) {
        dMagnitude = std::numeric_limits<double>::infinity();
        n += 8;
    } else if (MatchWord(strText, n, "inf")) {
        dMagnitude = std::numeric_limits<double>::infinity();
        n += 3;
    } else if (MatchWord(strText, n, "nan")) {
        dMagnitude = std::numeric_limits<double>::quiet_NaN();
        n += 3;
        // "nan(chars)" as strtod takes it; an unclosed bracket is not part of the number.
        if (n < strText.size() && strText[n] == '(') {
            std::size_t nClose = n + 1;
            while (nClose < strText.size() &&
                   (IsDigit(strText[nClose]) ||
                    (LowerAscii(strText[nClose]) >= 'a' && LowerAscii(strText[nClose]) <= 'z') ||
                    strText[nClose] == '_'))
                ++nClose;
            // Without a closing bracket, only "nan" is used and the bracket is left over.
            if (nClose < strText.size() && strText[nClose] == ')')
                n = nClose + 1;
        }
    } else {
        long long llMagnitude = 0;
        const std::size_t nLength = MeasureDecimal(strText.substr(n), llMagnitude);
        if (nLength == 0)
            return false;
        const char* pBegin = strText.data() + n;
        const auto result = std::from_chars(pBegin, pBegin + nLength, dMagnitude, std::chars_format::general);
        // from_chars does not set the value when out of range, so the order decides: "1e400"
        // (order 401) gives infinity, while "1e-400" (order -399) gives 0.
        if (result.ec == std::errc::result_out_of_range)
            dMagnitude = llMagnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        else if (result.ec != std::errc{})
            return false;
        n += nLength;
    }
    // The sign is applied last, to numbers, infinities and NaN alike.
    dValue = bNegative ? -dMagnitude : dMagnitude;
    if (pnUsed != nullptr)
        *pnUsed = n;
    return true;
}

float CNumberText::ToFloat(double dValue) {
    // Halfway between the largest float and the next power of two: from there on, rounding to
    // nearest gives an infinity.
    static const double dOverflow = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
    if (std::isnan(dValue))
        return std::numeric_limits<float>::quiet_NaN();
    // Converting a double beyond float's range is undefined, so these values map to a signed
    // infinity.
    if (std::fabs(dValue) >= dOverflow)
        return dValue < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(dValue);
}

bool CNumberText::ScanFloat(std::string_view strText, float& fValue, std::size_t* pnUsed) {
    double dValue = 0.0;
    const bool bRead = ScanDouble(strText, dValue, pnUsed);
    // On failure fValue is set too, to 0 from ScanDouble.
    fValue = ToFloat(dValue);
    return bRead;
}

bool CNumberText::ScanInteger(std::string_view strText, long long& llValue, std::size_t* pnUsed) {
    llValue = 0;
    if (pnUsed != nullptr)
        *pnUsed = 0;
    std::size_t n = 0;
    while (n < strText.size() && IsBlank(strText[n]))
        ++n;
    bool bNegative = false;
    if (n < strText.size() && (strText[n] == '+' || strText[n] == '-')) {
        bNegative = strText[n] == '-';
        ++n;
    }
    if (n >= strText.size() || !IsDigit(strText[n]))
        return false;
    // Accumulate negatively so that LLONG_MIN fits.
    long long llNegative = 0;
    while (n < strText.size() && IsDigit(strText[n])) {
        const int nDigit = strText[n] - '0';
        // The limit is tested before multiplying; once it is reached the value stays at LLONG_MIN
        // for the remaining digits.
        if (llNegative < (LLONG_MIN + nDigit) / 10)
            llNegative = LLONG_MIN;
        else
            llNegative = llNegative * 10 - nDigit;
        ++n;
    }
    if (bNegative)
        llValue = llNegative;
    else
        llValue = llNegative == LLONG_MIN ? LLONG_MAX : -llNegative;
    if (pnUsed != nullptr)
        *pnUsed = n;
    return true;
}
