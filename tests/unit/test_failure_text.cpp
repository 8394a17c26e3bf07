/*
 * Checks the user-facing failure messages CFailureText builds from an operation code and a few
 * flags, the busy marker that grows one dot per call and wraps before twenty dots, and the wording
 * of rejected sensor and output reports for one item or several. Each expectation is an exact
 * string, so spacing and spelling matter.
 */
#include <gtest/gtest.h>

#include "controller/CFailureText.h"

namespace {

TEST(FailureText, FixedPartAndDescriptionReadAsOneSentence) {
    // Code 21 has a phrase, so the fixed part and the phrase join into one sentence with no
    // trailing punctuation.
    EXPECT_EQ(CFailureText::Rejected(21, false),
              "The probe rejected a command while getting Modbus settings");
    // Operations without a phrase keep the historic wording.
    EXPECT_EQ(CFailureText::Rejected(45, false), "The probe rejected a command while : reason unknown.");
    // The true flag switches code 13 to a front-panel message instead of the probe wording.
    EXPECT_EQ(CFailureText::Rejected(13, true), "Cannot change baud rate from KAVRI front panel");
    EXPECT_EQ(CFailureText::Rejected(13, false), "The probe rejected a command while setting the baud rate");
    EXPECT_EQ(CFailureText::Unsupported(21),
              "An unsupported command was sent to the probe while getting Modbus settings");
    EXPECT_EQ(CFailureText::CorruptData(1), "Corrupt data was received while getting the probe type");
    // Only the timeout texts add the retry question, on a line of its own.
    EXPECT_EQ(CFailureText::Timeout(1),
              "Timeout occurred while getting the probe type\nDo you want to retry?");
    EXPECT_EQ(CFailureText::TimeoutWhileConnecting(),
              "Timeout occurred while trying to connect to the probe");
    // The error code is shown in upper-case hex without a prefix: 0x1F reads as "1F".
    EXPECT_EQ(CFailureText::DriverError(0x1F),
              "KRU1Drv.exe driver call failed (Error code: 1F).\nPlease reinstall the utility.");
    // Unknown code 99 falls back to the same "while : reason unknown." wording as code 45.
    EXPECT_EQ(CFailureText::Timeout(99), "Timeout occurred while : reason unknown.\nDo you want to retry?");
}

TEST(FailureText, BusyDotsGrowAndRestartAfterTwenty) {
    std::string text = "Reading";
    // The first call appends " (Probe Busy)"; later calls add dots after it.
    text = CFailureText::AddBusyIndicator(text);
    EXPECT_EQ(text, "Reading (Probe Busy)");
    std::size_t nLongest = 0;
    for (int i = 0; i < 40; ++i) {
        text = CFailureText::AddBusyIndicator(text);
        nLongest = std::max(nLongest, text.size());
        // rfind with position 0 is a prefix test: the marker must survive every wrap.
        EXPECT_EQ(text.rfind("Reading (Probe Busy)", 0), 0u) << text;
    }
    EXPECT_EQ(CFailureText::AddBusyIndicator("Reading (Probe Busy)."), "Reading (Probe Busy)..");
    // Dots never exceed twenty before the line is cut back.
    EXPECT_LE(nLongest, std::string("Reading (Probe Busy)").size() + 20);
}

TEST(FailureText, RejectedItemReports) {
    struct Case {
        std::vector<std::uint8_t> items;
        bool bSensors, bAfterWrite;
        const char* expected;
    } const cases[] = {
        {{}, true, true, ""},
        {{4}, true, true, "Sensor 4 was rejected, the configuration may not be compatible."},
        {{3, 5, 7}, true, true, "Sensors 3, 5, 7  were rejected, the configuration may not be compatible."},
        {{2}, true, false, "Sensor index 2 was rejected, the configuration may not be compatible."},
        {{1, 2},
         true,
         false,
         "Sensor indicies 1, 2  were rejected, the configuration may not be compatible."},
        {{9}, false, true, "Output 9 was rejected, the configuration may not be compatible."},
        {{1, 3}, false, true, "Outputs 1, 3  were rejected, the configuration may not be compatible."},
        {{2}, false, false, "Output index 2 was rejected, the configuration may not be compatible."},
        {{2, 4},
         false,
         false,
         "Output indicies 2, 4  were rejected, the configuration may not be compatible."},
    };
    // Expected texts keep the double space before "were" and the spelling "indicies" exactly; the
    // after-write flag picks "Sensor"/"Output" over "Sensor index"/"Output index", and an empty
    // list gives an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(CFailureText::RejectedItems(c.items, c.bSensors, c.bAfterWrite), c.expected);
}

} // namespace
