/*
 * These tests cover the command-line parser through Parse, which fills a CStartupOptions and
 * returns false when any argument produced an error. Errors gather in m_strCommandLineErrors as
 * one header line followed by one newline-led line per problem, in argument order. Most tests are
 * tables run by RunCases. Each row checks the success flag, the exact error text, and then an
 * optional check that shows which values were set or left at their defaults. Fixtures place real
 * descriptors at fixed numbers for the port-handle option and make a scratch folder for log files.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CCommandLineParser.h"

namespace {

// Fixed opening of every error text. Each problem appends its own line after it, beginning with a
// newline.
const std::string kHeader = "Error on command-line:";

// One table row: a name that SCOPED_TRACE shows on failure, the arguments, the expected error
// lines, and a check (an empty std::function means none).
struct ParseCase {
    const char* szName;
    std::vector<std::string> args;
    std::string strErrorLines; // expected lines after the header; empty: no error
    std::function<void(const CStartupOptions&)> check;
};

// A fresh CStartupOptions per row keeps the rows independent. A row with no error lines must get
// true and an empty error string; otherwise it must get false and exactly the header plus those
// lines. The check runs on error rows too, which is how they prove that a rejected value left the
// default in place.
void RunCases(const std::vector<ParseCase>& cases) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CStartupOptions options;
        const bool bOk = CCommandLineParser::Parse(c.args, options);
        EXPECT_EQ(bOk, c.strErrorLines.empty());
        EXPECT_EQ(options.m_strCommandLineErrors, c.strErrorLines.empty() ? "" : kHeader + c.strErrorLines);
        if (c.check) {
            c.check(options);
        }
    }
}

} // namespace

// An all-ones group id is what a bare /tmlprod keeps, and a NaN moisture D is what remains when
// /tc: gives nothing valid.
TEST(CommandLineParser, DefaultsWithoutArguments) {
    CStartupOptions options;
    EXPECT_TRUE(CCommandLineParser::Parse({}, options));
    EXPECT_EQ(options.m_nRetries, 1);
    EXPECT_EQ(options.m_nIdentPreamble, 18);
    EXPECT_EQ(options.m_nPreamble, 18);
    EXPECT_EQ(options.m_nIdentTimeout, 2000);
    EXPECT_EQ(options.m_nTimeout, 5000);
    EXPECT_EQ(options.m_qwProductionGroupId, ~std::uint64_t{0});
    EXPECT_TRUE(std::isnan(options.m_fMoistureD));
    EXPECT_EQ(options.m_strCommandLineErrors, "");
}

TEST(CommandLineParser, TimingOptions) {
    // Factories that return checks, so each row states its expected values inline.
    auto preambles = [](int nIdent, int nNormal) {
        return [=](const CStartupOptions& o) {
            EXPECT_EQ(o.m_nIdentPreamble, nIdent);
            EXPECT_EQ(o.m_nPreamble, nNormal);
        };
    };
    auto timeouts = [](int nIdent, int nNormal) {
        return [=](const CStartupOptions& o) {
            EXPECT_EQ(o.m_nIdentTimeout, nIdent);
            EXPECT_EQ(o.m_nTimeout, nNormal);
        };
    };
    auto retries = [](int n) { return [=](const CStartupOptions& o) { EXPECT_EQ(o.m_nRetries, n); }; };
    const std::string kPreambleRange = "\n/PREAMBLE: valid range is 0..500 milliseconds";
    const std::string kPreambleBad = "\n/PREAMBLE: bad argument";
    const std::string kTimeoutRange = "\n/TIMEOUT: valid range is 1000..15000 milliseconds";
    const std::string kRetriesRange = "\n/RETRIES: valid range is 0..9";
    // Rows with errors expect the defaults 18/18, 2000/5000 and 1, so a rejected option changes
    // neither of its two values, even when only the second number is bad. 4294967346 is 2^32 + 50,
    // so a 32-bit narrowing would read it as the valid 50; the range error shows the check is made
    // at full width. /retries: reads leading digits only: text or empty gives 0, and "3abc" gives
    // 3, with no error.
    RunCases({
        {"one preamble sets both", {"/preamble:50"}, "", preambles(50, 50)},
        {"two preambles", {"/preamble:20,40"}, "", preambles(20, 40)},
        {"leading blank skipped", {"/preamble: 30"}, "", preambles(30, 30)},
        {"bounds accepted", {"/preamble:0,500"}, "", preambles(0, 500)},
        {"second out of range changes neither", {"/preamble:50,600"}, kPreambleRange, preambles(18, 18)},
        {"negative", {"/preamble:-1"}, kPreambleRange, preambles(18, 18)},
        {"text after two numbers", {"/preamble:50,20x"}, kPreambleBad, preambles(18, 18)},
        {"empty", {"/preamble:"}, kPreambleBad, preambles(18, 18)},
        {"not a number", {"/preamble:abc"}, kPreambleBad, preambles(18, 18)},
        {"beyond int", {"/preamble:4294967346"}, kPreambleRange, preambles(18, 18)},
        {"one timeout sets both", {"/timeout:3000"}, "", timeouts(3000, 3000)},
        {"two timeouts", {"/timeout:1500,9000"}, "", timeouts(1500, 9000)},
        {"timeout below range", {"/timeout:999"}, kTimeoutRange, timeouts(2000, 5000)},
        {"second timeout above range", {"/timeout:2000,15001"}, kTimeoutRange, timeouts(2000, 5000)},
        {"timeout bad", {"/timeout:2000,3000,4000"}, "\n/TIMEOUT: bad argument", timeouts(2000, 5000)},
        {"retries 9", {"/retries:9"}, "", retries(9)},
        {"retries 10", {"/retries:10"}, kRetriesRange, retries(1)},
        {"retries -1", {"/retries:-1"}, kRetriesRange, retries(1)},
        {"retries text reads as 0", {"/retries:x"}, "", retries(0)},
        {"retries empty reads as 0", {"/retries:"}, "", retries(0)},
        {"retries stops at non-digit", {"/retries:3abc"}, "", retries(3)},
        // Wraps to 0 if narrowed to 32 bits without a range check.
        {"retries 2^32", {"/retries:4294967296"}, kRetriesRange, retries(1)},
    });
}

TEST(CommandLineParser, PortBaudAndId) {
    auto baud = [](const char* szBaud, bool bLocked) {
        return [=](const CStartupOptions& o) {
            EXPECT_EQ(o.m_strBaud, szBaud);
            EXPECT_EQ(o.m_bBaudLocked, bLocked);
        };
    };
    const std::string kBaudError = "\n/BAUD: valid rates are 1200, 2400, 9600, 19200, 38400 and Auto";
    // A rejected rate clears the earlier rate text but keeps the lock that the earlier valid
    // /baud: set. The bad-rate row therefore ends with an empty rate that is still locked, while a
    // lone bad rate with a trailing blank stays unlocked. The port value keeps its case, a later
    // /port: wins, and /ID: keeps its inner blank.
    RunCases({
        {"auto in any case", {"/baud:AUTO"}, "", baud("Auto", true)},
        {"115200 accepted", {"/baud:115200"}, "", baud("115200", true)},
        {"9600", {"/Baud:9600"}, "", baud("9600", true)},
        {"bad rate clears earlier text", {"/baud:9600", "/baud:4800"}, kBaudError, baud("", true)},
        {"trailing blank is not a rate", {"/baud:9600 "}, kBaudError, baud("", false)},
        {"port keeps its case",
         {"/PORT:/dev/ttyUSB0"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_strPortName, "/dev/ttyUSB0");
             EXPECT_TRUE(o.m_bPortLocked);
         }},
        {"later port overrides",
         {"/port:ttyS0", "/port:ttyACM1"},
         "",
         [](const CStartupOptions& o) { EXPECT_EQ(o.m_strPortName, "ttyACM1"); }},
        {"id",
         {"/ID:Probe 7"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_strProbeId, "Probe 7");
             EXPECT_TRUE(o.m_bIdLocked);
         }},
    });
}

// Owns descriptor numbers: 0x1A4 open on a pseudo-terminal, 0x1A5 closed, 0x1A6 open on /dev/null,
// 0x1A7 one end of a socket pair.
class PortHandleTest : public ::testing::Test {
protected:
    // SetUp fills these numbers with dup2, and the /ph: rows name them in hexadecimal. Each row
    // therefore meets one kind of descriptor: terminal, closed, plain file or socket.
    static constexpr int kOpenFd = 0x1A4;
    static constexpr int kClosedFd = 0x1A5;
    static constexpr int kNotAPortFd = 0x1A6;
    static constexpr int kSocketFd = 0x1A7;
    // dup2 copies the descriptor to the wanted number. The original is then closed, so only the
    // fixed number stays open.
    static void Place(int fd, int nNumber) {
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::dup2(fd, nNumber), nNumber);
        ::close(fd);
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Place(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC), kOpenFd));
        ::close(kClosedFd);
        ASSERT_NO_FATAL_FAILURE(Place(::open("/dev/null", O_RDWR | O_CLOEXEC), kNotAPortFd));
        // The peer end is closed at once. The end that remains is still a socket descriptor.
        int pair[2] = {-1, -1};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        ::close(pair[1]);
        ASSERT_NO_FATAL_FAILURE(Place(pair[0], kSocketFd));
    }
    // kClosedFd is left out because it was never opened.
    void TearDown() override {
        for (int fd : {kOpenFd, kNotAPortFd, kSocketFd})
            ::close(fd);
    }
};

TEST_F(PortHandleTest, HexadecimalHandles) {
    // An accepted handle also locks port and baud. A rejected one leaves 0 and both unlocked.
    auto handle = [](int h) {
        return [=](const CStartupOptions& o) {
            EXPECT_EQ(o.m_hInheritedPort, h);
            EXPECT_EQ(o.m_bPortLocked, h != 0);
            EXPECT_EQ(o.m_bBaudLocked, h != 0);
        };
    };
    const std::string kNotHex = "\n/PH: port handle must be a hexadecimal number";
    const std::string kInvalid = "\n/PH: invalid port handle passed";
    // Values are read as hexadecimal, with an optional 0x or 0X. Anything that reads as zero,
    // including text and empty, gets both the not-hex line and the invalid line. A nonzero number
    // naming an unusable descriptor gets only the invalid line. A later bad handle resets an
    // earlier good one to 0. The pseudo-terminal and the socket are accepted.
    RunCases({
        {"with 0x", {"/ph:0x1A4"}, "", handle(kOpenFd)},
        {"without prefix, lower case", {"/ph:1a4"}, "", handle(kOpenFd)},
        {"upper-case prefix", {"/PH:0X1a4"}, "", handle(kOpenFd)},
        {"zero gets both lines", {"/ph:0"}, kNotHex + kInvalid, handle(0)},
        {"text reads as zero", {"/ph:zz"}, kNotHex + kInvalid, handle(0)},
        {"empty reads as zero", {"/ph:"}, kNotHex + kInvalid, handle(0)},
        {"closed descriptor", {"/ph:1A5"}, kInvalid, handle(0)},
        {"bad handle resets an earlier good one",
         {"/ph:1A4", "/ph:1A5"},
         kInvalid,
         [](const CStartupOptions& o) { EXPECT_EQ(o.m_hInheritedPort, 0); }},
        // Truncated to 32 bits this would name the open descriptor.
        {"beyond int is not narrowed", {"/ph:1000001A4"}, kInvalid, handle(0)},
        {"negative", {"/ph:-1A4"}, kInvalid, handle(0)},
        {"a socket to a relay", {"/ph:1A7"}, "", handle(kSocketFd)},
        // Frames would go to a file or to standard output.
        {"neither terminal nor socket",
         {"/ph:1A6"},
         "\n/PH: port handle is neither a terminal nor a socket" + kInvalid,
         handle(0)},
    });
}

TEST(CommandLineParser, WholeAndPrefixMatching) {
    // Switches must match whole words, case aside. Prefixed options end in ':', and
    // /connectrestorecfg: reaches its own option, not /connect. /autodetect and /restorecfg: also
    // set connect-at-start. Restore paths lose surrounding blanks and tabs, while /backupcfg:
    // keeps its value as given. A group id above 64 bits saturates to all ones instead of
    // wrapping. Unknown arguments, even an empty one, are quoted whole.
    RunCases({
        {"connect", {"/CONNECT"}, "", [](const CStartupOptions& o) { EXPECT_TRUE(o.m_bConnectAtStart); }},
        {"connect with suffix is unknown",
         {"/connectx"},
         "\nUnrecognized argument: /connectx",
         [](const CStartupOptions& o) { EXPECT_FALSE(o.m_bConnectAtStart); }},
        {"connectrestorecfg reaches its own option",
         {"/connectrestorecfg:  x.cfg "},
         "",
         [](const CStartupOptions& o) {
             EXPECT_FALSE(o.m_bConnectAtStart);
             EXPECT_TRUE(o.m_bRestoreAfterConnect);
             EXPECT_EQ(o.m_strConnectRestoreFile, "x.cfg");
         }},
        {"tmlprod whole keeps no group",
         {"/tmlprod"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_TRUE(o.m_bProductionMode);
             EXPECT_EQ(o.m_qwProductionGroupId, ~std::uint64_t{0});
         }},
        {"tmlprod with group",
         {"/TMLPROD:0x00C0FFEE12345678"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_TRUE(o.m_bProductionMode);
             EXPECT_EQ(o.m_qwProductionGroupId, 0x00C0FFEE12345678u);
         }},
        {"tmlprod group beyond 64 bits saturates",
         {"/tmlprod:1ffffffffffffffff"},
         "",
         [](const CStartupOptions& o) { EXPECT_EQ(o.m_qwProductionGroupId, ~std::uint64_t{0}); }},
        {"test and exit are whole",
         {"/testing", "/exit2"},
         "\nUnrecognized argument: /testing\nUnrecognized argument: /exit2",
         nullptr},
        {"switches",
         {"/test", "/Exit", "/LogZelp2", "/logsdi12", "/nobatterywarning", "/legacy-opensession",
          "/autodetect"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_TRUE(o.m_bTestPage && o.m_bExitAfterRun && o.m_bLogZelp2 && o.m_bLogSdi12);
             EXPECT_TRUE(o.m_bNoBatteryWarning && o.m_bLegacyOpenSession);
             EXPECT_TRUE(o.m_bConnectAtStart && o.m_bAutoDetectAtStart);
         }},
        {"restore path trimmed",
         {"/restorecfg:\t r.cfg  "},
         "",
         [](const CStartupOptions& o) {
             EXPECT_TRUE(o.m_bConnectAtStart && o.m_bRestoreAtStart);
             EXPECT_EQ(o.m_strBackupRestoreFile, "r.cfg");
         }},
        {"backup path kept as given",
         {"/BackupCfg: a b.cfg "},
         "",
         [](const CStartupOptions& o) { EXPECT_EQ(o.m_strBackupRestoreFile, " a b.cfg "); }},
        {"folders and modem file",
         {"/backupdir:/srv/B", "/restoredir:/srv/R", "/mireldaini:Other.ini"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_strBackupDir, "/srv/B");
             EXPECT_EQ(o.m_strRestoreDir, "/srv/R");
             EXPECT_EQ(o.m_strMireldaIni, "Other.ini");
         }},
        {"unknown arguments are quoted whole",
         {"/bogus:1", "plain", ""},
         "\nUnrecognized argument: /bogus:1\nUnrecognized argument: plain\nUnrecognized argument: ",
         nullptr},
        {"two bad options in one message",
         {"/baud:1", "/timeout:1"},
         "\n/BAUD: valid rates are 1200, 2400, 9600, 19200, 38400 and Auto"
         "\n/TIMEOUT: valid range is 1000..15000 milliseconds",
         nullptr},
        {"later option overrides earlier",
         {"/retries:2", "/RETRIES:5", "/timeout:3000", "/timeout:4000,6000"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_nRetries, 5);
             EXPECT_EQ(o.m_nIdentTimeout, 4000);
             EXPECT_EQ(o.m_nTimeout, 6000);
         }},
    });
}

TEST(CommandLineParser, OneJobPerRun) {
    const std::string kBoth = "\n/BACKUPCFG: and /RESTORECFG: are separate jobs; a run does one of them";
    const std::string kNothing =
        "\n/EXIT: nothing to do; give /connect, /autodetect, /backupcfg: or /restorecfg:";
    // Backup, restore, new equations (/tc:) and detection each count as a job. Any two in one run
    // give one line naming them, with backup before restore before autodetect whatever order they
    // were given in. /tc: alongside /connect is allowed. The same job twice keeps the later file.
    // /exit needs /connect, /autodetect, /backupcfg: or /restorecfg:, while a run with neither an
    // exit nor a job is fine.
    RunCases({
        // Both orders: the later file name used to take the earlier job's place.
        {"backup then restore", {"/backupcfg:x.cfg", "/restorecfg:y.cfg", "/exit"}, kBoth, nullptr},
        {"restore then backup", {"/restorecfg:y.cfg", "/backupcfg:x.cfg", "/exit"}, kBoth, nullptr},
        {"without exit too", {"/backupcfg:x.cfg", "/restorecfg:y.cfg"}, kBoth, nullptr},
        {"restore with new equations",
         {"/restorecfg:y.cfg", "/tc:0.01", "/exit"},
         "\n/RESTORECFG: and /TC: are separate jobs; a run does one of them",
         nullptr},
        {"backup with new equations",
         {"/tc:0.5", "/backupcfg:x.cfg"},
         "\n/BACKUPCFG: and /TC: are separate jobs; a run does one of them",
         nullptr},
        {"detection with a backup",
         {"/autodetect", "/backupcfg:x.cfg", "/exit"},
         "\n/BACKUPCFG: and /AUTODETECT are separate jobs; a run does one of them",
         nullptr},
        {"three jobs named together",
         {"/autodetect", "/restorecfg:y.cfg", "/backupcfg:x.cfg"},
         "\n/BACKUPCFG:, /RESTORECFG: and /AUTODETECT are separate jobs; a run does one of them",
         nullptr},
        {"the same job twice: the later file wins",
         {"/backupcfg:x.cfg", "/backupcfg:z.cfg", "/exit"},
         "",
         [](const CStartupOptions& o) { EXPECT_EQ(o.m_strBackupRestoreFile, "z.cfg"); }},
        {"one job with connect and a file to load",
         {"/connect", "/connectrestorecfg:c.cfg", "/backupcfg:x.cfg"},
         "",
         nullptr},
        {"equations with connect", {"/connect", "/tc:0.5", "/exit"}, "", nullptr},
        {"connect and exit is a job", {"/connect", "/exit"}, "", nullptr},
        // Nothing would ever end these windows.
        {"exit alone", {"/exit"}, kNothing, nullptr},
        {"exit with a port only", {"/port:ttyUSB0", "/exit"}, kNothing, nullptr},
        {"exit with a file to load only", {"/connectrestorecfg:c.cfg", "/exit"}, kNothing, nullptr},
        {"exit with equations only", {"/tc:0.5", "/exit"}, kNothing, nullptr},
        {"no exit, no job: the window waits for its user", {"/port:ttyUSB0"}, "", nullptr},
    });
}

TEST(CommandLineParser, NormalisationRanges) {
    // /normal: takes either four low-high pairs, the moisture and salinity defaults, or an address
    // that must fit in a byte (259 does not) followed by two pairs. A later default form with only
    // two pairs replaces moisture and resets salinity to empty. A pair whose first number exceeds
    // its second is invalid. A per-address entry is stored whole or not at all, while the default
    // form keeps a valid moisture group when the salinity group is bad. /span: follows the same
    // address-or-default split with single spans.
    RunCases({
        {"normal default resets salinity",
         {"/normal:1-2,3-4,5-6,7-8", "/normal:1000-2000,100-200"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_normalRanges.moistureDefault, (CNormalRanges{1000, 2000, 100, 200}));
             EXPECT_EQ(o.m_normalRanges.salinityDefault, CNormalRanges{});
         }},
        {"normal eight numbers",
         {"/NORMAL:1-2,3-4,5-6,7-8"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_normalRanges.moistureDefault, (CNormalRanges{1, 2, 3, 4}));
             EXPECT_EQ(o.m_normalRanges.salinityDefault, (CNormalRanges{5, 6, 7, 8}));
             EXPECT_TRUE(o.m_normalRanges.byAddress.empty());
         }},
        {"normal per address",
         {"/normal:3,1000-2000,100-200"},
         "",
         [](const CStartupOptions& o) {
             ASSERT_EQ(o.m_normalRanges.byAddress.count(3), 1u);
             EXPECT_EQ(o.m_normalRanges.byAddress.at(3), (CNormalRanges{1000, 2000, 100, 200}));
             EXPECT_EQ(o.m_normalRanges.moistureDefault, CNormalRanges{});
         }},
        {"normal per address invalid stores nothing",
         {"/normal:3,2000-1000,100-200"},
         "\n/NORMAL:3,2000-1000,100-200, invalid ranges",
         [](const CStartupOptions& o) {
             EXPECT_TRUE(o.m_normalRanges.byAddress.empty());
             EXPECT_EQ(o.m_normalRanges.moistureDefault, CNormalRanges{});
         }},
        {"normal address beyond a byte",
         {"/normal:259,1-2,3-4"},
         "\n/NORMAL:259,1-2,3-4, invalid ranges",
         [](const CStartupOptions& o) { EXPECT_TRUE(o.m_normalRanges.byAddress.empty()); }},
        {"normal keeps the valid group",
         {"/normal:1-2,3-4,9-5,7-8"},
         "\n/NORMAL:1-2,3-4,9-5,7-8, invalid ranges",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_normalRanges.moistureDefault, (CNormalRanges{1, 2, 3, 4}));
             EXPECT_EQ(o.m_normalRanges.salinityDefault, CNormalRanges{});
         }},
        {"normal five default numbers",
         {"/normal:1-2,3-4,5"},
         "\n/NORMAL:1-2,3-4,5, invalid argument format",
         [](const CStartupOptions& o) { EXPECT_EQ(o.m_normalRanges.moistureDefault, CNormalRanges{}); }},
        {"normal garbage", {"/normal:abc"}, "\n/NORMAL:abc, invalid argument format", nullptr},
        {"span per address and default",
         {"/span:5,10-20", "/span:100-200,300-400"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_normalSpans.byAddress.at(5), (CNormalSpan{10, 20}));
             EXPECT_EQ(o.m_normalSpans.moistureDefault, (CNormalSpan{100, 200}));
             EXPECT_EQ(o.m_normalSpans.salinityDefault, (CNormalSpan{300, 400}));
         }},
        {"span invalid",
         {"/span:100-50"},
         "\n/SPAN:100-50, invalid span",
         [](const CStartupOptions& o) { EXPECT_EQ(o.m_normalSpans.moistureDefault, CNormalSpan{}); }},
        {"span format", {"/span:10"}, "\n/SPAN:10, invalid argument format", nullptr},
        {"sfrange default",
         {"/sfrange:0.5-0.9"},
         "",
         [](const CStartupOptions& o) {
             // /SFRANGE: uses floats with the same address-or-default forms. One default pair sets
             // moisture only, and nan counts as a format error, not a range error. The last row
             // shows that errors from several options pile up in argument order.
             EXPECT_EQ(o.m_sfRanges.moistureDefault, (CSFRange{0.5f, 0.9f}));
             EXPECT_EQ(o.m_sfRanges.salinityDefault, CSFRange{});
         }},
        {"sfrange two groups and address",
         {"/SFRANGE:0.5-0.9,1.1-1.3", "/SFRANGE:2,1.25-1.5"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_sfRanges.salinityDefault, (CSFRange{1.1f, 1.3f}));
             EXPECT_EQ(o.m_sfRanges.byAddress.at(2), (CSFRange{1.25f, 1.5f}));
         }},
        {"sfrange invalid",
         {"/SFRANGE:2,1.5-1.25"},
         "\n/SFRANGE:2,1.5-1.25, invalid range",
         [](const CStartupOptions& o) { EXPECT_TRUE(o.m_sfRanges.byAddress.empty()); }},
        {"sfrange nan is not a number",
         {"/SFRANGE:nan-nan"},
         "\n/SFRANGE:nan-nan, invalid argument format",
         nullptr},
        {"each line carries the text accumulated before it",
         {"/retries:10", "/normal:x", "/span:9-1", "/SFRANGE:"},
         "\n/RETRIES: valid range is 0..9\n/NORMAL:x, invalid argument format\n/SPAN:9-1, invalid span"
         "\n/SFRANGE:, invalid argument format",
         nullptr},
    });
}

TEST(CommandLineParser, AcceptanceRangesUdpAndEquation) {
    // /vr<kind>: sets integer raw ranges and /vc<kind>: float calibrated ranges, indexed by kind.
    // In these rows a maps to 1, s to 2, t2 to 4, p to 6, and h to 5. Both numbers are required,
    // and a rejected range leaves that slot empty. UDP values are trimmed, ports are upper-cased,
    // and a server name locks port and baud. A blank server is an error and locks nothing. /tc:
    // takes one or two floats; a value that overflows float is refused and leaves NaN.
    RunCases({
        {"raw and calibrated ranges by kind",
         {"/vra:100,200", "/VRT2:-5,5", "/vrp:1,2", "/vcs:0.5,1.5", "/vct2:-1.25,2"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_rawRanges[1], (CIntRange{100, 200}));
             EXPECT_EQ(o.m_rawRanges[4], (CIntRange{-5, 5}));
             EXPECT_EQ(o.m_rawRanges[6], (CIntRange{1, 2}));
             EXPECT_EQ(o.m_rawRanges[3], CIntRange{});
             EXPECT_EQ(o.m_calibratedRanges[2], (CFloatRange{0.5f, 1.5f}));
             EXPECT_EQ(o.m_calibratedRanges[4], (CFloatRange{-1.25f, 2.0f}));
         }},
        {"one number is bad",
         {"/vrs:1", "/vrt2:1", "/vch:x", "/vct2:"},
         "\n/VRS: bad args\n/VRT2:bad args\n/VCH: bad args\n/VCT2: bad args",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_rawRanges[2], CIntRange{});
             EXPECT_EQ(o.m_calibratedRanges[5], CFloatRange{});
         }},
        {"udp server trimmed, locks port and baud",
         {"/udpserver:  relay.example  ", "/udpserverport: 4000a ", "/udpclientport:x1"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_strUdpServer, "relay.example");
             EXPECT_EQ(o.m_strUdpServerPort, "4000A");
             EXPECT_EQ(o.m_strUdpClientPort, "X1");
             EXPECT_TRUE(o.m_bPortLocked && o.m_bBaudLocked);
         }},
        {"udp server blank",
         {"/udpserver:   "},
         "\n/UDPSERVER: no argument",
         [](const CStartupOptions& o) {
             EXPECT_EQ(o.m_strUdpServer, "");
             EXPECT_FALSE(o.m_bPortLocked || o.m_bBaudLocked);
         }},
        {"tc moisture only",
         {"/tc:1.5"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_FLOAT_EQ(o.m_fMoistureD, 1.5f);
             EXPECT_TRUE(std::isnan(o.m_fSalinityD));
         }},
        {"tc both",
         {"/TC:1.5,-2e-1"},
         "",
         [](const CStartupOptions& o) {
             EXPECT_FLOAT_EQ(o.m_fMoistureD, 1.5f);
             EXPECT_FLOAT_EQ(o.m_fSalinityD, -0.2f);
         }},
        {"tc bad",
         {"/tc:abc"},
         "\n/TC: bad args",
         [](const CStartupOptions& o) { EXPECT_TRUE(std::isnan(o.m_fMoistureD)); }},
        {"tc beyond float",
         {"/tc:1e999"},
         "\n/TC: bad args",
         [](const CStartupOptions& o) { EXPECT_TRUE(std::isnan(o.m_fMoistureD)); }},
    });
}

TEST(CommandLineParser, HelpIsNotAnError) {
    // Both spellings of help set m_bShowHelp and return true. The help text is then spot-checked
    // for a sample of option names.
    for (const char* szArg : {"--help", "/?"}) {
        CStartupOptions options;
        EXPECT_TRUE(CCommandLineParser::Parse({szArg}, options)) << szArg;
        EXPECT_TRUE(options.m_bShowHelp);
    }
    const std::string strHelp = CCommandLineParser::HelpText();
    for (const char* szName : {"/retries:", "/ph:", "/connectrestorecfg:", "/SFRANGE:", "/vct2:", "/vcp:",
                               "/tc:", "/udpserver:", "--help"}) {
        EXPECT_NE(strHelp.find(szName), std::string::npos) << szName;
    }
}

// The manual page lists what the help lists, in roff that no option text can break.
TEST(CommandLineParser, ManPageHasEveryOptionOfTheHelp) {
    const std::string strPage = CCommandLineParser::ManPage("1.2.3");
    // The .TH line must open the page and carry the version passed in.
    EXPECT_EQ(strPage.rfind(".TH VENDRIX 1 \"\" \"Vendrix 1.2.3\"", 0), 0u);
    std::istringstream help(CCommandLineParser::HelpText());
    std::string strLine;
    std::size_t nOptions = 0;
    while (std::getline(help, strLine)) {
        // Help lines starting with two blanks and a slash are options. Each name must appear after
        // .B with every hyphen written as \-, as roff requires.
        if (strLine.rfind("  /", 0) != 0)
            continue;
        // The option's name: up to its colon, or the whole first word.
        std::string strName = strLine.substr(2, strLine.find(' ', 2) - 2);
        if (const auto colon = strName.find(':'); colon != std::string::npos)
            strName.resize(colon + 1);
        std::string strRoff;
        for (const char ch : strName)
            strRoff += ch == '-' ? std::string("\\-") : std::string(1, ch);
        EXPECT_NE(strPage.find(".B " + strRoff), std::string::npos) << strName;
        ++nOptions;
    }
    // Requiring more than 30 matches keeps the loop from passing while matching no lines at all.
    EXPECT_GT(nOptions, 30u);
    // No text line starts a roff request by accident.
    std::istringstream page(strPage);
    // Each line starting with a dot must be one of the few requests the page is built from. Option
    // text that began a line with a dot would fail here.
    while (std::getline(page, strLine)) {
        if (strLine.empty() || strLine[0] != '.')
            continue;
        EXPECT_TRUE(strLine.rfind(".TH ", 0) == 0 || strLine.rfind(".SH ", 0) == 0 || strLine == ".TP" ||
                    strLine == ".PP" || strLine.rfind(".B ", 0) == 0 || strLine.rfind(".I ", 0) == 0)
            << strLine;
    }
}

// No value may crash the parser or push a bounded option outside its range.
TEST(CommandLineParser, HostileValuesKeepBoundsAndNeverCrash) {
    // Every value is tried with every option name, each on a fresh CStartupOptions. The return
    // value is ignored, and only the bounded fields and the inherited handle are checked.
    const std::vector<std::string> names = {
        "/retries:",   "/preamble:",      "/port:",          "/baud:",       "/id:",
        "/ph:",        "/mireldaini:",    "/timeout:",       "/normal:",     "/span:",
        "/SFRANGE:",   "/tmlprod:",       "/backupcfg:",     "/restorecfg:", "/connectrestorecfg:",
        "/backupdir:", "/restoredir:",    "/vra:",           "/vrt2:",       "/vca:",
        "/vcp:",       "/udpclientport:", "/udpserverport:", "/udpserver:",  "/tc:"};
    // The values include empty, numbers past 64 bits of both signs, the 32-bit edges 2^31 and
    // -(2^31)-1, a 100000-digit run, non-ASCII bytes, and an embedded NUL (kept by the explicit
    // length 3). They also include float overflow and underflow, bare separators, a lone prefix
    // and format directives.
    const std::vector<std::string> values = {"",
                                             "99999999999999999999999999",
                                             "-99999999999999999999999999",
                                             "2147483648,2147483648",
                                             "-2147483649-1,1-2",
                                             std::string(100000, '9'),
                                             std::string("\xff\xfe\x01", 3),
                                             std::string("x\0009", 3),
                                             "1e999-1e999,1e-999-1",
                                             ",,,,--",
                                             "0x",
                                             "-",
                                             "%s%n%d"};
    for (const std::string& strName : names) {
        for (const std::string& strValue : values) {
            CStartupOptions options;
            CCommandLineParser::Parse({strName + strValue}, options);
            EXPECT_GE(options.m_nRetries, 0);
            EXPECT_LE(options.m_nRetries, 9);
            EXPECT_TRUE(options.m_nPreamble >= 0 && options.m_nPreamble <= 500);
            EXPECT_TRUE(options.m_nIdentPreamble >= 0 && options.m_nIdentPreamble <= 500);
            EXPECT_TRUE(options.m_nTimeout >= 1000 && options.m_nTimeout <= 15000);
            EXPECT_TRUE(options.m_nIdentTimeout >= 1000 && options.m_nIdentTimeout <= 15000);
            EXPECT_EQ(options.m_hInheritedPort, 0);
        }
    }
    CStartupOptions options;
    // An unknown argument of one mebibyte must be quoted in full in the error.
    const std::string strLong = "/" + std::string(1 << 20, 'x');
    EXPECT_FALSE(CCommandLineParser::Parse({strLong}, options));
    EXPECT_EQ(options.m_strCommandLineErrors, kHeader + "\nUnrecognized argument: " + strLong);
}

class LogOptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place and creates the folder. TearDown removes it together
        // with any logs.
        char szTemplate[] = "/tmp/vendrix-logopt-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string PathOf(const char* szName) const { return (m_dir / szName).string(); }
    std::filesystem::path m_dir;
};

TEST_F(LogOptionTest, OpensReplacesAndReportsFailure) {
    CStartupOptions options;
    // /log: opens the file during parsing, so the file exists as soon as Parse returns.
    EXPECT_TRUE(CCommandLineParser::Parse({"/log:" + PathOf("a.log")}, options));
    ASSERT_TRUE(options.m_pLogFile && options.m_pLogFile->IsOpen());
    EXPECT_TRUE(std::filesystem::exists(PathOf("a.log")));

    // A later log replaces the earlier one; naming the open file again is not a conflict with itself.
    EXPECT_TRUE(CCommandLineParser::Parse({"/log:" + PathOf("a.log"), "/LOG:" + PathOf("b.log")}, options));
    EXPECT_EQ(options.m_pLogFile->Path(), PathOf("b.log"));
    // The same options object is reused across these Parse calls. Each call therefore starts with
    // the log that the previous call left open.
    EXPECT_TRUE(CCommandLineParser::Parse({"/log:" + PathOf("b.log"), "/log:" + PathOf("b.log")}, options));
    EXPECT_TRUE(options.m_pLogFile->IsOpen());

    const std::string strMissing = PathOf("no-such-dir/x.log");
    // A log in a folder that does not exist gives two lines: the quoted path, then the option name
    // with the system's error text.
    EXPECT_FALSE(CCommandLineParser::Parse({"/log:" + strMissing}, options));
    EXPECT_EQ(options.m_strCommandLineErrors,
              kHeader + "\nFailed to open log file \"" + strMissing + "\"\n/LOG: No such file or directory");
    EXPECT_EQ(options.m_pLogFile->Path(), PathOf("b.log")); // the failed one leaves the open log alone
}

TEST_F(LogOptionTest, LogHeldByAnotherWriterFails) {
    // Another CLogFile holding the same path makes /log: fail, and the options are left with no
    // log.
    CLogFile other;
    ASSERT_TRUE(other.Open(PathOf("busy.log")));
    CStartupOptions options;
    EXPECT_FALSE(CCommandLineParser::Parse({"/log:" + PathOf("busy.log")}, options));
    EXPECT_EQ(options.m_pLogFile, nullptr);
}
