/*
 * Converts between seconds and the duration texts users read and type. Scan splits a text into its
 * leading number and the word after it. UnitOfWord picks a unit by that word's first letter,
 * Seconds multiplies the two, and ToSteps rounds and clamps the product into whole seconds. Format
 * goes the other way, and FixTyped uses Scan and the unit prefixes to trim text while it is typed.
 */
#include "framework/CDurationText.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "util/CNumberText.h"

namespace {
// Indexed by EUnit, so the order must follow the enum; Format adds the plural "s".
constexpr std::array<const char*, 4> kUnitWords = {"second", "minute", "hour", "day"};

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A word the user is on the way to typing: a case-insensitive start of a unit's plural name.
bool IsUnitPrefix(std::string_view strWord) {
    // An empty word matches at once, and a word longer than every name matches none.
    for (std::string_view strUnit : {"seconds", "minutes", "hours", "days"}) {
        if (strWord.size() > strUnit.size())
            continue;
        bool bMatch = true;
        for (std::size_t i = 0; i < strWord.size() && bMatch; ++i)
            bMatch = LowerAscii(strWord[i]) == strUnit[i];
        if (bMatch)
            return true;
    }
    return false;
}
} // namespace

std::uint32_t CDurationText::UnitSeconds(EUnit eUnit) {
    switch (eUnit) {
    case UNIT_MINUTES:
        return 60;
    case UNIT_HOURS:
        return 3600;
    case UNIT_DAYS:
        return 86400;
    case UNIT_SECONDS:
        break;
    }
    return 1;
}

std::string CDurationText::Format(std::uint32_t dwSeconds) {
    std::string strNumber = CNumberText::FormatInt(dwSeconds);
    EUnit eUnit = UNIT_SECONDS;
    bool bSingular = dwSeconds == 1;
    if (dwSeconds >= 60) {
        // Largest unit first, so the first that fits wins. 5400 is not whole in days or hours but
        // is 1 hour plus exactly half, giving "1.5 hours"; 61 fits no unit and stays "61 seconds".
        for (EUnit eTry : {UNIT_DAYS, UNIT_HOURS, UNIT_MINUTES}) {
            // 64-bit arithmetic keeps the doubled seconds of the half-way test from wrapping near
            // kMaxSeconds.
            const std::uint64_t qwLength = UnitSeconds(eTry);
            const std::uint64_t qwWhole = dwSeconds / qwLength;
            if (dwSeconds % qwLength == 0) {
                strNumber = CNumberText::FormatInt(static_cast<long long>(qwWhole));
                bSingular = qwWhole == 1;
            } else if (qwWhole >= 1 && (2ULL * dwSeconds) % qwLength == 0) {
                // Exactly half-way, and above 1.
                strNumber = CNumberText::FormatInt(static_cast<long long>(qwWhole)) + ".5";
                bSingular = false;
            } else {
                continue;
            }
            eUnit = eTry;
            break;
        }
    }
    return strNumber + ' ' + kUnitWords[static_cast<std::size_t>(eUnit)] + (bSingular ? "" : "s");
}

bool CDurationText::Scan(std::string_view strText, double& dNumber, std::size_t& nWordStart,
                         std::size_t& nWordEnd) {
    std::size_t nUsed = 0;
    const bool bNumber = CNumberText::ScanDouble(strText, dNumber, &nUsed);
    nWordStart = nWordEnd = nUsed;
    if (!bNumber)
        return false;
    // In "15  min extra" the number ends before the blanks, which are skipped, and the word is
    // "min".
    while (nWordStart < strText.size() && CNumberText::IsBlank(strText[nWordStart]))
        ++nWordStart;
    nWordEnd = nWordStart;
    while (nWordEnd < strText.size() && !CNumberText::IsBlank(strText[nWordEnd]))
        ++nWordEnd;
    return true;
}

CDurationText::EUnit CDurationText::UnitOfWord(std::string_view strWord, EUnit eDefault) {
    if (strWord.empty())
        return eDefault;
    // Only the first letter counts: "m", "min" and "MINUTES" all give minutes.
    switch (LowerAscii(strWord.front())) {
    case 'd':
        return UNIT_DAYS;
    case 'h':
        return UNIT_HOURS;
    case 'm':
        return UNIT_MINUTES;
    case 's':
        return UNIT_SECONDS;
    default:
        return eDefault;
    }
}

double CDurationText::Seconds(std::string_view strText, EUnit eDefault) {
    double dNumber = 0.0;
    std::size_t nWordStart = 0;
    std::size_t nWordEnd = 0;
    if (!Scan(strText, dNumber, nWordStart, nWordEnd))
        return 0.0;
    const EUnit eUnit = UnitOfWord(strText.substr(nWordStart, nWordEnd - nWordStart), eDefault);
    // Not rounded yet: "1.5 h" gives 5400.0, and "90" with default minutes gives 5400.0 as well.
    return dNumber * UnitSeconds(eUnit);
}

std::uint32_t CDurationText::ToSteps(double dSeconds, std::uint32_t dwStep, std::uint32_t dwMin,
                                     std::uint32_t dwMax) {
    if (dwMin > dwMax)
        std::swap(dwMin, dwMax);
    // NaN would fail every comparison in the clamp, so it is mapped to dwMin first.
    if (std::isnan(dSeconds))
        return dwMin;
    // Infinities skip the rounding and land on an end in the clamp; with step 60, 125 becomes 120.
    if (dwStep > 0 && std::isfinite(dSeconds)) {
        // A decimal number of a unit ("1.1 minutes") may land a hair below a whole step; that hair
        // must not cost a whole step.
        dSeconds = std::floor(dSeconds / dwStep + 1e-9) * dwStep;
    }
    // Clamping before the cast keeps the conversion in range; with step 0 a fraction is cut off,
    // so 12.7 gives 12.
    return static_cast<std::uint32_t>(
        std::clamp(dSeconds, static_cast<double>(dwMin), static_cast<double>(dwMax)));
}

bool CDurationText::FixTyped(std::string& strText) {
    double dNumber = 0.0;
    std::size_t nWordStart = 0;
    std::size_t nWordEnd = 0;
    if (!Scan(strText, dNumber, nWordStart, nWordEnd)) {
        const bool bChanged = !strText.empty();
        strText.clear();
        return bChanged;
    }
    std::string_view strWord = std::string_view(strText).substr(nWordStart, nWordEnd - nWordStart);
    const std::size_t nLength = strWord.size();
    // Characters are cut from the word's end until it starts a unit name. "2 hx" becomes "2 h",
    // and "2 xyz" loses its whole word, leaving "2 ".
    while (!strWord.empty() && !IsUnitPrefix(strWord))
        strWord.remove_suffix(1);
    if (strWord.size() == nLength)
        return false;
    strText.erase(nWordStart + strWord.size(), nLength - strWord.size());
    return true;
}
