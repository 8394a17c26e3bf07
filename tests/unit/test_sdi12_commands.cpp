// SDI-12 command texts and the checks on their answers. The field widths are fixed, so a wrong
// character count or a misplaced digit is a fault a probe would act on.

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdi12/CSdi12Commands.h"

namespace {

using C = CSdi12Commands;
// Marks an absent coefficient; a float NaN never equals itself, so the checks below compare it
// with std::isnan.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Builds an equation in one call. D, salinity D and depth default to NaN, so a three-argument call
// gives the three-coefficient form.
SDI12EQUATIONSTRUCT Equation(float fA, float fB, float fC, float fD = NaN, float fSalinityD = NaN,
                             float fDepth = NaN) {
    SDI12EQUATIONSTRUCT equation;
    equation.fA = fA;
    equation.fB = fB;
    equation.fC = fC;
    equation.fD = fD;
    equation.fSalinityD = fSalinityD;
    equation.fDepth = fDepth;
    return equation;
}

// Compares with NaN equal to NaN: an absent coefficient must stay absent.
void ExpectSame(float fExpected, float fActual, const std::string& strWhat) {
    // EXPECT_FLOAT_EQ fails on NaN against NaN, so an expected NaN is checked on its own and the
    // actual value is printed when the check fails.
    if (std::isnan(fExpected)) {
        EXPECT_TRUE(std::isnan(fActual)) << strWhat << ": " << fActual;
    } else {
        EXPECT_FLOAT_EQ(fExpected, fActual) << strWhat;
    }
}

// Checks all six fields, and adds the field's name to each message so a failure shows which
// coefficient differs.
void ExpectSameEquation(const SDI12EQUATIONSTRUCT& expected, const SDI12EQUATIONSTRUCT& actual,
                        const std::string& strWhat) {
    ExpectSame(expected.fA, actual.fA, strWhat + " A");
    ExpectSame(expected.fB, actual.fB, strWhat + " B");
    ExpectSame(expected.fC, actual.fC, strWhat + " C");
    ExpectSame(expected.fD, actual.fD, strWhat + " D");
    ExpectSame(expected.fSalinityD, actual.fSalinityD, strWhat + " salinity D");
    ExpectSame(expected.fDepth, actual.fDepth, strWhat + " depth");
}

} // namespace

// Each accepted text is nine characters: the sign, then digits and a point filling the rest.
// Example: 99.9999999f is stored as the float 100.0, so it prints as "+100.0000". A value whose
// integer part cannot fit in eight digits gives nullopt instead of a cut text.
TEST(Sdi12Commands, CoefficientFormat) {
    const struct {
        float fValue;
        std::optional<std::string> expected;
    } cases[] = {
        {0.5f, "+0.500000"},
        {123.456f, "+123.4560"}, // cut to nine characters, not rounded
        {-2.5f, "-2.500000"},
        {0.0f, "+0.000000"},
        {-0.0f, "+0.000000"},       // not below zero
        {-0.0000001f, "-0.000000"}, // below zero, even though it prints as zero
        {0.1f, "+0.100000"},        // the float's binary excess must not show
        {99.9999999f, "+100.0000"},
        {12345678.0f, "+12345678"}, // eight integer digits still fit
        {-1234567.5f, "-1234567."},
        {100000000.0f, std::nullopt}, // the integer part would be cut
        {-3.0e9f, std::nullopt},
        {NaN, std::nullopt},
        {std::numeric_limits<float>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        // The float is streamed on failure, so the failing case can be told apart without an
        // index.
        EXPECT_EQ(C::FormatCoefficient(c.fValue), c.expected) << c.fValue;
    }
}

// ParseValues appends to the vector: 42 stays in front. Each value starts at its own sign, and
// "+3." and "+.5" are accepted. "-0" compares equal to 0.0f, since == treats the two zeros as the
// same.
TEST(Sdi12Commands, ValuesStartAtTheirSign) {
    std::vector<float> values{42.0f};
    ASSERT_TRUE(C::ParseValues("+1.5-2.25+.5+3.-0+12345678", values));
    EXPECT_EQ(values, (std::vector<float>{42.0f, 1.5f, -2.25f, 0.5f, 3.0f, 0.0f, 12345678.0f}));

    values.clear();
    // An empty text is a success that appends nothing.
    EXPECT_TRUE(C::ParseValues("", values));
    EXPECT_TRUE(values.empty());

    for (const char* szBad : {"1.5", "+", "+1.5-", "+1e5", "+nan", "+inf", "+1.2.3", "+1,5", "+ 1", "+1 ",
                              "+.", "+1+2x", "+1e40" /* would overflow a float */}) {
        std::vector<float> untouched{7.0f};
        EXPECT_FALSE(C::ParseValues(szBad, untouched)) << szBad;
        EXPECT_EQ(untouched, std::vector<float>{7.0f}) << szBad;
    }
    std::vector<float> huge;
    // "+1" followed by forty zeros is 1e40, above the largest float, so it is refused even though
    // it contains only digits.
    EXPECT_FALSE(C::ParseValues("+1" + std::string(40, '0'), huge));
}

// Numeric fields are zero-padded to fixed widths. In "0XA010012365535" the index 1 becomes "01",
// and the counts 123 and 65535 become "00123" and "65535". The group ID is twelve upper-case hex
// digits, and a measurement index of -1 leaves the digit out.
TEST(Sdi12Commands, CommandTexts) {
    const struct {
        std::optional<std::string> actual;
        const char* szExpected;
    } cases[] = {
        {C::AddressQuery(), "?!"},
        {C::Identification('0'), "0I!"},
        {C::QAString('z'), "zXQ!"},
        {C::Acknowledge('3'), "3!"},
        {C::MeasureCounts('0', C::COUNTS_AIR), "0XA!"},
        {C::MeasureCounts('0', C::COUNTS_WATER), "0XW!"},
        {C::ChangeAddress('0', 'B'), "0AB!"},
        {C::SetProbeType('0', 'S', "TL012345"), "0XPSTL012345!"},
        {C::SetProbeType('1', 'M', "TL0-9 8"), "1XPMTL0-9 8!"},
        {C::ReadCounts('0', C::COUNTS_AIR, 1), "0XA01!"},
        {C::ReadCounts('a', C::COUNTS_WATER, 12), "aXW12!"},
        {C::WriteCounts('0', C::COUNTS_AIR, 1, 123, 65535), "0XA010012365535!"},
        {C::WriteCounts('0', C::COUNTS_WATER, 99, 0, 7), "0XW990000000007!"},
        {C::ReadEquation('0', 3), "0XE03!"},
        {C::ReadTemperature('0', 10), "0XT10!"},
        {C::WriteTemperature('0', 1, 1.0f, -2.5f), "0XT01+1.000000-2.500000!"},
        {C::StartMeasurement('0', -1), "0C!"},
        {C::StartMeasurement('0', 0), "0C0!"},
        {C::StartMeasurement('5', 9), "5C9!"},
        {C::SendData('0', 0), "0D0!"},
        {C::SendData('0', 9), "0D9!"},
        {C::SetGroupId('0', 0xABCD), "0XG00000000ABCD!"},
        {C::SetGroupId('0', 0xFFFFFFFFFFFFull), "0XGFFFFFFFFFFFF!"},
    };
    for (const auto& c : cases) {
        // Both sides are optionals, so a refused command (nullopt) fails here instead of being
        // dereferenced.
        EXPECT_EQ(c.actual, std::optional<std::string>(c.szExpected));
    }
}

TEST(Sdi12Commands, ArgumentsThatWouldShiftFieldsAreRefused) {
    // Each argument is out of its range or would put a character that ends or shifts the command
    // into a fixed field. Indexes run 0 to 99, measurement and data numbers 0 to 9, and group IDs
    // fit twelve hex digits.
    const std::optional<std::string> refused[] = {
        C::ChangeAddress('0', '*'),
        C::ChangeAddress('0', '\0'),
        C::SetProbeType('0', 'X', "TL012345"),
        C::SetProbeType('0', 'S', "TL0!2345"), // "!" would end the command early
        C::SetProbeType('0', 'S', "TL\r012345"),
        C::ReadCounts('0', C::COUNTS_AIR, 100),
        C::ReadCounts('0', C::COUNTS_AIR, -1),
        C::WriteCounts('0', C::COUNTS_WATER, 100, 1, 2),
        C::ReadEquation('0', 100),
        C::WriteEquation('0', 1, Equation(NaN, 1.0f, 0.0f)),          // A, B and C are always sent
        C::WriteEquation('0', 1, Equation(1.0f, 2.0f, 3.0f, 1.0e9f)), // would be cut to a wrong value
        C::WriteTemperature('0', 1, 1.0f, NaN),
        C::StartMeasurement('0', 10),
        C::SendData('0', 10),
        C::SetGroupId('0', 0x1000000000000ull), // thirteen digits
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        // The array holds only the results, so the case index names the failure, and value_or
        // prints the text that was wrongly built.
        EXPECT_EQ(refused[i], std::nullopt) << "case " << i << ": " << refused[i].value_or("");
    }
}

// The probe reads back 3, 5 or 6 values, so an equation is written in one of those forms, and
// what is written must read back as the same equation (an absent D of a pair comes back as 0).
TEST(Sdi12Commands, EquationFormsReadBackAsWritten) {
    // Each case gives the equation written, the exact command text, and what ParseEquation must
    // return from an answer built out of that text.
    const struct {
        SDI12EQUATIONSTRUCT equation;
        const char* szCommand;
        SDI12EQUATIONSTRUCT readBack;
    } cases[] = {
        {Equation(0.5f, -2.5f, 123.456f), "0XE01+0.500000-2.500000+123.4560!",
         Equation(0.5f, -2.5f, 123.456f)},
        {Equation(1, 2, 3, 4, 5), "0XE01+1.000000+2.000000+3.000000+4.000000+5.000000!",
         Equation(1, 2, 3, 4, 5)},
        {Equation(1, 2, 3, 4, 5, 15), "0XE01+1.000000+2.000000+3.000000+4.000000+5.000000+15.00000!",
         Equation(1, 2, 3, 4, 5, 15)},
        {Equation(1, 2, 3, 4), "0XE01+1.000000+2.000000+3.000000+4.000000+0.000000!",
         Equation(1, 2, 3, 4, 0)},
        {Equation(1, 2, 3, NaN, -0.25f), "0XE01+1.000000+2.000000+3.000000+0.000000-0.250000!",
         Equation(1, 2, 3, 0, -0.25f)},
        {Equation(1, 2, 3, NaN, NaN, 25), "0XE01+1.000000+2.000000+3.000000+0.000000+0.000000+25.00000!",
         Equation(1, 2, 3, 0, 0, 25)},
    };
    for (const auto& c : cases) {
        // Only the first case needs more than the default precision: 123.456 is cut to
        // "+123.4560".
        const auto strCommand = C::WriteEquation('0', 1, c.equation);
        ASSERT_TRUE(strCommand.has_value()) << c.szCommand;
        EXPECT_EQ(*strCommand, c.szCommand);
        // The probe answers a read with the address, the index and the same fields.
        const std::string strAnswer = "001" + strCommand->substr(5, strCommand->size() - 6);
        SDI12EQUATIONSTRUCT readBack;
        // ParseEquation gets the address and index it expects, so the built answer must match both
        // to be accepted.
        ASSERT_TRUE(C::ParseEquation(strAnswer, '0', 1, readBack)) << strAnswer;
        ExpectSameEquation(c.readBack, readBack, c.szCommand);
    }
}

// A line that cannot answer the command is the late rest of an earlier answer: read past, not
// failed on. Whether a line that can is right stays with the answer checks.
TEST(Sdi12Commands, ALineBelongsToTheCommandOnlyFromItsProbeAndInItsForm) {
    // "?!" accepts any line, even an empty one. "0A5!" takes only a line from the new address 5. A
    // data line must begin with the probe's address. A line that fits the command's form is
    // counted as belonging even if its values would later be rejected.
    const struct {
        const char* szCommand;
        const char* szAnswer;
        bool bBelongs;
    } cases[] = {
        {"?!", "7", true},         {"?!", "", true},           {"0A5!", "5", true},
        {"0A5!", "0", false},      {"0I!", "013TORVAK", true}, {"0I!", "113TORVAK", false},
        {"0D0!", "0+1.5-2", true}, {"0D0!", "0", true},        {"0D0!", "0.5-3", false},
        {"0D0!", ".25-3", false},  {"0D0!", "+2.25", false},   {"0C!", "00003", true},
        {"0C9!", "0000", true},    {"0C!", "0+3", false},      {"0XE02!", "003+1+2+3", true},
        {"0XA01!", "", false},
    };
    for (const auto& c : cases) {
        // Both the command and the answer are printed, because a single command text appears in
        // several cases.
        EXPECT_EQ(C::AnswerBelongs(c.szCommand, c.szAnswer), c.bBelongs) << c.szCommand << " " << c.szAnswer;
    }
}

// An address answer is one address character and nothing else. When it is refused, cAddress keeps
// the '?' it was seeded with.
TEST(Sdi12Commands, AddressAnswers) {
    const struct {
        const char* szAnswer;
        bool bOk;
        char cAddress;
    } cases[] = {
        {"0", true, '0'}, {"a", true, 'a'},  {"Z", true, 'Z'},  {"01", false, '?'},
        {"", false, '?'}, {"*", false, '?'}, {" ", false, '?'},
    };
    for (const auto& c : cases) {
        char cAddress = '?';
        EXPECT_EQ(C::ParseAddressAnswer(c.szAnswer, cAddress), c.bOk) << c.szAnswer;
        EXPECT_EQ(cAddress, c.cAddress) << c.szAnswer;
    }
    EXPECT_TRUE(C::CheckChangeAddressAnswer("5", '5'));
    EXPECT_FALSE(C::CheckChangeAddressAnswer("0", '5'));
    // The length-2 string keeps the trailing NUL byte, so the answer is two characters and is
    // refused.
    EXPECT_FALSE(C::CheckChangeAddressAnswer(std::string("5\0", 2), '5')); // a byte lost to a parity error
    EXPECT_FALSE(C::CheckChangeAddressAnswer(std::string("55"), '5'));
}

// The type is taken from the text after "013" with trailing spaces removed. In the third case
// fourteen serial digits are sent and thirteen are kept. Version bytes from another vendor stay as
// the characters sent. An answer shorter than twenty characters is refused.
TEST(Sdi12Commands, Identification) {
    const struct {
        const char* szAnswer;
        bool bOk;
        const char* szType;
        std::array<std::uint8_t, 3> abyVersion;
        const char* szSerial;
    } cases[] = {
        {"013TORVAK  Tml-06A1zSN-0042", true, "TORVAK  Tml-06", {10, 1, 61}, "SN-0042"},
        {"013TORVAK  TL    100", true, "TORVAK  TL", {1, 0, 0}, ""},
        {"013TORVAK  XKRU  9#Z12345678901234", true, "TORVAK  XKRU", {9, 255, 35}, "1234567890123"},
        {"013ACME    MODEL1A2-X", true, "ACME    MODEL1", {'A', '2', '-'}, "X"}, // other vendors: as sent
        {"013TORVAK  TL    10", false, "", {}, ""},                              // 19 characters
        {"113TORVAK  TL    100", false, "", {}, ""},                             // another address
    };
    for (const auto& c : cases) {
        SDI12IDENTIFICATIONSTRUCT identification;
        // Seeded so that a refused answer is shown to leave the struct untouched.
        identification.strType = "unchanged";
        ASSERT_EQ(C::ParseIdentification(c.szAnswer, '0', identification), c.bOk) << c.szAnswer;
        if (!c.bOk) {
            EXPECT_EQ(identification.strType, "unchanged");
            continue;
        }
        EXPECT_EQ(identification.strType, c.szType);
        EXPECT_EQ(identification.abyVersion, c.abyVersion) << c.szAnswer;
        EXPECT_EQ(identification.strSerialNumber, c.szSerial);
    }
}

TEST(Sdi12Commands, QAStringAndProbeType) {
    std::string strQA = "x";
    // After the address, the QA string is kept only up to the twelve characters shown. The
    // trailing "XYZ" is dropped.
    EXPECT_TRUE(C::ParseQAString("0QA-PASS-2024XYZ", '0', strQA));
    EXPECT_EQ(strQA, "QA-PASS-2024");
    // An answer that is only the address is accepted and gives an empty string.
    EXPECT_TRUE(C::ParseQAString("0", '0', strQA));
    EXPECT_EQ(strQA, ""); // an untested probe
    EXPECT_FALSE(C::ParseQAString("1QA", '0', strQA));
    EXPECT_FALSE(C::ParseQAString("", '0', strQA));

    // The answer must be exactly the address followed by the type letter: an extra character or a
    // different address is refused.
    EXPECT_TRUE(C::CheckProbeTypeAnswer("0S", '0', 'S'));
    EXPECT_FALSE(C::CheckProbeTypeAnswer("0M", '0', 'S'));
    EXPECT_FALSE(C::CheckProbeTypeAnswer("0S1", '0', 'S'));
    EXPECT_FALSE(C::CheckProbeTypeAnswer("1S", '0', 'S'));
}

// A full answer is thirteen characters: address, a two-digit index, then five-digit moisture and
// salinity counts. Eight characters mean the level has no salinity count, which bHasSalinity
// reports. 65536 is refused because it does not fit in 16 bits.
TEST(Sdi12Commands, CountsAnswers) {
    const struct {
        const char* szAnswer;
        bool bOk;
        std::uint16_t wMoisture;
        std::uint16_t wSalinity;
        bool bHasSalinity;
    } cases[] = {
        {"0010123465535", true, 1234, 65535, true},
        {"00101234", true, 1234, 0, false}, // a level without salinity sensor
        {"0010000000000", true, 0, 0, true},
        {"0020123465535", false, 0, 0, false},  // another level's counts
        {"1010123465535", false, 0, 0, false},  // another probe
        {"001012346553", false, 0, 0, false},   // 12 characters
        {"00101234655350", false, 0, 0, false}, // 14 characters
        {"0010123465536", false, 0, 0, false},  // not a 16-bit count
        {"001 123465535", false, 0, 0, false},
        {"00101234+6553", false, 0, 0, false},
        {"0010123", false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SDI12COUNTSSTRUCT counts;
        // Set to 7 so each refused answer can be checked to leave the counts unchanged.
        counts.wMoisture = 7;
        ASSERT_EQ(C::ParseCounts(c.szAnswer, '0', 1, counts), c.bOk) << c.szAnswer;
        if (c.bOk) {
            EXPECT_EQ(counts.wMoisture, c.wMoisture) << c.szAnswer;
            EXPECT_EQ(counts.wSalinity, c.wSalinity) << c.szAnswer;
            EXPECT_EQ(counts.bHasSalinity, c.bHasSalinity) << c.szAnswer;
        } else {
            EXPECT_EQ(counts.wMoisture, 7) << c.szAnswer;
        }
    }
}

TEST(Sdi12Commands, ShortAnswers) {
    // Write acknowledgements: exactly the address and the index.
    EXPECT_TRUE(C::CheckWriteAnswer("012", '0', 12));
    for (const char* szBad : {"0120", "011", "112", "01", ""}) {
        EXPECT_FALSE(C::CheckWriteAnswer(szBad, '0', 12)) << szBad;
    }
    // Measure-counts: the address and a positive number.
    EXPECT_TRUE(C::CheckMeasureCountsAnswer("0005", '0'));
    EXPECT_TRUE(C::CheckMeasureCountsAnswer("012", '0'));
    for (const char* szBad : {"0000", "0", "0x5", "0+5", "1005", "05 "}) {
        EXPECT_FALSE(C::CheckMeasureCountsAnswer(szBad, '0')) << szBad;
    }
    // Start measurement: "atttnn".
    SDI12MEASUREMENTSTRUCT measurement;
    // "012306" splits as address 0, three digits of seconds (123) and two digits of value count
    // (06).
    ASSERT_TRUE(C::ParseMeasurement("012306", '0', measurement));
    EXPECT_EQ(measurement.nSeconds, 123);
    EXPECT_EQ(measurement.nValues, 6);
    for (const char* szBad : {"01230", "0123066", "1123 06", "0a2306", "1123066", "112306"}) {
        EXPECT_FALSE(C::ParseMeasurement(szBad, '0', measurement)) << szBad;
    }
    // The refused answers left the earlier result in place.
    EXPECT_EQ(measurement.nSeconds, 123);
    // Group ID: "attt".
    int nSeconds = -1;
    // "0015" is the address followed by three digits of seconds, so the result is 15. Three or
    // five characters are refused.
    ASSERT_TRUE(C::ParseGroupIdAnswer("0015", '0', nSeconds));
    EXPECT_EQ(nSeconds, 15);
    for (const char* szBad : {"001", "00015", "00a5", "1015"}) {
        EXPECT_FALSE(C::ParseGroupIdAnswer(szBad, '0', nSeconds)) << szBad;
    }
}

// Only three, five or six values are accepted after "001". Four is refused because the fourth
// would be a D without its salinity D, and two or seven values are refused as well.
TEST(Sdi12Commands, EquationAndTemperatureAnswers) {
    const struct {
        const char* szAnswer;
        bool bOk;
        SDI12EQUATIONSTRUCT expected;
    } cases[] = {
        {"001+1.5-2.25+0.125", true, Equation(1.5f, -2.25f, 0.125f)},
        {"001+1-2+3+4+5", true, Equation(1, -2, 3, 4, 5)},
        {"001+1-2+3+4+5+10.5", true, Equation(1, -2, 3, 4, 5, 10.5f)},
        {"001+1-2+3+4", false, {}}, // a D without its pair
        {"001+1-2", false, {}},
        {"001+1-2+3+4+5+6+7", false, {}},
        {"001", false, {}},
        {"002+1-2+3", false, {}},
        {"101+1-2+3", false, {}},
        {"001 +1-2+3", false, {}},
        {"001+1-2+3x", false, {}},
    };
    for (const auto& c : cases) {
        // Seeded with 9s so that a refused answer is shown to leave every field as it was.
        SDI12EQUATIONSTRUCT equation = Equation(9, 9, 9, 9, 9, 9);
        ASSERT_EQ(C::ParseEquation(c.szAnswer, '0', 1, equation), c.bOk) << c.szAnswer;
        ExpectSameEquation(c.bOk ? c.expected : Equation(9, 9, 9, 9, 9, 9), equation, c.szAnswer);
    }

    float fFirst = 0.0f;
    float fSecond = 0.0f;
    // A temperature answer carries exactly two values, after the address and the index "03".
    ASSERT_TRUE(C::ParseTemperature("003+0.1-40.5", '0', 3, fFirst, fSecond));
    EXPECT_FLOAT_EQ(fFirst, 0.1f);
    EXPECT_FLOAT_EQ(fSecond, -40.5f);
    for (const char* szBad : {"003+0.1", "003+0.1-40.5+1", "004+0.1-40.5", "003"}) {
        EXPECT_FALSE(C::ParseTemperature(szBad, '0', 3, fFirst, fSecond)) << szBad;
    }
}

TEST(Sdi12Commands, DataAnswersAppend) {
    std::vector<float> values;
    // Each call appends, so two answers give three values in order.
    ASSERT_TRUE(C::ParseData("0+1.5-2", '0', values));
    ASSERT_TRUE(C::ParseData("0+3", '0', values));
    EXPECT_EQ(values, (std::vector<float>{1.5f, -2.0f, 3.0f}));
    // Unlike AnswerBelongs, ParseData refuses a bare address, and it refuses a value that does not
    // start with a sign.
    for (const char* szBad : {"0", "", "1+1", "0 1.5", "01.5", "0+1.5;"}) {
        EXPECT_FALSE(C::ParseData(szBad, '0', values)) << szBad;
    }
    // The refused answers appended nothing, so the three earlier values remain.
    EXPECT_EQ(values.size(), 3u);
}
