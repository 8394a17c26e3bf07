// The APN in the modem command strings: splitting, replacing, finding the context and dial
// commands, the two-pass search and the rewriting, and the network fields' rules.

#include "telemetry/CCommandStringApn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;
using Commands = CCommandStringApn::Commands;

// SplitCommands cuts at each ';' and '|' and keeps every separator as its own token. Commands keep
// their text. An empty input yields no tokens at all, not one empty token.
TEST(CommandStringApn, SplitsIntoCommandsAndSeparators) {
    EXPECT_EQ(CCommandStringApn::SplitCommands("AT&F|ATE0;ATD*99***1#"),
              (Tokens{"AT&F", "|", "ATE0", ";", "ATD*99***1#"}));
    // Runs of separators give one token each, with no empty command between them. So a leading,
    // doubled or trailing separator is still visible to callers that rebuild the text.
    EXPECT_EQ(CCommandStringApn::SplitCommands(";;A||B;"), (Tokens{";", ";", "A", "|", "|", "B", ";"}));
    EXPECT_EQ(CCommandStringApn::SplitCommands(""), Tokens{});
}

// ReplaceCommand swaps the whole of the first command containing the search text. It removes each
// later matching command but keeps the separators around it. Then it strips a single separator
// left at the very end, whether or not anything matched.
TEST(CommandStringApn, ReplaceCommandKeepsTheFirstAndDropsLaterOnes) {
    struct Case {
        const char* pszName;
        std::string strText, strSearch, strReplacement, strExpected;
    };
    // Trace of the first case: the second context command goes, so ";ATD*99***1#;" and ";ATH" meet
    // as ";;". In the second case the dropped command was last, and its now-trailing ';' is
    // stripped too.
    const Case cases[] = {
        {"second context dropped, its separator stays unless it ends the text",
         "AT+CGDCONT=1,\"IP\",\"a\";ATD*99***1#;AT+CGDCONT=2,\"IP\",\"b\";ATH", "AT+CGDCONT=", "X",
         "X;ATD*99***1#;;ATH"},
        {"a dropped last command takes the final separator with it",
         "AT+CGDCONT=1,\"IP\",\"a\";ATD*99***1#;AT+CGDCONT=2,\"IP\",\"b\"", "AT+CGDCONT=", "X",
         "X;ATD*99***1#"},
        {"dropped in the middle leaves adjacent separators", "A1;B;A2;C", "A", "Z", "Z;B;;C"},
        {"the trailing separator goes even without a match", "ATE0;", "AT+CGDCONT=", "X", "ATE0"},
        {"only one trailing separator goes", "ATE0;|", "AT+CGDCONT=", "X", "ATE0;"},
        {"the search is case-sensitive and anywhere in a command", "xat+cgdcont=1|yAT+CGDCONT=1",
         "AT+CGDCONT=", "R", "xat+cgdcont=1|R"},
        {"no match leaves the text", "AT&F|ATE0", "ATD*99***", "R", "AT&F|ATE0"},
    };
    // SCOPED_TRACE labels each failure with the case name, so one failing row does not hide which
    // rule broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(CCommandStringApn::ReplaceCommand(c.strText, c.strSearch, c.strReplacement), c.strExpected);
    }
}

// FindCgdcontCommand accepts a context command only when a separator or the text's start comes
// before it, and only a separator or the text's end comes after it. The PDP type must be
// non-empty. The APN may be empty but must have no blank.
TEST(CommandStringApn, FindsStandaloneContextAndDialCommands) {
    struct Case {
        const char* pszName;
        std::string strText;
        bool bFound;
        std::string strCid, strPdpType, strApn;
    };
    // The last two rows fix the choice among several matches: a command at the very start of the
    // text wins, otherwise the last one found is taken.
    const Case cases[] = {
        {"alone", "AT+CGDCONT=1,\"IP\",\"my.apn-1\"", true, "1", "IP", "my.apn-1"},
        {"between separators", "AT&F;AT+CGDCONT=2,\"IPV6\",\"a_b\"|ATE0", true, "2", "IPV6", "a_b"},
        {"empty APN", "AT+CGDCONT=1,\"IP\",\"\"", true, "1", "IP", ""},
        {"CID 11", "AT+CGDCONT=11,\"IP\",\"x\"", true, "11", "IP", "x"},
        {"CID 10 is not recognised", "AT+CGDCONT=10,\"IP\",\"x\"", false, "", "", ""},
        {"empty PDP type is not recognised", "AT+CGDCONT=1,\"\",\"x\"", false, "", "", ""},
        {"APN with a blank", "AT+CGDCONT=1,\"IP\",\"a b\"", false, "", "", ""},
        {"glued to another command", "ATE0AT+CGDCONT=1,\"IP\",\"x\"", false, "", "", ""},
        {"followed by more than a separator", "AT+CGDCONT=1,\"IP\",\"x\",0", false, "", "", ""},
        {"one at the start wins", "AT+CGDCONT=1,\"IP\",\"first\";AT+CGDCONT=2,\"IP\",\"second\"", true, "1",
         "IP", "first"},
        {"otherwise the last one", "ATE0;AT+CGDCONT=1,\"IP\",\"first\";AT+CGDCONT=2,\"IP\",\"second\"", true,
         "2", "IP", "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string strCid, strPdpType, strApn;
        // The out-parameters are only compared when a command is found, so these cases leave their
        // contents on failure unspecified.
        EXPECT_EQ(CCommandStringApn::FindCgdcontCommand(c.strText, strCid, strPdpType, strApn), c.bFound);
        if (c.bFound) {
            EXPECT_EQ(strCid, c.strCid);
            EXPECT_EQ(strPdpType, c.strPdpType);
            EXPECT_EQ(strApn, c.strApn);
        }
    }
    // FindDialCid needs exactly "ATD*99***", a CID and '#'. "ATDT", two stars, or CID 10 give an
    // empty string rather than a partial match.
    EXPECT_EQ(CCommandStringApn::FindDialCid("ATD*99***1#"), "1");
    EXPECT_EQ(CCommandStringApn::FindDialCid("ATE0|ATD*99***11#;ATH"), "11");
    EXPECT_EQ(CCommandStringApn::FindDialCid("ATD*99***10#"), "");
    EXPECT_EQ(CCommandStringApn::FindDialCid("ATD*99**1#"), "");
    EXPECT_EQ(CCommandStringApn::FindDialCid("ATDT*99***1#"), "");
}

// Disconnect, Connect, Initialization, Dial-in Disable, Dial-in Enable.
Commands Strings(std::string strDisconnect, std::string strConnect, std::string strInit) {
    // The five slots follow the order in the comment above; both dial-in strings are left empty.
    return {std::move(strDisconnect), std::move(strConnect), std::move(strInit), "", ""};
}

// GetApnSettings looks in the edited strings first. When they give no usable APN, all three values
// come from the loaded strings instead, as the third case shows.
TEST(CommandStringApn, GetApnSettingsSearchesEditedThenLoadedStrings) {
    struct Case {
        const char* pszName;
        Commands current, clean;
        APNSETTINGSSTRUCT expected;
    };
    // The loaded strings play the part of the clean copy read from the device, with dial CID 2 and
    // its own APN.
    const Commands loaded = Strings("", "ATD*99***2#", "AT+CGDCONT=2,\"IP\",\"loaded.apn\"");
    const Case cases[] = {
        {"the dial command of an earlier field wins the CID",
         Strings("ATD*99***3#", "", "AT+CGDCONT=1,\"IP\",\"x\""),
         {},
         {"3", "IP", "x"}},
        {"all from the edited strings",
         Strings("", "ATD*99***1#", "AT+CGDCONT=1,\"IPV6\",\"edit\""),
         loaded,
         {"1", "IPV6", "edit"}},
        {"an empty APN in the edited strings is taken from the loaded ones",
         Strings("", "", "AT+CGDCONT=10,\"IP\",\"skip\";AT+CGDCONT=5,\"IP\",\"\""),
         loaded,
         {"2", "IP", "loaded.apn"}},
        {"nothing anywhere", Commands{}, Commands{}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const APNSETTINGSSTRUCT got = CCommandStringApn::GetApnSettings(c.current, c.clean);
        EXPECT_EQ(got.strCid, c.expected.strCid);
        EXPECT_EQ(got.strPdpType, c.expected.strPdpType);
        EXPECT_EQ(got.strApn, c.expected.strApn);
    }
}

TEST(CommandStringApn, ApplyRewritesDialAndContextCommands) {
    const APNSETTINGSSTRUCT values{"1", "IP", "my.apn-1"};
    Commands current = Strings("ATH;", "ATD*99***3#", "AT&F|AT+CGDCONT=3,\"IP\",\"old\";ATE0");
    const Commands clean = current;
    EXPECT_TRUE(CCommandStringApn::WouldApnChange(current, clean, values));
    // ApplyApn rewrites the CID inside the dial command and replaces the whole context command. It
    // also strips the trailing ';' from "ATH;", so all three edited strings change.
    const auto result = CCommandStringApn::ApplyApn(current, clean, values);
    EXPECT_FALSE(result.bTooLong);
    EXPECT_TRUE(result.bChanged);
    EXPECT_EQ(current, Strings("ATH", "ATD*99***1#", "AT&F|AT+CGDCONT=1,\"IP\",\"my.apn-1\";ATE0"));
    // Applying the same again changes nothing in the edited strings, but still differs from the loaded.
    EXPECT_EQ(CCommandStringApn::ApplyApn(current, clean, values).bChanged, true);
    // With current passed as its own clean copy, nothing would be rewritten, so WouldApnChange is
    // false.
    EXPECT_FALSE(CCommandStringApn::WouldApnChange(current, current, values));

    // A trailing separator alone counts as a change.
    const Commands trailing = Strings("ATH;", "", "");
    // No APN command exists here, yet stripping the separator alone alters the text.
    EXPECT_TRUE(CCommandStringApn::WouldApnChange(trailing, trailing, values));

    // A result over 80 characters changes nothing.
    const std::string strLong = "AT+CGDCONT=1,\"IP\",\"a\";" + std::string(55, 'E');
    Commands longer = Strings("", "", strLong);
    const auto tooLong = CCommandStringApn::ApplyApn(longer, longer, {"1", "IP", "much.longer.apn.example"});
    EXPECT_TRUE(tooLong.bTooLong);
    EXPECT_FALSE(tooLong.bChanged);
    // When the limit is exceeded, the strings are left exactly as they were, not partly rewritten.
    EXPECT_EQ(longer[2], strLong);
}

TEST(CommandStringApn, ConfirmationFollowsTheOutcomeAndTheApnsOrigin) {
    struct Case {
        bool bTooLong, bChanged, bApnNotRead;
        bool bShow, bOkEnabled;
        std::string strTitle;
        unsigned nTextId;
    };
    // Rows: no change shows nothing. A change shows a confirmation whose text depends on whether
    // the APN was read. An over-long result shows a warning with OK disabled.
    const Case cases[] = {
        {false, false, false, false, true, "", 0},
        {false, true, false, true, true, "Confirm - APN Session", 57596},
        {false, true, true, true, true, "Confirm - APN Session", 57598},
        {true, false, true, true, false, "Warning - APN Session", 57597},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bTooLong << c.bChanged << c.bApnNotRead);
        const auto confirmation = CCommandStringApn::ConfirmationFor({c.bTooLong, c.bChanged}, c.bApnNotRead);
        EXPECT_EQ(confirmation.bShow, c.bShow);
        EXPECT_EQ(confirmation.bOkEnabled, c.bOkEnabled);
        EXPECT_EQ(confirmation.pszTitle, c.strTitle);
        EXPECT_EQ(confirmation.nTextId, c.nTextId);
    }
}

// CheckLengths reports the first field over its limit: its index and the maximum. Username allows
// 80 and password 40.
TEST(NetworkFieldRules, LengthsAndValidation) {
    NETWORKSETTINGSSTRUCT settings;
    settings.strUsername = std::string(80, 'u');
    settings.strPassword = std::string(40, 'p');
    EXPECT_EQ(CNetworkFieldRules::CheckLengths(settings).eProblem, CNetworkFieldRules::EProblem::None);
    settings.strPassword += "p";
    const auto tooLong = CNetworkFieldRules::CheckLengths(settings);
    EXPECT_EQ(tooLong.eProblem, CNetworkFieldRules::EProblem::TooLong);
    EXPECT_EQ(tooLong.nField, 1u);
    EXPECT_EQ(tooLong.nMaximum, 40u);
    settings.strPassword.pop_back();
    settings.strInitResponse = std::string(41, 'r');
    // With the password back at 40, a 41-character init response is now the first problem,
    // reported as field 7.
    EXPECT_EQ(CNetworkFieldRules::CheckLengths(settings).nField, 7u);

    struct Case {
        const char* pszName;
        NETWORKSETTINGSSTRUCT settings;
        CNetworkFieldRules::EProblem eProblem;
        std::size_t nField;
    };
    using P = CNetworkFieldRules::EProblem;
    NETWORKSETTINGSSTRUCT responseOnly;
    responseOnly.strConnectResponse = "CONNECT";
    NETWORKSETTINGSSTRUCT commandOnly;
    commandOnly.strTelemDisable = "AT";
    NETWORKSETTINGSSTRUCT blanks;
    // Validate trims trailing blanks first. The tab-only response becomes empty, so the pair check
    // sees a command with no response.
    blanks.strInit = "AT  ";
    blanks.strInitResponse = "\t";
    NETWORKSETTINGSSTRUCT extended;
    // A byte above 0x7E in the password is reported before the connect response's missing command.
    // Character checks run before pair checks.
    extended.strPassword = "pa\xE9";
    extended.strConnectResponse = "CONNECT";
    const Case cases[] = {
        {"a response without its command focuses the command", responseOnly, P::BlankPartner, 8},
        {"a command without its response focuses the response", commandOnly, P::BlankPartner, 5},
        {"trailing blanks go before the pair check", blanks, P::BlankPartner, 7},
        {"characters are checked first", extended, P::NotPrintable, 1},
        {"all empty is fine", NETWORKSETTINGSSTRUCT{}, P::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Validate takes its argument by non-const reference and trims it in place, so each case
        // works on a copy.
        NETWORKSETTINGSSTRUCT s = c.settings;
        const auto problem = CNetworkFieldRules::Validate(s);
        EXPECT_EQ(problem.eProblem, c.eProblem);
        EXPECT_EQ(problem.nField, c.nField);
    }
    // Validating a copy of the blanks case shows the trim is written back, not only used for the
    // check.
    NETWORKSETTINGSSTRUCT trimmed = blanks;
    CNetworkFieldRules::Validate(trimmed);
    EXPECT_EQ(trimmed.strInit, "AT");
}

} // namespace
