// The test page's combination entries and how an answer is shown.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controller/CLiveValuesWorker.h"
#include "model/CTestMessage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TestMessageCombination, EntriesGiveTheirBytes) {
    struct CASESTRUCT {
        std::string strEntry;
        Bytes expected;
    };
    const CASESTRUCT cases[] = {
        {R"("AbCd",12,x05)", {0x41, 0x62, 0x43, 0x64, 0x0C, 0x05}},
        {"x7", {0x07}},
        {"xg", {}},
        {"X7f", {0x7F}},               // upper-case marker, lower-case digit
        {"xAB9", {0xAB}},              // two digits at most; the third is ignored
        {R"("a,b")", {'a', ',', 'b'}}, // inside quotes a comma is a byte
        {R"("x05,12")", {'x', '0', '5', ',', '1', '2'}},
        {"12", {}}, // a number that no comma introduces
        {"12,x05", {0x05}},
        {",300", {44}},                     // the low byte of the number
        {",99999999999999999999", {0xFF}},  // the low byte of a number too long for any integer
        {",12,,x", {0x0C}},                 // a comma or x with nothing after it is nothing
        {",-5", {}},                        // a sign is not a digit
        {R"("open)", {'o', 'p', 'e', 'n'}}, // an unclosed quote runs to the end
        {"", {}},
    };
    for (const CASESTRUCT& c : cases)
        EXPECT_EQ(CTestMessage::ParseCombination(c.strEntry), c.expected) << c.strEntry;
}

TEST(TestMessageCombination, EntriesOverTheLimitAreIgnoredWholly) {
    std::string entry = "\"" + std::string(CTestMessage::COMBINATION_MAX - 2, 'a') + "\"";
    EXPECT_EQ(CTestMessage::ParseCombination(entry).size(), CTestMessage::COMBINATION_MAX - 2);
    entry += ",1";
    EXPECT_TRUE(CTestMessage::ParseCombination(entry).empty());
}

TEST(TestMessageText, TextIsSentAsItIsUpToThePayloadLimit) {
    EXPECT_EQ(CTestMessage::TextBytes("ver"), (Bytes{'v', 'e', 'r'}));
    EXPECT_TRUE(CTestMessage::TextBytes("").empty());
    EXPECT_EQ(CTestMessage::TextBytes(std::string(2000, 'z')).size(), CTestMessage::PAYLOAD_MAX);
}

TEST(TestMessageAnswer, EveryCharacterStandsUnderItsValue) {
    EXPECT_EQ(CTestMessage::AnswerText({0x4F, 0x4B}), "4F 4B \nO  K  ");
    // Bytes that are not printable show as blanks, so the columns stay aligned.
    EXPECT_EQ(CTestMessage::AnswerText({0x00, 0x41, 0x7F, 0x0D}), "00 41 7F 0D \n   A        ");
    EXPECT_EQ(CTestMessage::AnswerText({}), "\n");
    EXPECT_EQ(CTestMessage::StatusText(0x0100), "0100");
    EXPECT_EQ(CTestMessage::StatusText(0x1000000), "1000000");
}

TEST(InputLiveValues, PulseWordsAndTemperaturesAreValidOnlyWithEightBytes) {
    INPUTLIVESTRUCT values;
    CLiveValuesWorker::DecodePulses({0x82, 0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x05}, values);
    EXPECT_TRUE(values.bCountsValid);
    EXPECT_EQ(values.adwCount[0], 16u);
    EXPECT_EQ(values.abyStatus[0], 0x82);
    EXPECT_EQ(values.adwCount[1], 5u);
    EXPECT_EQ(values.abyStatus[1], 0x02);
    CLiveValuesWorker::DecodePulses({0x00, 0x00, 0x00, 0x10}, values);
    EXPECT_FALSE(values.bCountsValid);

    CLiveValuesWorker::DecodeTemperatures({0x41, 0x92, 0x00, 0x00, 0x7F, 0xC0, 0x00, 0x00}, values);
    EXPECT_TRUE(values.bTemperaturesValid);
    EXPECT_FLOAT_EQ(values.afTemperature[0], 18.25f);
    EXPECT_TRUE(std::isnan(values.afTemperature[1]));
    CLiveValuesWorker::DecodeTemperatures({0x41, 0x92, 0x00, 0x00, 0x7F, 0xC0, 0x00}, values);
    EXPECT_FALSE(values.bTemperaturesValid);
}

} // namespace
