// The logger page's rules that need no window: the schedule summary, the logger ID, and the
// destination URL's encoder and check.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "telemetry/CDestinationUrl.h"
#include "telemetry/CLoggerSchedule.h"

namespace {

// One row of the summary table: a label printed when the row fails, the schedule fed to Summary,
// and the exact text expected, trailing space included.
struct SUMMARYCASESTRUCT {
    const char* pszName;
    LOGGERSCHEDULESTRUCT schedule;
    const char* pszSummary;
};

// Builds a schedule from short arguments. bUrl is inverted into bUrlEmpty, so passing true means a
// destination URL is set. Everything after the interval defaults to off or zero, so each row names
// only the flags it changes.
LOGGERSCHEDULESTRUCT Schedule(bool bUrl, int nCount, std::optional<std::uint32_t> interval,
                              bool bDialIn = false, int nUptime = 0, bool bOvin = false, bool bVOR = false) {
    LOGGERSCHEDULESTRUCT s;
    s.bUrlEmpty = !bUrl;
    s.nSampleCount = nCount;
    s.interval = interval;
    s.bDialIn = bDialIn;
    s.nUptimeSeconds = nUptime;
    s.bOvin = bOvin;
    s.bVOR = bVOR;
    return s;
}

TEST(LoggerSchedule, SummaryNamesTheScheduleForEveryKindOfProbe) {
    // The period in each summary is the sample count times the interval, split into days, hours,
    // minutes and seconds with empty parts left out. For example, 3 × 90061 = 270183 s gives 3
    // days 3 hours 3 minutes 3 seconds, and 144 × 600 = 86400 s gives exactly 1 day. Dial-in rows
    // put the uptime first, so uptime 5400 with 10 × 900 = 9000 reads 1 hour 30 minutes every 2
    // hours 30 minutes. Without an interval the period is counted in sampling intervals, singular
    // for a count of 1.
    const std::vector<SUMMARYCASESTRUCT> cases = {
        {"one day", Schedule(true, 144, 600), "Probe will upload 144 readings every 1 day "},
        {"minute and seconds", Schedule(true, 1, 90),
         "Probe will upload 1 readings every 1 minute 30 seconds "},
        {"every part, plurals", Schedule(true, 3, 90061),
         "Probe will upload 3 readings every 3 days 3 hours 3 minutes 3 seconds "},
        {"URL with count 0", Schedule(true, 0, 600, true, 5400), "Uploading is disabled"},
        {"dial-in 1:30:00", Schedule(false, 10, 900, true, 5400),
         "Dial-in will be enabled for 1 hour 30 minutes every 2 hours 30 minutes "},
        {"dial-in seconds only", Schedule(false, 1, 60, true, 1),
         "Dial-in will be enabled for 1 second every 1 minute "},
        {"dial-in with uptime 0", Schedule(false, 10, 900, true, 0), "Dial-in is disabled"},
        {"no URL, no dial-in", Schedule(false, 10, 900), "Dial-in is disabled"},
        {"no URL, count 0", Schedule(false, 0, 900, true, 3600), "Dial-in is disabled"},
        {"VOR without URL or dial-in", Schedule(false, 10, 900, false, 0, false, true),
         "Uploading is disabled"},
        {"VOR uploads without a URL", Schedule(false, 4, 900, true, 3600, false, true),
         "Probe will upload 4 readings every 1 hour "},
        {"VOR with count 0", Schedule(true, 0, 900, true, 0, false, true), "Uploading is disabled"},
        {"Ovin never uploads", Schedule(true, 4, 900, true, 7200, true),
         "Dial-in will be enabled for 2 hours every 1 hour "},
        {"Ovin without uptime", Schedule(true, 4, 900, true, 0, true), "Dial-in is disabled"},
        {"Ovin, no URL, no dial-in", Schedule(false, 4, 900, false, 0, true), "Dial-in is disabled"},
        // Only a probe that is both an Ovin and a VOR gets to the VOR's modem wording.
        {"Ovin VOR with uptime", Schedule(true, 2, 30, true, 120, true, true),
         "Modem will be enabled for 2 minutes every 1 minute "},
        {"Ovin VOR without uptime", Schedule(true, 2, 30, true, 0, true, true), ""},
        {"no clock page", Schedule(true, 24, std::nullopt),
         "Probe will upload 24 readings every 24 sampling intervals "},
        {"no clock page, one reading", Schedule(true, 1, std::nullopt),
         "Probe will upload 1 readings every 1 sampling interval "},
    };
    // The label streamed after EXPECT_EQ names the failing row, since the loop itself reports no
    // position.
    for (const SUMMARYCASESTRUCT& c : cases)
        EXPECT_EQ(CLoggerSchedule::Summary(c.schedule), c.pszSummary) << c.pszName;
}

// Each call changes one argument from the first call, which uploads. A count of 0 stops it.
// Setting the fourth flag stops it unless the second is also set. Setting the first flag stops it
// even with a count.
TEST(LoggerSchedule, WillUploadOnlyWithACountAndSomewhereToSendIt) {
    EXPECT_TRUE(CLoggerSchedule::WillUpload(false, false, 24, false));
    EXPECT_FALSE(CLoggerSchedule::WillUpload(false, false, 0, false));
    EXPECT_FALSE(CLoggerSchedule::WillUpload(false, false, 24, true));
    EXPECT_TRUE(CLoggerSchedule::WillUpload(false, true, 24, true)) << "a VOR has its own destination";
    EXPECT_FALSE(CLoggerSchedule::WillUpload(true, false, 24, false)) << "an Ovin never uploads";
}

TEST(LoggerSchedule, LoggerIdTakesLettersDigitsAndUnderscores) {
    using E = CLoggerSchedule::EIdCheck;
    // Only emptiness and the character set are judged. An ID made only of underscores passes,
    // while a space, hyphen, dot or any 8-bit byte is a bad character.
    const std::vector<std::pair<std::string, E>> cases = {
        {"NORTH_03", E::Valid},
        {"___", E::Valid},
        {"a1", E::Valid},
        {"", E::Empty},
        {"NORTH 03", E::BadCharacter},
        {"NORTH-03", E::BadCharacter},
        {"caf\xC3\xA9", E::BadCharacter},
        {"x.y", E::BadCharacter},
    };
    for (const auto& [id, eExpected] : cases)
        EXPECT_EQ(CLoggerSchedule::CheckLoggerId(id), eExpected) << id;
}

TEST(DestinationUrl, EncoderKeepsLettersDigitsAndTheSafeSetAndEscapesEveryOtherByte) {
    // Each escape is a percent sign and two upper-case hex digits, one per byte, so a lone 8-bit
    // byte gives one escape and a two-byte sequence gives two. '%' itself becomes %25 and '@'
    // becomes %40.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a b", "a%20b"},
        {"caf\xE9", "caf%E9"},
        {"$-_.+!*'(),", "$-_.+!*'(),"},
        {"user@site", "user%40site"},
        {"a:b/c%d", "a%3Ab%2Fc%25d"},
        {"Zz09", "Zz09"},
        {"\xC3\xA9", "%C3%A9"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(CDestinationUrl::EncodeUrlPart(text), encoded) << text;
}

TEST(DestinationUrl, OnlyTheLastAtSignOfTheAuthoritySeparatesTheCredentials) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ftp://a@b:c@host/p", "ftp://a%40b:c@host/p"}, {"ftp://a@b@c@host", "ftp://a%40b%40c@host"},
        {"ftp://user@host/a@b", "ftp://user@host/a@b"}, {"ftp://host/a@b@c", "ftp://host/a@b@c"},
        {"ftp://u@h?x=a@b", "ftp://u@h?x=a@b"},         {"no authority@here@", "no authority@here@"},
    };
    for (const auto& [url, escaped] : cases)
        EXPECT_EQ(CDestinationUrl::EscapeCredentialAts(url), escaped) << url;
}

TEST(DestinationUrl, CheckTrimsNormalisesAndRefusesInTheOrderGiven) {
    using E = CDestinationUrl::ECheck;
    const std::string host = "ftp://h.example/";
    // Pads the URL with 'a' to exactly 140 characters: the host part is 16 characters, so 124 are
    // added, and one character more is refused as too long.
    const std::string url140 = host + std::string(140 - host.size(), 'a');
    struct CASESTRUCT {
        std::string strText;
        bool bChanged;
        bool bSplits;
        E eResult;
        std::string strUrl;
    };
    // An empty text is valid when unchanged and asks only when changed. Whitespace, tabs included,
    // is trimmed before any check, so the padded 140-character URL passes and " ftp " is too
    // short. Only the scheme is lower-cased, so the host and path keep their case. A '%' needs two
    // hex digits of either case. strUrl holds the trimmed, normalised text even on refusal.
    const std::vector<CASESTRUCT> cases = {
        {"", false, true, E::Valid, ""},
        {"", true, true, E::AskEmpty, ""},
        {"  ftp://h.example/x \t", true, true, E::Valid, "ftp://h.example/x"},
        {"FTP://H.example/Up", true, true, E::Valid, "ftp://H.example/Up"},
        {"fTp://", true, true, E::Valid, "ftp://"},
        {" ftp ", true, true, E::TooShort, "ftp"},
        {"http://h.example/", true, true, E::NotFtp, "http://h.example/"},
        {"ftpx//h", true, true, E::NotFtp, "ftpx//h"},
        {"FTP://h/a%4", true, true, E::BadEscape, "ftp://h/a%4"},
        {"ftp://h/a%", true, true, E::BadEscape, "ftp://h/a%"},
        {"ftp://h/a%zz", true, true, E::BadEscape, "ftp://h/a%zz"},
        {"ftp://h/a%2f", true, true, E::Valid, "ftp://h/a%2f"},
        {"ftp://h/x", true, false, E::NotSplittable, "ftp://h/x"},
        {" " + url140 + " ", true, true, E::Valid, url140},
        {url140 + "b", true, true, E::TooLong, url140 + "b"},
    };
    for (const CASESTRUCT& c : cases) {
        bool bAsked = false;
        // The split callback records that it was asked and answers with the row's bSplits, so a
        // row can either be refused at the split step or show that the step was never reached.
        const auto check = CDestinationUrl::Check(c.strText, c.bChanged, [&](const std::string&) {
            bAsked = true;
            return c.bSplits;
        });
        EXPECT_EQ(check.eResult, c.eResult) << c.strText;
        EXPECT_EQ(check.strUrl, c.strUrl) << c.strText;
        // These three refusals are decided from the text alone, so the split callback must not
        // have run for them.
        if (c.eResult == E::TooShort || c.eResult == E::NotFtp || c.eResult == E::BadEscape) {
            EXPECT_FALSE(bAsked) << "no split before the text itself passed: " << c.strText;
        }
    }
}

} // namespace
