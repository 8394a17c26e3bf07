/*
 * Turns calibration coefficients into equation text and back. Format and FormatTwoNumber print the
 * text, Parse splits a cell text into up to four numbers, and Coefficients and Validate build on
 * Parse for the chosen form. FromSensor and ToSensor move coefficients between a sensor record and
 * an EQUATIONSTRUCT. The form flag from UsesTwoNumberForm must be the same for formatting, parsing
 * and storing, because the two-number form puts its second number in C, not in B.
 */
#include "model/CEquationText.h"

#include "model/NormalisationMessages.h"
#include "util/CNumberText.h"

#include <cmath>
#include <limits>

namespace {

// NaN marks an absent D: Format leaves it out, and the two-number form stores it in place of D.
constexpr float NO_VALUE = std::numeric_limits<float>::quiet_NaN();

} // namespace

bool CEquationText::UsesTwoNumberForm(std::uint8_t bySensorType, bool bTamletProbe) {
    return bTamletProbe && bySensorType == SENSOR_TYPE_TEMPERATURE;
}

std::string CEquationText::Format(float fA, float fB, float fC, float fD) {
    std::string strText = CNumberText::FormatTrimmed(fA, COEFFICIENT_DECIMALS);
    strText += SEPARATOR;
    strText += CNumberText::FormatTrimmed(fB, COEFFICIENT_DECIMALS);
    strText += SEPARATOR;
    strText += CNumberText::FormatTrimmed(fC, COEFFICIENT_DECIMALS);
    // Only NaN leaves D out; an infinite D is still printed.
    if (!std::isnan(fD)) {
        strText += SEPARATOR;
        strText += CNumberText::FormatTrimmed(fD, D_DECIMALS);
    }
    return strText;
}

std::string CEquationText::FormatTwoNumber(float fA, float fC) {
    return CNumberText::FormatTrimmed(fA, COEFFICIENT_DECIMALS) + SEPARATOR +
           CNumberText::FormatTrimmed(fC, COEFFICIENT_DECIMALS);
}

std::string CEquationText::Format(const EQUATIONSTRUCT& equation, bool bTwoNumberForm) {
    if (bTwoNumberForm)
        return FormatTwoNumber(equation.fA, equation.fC);
    return Format(equation.fA, equation.fB, equation.fC, equation.fD);
}

std::string CEquationText::Format(const SENSORINFOSTRUCT& sensor, bool bTwoNumberForm) {
    return Format(FromSensor(sensor), bTwoNumberForm);
}

int CEquationText::Parse(std::string_view strText, EQUATIONSTRUCT& values) {
    // Reset first so that slots the text does not reach keep their default values rather than
    // those of an earlier call.
    values = EQUATIONSTRUCT{};
    float* const apfSlots[MAX_NUMBERS] = {&values.fA, &values.fB, &values.fC, &values.fD};
    int nCount = 0;
    std::size_t nPos = 0;
    // Each pass reads one token: "1;2;" gives "1", "2" and "" and returns 3 with C = 0, while
    // "1;2;3;4;5" stops after the fourth number and returns 4.
    for (;;) {
        const std::size_t nSemicolon = strText.find(';', nPos);
        const std::string_view strToken = strText.substr(
            nPos, nSemicolon == std::string_view::npos ? std::string_view::npos : nSemicolon - nPos);
        float fValue = 0.0f;
        CNumberText::ScanFloat(strToken, fValue); // no number reads as 0
        *apfSlots[nCount++] = fValue;
        // nCount never passes MAX_NUMBERS, so the slot index stays inside apfSlots.
        if (nCount == MAX_NUMBERS || nSemicolon == std::string_view::npos)
            break;
        nPos = nSemicolon + 1;
    }
    return nCount;
}

EQUATIONSTRUCT CEquationText::Coefficients(std::string_view strText, bool bTwoNumberForm) {
    EQUATIONSTRUCT values;
    Parse(strText, values);
    if (!bTwoNumberForm)
        return values;
    // "0.5; 20" becomes A = 0.5, B = 1.0, C = 20 and D = NaN; the count that Parse returns is not
    // checked here.
    EQUATIONSTRUCT equation;
    equation.fA = values.fA;
    equation.fB = 1.0f;
    equation.fC = values.fB; // the second number of "A; C"
    equation.fD = NO_VALUE;
    return equation;
}

bool CEquationText::Validate(std::string_view strText, bool bTwoNumberForm, std::string& strRewritten,
                             const char*& pszError) {
    EQUATIONSTRUCT values;
    const int nCount = Parse(strText, values);
    if (bTwoNumberForm) {
        // Exactly two parts: "1; 2; 3" is refused here although Parse reads all three numbers.
        if (nCount != 2 || !std::isfinite(values.fA) || !std::isfinite(values.fB)) {
            pszError = MSG_INVALID_TEMPERATURE_EQUATION;
            return false;
        }
        strRewritten = FormatTwoNumber(values.fA, values.fB);
        pszError = nullptr;
        return true;
    }
    // D is checked only when a fourth number was given; with three numbers values.fD is not looked
    // at.
    const bool bFinite = std::isfinite(values.fA) && std::isfinite(values.fB) && std::isfinite(values.fC) &&
                         (nCount < 4 || std::isfinite(values.fD));
    if (nCount < 3 || !bFinite) {
        pszError = MSG_INVALID_EQUATION;
        return false;
    }
    // The rewritten text comes from Format, so SEPARATOR stands between the numbers whatever
    // spacing was typed.
    strRewritten = Format(values.fA, values.fB, values.fC, nCount == 4 ? values.fD : NO_VALUE);
    pszError = nullptr;
    return true;
}

EQUATIONSTRUCT CEquationText::FromSensor(const SENSORINFOSTRUCT& sensor) {
    EQUATIONSTRUCT equation;
    equation.fA = sensor.fA;
    equation.fB = sensor.fB;
    equation.fC = sensor.fC;
    equation.fD = sensor.fD;
    return equation;
}

void CEquationText::ToSensor(const EQUATIONSTRUCT& equation, bool bTwoNumberForm, SENSORINFOSTRUCT& sensor) {
    sensor.fA = equation.fA;
    sensor.fC = equation.fC;
    // The two-number form ignores equation.fB and equation.fD and forces B = 1.0 and D = NaN,
    // matching Coefficients.
    if (bTwoNumberForm) {
        sensor.fB = 1.0f;
        sensor.fD = NO_VALUE;
    } else {
        sensor.fB = equation.fB;
        sensor.fD = equation.fD;
    }
}
