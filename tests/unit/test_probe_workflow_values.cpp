// What the read workflow derives for the window: the sample origin text of the logger record and
// the battery warning after the power values were read.

#include "controller/CProbeWorkflows.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

ZELP2DATETIMESTRUCT At(std::uint16_t wYear, std::uint8_t byMonth, std::uint8_t byDay, std::uint8_t byHour = 0,
                       std::uint8_t byMinute = 0, std::uint8_t bySecond = 0) {
    return ZELP2DATETIMESTRUCT{wYear, byMonth, byDay, byHour, byMinute, bySecond};
}

struct ORIGINCASESTRUCT {
    ZELP2DATETIMESTRUCT origin;
    const char* szText; // nullptr: not a valid origin
};

TEST(SampleOrigin, TextOnlyForADateThatExists) {
    const ORIGINCASESTRUCT cases[] = {
        {At(2024, 1, 1), "01-Jan-2024_00:00:00"},
        {At(2024, 2, 29, 23, 59, 59), "29-Feb-2024_23:59:59"},
        {At(2031, 12, 7, 6, 5, 4), "07-Dec-2031_06:05:04"},
        {At(2023, 2, 29), nullptr},                          // no such day
        {At(0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF), nullptr}, // the probe's "none"
        {At(2024, 0, 1), nullptr},
        {At(2024, 13, 1), nullptr},
        {At(2024, 6, 1, 24, 0, 0), nullptr},
        {At(2024, 6, 1, 12, 60, 0), nullptr},
    };
    for (const ORIGINCASESTRUCT& testCase : cases) {
        std::string strText = "stale";
        const bool bValid = CProbeWorkflows::SampleOriginText(testCase.origin, strText);
        EXPECT_EQ(bValid, testCase.szText != nullptr)
            << testCase.origin.wYear << "-" << int{testCase.origin.byMonth};
        EXPECT_EQ(strText, testCase.szText != nullptr ? testCase.szText : "");
    }
}

TEST(SampleOrigin, TextReadsBackWithUnderscoreOrBlank) {
    for (const char* szText : {"29-Feb-2024_23:59:59", "29-feb-2024 23:59:59"}) {
        ZELP2DATETIMESTRUCT origin;
        ASSERT_TRUE(CProbeWorkflows::SampleOriginFromText(szText, origin)) << szText;
        EXPECT_EQ(origin, At(2024, 2, 29, 23, 59, 59));
    }
    const ZELP2DATETIMESTRUCT untouched = At(2000, 1, 1);
    for (const char* szText : {"29-Feb-2023_00:00:00", "01-Foo-2024_00:00:00", "01-Jan-2024", "",
                               "01-Jan-2024_00:00:00 extra", "01-Jan-2024-00:00:00"}) {
        ZELP2DATETIMESTRUCT origin = untouched;
        EXPECT_FALSE(CProbeWorkflows::SampleOriginFromText(szText, origin)) << szText;
        EXPECT_EQ(origin, untouched) << szText;
    }
}

struct BATTERYCASESTRUCT {
    const char* szName;
    float fSupply;
    float fDisableProbe;
    bool bDuon;
    bool bProbeSupplyOption;
    const char* szWarning; // nullptr: none
};

constexpr const char* LOW_FOR_DUON =
    "The battery voltage is lower than the recommended operating voltage of 8.0. "
    "Please disconnect immediately and replace the battery.";
constexpr const char* BELOW_DISABLE =
    "The battery voltage is lower than the disable threshold. Please replace the "
    "battery.";
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(BatteryWarning, DuonJudgedAgainstEightVoltsOthersAgainstTheirDisableThreshold) {
    const BATTERYCASESTRUCT cases[] = {
        {"duon below 8", 7.9f, 6.0f, true, true, LOW_FOR_DUON},
        {"duon at 8", 8.0f, 9.0f, true, true, nullptr}, // a Duon is never judged by its threshold
        {"below disable", 7.5f, 8.0f, false, true, BELOW_DISABLE},
        {"at disable", 8.0f, 8.0f, false, true, nullptr},
        {"no thresholds", 7.5f, 8.0f, false, false, nullptr},
        {"supply not read", NaN, 8.0f, false, true, nullptr},
        {"duon supply not read", NaN, 8.0f, true, true, nullptr},
    };
    for (const BATTERYCASESTRUCT& testCase : cases) {
        PROBECONFIGSTRUCT::POWERSTRUCT power;
        power.fSupplyVoltage = testCase.fSupply;
        power.supply.fDisableProbe = testCase.fDisableProbe;
        EXPECT_EQ(CProbeWorkflows::BatteryWarning(power, testCase.bDuon, testCase.bProbeSupplyOption),
                  testCase.szWarning != nullptr ? testCase.szWarning : "")
            << testCase.szName;
    }
}

} // namespace
