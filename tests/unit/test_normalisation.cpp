// Normalisation and calibration rules: number and equation texts, count cells, the acceptance-range
// checks with their modes, row flags, presets, and independence from the process locale.

#include "app/CStartupOptions.h"
#include "model/CEquationText.h"
#include "model/CNormalisationCheck.h"
#include "model/CalibrationPresets.h"
#include "model/NormalisationMessages.h"
#include "util/CNumberText.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Quiet NaN marks an absent fourth coefficient D, both in inputs and in expected results; a NaN in
// A, B or C is not treated as absent and formats as ERR.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
// Infinity must format as ERR instead of digits, and ScanFloat stores it rather than failing when
// a text is beyond the float range.
constexpr float Inf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// Number texts

TEST(NumberText, FixedDecimalsThenTrailingZerosTrimmed) {
    // Each case formats dValue with exactly nDecimals fixed decimals and then trims trailing
    // zeros, keeping one digit after the point; non-finite values give ERR instead of digits.
    struct Case {
        double dValue;
        int nDecimals;
        const char* pszExpected;
    };
    // Worked examples: 2.5e-7 with 6 decimals prints "0.000000" and trims to "0.0"; 1.0000004
    // prints "1.000000" and trims to "1.0"; 0.00016 with 4 decimals rounds up to "0.0002" before
    // trimming.
    const Case cases[] = {
        {0.1957, 6, "0.1957"},
        {5.0, 6, "5.0"},
        {-0.021, 6, "-0.021"},
        {0.00012, 4, "0.0001"}, // rounded to four decimals first, then trimmed
        {0.00016, 4, "0.0002"},
        {0.0, 6, "0.0"},
        {100.0, 6, "100.0"},   // zeros before the point stay
        {1234.5, 3, "1234.5"}, // depth column
        {12.0, 0, "12"},       // no point: nothing to trim
        {1e20, 6, "100000000000000000000.0"},
        {static_cast<double>(0.02852f), 6, "0.02852"}, // a float coefficient, promoted
        {1.0000004, 6, "1.0"},
        {2.5e-7, 6, "0.0"},
        {std::numeric_limits<double>::infinity(), 6, "ERR"},
        {-std::numeric_limits<double>::infinity(), 6, "ERR"},
        {std::numeric_limits<double>::quiet_NaN(), 4, "ERR"},
    };
    for (const Case& c : cases) {
        // The trace records the value and decimal count, so a failing row can be identified among
        // the others.
        SCOPED_TRACE(testing::Message() << c.dValue << " with " << c.nDecimals);
        EXPECT_EQ(CNumberText::FormatTrimmed(c.dValue, c.nDecimals), c.pszExpected);
    }
}

// FormatFixed must match the C library's "%.*f" byte for byte, including the sign of -0.0, halfway
// values such as 0.5, 2.5 and 0.125, values like 2.675 whose binary form lies off the halfway
// point, and very large or very small magnitudes.
TEST(NumberText, FixedNotationMatchesPrintf) {
    // The cell texts were always printf's; halfway cases and large values must round the same way.
    const double adValues[] = {0.0,    -0.0,  0.5,     1.5,        2.5,     0.125,    0.0625,  1e-7,
                               -1e-7,  1e15,  123.456, -987.65432, 0.1957f, 0.02852f, -0.021f, 3.4e38,
                               1e-300, 65535, 0.00005, 0.00015,    2.675,   1.0000005};
    // Every value is tried with 0, 1, 3, 4 and 6 decimals, the counts the cell texts use.
    for (double dValue : adValues) {
        for (int nDecimals : {0, 1, 3, 4, 6}) {
            // 512 bytes hold 3.4e38 in fixed notation, which has 39 integer digits, plus the point
            // and six decimals.
            char szExpected[512];
            std::snprintf(szExpected, sizeof szExpected, "%.*f", nDecimals, dValue);
            EXPECT_EQ(CNumberText::FormatFixed(dValue, nDecimals), szExpected) << dValue << " " << nDecimals;
        }
    }
}

// Trimming removes zeros only at the end of the fraction, stopping before an exponent marker of
// either case, and leaves texts without a point alone.
TEST(NumberText, TrimmingKeepsExponentAndCanDropTheBarePoint) {
    EXPECT_EQ(CNumberText::TrimTrailingZeros("1.2300e+05"), "1.23e+05");
    EXPECT_EQ(CNumberText::TrimTrailingZeros("1.000E5"), "1.0E5");
    EXPECT_EQ(CNumberText::TrimTrailingZeros("1200"), "1200");
    // Passing false lets the bare point go as well, so "5.000" becomes "5" rather than "5.0".
    EXPECT_EQ(CNumberText::TrimTrailingZeros("5.000", false), "5");
    EXPECT_EQ(CNumberText::TrimTrailingZeros("5.250", false), "5.25");
    // 9995.0 with 3 decimals prints "9995.000"; with the point allowed to go, trimming leaves
    // "9995".
    EXPECT_EQ(CNumberText::FormatTrimmed(9995.0, 3, false), "9995");
}

// ScanDouble reads the leading number of a text as atof does: it skips blanks, reads an optional
// sign, digits, a point and an exponent, and reports how many characters it used, counting the
// skipped blanks. On failure it stores 0 and a count of 0.
TEST(NumberText, ScanningReadsTheLeadingNumberLikeAtof) {
    struct Case {
        const char* pszText;
        bool bRead;
        double dValue;
        std::size_t nUsed;
    };
    // Worked case: "  \t-1.25xyz" uses three blanks plus the five characters of "-1.25", so 8. In
    // "3e" only the "3" is used, and "0x1A" reads only its leading "0". Overflow gives plus or
    // minus infinity, and underflow gives 0.
    const Case cases[] = {
        {"0.5", true, 0.5, 3},
        {"  \t-1.25xyz", true, -1.25, 8},
        {"+2e1", true, 20.0, 4},
        {"3e", true, 3.0, 1}, // a dangling exponent is not part of the number
        {".5", true, 0.5, 2},
        {"1,5", true, 1.0, 1},  // a comma ends the number whatever the locale
        {"0x1A", true, 0.0, 1}, // decimal only
        {"1e999", true, std::numeric_limits<double>::infinity(), 5},
        {"-1e999", true, -std::numeric_limits<double>::infinity(), 6},
        {"1e-999", true, 0.0, 6},
        {"", false, 0.0, 0},
        {"abc", false, 0.0, 0},
        {"+-1", false, 0.0, 0},
        {".", false, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        // The sentinels -7 and 99 show that both outputs are written even when the call reports
        // failure.
        double dValue = -7.0;
        std::size_t nUsed = 99;
        EXPECT_EQ(CNumberText::ScanDouble(c.pszText, dValue, &nUsed), c.bRead);
        EXPECT_EQ(dValue, c.dValue);
        EXPECT_EQ(nUsed, c.nUsed);
    }
    double dValue = 0.0;
    // NaN with a payload and the spelled-out "Infinity" are accepted, as strtod accepts them.
    EXPECT_TRUE(CNumberText::ScanDouble("NaN(1)x", dValue));
    EXPECT_TRUE(std::isnan(dValue));
    EXPECT_TRUE(CNumberText::ScanDouble("-Infinity", dValue));
    EXPECT_EQ(dValue, -std::numeric_limits<double>::infinity());

    // Beyond the float range a 32-bit coefficient cannot hold the value.
    float fValue = 0.0f;
    // Overflow beyond the float range is not a failure: the call returns true and stores infinity.
    EXPECT_TRUE(CNumberText::ScanFloat("1e39", fValue));
    EXPECT_EQ(fValue, Inf);
    // 3.4028235e38 lies within half a step of the largest float, so it rounds down to that value
    // instead of overflowing.
    EXPECT_TRUE(CNumberText::ScanFloat("3.4028235e38", fValue)); // rounds to the largest float
    EXPECT_EQ(fValue, std::numeric_limits<float>::max());
}

// ---------------------------------------------------------------------------------------------
// Equation texts

TEST(EquationText, FormatsCoefficientsInTheFullForm) {
    // Format prints A, B and C with six decimals and D with four, each trimmed, joined by "; ". D
    // is dropped only when it is NaN, so a D of 0.0 or of minus infinity is still printed.
    struct Case {
        float fA, fB, fC, fD;
        const char* pszExpected;
    };
    // Worked examples: 0.1234567 as A becomes "0.123457" at six decimals, while 1.23456 as D
    // becomes "1.2346" at four.
    const Case cases[] = {
        {0.1957f, 0.404f, 0.02852f, NaN, "0.1957; 0.404; 0.02852"},
        {1.0f, 2.0f, 3.0f, 0.0f, "1.0; 2.0; 3.0; 0.0"}, // a D of zero is a D
        {0.232f, 0.41f, -0.021f, 0.00012f, "0.232; 0.41; -0.021; 0.0001"},
        {-1.5f, 0.0f, 1e6f, NaN, "-1.5; 0.0; 1000000.0"},
        {1.0f, 1.0f, 1.0f, 1.23456f, "1.0; 1.0; 1.0; 1.2346"},
        {0.1234567f, 1.0f, 1.0f, NaN, "0.123457; 1.0; 1.0"},
        {Inf, 1.0f, NaN, NaN, "ERR; 1.0; ERR"},
        {1.0f, 2.0f, 3.0f, -Inf, "1.0; 2.0; 3.0; ERR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszExpected);
        EXPECT_EQ(CEquationText::Format(c.fA, c.fB, c.fC, c.fD), c.pszExpected);
    }
}

// The two-number form shows only A and C, leaving out B and D. It is chosen only for
// SENSOR_TYPE_TEMPERATURE with the flag set; SENSOR_TYPE_TEMPERATURE_2 and moisture keep the full
// form.
TEST(EquationText, TwoNumberFormIsForTamletTemperatureSensorsOnly) {
    SENSORINFOSTRUCT sensor;
    sensor.bySensorType = SENSOR_TYPE_TEMPERATURE;
    sensor.fA = 0.5f;
    sensor.fB = 7.0f; // never shown in the two-number form
    sensor.fC = -3.0f;
    sensor.fD = 9.0f;
    EXPECT_EQ(CEquationText::FormatTwoNumber(0.5f, -3.0f), "0.5; -3.0");
    EXPECT_EQ(CEquationText::Format(sensor, true), "0.5; -3.0");
    EXPECT_EQ(CEquationText::Format(sensor, false), "0.5; 7.0; -3.0; 9.0");

    EXPECT_TRUE(CEquationText::UsesTwoNumberForm(SENSOR_TYPE_TEMPERATURE, true));
    EXPECT_FALSE(CEquationText::UsesTwoNumberForm(SENSOR_TYPE_TEMPERATURE, false));
    EXPECT_FALSE(CEquationText::UsesTwoNumberForm(SENSOR_TYPE_TEMPERATURE_2, true));
    EXPECT_FALSE(CEquationText::UsesTwoNumberForm(SENSOR_TYPE_MOISTURE, true));
}

// Parse splits on ';' and reads each token with the leading-number scanner. It stores at most four
// values in text order and returns the token count capped at four. Slots it does not reach stay
// NaN, and a token with no number reads as 0.
TEST(EquationText, ParsesSemicolonSeparatedNumbersInTextOrder) {
    struct Case {
        const char* pszText;
        int nCount;
        float fA, fB, fC, fD; // NaN where not reached
    };
    // "1 2;3" gives two values because reading the first token stops at the blank and drops " 2".
    // "1;2;" counts an empty third token, which reads as 0.
    const Case cases[] = {
        {"0.1957;0.404;0.02852", 3, 0.1957f, 0.404f, 0.02852f, NaN},
        {"1;2;", 3, 1.0f, 2.0f, 0.0f, NaN},       // trailing ';' adds a zero
        {"1;2;3;4;5", 4, 1.0f, 2.0f, 3.0f, 4.0f}, // the fifth is dropped
        {"1;2;3;", 4, 1.0f, 2.0f, 3.0f, 0.0f},
        {"", 1, 0.0f, NaN, NaN, NaN}, // an empty text is one token
        {"7", 1, 7.0f, NaN, NaN, NaN},
        {"  -1.5 ; +2e1 ;3abc", 3, -1.5f, 20.0f, 3.0f, NaN},
        {"abc;;x", 3, 0.0f, 0.0f, 0.0f, NaN},  // no number reads as 0
        {"1 2;3", 2, 1.0f, 3.0f, NaN, NaN},    // reading stops at the blank
        {"1,5;2;3", 3, 1.0f, 2.0f, 3.0f, NaN}, // a comma is not a decimal point
        {"-0.021; 0.0001", 2, -0.021f, 0.0001f, NaN, NaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        EQUATIONSTRUCT values;
        EXPECT_EQ(CEquationText::Parse(c.pszText, values), c.nCount);
        const float afExpected[] = {c.fA, c.fB, c.fC, c.fD};
        const float afActual[] = {values.fA, values.fB, values.fC, values.fD};
        // NaN never compares equal to itself, so expected NaN slots are checked with isnan instead
        // of EXPECT_EQ.
        for (int i = 0; i < 4; ++i) {
            if (std::isnan(afExpected[i]))
                EXPECT_TRUE(std::isnan(afActual[i])) << "value " << i;
            else
                EXPECT_EQ(afActual[i], afExpected[i]) << "value " << i;
        }
    }
}

// Validate accepts the full form with three or more tokens, dropping any beyond four, and the
// two-number form with exactly two. Texts with an infinite, NaN or float-overflowing value are
// refused. On acceptance it writes the canonical Format text and clears the error; on refusal it
// returns one of the two fixed messages, chosen by form.
TEST(EquationText, ValidationRewritesAcceptedTextsAndRefusesOthersWithTheirMessage) {
    const char* const pszFull = "Invalid calibration equation:\nThe equation must contain 3 decimal numbers "
                                "separated by semicolons.\n(eg: 0.195700; 0.404000; 0.028520)";
    const char* const pszTemperature =
        "Invalid temperature calibration equation:\nThe equation must contain 2 "
        "decimal numbers separated by semicolons.";
    struct Case {
        const char* pszText;
        bool bTwoNumberForm;
        const char* pszRewritten; // null when refused
        const char* pszError;     // null when accepted
    };
    const Case cases[] = {
        {"0.1957;0.404;0.02852", false, "0.1957; 0.404; 0.02852", nullptr},
        {"1;2;", false, "1.0; 2.0; 0.0", nullptr},
        {"1;2;3;4;5", false, "1.0; 2.0; 3.0; 4.0", nullptr},
        {"1;2;3;0.00012", false, "1.0; 2.0; 3.0; 0.0001", nullptr},
        {"1;2;3;", false, "1.0; 2.0; 3.0; 0.0", nullptr},
        {" -0.5 ;1e-3; 2.000000", false, "-0.5; 0.001; 2.0", nullptr},
        {"1;2", false, nullptr, pszFull},
        {"", false, nullptr, pszFull},
        {"1;inf;3", false, nullptr, pszFull},   // would print as ERR and read back as 0
        {"1;2;3;nan", false, nullptr, pszFull}, // a typed NaN is not "no D"
        {"1e39;1;1", false, nullptr, pszFull},  // too large for the probe's float
        {"12.5;-0.3", true, "12.5; -0.3", nullptr},
        {"12.5;", true, "12.5; 0.0", nullptr},
        {"1;2;3", true, nullptr, pszTemperature},
        {"5", true, nullptr, pszTemperature},
        {"nan;1", true, nullptr, pszTemperature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.pszText << "\" two-number " << c.bTwoNumberForm);
        // The sentinels show that a refusal leaves the output string untouched and that an
        // acceptance actively sets the error pointer to null.
        std::string strRewritten = "unchanged";
        const char* pszError = "unset";
        const bool bAccepted = CEquationText::Validate(c.pszText, c.bTwoNumberForm, strRewritten, pszError);
        if (c.pszRewritten != nullptr) {
            EXPECT_TRUE(bAccepted);
            EXPECT_EQ(strRewritten, c.pszRewritten);
            EXPECT_EQ(pszError, nullptr);
        } else {
            EXPECT_FALSE(bAccepted);
            EXPECT_EQ(strRewritten, "unchanged");
            ASSERT_NE(pszError, nullptr);
            EXPECT_STREQ(pszError, c.pszError);
        }
    }
}

// Six decimals for A to C and four for D must be enough to read these coefficients back as
// identical floats; a NaN D writes no fourth number and so reads back as NaN.
TEST(EquationText, CoefficientsSurviveFormattingAndReadingBack) {
    const EQUATIONSTRUCT equations[] = {
        {0.1957f, 0.404f, 0.02852f, NaN},
        {0.1098f, 0.5148f, 0.2095f, 0.0f},
        {0.232f, 0.41f, -0.021f, -1.2345f},
        {-123456.5f, 1e-6f, 99999.0f, NaN},
    };
    for (const EQUATIONSTRUCT& e : equations) {
        const std::string strText = CEquationText::Format(e, false);
        SCOPED_TRACE(strText);
        const EQUATIONSTRUCT back = CEquationText::Coefficients(strText, false);
        EXPECT_EQ(back.fA, e.fA);
        EXPECT_EQ(back.fB, e.fB);
        EXPECT_EQ(back.fC, e.fC);
        if (std::isnan(e.fD))
            EXPECT_TRUE(std::isnan(back.fD));
        else
            EXPECT_EQ(back.fD, e.fD);
    }
}

// A two-number text puts its first number in A and its second in C, with B set to 1 and no D.
TEST(EquationText, TwoNumberTextStandsForAWithUnitBAndC) {
    const EQUATIONSTRUCT e = CEquationText::Coefficients("2.5; -1", true);
    EXPECT_EQ(e.fA, 2.5f);
    EXPECT_EQ(e.fB, 1.0f);
    EXPECT_EQ(e.fC, -1.0f);
    EXPECT_TRUE(std::isnan(e.fD));

    SENSORINFOSTRUCT sensor;
    sensor.fB = 8.0f;
    sensor.fD = 8.0f;
    // In the two-number form, ToSensor overwrites B with 1 and clears D even though the values
    // passed hold 8.
    CEquationText::ToSensor(EQUATIONSTRUCT{2.5f, 8.0f, -1.0f, 8.0f}, true, sensor);
    EXPECT_EQ(sensor.fA, 2.5f);
    EXPECT_EQ(sensor.fB, 1.0f);
    EXPECT_EQ(sensor.fC, -1.0f);
    EXPECT_FALSE(SensorHasD(sensor));

    // In the full form, ToSensor copies B and D as given.
    CEquationText::ToSensor(CEquationText::Coefficients("1;2;3;4", false), false, sensor);
    EXPECT_EQ(sensor.fB, 2.0f);
    EXPECT_EQ(sensor.fD, 4.0f);
}

// ---------------------------------------------------------------------------------------------
// Presets

TEST(CalibrationPresets, MenuOrderValuesAndDKept) {
    // The three presets are checked in menu order. Applying one replaces A, B and C and leaves D
    // as it was: a D of 0.5 survives, and a missing D stays missing.
    ASSERT_EQ(CALIBRATION_PRESETS.size(), 3u);
    const char* const apszTexts[] = {"Default Torvak Calibration", "ASIC Combined Soils Torvak",
                                     "Tamlet Combined Soils Torvak"};
    const char* const apszEquations[] = {"0.1957; 0.404; 0.02852", "0.1098; 0.5148; 0.2095",
                                         "0.232; 0.41; -0.021"};
    for (std::size_t i = 0; i < CALIBRATION_PRESETS.size(); ++i) {
        const CALIBRATIONPRESETSTRUCT& preset = CALIBRATION_PRESETS[i];
        EXPECT_STREQ(preset.pszMenuText, apszTexts[i]);

        EQUATIONSTRUCT withD = CEquationText::Coefficients("9; 9; 9; 0.5", false);
        ApplyCalibrationPreset(preset, withD);
        EXPECT_EQ(CEquationText::Format(withD, false), std::string(apszEquations[i]) + "; 0.5");

        EQUATIONSTRUCT withoutD = CEquationText::Coefficients("9; 9; 9", false);
        ApplyCalibrationPreset(preset, withoutD);
        EXPECT_EQ(CEquationText::Format(withoutD, false), apszEquations[i]);
    }
    // Only moisture sensors offer presets; salinity, temperature and humidity do not.
    EXPECT_TRUE(SensorKindOffersPresets(SENSOR_TYPE_MOISTURE));
    for (std::uint8_t byKind : {SENSOR_TYPE_SALINITY, SENSOR_TYPE_TEMPERATURE, SENSOR_TYPE_HUMIDITY})
        EXPECT_FALSE(SensorKindOffersPresets(byKind));
}

// ---------------------------------------------------------------------------------------------
// Count cells and the air-above-water rules

TEST(CountRule, TextClampedToAWordAndRewritten) {
    // CountText reads the leading integer, clamps it to the 16-bit range 0 to 65535, and returns
    // the result in canonical decimal form. A fraction is cut off, so "12.9" gives "12"; text
    // without a number gives "0"; and magnitudes far beyond the range saturate instead of failing.
    struct Case {
        const char* pszText;
        const char* pszExpected;
    };
    const Case cases[] = {
        {"70000", "65535"},
        {"-5", "0"},
        {"65535", "65535"},
        {"65536", "65535"},
        {"  123abc", "123"},
        {"+42", "42"},
        {"", "0"},
        {"abc", "0"},
        {"99999999999999999999999", "65535"},
        {"-99999999999999999999999", "0"},
        {"12.9", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        EXPECT_EQ(CNormalisationCheck::CountText(c.pszText), c.pszExpected);
    }
}

// Both checks flag water at or above air. They differ only for 0 and 0, an unnormalised sensor:
// writing allows it, but a read reports it. So (0, 5) fails both, while (5, 0) passes both.
TEST(CountRule, WaterAtOrAboveAir) {
    struct Case {
        int nAir, nWater;
        bool bFailsApply;     // writing refuses it
        bool bReportedByRead; // reported after a read, for a moisture sensor
    };
    const Case cases[] = {
        {2000, 100, false, false}, {100, 2000, true, true},
        {150, 150, true, true},    {0, 0, false, true}, // not normalised yet: writable, but reported
        {0, 5, true, true},        {5, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "air " << c.nAir << " water " << c.nWater);
        EXPECT_EQ(CNormalisationCheck::IsWaterNotBelowAirOnApply(c.nAir, c.nWater), c.bFailsApply);
        // Moisture and salinity behave alike here; the temperature line below shows that kinds
        // without counts are never reported.
        EXPECT_EQ(CNormalisationCheck::IsWaterNotBelowAirAfterRead(SENSOR_TYPE_MOISTURE, c.nAir, c.nWater),
                  c.bReportedByRead);
        EXPECT_EQ(CNormalisationCheck::IsWaterNotBelowAirAfterRead(SENSOR_TYPE_SALINITY, c.nAir, c.nWater),
                  c.bReportedByRead);
        // Kinds without counts always hold 0 and 0.
        EXPECT_FALSE(
            CNormalisationCheck::IsWaterNotBelowAirAfterRead(SENSOR_TYPE_TEMPERATURE, c.nAir, c.nWater));
    }
}

// ---------------------------------------------------------------------------------------------
// Range checks

class RangeChecks : public testing::Test {
protected:
    // The bounds are set up so that address 7 overrides every default, address 9 holds an all-zero
    // count entry, and address 11 has only an SF range of its own. Spans and SF ranges exist only
    // for moisture, so salinity has neither.
    RangeChecks() {
        CStartupOptions options;
        options.m_normalRanges.moistureDefault = {1000, 2000, 100, 200};
        options.m_normalRanges.salinityDefault = {3000, 4000, 0, 500}; // water range not set
        options.m_normalRanges.byAddress[7] = {5000, 6000, 300, 400};
        options.m_normalRanges.byAddress[9] = {}; // entry of zeros: overrides the default with "not set"
        options.m_normalSpans.moistureDefault = {500, 1900};
        options.m_normalSpans.byAddress[7] = {4000, 5900};
        options.m_sfRanges.moistureDefault = {1.05f, 1.2f};
        options.m_sfRanges.byAddress[11] = {3.0f, 10.0f / 3.0f};
        // The check is built from the three range tables of the options.
        m_check = CNormalisationCheck(options.m_normalRanges, options.m_normalSpans, options.m_sfRanges);
    }

    // "+" pass or "-" fail for air, water, span and scaled frequency.
    std::string Results(std::uint8_t byAddress, std::uint8_t byKind, int nAir, int nWater,
                        bool bStrict) const {
        // The results come out in the order air, water, span, SF, which differs from the field
        // order of SENSORRANGEFLAGSSTRUCT.
        std::string strResult;
        strResult += m_check.AirCheck(byAddress, byKind, nAir, nWater, bStrict) ? '+' : '-';
        strResult += m_check.WaterCheck(byAddress, byKind, nAir, nWater, bStrict) ? '+' : '-';
        strResult += m_check.SpanCheck(byAddress, byKind, nAir, nWater, bStrict) ? '+' : '-';
        strResult += m_check.ScaledFrequencyCheck(byAddress, byKind, nAir, nWater, bStrict) ? '+' : '-';
        return strResult;
    }

    CNormalisationCheck m_check;
};

TEST_F(RangeChecks, PerModeWithAddressEntriesOverridingDefaults) {
    struct Case {
        const char* pszName;
        std::uint8_t byAddress;
        std::uint8_t byKind;
        int nAir, nWater;
        const char* pszLenient; // air, water, span, SF
        const char* pszStrict;
    };
    // Span is air minus water, for example 1500 minus 150 gives 1350, inside 500 to 1900. SF 1.25
    // fits air 1000 and water 200 as 1000/(1000-200). In lenient mode an unset bound passes; in
    // strict mode it fails.
    const Case cases[] = {
        {"moisture inside every range", 1, SENSOR_TYPE_MOISTURE, 1500, 150, "++++", "++++"},
        {"moisture air too high, span too wide", 1, SENSOR_TYPE_MOISTURE, 2500, 150, "-+-+", "-+-+"},
        {"bounds are inclusive, SF 1.25 too high", 1, SENSOR_TYPE_MOISTURE, 1000, 200, "+++-", "+++-"},
        {"water equal to air", 1, SENSOR_TYPE_MOISTURE, 150, 150, "-+--", "-+--"},
        {"address entry admits what the default refuses", 7, SENSOR_TYPE_MOISTURE, 5500, 350, "++++", "++++"},
        {"address entry refuses what the default admits", 7, SENSOR_TYPE_MOISTURE, 1500, 150, "---+", "---+"},
        {"zero entry: counts unset, span and SF from defaults", 9, SENSOR_TYPE_MOISTURE, 1500, 150, "++++",
         "--++"},
        {"salinity: unset water, span and SF pass only leniently", 2, SENSOR_TYPE_SALINITY, 3500, 100, "++++",
         "+---"},
        {"salinity air outside its own default", 2, SENSOR_TYPE_SALINITY, 1500, 100, "-+++", "----"},
        {"SF in single precision: 10/3 equals the float bound", 11, SENSOR_TYPE_SALINITY, 10, 7, "-+++",
         "---+"},
        {"temperature has no range even with address entries", 7, SENSOR_TYPE_TEMPERATURE, 0, 0, "++++",
         "++++"},
        {"kind 3 has no range", 1, SENSOR_TYPE_TEMPERATURE_2, 0, 0, "++++", "++++"},
        {"humidity has no range", 1, SENSOR_TYPE_HUMIDITY, 65535, 0, "++++", "++++"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Results(c.byAddress, c.byKind, c.nAir, c.nWater, false), c.pszLenient);
        EXPECT_EQ(Results(c.byAddress, c.byKind, c.nAir, c.nWater, true), c.pszStrict);
    }
}

// RowFlags marks the checks that fail in lenient mode. Its fields are ordered air, span, water,
// SF: air 2500 with water 150 fails air and span (2350), giving {1, 1, 0, 0}.
TEST_F(RangeChecks, RowFlagsAreTheLenientChecksOfCountCarryingRows) {
    SENSORINFOSTRUCT sensor;
    sensor.bySensorType = SENSOR_TYPE_MOISTURE;
    sensor.byAddress = 1;
    sensor.wAirCount = 2500;
    sensor.wWaterCount = 150;
    EXPECT_EQ(m_check.RowFlags(sensor), (SENSORRANGEFLAGSSTRUCT{1, 1, 0, 0}));

    sensor.wAirCount = 1000;
    sensor.wWaterCount = 200;
    EXPECT_EQ(m_check.RowFlags(sensor), (SENSORRANGEFLAGSSTRUCT{0, 0, 0, 1}));

    // Unset bounds never flag a row on the page.
    EXPECT_EQ(m_check.RowFlags(9, SENSOR_TYPE_MOISTURE, 1500, 150), SENSORRANGEFLAGSSTRUCT{});
    EXPECT_EQ(m_check.RowFlags(7, SENSOR_TYPE_TEMPERATURE, 1, 1), SENSORRANGEFLAGSSTRUCT{});
}

// A configured SF range that is missed still refuses production, as with 1000 and 200, but
// moisture at address 9 and salinity at address 2 fail because count or span bounds are unset.
TEST_F(RangeChecks, ProductionNeedsConfiguredCountRangesButNotAnSFRange) {
    EXPECT_TRUE(m_check.PassesProductionCheck(1, SENSOR_TYPE_MOISTURE, 1500, 150));
    EXPECT_FALSE(m_check.PassesProductionCheck(1, SENSOR_TYPE_MOISTURE, 1000, 200)); // SF out of its range
    EXPECT_FALSE(m_check.PassesProductionCheck(9, SENSOR_TYPE_MOISTURE, 1500, 150)); // counts unset
    EXPECT_FALSE(m_check.PassesProductionCheck(2, SENSOR_TYPE_SALINITY, 3500, 100)); // water, span unset
    EXPECT_TRUE(m_check.PassesProductionCheck(7, SENSOR_TYPE_TEMPERATURE, 0, 0));
}

// With no bounds configured, every count check passes in lenient mode and fails in strict mode.
// Row flags stay clear even when water is above air, because that rule is not part of the range
// flags. Production refuses count sensors but accepts kinds without counts.
TEST(RangeChecksUnconfigured, PageAcceptsEverythingProductionRefusesEveryCountSensor) {
    const CNormalisationCheck check;
    for (std::uint8_t byKind : {SENSOR_TYPE_MOISTURE, SENSOR_TYPE_SALINITY}) {
        SCOPED_TRACE(int(byKind));
        for (bool bStrict : {false, true}) {
            EXPECT_EQ(check.AirCheck(1, byKind, 2000, 100, bStrict), !bStrict);
            EXPECT_EQ(check.WaterCheck(1, byKind, 2000, 100, bStrict), !bStrict);
            EXPECT_EQ(check.SpanCheck(1, byKind, 2000, 100, bStrict), !bStrict);
            EXPECT_EQ(check.ScaledFrequencyCheck(1, byKind, 2000, 100, bStrict), !bStrict);
        }
        EXPECT_EQ(check.RowFlags(1, byKind, 100, 2000), SENSORRANGEFLAGSSTRUCT{}); // even water above air
        EXPECT_FALSE(check.PassesProductionCheck(1, byKind, 2000, 100));
    }
    EXPECT_TRUE(check.PassesProductionCheck(1, SENSOR_TYPE_TEMPERATURE, 0, 0));
    EXPECT_TRUE(check.PassesProductionCheck(1, SENSOR_TYPE_HUMIDITY, 0, 0));
}

// FirstRangeQuestion looks at rows in order and lets the first row with any flag decide: COUNTS if
// its air, span or water flag is set, otherwise SF. For example {none, span, sf} gives COUNTS
// because the span row comes before the SF-only row. No flagged row gives NONE, which has no
// question text.
TEST(RangeQuestion, FirstFlaggedRowDecides) {
    const SENSORRANGEFLAGSSTRUCT none{};
    const SENSORRANGEFLAGSSTRUCT sf{0, 0, 0, 1};
    const SENSORRANGEFLAGSSTRUCT air{1, 0, 0, 0};
    const SENSORRANGEFLAGSSTRUCT span{0, 1, 0, 1};
    const SENSORRANGEFLAGSSTRUCT water{0, 0, 1, 0};
    struct Case {
        std::vector<SENSORRANGEFLAGSSTRUCT> rows;
        ERangeQuestion eExpected;
    };
    const Case cases[] = {
        {{}, RANGE_QUESTION_NONE},
        {{none, none}, RANGE_QUESTION_NONE},
        {{none, sf, air}, RANGE_QUESTION_SF},
        {{none, span, sf}, RANGE_QUESTION_COUNTS},
        {{water}, RANGE_QUESTION_COUNTS},
        {{air}, RANGE_QUESTION_COUNTS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNormalisationCheck::FirstRangeQuestion(c.rows), c.eExpected);

    EXPECT_STREQ(CNormalisationCheck::RangeQuestionText(RANGE_QUESTION_COUNTS),
                 "Air or water counts are outside expected ranges!\nContinue with these values?");
    EXPECT_STREQ(CNormalisationCheck::RangeQuestionText(RANGE_QUESTION_SF),
                 "Air and water counts cause a SF range error!\nContinue with these values?");
    EXPECT_EQ(CNormalisationCheck::RangeQuestionText(RANGE_QUESTION_NONE), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Locale independence: a Qt program runs with the C library locale taken from the environment.

class DecimalCommaLocale : public testing::Test {
protected:
    // SetUp tries installed locale names and keeps the first in which printf actually writes 0.5
    // as "0,5", since a name can load and still use a point.
    void SetUp() override {
        // A copy is kept because the string setlocale returns can be overwritten by later
        // setlocale calls.
        m_strSaved = std::setlocale(LC_ALL, nullptr);
        for (const char* pszName :
             {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, pszName) == nullptr)
                continue;
            char szProbe[16];
            std::snprintf(szProbe, sizeof szProbe, "%.1f", 0.5);
            if (std::string(szProbe) == "0,5")
                return;
        }
        // None installed: build one into a private folder (needs the locale sources of "locales").
        const std::string strDir = testing::TempDir() + "vendrix-locales";
        // localedef compiles the de_DE.UTF-8 locale into the temporary folder, and its output is
        // discarded.
        const std::string strCommand = "mkdir -p '" + strDir + "' && localedef -i de_DE -f UTF-8 '" + strDir +
                                       "/de_DE.UTF-8' >/dev/null 2>&1";
        // localedef exits with 1 when it only warned; the locale is written all the same.
        const int nStatus = std::system(strCommand.c_str());
        // std::system returns a wait status, in which exit code 1 is encoded as 256, so only exit
        // codes 0 and 1 are accepted.
        if (nStatus == 0 || nStatus == 256) {
            ::setenv("LOCPATH", strDir.c_str(), 1);
            if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
                char szProbe[16];
                std::snprintf(szProbe, sizeof szProbe, "%.1f", 0.5);
                if (std::string(szProbe) == "0,5")
                    return;
            }
        }
        // The saved locale is restored before skipping so that later tests do not run under a
        // partly changed locale.
        std::setlocale(LC_ALL, m_strSaved.c_str());
        GTEST_SKIP() << "no decimal-comma locale installed or buildable";
    }
    // Restoring the locale after each test keeps the decimal comma from leaking into other tests
    // in the same process.
    void TearDown() override { std::setlocale(LC_ALL, m_strSaved.c_str()); }

    std::string m_strSaved;
};

// With a decimal-comma locale active, formatting still writes points and parsing still reads
// points, so texts are identical to those in the C locale.
TEST_F(DecimalCommaLocale, TextsAreTheSameAsInTheCLocale) {
    EXPECT_EQ(CEquationText::Format(0.1957f, 0.404f, 0.02852f, 0.00012f), "0.1957; 0.404; 0.02852; 0.0001");
    EXPECT_EQ(CNumberText::FormatTrimmed(1234.5, 3), "1234.5");

    const EQUATIONSTRUCT e = CEquationText::Coefficients("0.5;1.25;-2.75;0.125", false);
    EXPECT_EQ(e.fA, 0.5f);
    EXPECT_EQ(e.fB, 1.25f);
    EXPECT_EQ(e.fC, -2.75f);
    EXPECT_EQ(e.fD, 0.125f);

    // A comma stays a separator of nothing: "0,5" reads as 0, as in the C locale.
    EQUATIONSTRUCT comma;
    EXPECT_EQ(CEquationText::Parse("0,5;1;2", comma), 3);
    EXPECT_EQ(comma.fA, 0.0f);

    std::string strRewritten;
    const char* pszError = nullptr;
    ASSERT_TRUE(CEquationText::Validate("0.1957;0.404;0.02852", false, strRewritten, pszError));
    EXPECT_EQ(strRewritten, "0.1957; 0.404; 0.02852");
}

} // namespace
