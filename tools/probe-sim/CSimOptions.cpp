/*
 * Parses the simulator's command line into a fresh SIMOPTIONSSTRUCT and stops at the first bad
 * argument, leaving a message that starts with the switch name in m_strError. Each switch with a
 * value takes it inline as "--x=v" or from the next argument, and numbers must parse completely
 * and lie in the switch's range. Repeating a switch overwrites its earlier value, except that
 * --ignore-write and --corrupt-command collect entries. After the loop bPty is derived from --udp
 * and --pty, and --link is checked against it.
 */
#include "CSimOptions.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

std::optional<long> ParseInteger(std::string_view sv, long nMin, long nMax) {
    long n = 0;
    // Base 10 with the whole text consumed: for --udp, "70000" fails the range and "12a" fails the
    // end check.
    const auto [ptr, ec] = std::from_chars(sv.data(), sv.data() + sv.size(), n);
    if (ec != std::errc() || ptr != sv.data() + sv.size() || n < nMin || n > nMax) {
        return std::nullopt;
    }
    return n;
}

std::optional<double> ParseRate(const std::string& str) {
    // The empty check is needed: strtod consumes nothing from "", so pEnd would equal the end and
    // 0.0 would pass.
    if (str.empty()) {
        return std::nullopt;
    }
    char* pEnd = nullptr;
    const double f = std::strtod(str.c_str(), &pEnd);
    // The negated range test also refuses NaN, for which both comparisons are false.
    if (pEnd != str.c_str() + str.size() || !(f >= 0.0 && f <= 1.0)) {
        return std::nullopt;
    }
    return f;
}

} // namespace

// Returns false so that each branch can end with return Fail(...).
bool CSimOptions::Fail(const std::string& strText) {
    m_strError = strText;
    return false;
}

bool CSimOptions::Parse(int argc, const char* const* argv) {
    // Reset first so a second Parse starts from defaults and inherits nothing.
    m_options = SIMOPTIONSSTRUCT{};
    m_strError.clear();
    bool bPtyAsked = false;

    // argv[0] is the program name and is skipped.
    for (int i = 1; i < argc; ++i) {
        std::string strArg = argv[i];
        std::string strValue;
        bool bInlineValue = false;
        // Only "--" switches are split at the first '='; "-h=x" stays whole and is unknown, and a
        // switch that takes no value ignores an inline one, so "--echo=no" still turns echo on.
        if (const auto nEq = strArg.find('='); strArg.rfind("--", 0) == 0 && nEq != std::string::npos) {
            strValue = strArg.substr(nEq + 1);
            strArg.resize(nEq);
            bInlineValue = true;
        }
        // Fetches the switch's value from "--x=v" or from the next argument.
        const auto takeValue = [&](std::string& strOut) {
            // Without an inline value the next argument is consumed by advancing i, whatever it
            // looks like, so "--profile --echo" takes "--echo" as the profile.
            if (bInlineValue) {
                strOut = strValue;
                return true;
            }
            if (i + 1 >= argc) {
                return false;
            }
            strOut = argv[++i];
            return true;
        };
        const auto takeInteger = [&](long nMin, long nMax, long& nOut) {
            std::string str;
            if (!takeValue(str)) {
                return false;
            }
            const auto n = ParseInteger(str, nMin, nMax);
            if (!n) {
                return false;
            }
            nOut = *n;
            return true;
        };
        // strArg has already been cut at '=', so the message names only the switch, e.g. "--udp:
        // expects a port number 0 to 65535".
        const auto bad = [&](const char* szWhat) { return Fail(strArg + ": " + szWhat); };

        long n = 0;
        if (strArg == "--help" || strArg == "-h") {
            m_options.bHelp = true;
        } else if (strArg == "--profile") {
            // Both a missing and an empty value are refused, whether given as "--profile=" or as
            // an empty next argument.
            if (!takeValue(m_options.strProfile) || m_options.strProfile.empty()) {
                return bad("expects a profile name or file");
            }
        } else if (strArg == "--link") {
            if (!takeValue(m_options.strLink) || m_options.strLink.empty()) {
                return bad("expects a path");
            }
        } else if (strArg == "--pty") {
            bPtyAsked = true;
        } else if (strArg == "--udp") {
            // Port 0 is accepted and stored as 0.
            if (!takeInteger(0, 65535, n)) {
                return bad("expects a port number 0 to 65535");
            }
            m_options.nUdpPort = static_cast<int>(n);
        } else if (strArg == "--seed") {
            if (!takeInteger(0, 4294967295L, n)) {
                return bad("expects a number 0 to 4294967295");
            }
            m_options.dwSeed = static_cast<std::uint32_t>(n);
        } else if (strArg == "--hold") {
            if (!takeInteger(0, 1000, n)) {
                return bad("expects a count 0 to 1000");
            }
            m_options.nHold = static_cast<int>(n);
        } else if (strArg == "--hold-gap") {
            if (!takeInteger(0, 60000, n)) {
                return bad("expects milliseconds 0 to 60000");
            }
            m_options.nHoldGapMs = static_cast<int>(n);
        } else if (strArg == "--busy") {
            if (!takeInteger(0, 100000, n)) {
                return bad("expects a count 0 to 100000");
            }
            m_options.nBusy = static_cast<int>(n);
        } else if (strArg == "--drop-rate" || strArg == "--corrupt-rate") {
            std::string str;
            // ParseRate runs only when a value was present; either failure gives the same message.
            const auto f = takeValue(str) ? ParseRate(str) : std::nullopt;
            if (!f) {
                return bad("expects a probability 0 to 1");
            }
            (strArg == "--drop-rate" ? m_options.fDropRate : m_options.fCorruptRate) = *f;
        } else if (strArg == "--corrupt-first") {
            if (!takeInteger(0, 100000, n)) {
                return bad("expects a count 0 to 100000");
            }
            m_options.nCorruptFirst = static_cast<long>(n);
        } else if (strArg == "--corrupt-command") {
            // CMD or CMD:N, CMD as supportedCommands names it
            std::string strCommand;
            if (!takeValue(strCommand) || strCommand.empty()) {
                return bad("expects CMD[:N], CMD as supportedCommands names it, such as i or b 0x03");
            }
            // -1 stands for every answer to the command; rfind splits at the last colon, so "b
            // 0x03:2" means command "b 0x03", twice.
            long nTimes = -1;
            const auto nColon = strCommand.rfind(':');
            if (nColon != std::string::npos) {
                const auto times = ParseInteger(strCommand.substr(nColon + 1), 1, 2147483647L);
                // ":5" (no command) and any N that is not a whole number from 1 up are refused.
                if (!times || nColon == 0) {
                    return bad("expects CMD[:N], N 1 or more");
                }
                nTimes = *times;
                strCommand.resize(nColon);
            }
            // Keyed by command text: repeating a command replaces its count, while different
            // commands add entries.
            m_options.corruptCommands[strCommand] = nTimes;
        } else if (strArg == "--echo") {
            m_options.bEcho = true;
        } else if (strArg == "--noise") {
            // An empty text is accepted and still turns noise on.
            if (!takeValue(m_options.strNoise)) {
                return bad("expects a text");
            }
            m_options.bNoise = true;
        } else if (strArg == "--mute-after") {
            // 0 is allowed, so the probe can be silent from the first request.
            if (!takeInteger(0, 2147483647L, n)) {
                return bad("expects a count");
            }
            m_options.nMuteAfter = n;
        } else if (strArg == "--reply-delay") {
            if (!takeInteger(0, 60000, n)) {
                return bad("expects milliseconds 0 to 60000");
            }
            m_options.nReplyDelayMs = static_cast<int>(n);
        } else if (strArg == "--verbose" || strArg == "-v") {
            m_options.bVerbose = true;
        } else if (strArg == "--log-requests") {
            if (!takeValue(m_options.strLogRequests) || m_options.strLogRequests.empty()) {
                return bad("expects a file");
            }
        } else if (strArg == "--transcript") {
            if (!takeValue(m_options.strTranscript) || m_options.strTranscript.empty()) {
                return bad("expects a file");
            }
        } else if (strArg == "--state-out") {
            if (!takeValue(m_options.strStateOut) || m_options.strStateOut.empty()) {
                return bad("expects a file");
            }
        } else if (strArg == "--swap-serial-after") {
            if (!takeInteger(0, 2147483647L, n)) {
                return bad("expects a count");
            }
            m_options.nSwapSerialAfter = n;
        } else if (strArg == "--ignore-write") {
            std::string strField;
            if (!takeValue(strField) || strField.empty()) {
                return bad("expects a field such as sensor.2.depth, loggerId or interval");
            }
            // Each occurrence is appended in order, and duplicates are kept.
            m_options.astrIgnoreWrites.push_back(strField);
        } else if (strArg == "--sdi12-bad-equation") {
            m_options.bSdi12BadEquation = true;
        } else if (strArg == "--sdi12-fail-air") {
            // LEVEL or LEVEL:TIMES
            std::string str;
            if (!takeValue(str)) {
                return bad("expects LEVEL[:TIMES]");
            }
            // Split at the first colon: "3" gives level 3 and times -1, meaning every read; "3:2"
            // gives level 3 for the first 2 reads.
            const auto nColon = str.find(':');
            const auto level = ParseInteger(str.substr(0, nColon), 1, 99);
            const auto times = nColon == std::string::npos
                                   ? std::optional<long>(-1)
                                   : ParseInteger(str.substr(nColon + 1), 1, 2147483647L);
            if (!level || !times) {
                return bad("expects LEVEL[:TIMES], LEVEL 1 to 99");
            }
            m_options.nSdi12FailAirLevel = static_cast<int>(*level);
            m_options.nSdi12FailAirTimes = *times;
        } else if (strArg == "--sdi12-split-answer") {
            // CMD:N:MS, the command text with its "!"
            std::string str;
            if (!takeValue(str)) {
                return bad("expects CMD:N:MS");
            }
            // Both colons are found from the right so the command may itself contain colons:
            // "1D0!:6:500" gives command "1D0!", 6 characters, 500 ms.
            const auto nSecond = str.rfind(':');
            // The nSecond == 0 test keeps nSecond - 1 from wrapping around when the only colon is
            // the first character.
            const auto nFirst = nSecond == std::string::npos || nSecond == 0 ? std::string::npos
                                                                             : str.rfind(':', nSecond - 1);
            // A colon at position 0 would leave an empty command, so it is refused.
            if (nFirst == std::string::npos || nFirst == 0) {
                return bad("expects CMD:N:MS, such as 1D0!:6:500");
            }
            const auto after = ParseInteger(str.substr(nFirst + 1, nSecond - nFirst - 1), 0, 128);
            const auto gap = ParseInteger(str.substr(nSecond + 1), 0, 60000);
            if (!after || !gap) {
                return bad("expects CMD:N:MS, N 0 to 128, MS 0 to 60000");
            }
            m_options.strSdi12SplitCommand = str.substr(0, nFirst);
            m_options.nSdi12SplitAfter = static_cast<std::size_t>(*after);
            m_options.nSdi12SplitGapMs = static_cast<int>(*gap);
        } else {
            return Fail("unknown option " + strArg);
        }
    }

    // With a UDP port the pty is served only when asked for as well.
    m_options.bPty = m_options.nUdpPort < 0 || bPtyAsked;
    // Checked after the loop, so --link and --pty may appear in either order.
    if (!m_options.bPty && !m_options.strLink.empty()) {
        return Fail("--link needs the pseudo-terminal (add --pty)");
    }
    return true;
}

std::string CSimOptions::Usage() {
    // Static and independent of any parse state, so it can be printed after a failed Parse as
    // well.
    return "usage: vendrix-probe-sim [options]\n"
           "  --profile NAME|FILE   probe profile (data/sim/NAME.json or a .json file; default logger)\n"
           "  --link PATH           symlink PATH to the pseudo-terminal (removed at exit)\n"
           "  --udp PORT            UDP relay server on 127.0.0.1:PORT instead of the pty (0: any port)\n"
           "  --pty                 with --udp: serve the pty as well\n"
           "  --seed N              seed of the fault injection (default 12345)\n"
           "  --hold N              N hold frames before each final answer\n"
           "  --hold-gap MS         spacing of hold frames and the final answer (default 50)\n"
           "  --busy N              N busy answers to each request before the real answer\n"
           "  --drop-rate P         probability 0..1 of losing the whole answer to a request\n"
           "  --corrupt-rate P      probability 0..1 of a broken CRC in the final answer\n"
           "  --corrupt-first N     a broken CRC in the final answers to the first N requests\n"
           "  --corrupt-command CMD[:N]\n"
           "                        a broken CRC in the first N final answers to CMD (i, t, b 0x03...),\n"
           "                        or in every one; may be repeated\n"
           "  --echo                echo each request's bytes first (shared line)\n"
           "  --noise TEXT          send TEXT CR LF before each answer frame\n"
           "  --mute-after N        answer the first N requests, then stay silent\n"
           "  --reply-delay MS      turnaround before the first answer frame (default 0)\n"
           "  --verbose             print requests and answers on stderr\n"
           "  --log-requests FILE   append one line per decoded request to FILE\n"
           "  --transcript FILE     write one line per received request frame to FILE (created afresh)\n"
           "  --state-out FILE      write the probe's state as a profile to FILE at exit and on SIGUSR1\n"
           "  --swap-serial-after N after N requests the probe reports another serial number\n"
           "  --ignore-write FIELD  answer writes of FIELD (sensor.ADDR.depth|water|air|a|b|c|d, loggerId,\n"
           "                        interval) with OK but keep the old value; may be repeated\n"
           "  --sdi12-bad-equation  an SDI-12 probe answers equation reads with four values\n"
           "  --sdi12-fail-air LEVEL[:TIMES]\n"
           "                        an SDI-12 probe answers the air count read of LEVEL without counts\n"
           "                        (the first TIMES reads, or every read)\n"
           "  --sdi12-split-answer CMD:N:MS\n"
           "                        the interface passes the first answer to CMD (with its !) in two\n"
           "                        parts: N characters, then the rest MS ms later, even after a new\n"
           "                        command\n";
}
