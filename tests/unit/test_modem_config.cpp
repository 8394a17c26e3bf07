// The modem configuration file's lists and the command history rule.

#include "model/CIniFile.h"
#include "telemetry/CModemConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Commands = std::vector<std::pair<std::string, std::string>>;

// Flattens the parsed commands to pairs so a whole list compares with one EXPECT_EQ and prints
// readably on failure.
Commands CommandsOf(const std::string& strValue) {
    Commands commands;
    for (const ATCOMMANDSTRUCT& command : CModemConfig::ParseAtCommands(strValue)) {
        commands.emplace_back(command.strCommand, command.strDescription);
    }
    return commands;
}

TEST(ModemConfig, AtCommandsWithDoubledSemicolonsAndDescriptions) {
    struct Case {
        const char* pszName;
        std::string strValue;
        Commands expected;
    };
    // A single ';' separates entries, ";;" stands for a literal ';' inside a command or
    // description, " - " parts a command from its description, and empty entries are dropped. A
    // dash at the very start is not taken as the separator, so "-AT - x" stays one command with no
    // description.
    const Case cases[] = {
        {"';;' inside a description",
         "AT&V;AT+CSQ - Signal;;quality",
         {{"AT&V", ""}, {"AT+CSQ", "Signal;quality"}}},
        {"';;' inside a command", "AT+A;;B - both;ATI", {{"AT+A;B", "both"}, {"ATI", ""}}},
        {"a leading dash is no description", "-AT - x;AT", {{"-AT - x", ""}, {"AT", ""}}},
        {"';;;' joins its neighbours with one ';'", ";AT;;;ATI;", {{"AT;ATI", ""}}},
        {"';;' at the start of what is left stays in its group", ";;AT", {{"AT", ""}}},
        {"the shipped list",
         "AT - Attention;ATI - Modem identification",
         {{"AT", "Attention"}, {"ATI", "Modem identification"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(CommandsOf(c.strValue), c.expected);
    }
}

TEST(ModemConfig, ApnsHaveUpToThreeTexts) {
    // Entries split on ';' and fields on ','. The empty entry between ";;" and the trailing empty
    // entry are skipped, giving 3 APNs. A missing field is empty, and a fourth field such as
    // "extra" is not kept.
    const auto apns =
        CModemConfig::ParseApns("internet,Generic,Most networks;;iot.example.net;m2m,SIM,Net,extra;");
    ASSERT_EQ(apns.size(), 3u);
    EXPECT_EQ(apns[0].strApn, "internet");
    EXPECT_EQ(apns[0].strText2, "Most networks");
    EXPECT_EQ(apns[1].strApn, "iot.example.net");
    EXPECT_EQ(apns[1].strText1, "");
    EXPECT_EQ(apns[2].strText2, "Net");
}

TEST(ModemConfig, HistoryKeepsTheNewestCommandOnTopOnce) {
    std::vector<std::string> history;
    // 25 pushes into a list capped at 20 drop AT+0 to AT+4. Pushing AT+10 again moves it to the
    // top without a duplicate, and pushing the command already on top returns the list unchanged.
    for (int i = 0; i < 25; ++i) {
        history = CModemConfig::PushHistory(history, "AT+" + std::to_string(i));
    }
    EXPECT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "AT+24");
    history = CModemConfig::PushHistory(history, "AT+10");
    EXPECT_EQ(history.size(), 20u);
    EXPECT_EQ(history[0], "AT+10");
    EXPECT_EQ(std::count(history.begin(), history.end(), "AT+10"), 1);
    EXPECT_EQ(CModemConfig::PushHistory(history, "AT+10"), history);
}

TEST(ModemConfig, ReadsTheShippedFile) {
    CIniFile ini;
    // The expected values are those of the shipped data file, so changing that file means changing
    // this test.
    ASSERT_EQ(ini.Load(VENDRIX_SOURCE_DIR "/data/Mirelda.ini"), INI_LOAD_OK);
    const CModemConfig config = CModemConfig::FromIni(ini);
    EXPECT_EQ(config.strReadyText, "OK;READY;+CPIN: READY");
    ASSERT_FALSE(config.apns.empty());
    EXPECT_EQ(config.apns.front().strApn, "internet");
    ASSERT_FALSE(config.commands.empty());
    EXPECT_EQ(config.commands.front().strCommand, "AT");
    EXPECT_EQ(config.commands.front().strDescription, "Attention");
}

} // namespace
