#pragma once

// Numbers as the user sees and types them. Everything here ignores the C library locale: Qt sets it
// from the environment, and a decimal-comma locale must not turn "0.5" into "0,5" in a cell or into
// 0 when a cell is read back.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

class CNumberText {
public:
    // Fixed notation with nDecimals digits after the point (like "%.*f"), then trailing zeros of the
    // fraction stripped. With bKeepOneDigit one digit stays after the point (5 -> "5.0"); without it
    // a bare point goes too (5 -> "5"). Non-finite values give "ERR".
    static std::string FormatTrimmed(double dValue, int nDecimals, bool bKeepOneDigit = true);

    // Fixed notation with nDecimals digits, nothing stripped: what "%.*f" prints in the "C" locale,
    // including "inf", "-inf" and "nan" for non-finite values. A negative count is taken as 0.
    static std::string FormatFixed(double dValue, int nDecimals);

    // Strips trailing zeros from the fraction of a printed number; an exponent part stays after the
    // trimmed fraction. A text without a decimal point is returned unchanged.
    static std::string TrimTrailingZeros(std::string strNumber, bool bKeepOneDigit = true);

    // "%i".
    static std::string FormatInt(long long llValue);

    // The C library's printf in the "C" locale, whatever locale the program runs in: a tie rounds the
    // way the C rule has it (an exactly representable 18.25 with "%.1f" gives "18.2"), the point is a
    // point.
    static std::string Printf(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
    static std::string VPrintf(const char* pszFormat, va_list args) __attribute__((format(printf, 1, 0)));

    // Reads a decimal number at the start of the text the way atof does: leading blanks skipped,
    // optional sign, digits with an optional point and exponent, or "inf"/"infinity"/"nan" in any
    // case; reading stops at the first character that does not belong. Values beyond the double
    // range give an infinity of their sign, values below it a zero of their sign. Returns false, with
    // dValue = 0, when no number starts there. pnUsed, when given, receives the characters consumed
    // (0 when nothing was read).
    static bool ScanDouble(std::string_view strText, double& dValue, std::size_t* pnUsed = nullptr);

    // The same as a float; magnitudes beyond the float range become an infinity of their sign.
    static bool ScanFloat(std::string_view strText, float& fValue, std::size_t* pnUsed = nullptr);

    // Reads a decimal integer at the start of the text the way atoi does (blanks, optional sign,
    // digits), saturating at the limits of long long. False, with llValue = 0, when there is none.
    static bool ScanInteger(std::string_view strText, long long& llValue, std::size_t* pnUsed = nullptr);

    // Blank in the "C" locale's sense: space, tab, line feed, vertical tab, form feed, carriage return.
    static bool IsBlank(char c);

    // Narrows to float the way a 32-bit field receives it: NaN stays NaN, magnitudes beyond the float
    // range become an infinity of their sign.
    static float ToFloat(double dValue);
};
