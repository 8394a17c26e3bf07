#pragma once

// Calibration equation texts. The full form is "A; B; C" or "A; B; C; D" (A to C with six decimals,
// D with four, trailing zeros trimmed); the two-number form "A; C" is used for temperature sensors
// of a Tamlet probe and stands for A, B = 1.0, C without D. The probe evaluates the equation; here
// it is only formatted, parsed and validated, so the coefficients must survive unchanged.

#include "model/EQUATIONSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"

#include <cstdint>
#include <string>
#include <string_view>

class CEquationText {
public:
    static constexpr int COEFFICIENT_DECIMALS = 6; // A, B and C
    static constexpr int D_DECIMALS = 4;
    static constexpr int MAX_NUMBERS = 4;
    static constexpr const char* SEPARATOR = "; ";

    // Whether a sensor's equation is shown and edited in the two-number form.
    static bool UsesTwoNumberForm(std::uint8_t bySensorType, bool bTamletProbe);

    // "A; B; C" or, when D is not NaN, "A; B; C; D". Non-finite A, B or C (or an infinite D)
    // print as "ERR".
    static std::string Format(float fA, float fB, float fC, float fD);

    // "A; C".
    static std::string FormatTwoNumber(float fA, float fC);

    // The sensor's or the coefficients' equation in the given form.
    static std::string Format(const EQUATIONSTRUCT& equation, bool bTwoNumberForm);
    static std::string Format(const SENSORINFOSTRUCT& sensor, bool bTwoNumberForm);

    // Splits the text at ';' and reads each part as a decimal number (leading blanks skipped,
    // reading stops at the first character that is not part of the number, no number reads as 0),
    // assigning them in text order to A, B, C and D. Returns how many parts were read (1 to 4): an
    // empty text is one part, a trailing ';' adds a part worth 0 and parts after the fourth are
    // ignored. Coefficients not reached stay NaN.
    static int Parse(std::string_view strText, EQUATIONSTRUCT& values);

    // The coefficients a cell text stands for: in the two-number form the two numbers are A and C,
    // with B = 1.0 and no D; otherwise A, B, C and D (NaN unless a fourth number was given).
    static EQUATIONSTRUCT Coefficients(std::string_view strText, bool bTwoNumberForm);

    // Checks an edited equation text. On acceptance strRewritten receives the text in its canonical
    // form and the result is true; otherwise pszError receives the message to show and the edit is
    // refused. The two-number form needs exactly 2 numbers, the full form 3 or 4. Infinite or NaN
    // values (typed as "inf", "nan" or too large for a float) are refused too: they would print as
    // "ERR" and read back as 0.
    static bool Validate(std::string_view strText, bool bTwoNumberForm, std::string& strRewritten,
                         const char*& pszError);

    // The sensor's coefficients, and storing coefficients into a sensor (the two-number form sets
    // B = 1.0 and D = NaN).
    static EQUATIONSTRUCT FromSensor(const SENSORINFOSTRUCT& sensor);
    static void ToSensor(const EQUATIONSTRUCT& equation, bool bTwoNumberForm, SENSORINFOSTRUCT& sensor);
};
