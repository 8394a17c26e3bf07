/*
 * Parses vendrix-cli's command line and builds its help, manual page and connect requests from two
 * tables: COMMANDS gives each command's argument counts, synopsis and help, and OPTIONS gives each
 * option's help. Parse takes options anywhere among the words, then checks the first word against
 * COMMANDS, the argument count, and that each option belongs to the command given. Usage and
 * ManPage print the same table texts, the manual page through roff escaping, so help and page
 * cannot drift apart. ConnectRequest turns one port word into either a UDP relay target or a
 * serial port name.
 */
#include "CCliOptions.h"

#include "app/CRoffText.h"
#include "util/CNumberText.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

// Parse accepts between nMinArgs and nMaxArgs words after the command; the synopsis and help feed
// Usage and ManPage, and each help text already ends in a newline.
struct COMMANDSTRUCT {
    const char* pszName;
    std::size_t nMinArgs;
    std::size_t nMaxArgs; // SIZE_MAX: any number
    const char* pszSynopsis;
    const char* pszHelp;
};

// The largest size_t, so the upper bound of a command using it never refuses a count.
constexpr std::size_t ANY = static_cast<std::size_t>(-1);

// The order here is the order of the general help and of the manual page's COMMANDS section.
const std::array<COMMANDSTRUCT, 7> COMMANDS = {{
    {"ports", 0, 0, "ports",
     "Lists the serial ports: the device, the USB adapter's name and id, and its stable\n"
     "/dev/serial/by-id/ name, which is the one to give in scripts.\n"},
    {"identify", 1, 1, "identify PORT",
     "Connects to the probe on PORT and prints what it is: type, serial number, address, firmware,\n"
     "baud rate and the settings pages it has.\n"},
    {"backup", 2, 2, "backup PORT FILE",
     "Reads every setting of the probe on PORT and saves it to the configuration file FILE (written\n"
     "atomically, readable by its owner only, read back before it replaces an earlier FILE).\n"
     "A FILE whose folder is missing or cannot be written is refused before connecting.\n"},
    {"restore", 2, 2, "restore PORT FILE [--dry-run] [--withidentity]",
     "Writes the configuration file FILE to the probe on PORT. First it lists every field the file\n"
     "changes; with --dry-run it stops there. Otherwise it saves the probe's configuration to the\n"
     "automatic backups (~/.local/share/Torvak/Vendrix/backups/<serial>/), writes the changed fields,\n"
     "reads the probe again and names every field the probe did not keep (exit 1).\n"
     "A file taken from another probe (another serial number) leaves this probe's logger ID and probe\n"
     "address as they are, unless --withidentity is given. A FILE that cannot be read as a\n"
     "configuration file is refused before connecting.\n"},
    {"revert", 1, 1, "revert PORT [--dry-run] [--list] [--backup FILE]",
     "Restores an automatic backup of the probe on PORT, with the same preview, backup and verified\n"
     "write as restore. Without --backup it takes the newest backup that no revert made (the\n"
     "configuration the probe had before its last restore); the backup a revert takes is marked as\n"
     "such, so a second revert does not put back what the first one undid.\n"
     "--list prints the probe's backups, newest first: the date, what the write after each changed\n"
     "and which a revert made; the one a plain revert takes is marked with \"*\". Nothing is written.\n"
     "--backup FILE goes back to that backup (a file name from the list, or a path).\n"},
    {"diff", 2, 2, "diff PORT FILE",
     "Lists every field in which the probe on PORT and the configuration file FILE differ, the\n"
     "logger ID and probe address included. Nothing is written. FILE is read before connecting.\n"
     "Exit status, as diff's: 0 when they agree, 1 when they differ, 2 on trouble (a bad command\n"
     "line, a FILE that cannot be read, a probe that cannot be reached or read).\n"},
    {"fleet", 2, ANY, "fleet FILE PORT... [--dry-run]",
     "Restores FILE onto each probe in turn, each with its automatic backup and verified write; every\n"
     "probe keeps its own logger ID and probe address. A port that fails is reported and the others\n"
     "go on. The last line says how many probes took the file (\"2 of 3 probes took the file.\").\n"
     "Exit 0 only when every probe took the whole file.\n"},
}};

// Exact, case-sensitive match by linear search; nullptr for an unknown name, which Parse reports
// as an error and Usage answers with the general help.
const COMMANDSTRUCT* CommandOf(const std::string& strName) {
    for (const COMMANDSTRUCT& command : COMMANDS)
        if (strName == command.pszName)
            return &command;
    return nullptr;
}

struct OPTIONHELPSTRUCT {
    const char* pszName;
    const char* pszHelp;
};

// Help text only: Parse matches option names in its own branches, so a new option needs both an
// entry here and a branch there.
const std::array<OPTIONHELPSTRUCT, 9> OPTIONS = {{
    {"--json", "print the result as one JSON object"},
    {"--baud RATE", "1200, 2400, 9600, 19200 or 38400; default auto (what last worked on the port first, "
                    "then 9600 and the others)"},
    {"--id LOGGERID", "connect to the logger that carries this ID"},
    {"--log FILE", "append a log to FILE (the window's log format)"},
    {"--logzelp2", "log ZELP2 frames and probe text (with --log)"},
    {"--logsdi12", "log SDI-12 traffic (with --log)"},
    {"--retries N", "repeats after a time-out, 0 to 9 (default 1)"},
    {"--timeout MS", "time-out of a transaction, 100 to 60000 (default 5000)"},
    {"--help", "this help"},
}};

const char* const PORT_TEXT =
    "PORT is a serial port (ttyUSB0, /dev/serial/by-id/...) or udp:HOST:PORT for the UDP relay.\n";

// Each name is padded with spaces to 18 characters, or to one space past a longer name, so the
// help texts line up: "--id LOGGERID" (13 characters) gets 5 spaces.
std::string CommonOptions() {
    std::string strText = "Options:\n";
    for (const OPTIONHELPSTRUCT& option : OPTIONS) {
        std::string strName = option.pszName;
        strName.resize(std::max<std::size_t>(strName.size() + 1, 18), ' ');
        strText += "  " + strName + option.pszHelp + "\n";
    }
    return strText + PORT_TEXT;
}

const char* const EXIT_STATUS =
    "Exit status: 0 when every step succeeded, 1 when one failed, 2 for a bad command line\n"
    "(diff: 0 when probe and file agree, 1 when they differ, 2 on trouble).\n";

// The whole text must be consumed, so "9600x" fails even though it starts with a number; both
// bounds are inclusive.
bool ParseInt(const std::string& strText, long long llMin, long long llMax, long long& llValue) {
    std::size_t nUsed = 0;
    return CNumberText::ScanInteger(strText, llValue, &nUsed) && nUsed == strText.size() &&
           llValue >= llMin && llValue <= llMax;
}

} // namespace

// A known command's help omits the general exit-status text for diff, whose own help already
// states its exit statuses; an empty or unknown name gives the general help with every synopsis.
std::string CCliOptions::Usage(const std::string& strCommand) {
    if (const COMMANDSTRUCT* pCommand = CommandOf(strCommand))
        return std::string("Usage: vendrix-cli ") + pCommand->pszSynopsis + " [options]\n\n" +
               pCommand->pszHelp + "\n" + CommonOptions() + (strCommand == "diff" ? "" : EXIT_STATUS);
    std::string strText = "Usage: vendrix-cli COMMAND [ARGUMENTS] [options]\n\n"
                          "Configures soil-moisture probes without a window.\n\nCommands:\n";
    for (const COMMANDSTRUCT& command : COMMANDS)
        strText += std::string("  ") + command.pszSynopsis + "\n";
    return strText + "\n\"vendrix-cli COMMAND --help\" describes a command.\n\n" + CommonOptions() +
           EXIT_STATUS;
}

namespace {

std::string Roff(const std::string& strText) {
    return CRoffText::Escape(strText);
}

} // namespace

// The roff written literally here is escaped by hand (\\- for a hyphen); only the version and the
// table texts go through Roff. The .TH date field is left empty.
std::string CCliOptions::ManPage(const std::string& strVersion) {
    std::string strText = ".TH VENDRIX\\-CLI 1 \"\" \"Vendrix " + Roff(strVersion) + "\" \"User Commands\"\n";
    strText += ".SH NAME\nvendrix\\-cli \\- configure soil\\-moisture probes without a window\n";
    strText += ".SH SYNOPSIS\n.B vendrix\\-cli\n\\fICOMMAND\\fR [\\fIARGUMENTS\\fR] [\\fIOPTION\\fR]...\n";
    strText +=
        ".SH DESCRIPTION\n"
        "Identifies, backs up, compares and restores soil\\-moisture probes for scripts and production "
        "lines. Nobody is ever asked anything: a time\\-out ends the step, so a run always ends.\n";
    strText += ".SH COMMANDS\n";
    for (const COMMANDSTRUCT& command : COMMANDS)
        strText += ".TP\n.B " + Roff(command.pszSynopsis) + "\n" + Roff(command.pszHelp);
    strText += ".SH OPTIONS\n";
    for (const OPTIONHELPSTRUCT& option : OPTIONS)
        strText += ".TP\n.B " + Roff(option.pszName) + "\n" + Roff(option.pszHelp) + "\n";
    strText += ".PP\n" + Roff(PORT_TEXT);
    strText += ".SH EXIT STATUS\n" + Roff(EXIT_STATUS);
    strText += ".SH FILES\n.TP\n.I ~/.local/share/Torvak/Vendrix/backups/<serial>/\n"
               "the automatic backups taken before every write (under $XDG_DATA_HOME when it is set)\n"
               ".TP\n.I ~/.local/state/Torvak/Vendrix/last-links\n"
               "what each serial port last connected at, shared with the window: auto baud tries it "
               "first (under $XDG_STATE_HOME when it is set)\n";
    strText += ".SH SEE ALSO\n.BR vendrix (1)\n";
    return strText;
}

// Resets options first, so nothing survives from an earlier call. Words that are not options are
// collected in order, so options may come before, between or after the command and its arguments.
bool CCliOptions::Parse(int argc, const char* const* argv, CLIOPTIONSSTRUCT& options, std::string& strError) {
    options = CLIOPTIONSSTRUCT{};
    std::vector<std::string> astrWords;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        // Takes the next word as the value even when it starts with '-', so "--id -x" sets the ID
        // to "-x"; it fails only at the end of the line.
        const auto takeValue = [&](std::string& strValue) {
            if (i + 1 >= argc) {
                strError = strArg + " expects a value";
                return false;
            }
            strValue = argv[++i];
            return true;
        };
        std::string strValue;
        long long llValue = 0;
        // Flags may repeat harmlessly; for options with a value, the last one given wins.
        if (strArg == "--help" || strArg == "-h") {
            options.bHelp = true;
        } else if (strArg == "--json") {
            options.bJson = true;
        } else if (strArg == "--dry-run") {
            options.bDryRun = true;
        } else if (strArg == "--withidentity") {
            options.bWithIdentity = true;
        } else if (strArg == "--list") {
            options.bList = true;
        } else if (strArg == "--backup") {
            // A missing value and an empty one both end with this message, which replaces
            // takeValue's.
            if (!takeValue(options.strBackup) || options.strBackup.empty()) {
                strError = "--backup expects a file";
                return false;
            }
        } else if (strArg == "--logzelp2") {
            options.bLogZelp2 = true;
        } else if (strArg == "--logsdi12") {
            options.bLogSdi12 = true;
        } else if (strArg == "--baud") {
            if (!takeValue(strValue))
                return false;
            // "auto" sets 0, the auto-baud value. The 0 to 1000000 range only bounds the scan;
            // only the five listed rates pass.
            if (strValue == "auto") {
                options.dwBaud = 0;
            } else if (ParseInt(strValue, 0, 1000000, llValue) &&
                       (llValue == 1200 || llValue == 2400 || llValue == 9600 || llValue == 19200 ||
                        llValue == 38400)) {
                options.dwBaud = static_cast<std::uint32_t>(llValue);
            } else {
                strError = "--baud expects auto, 1200, 2400, 9600, 19200 or 38400";
                return false;
            }
        } else if (strArg == "--id") {
            // An empty ID is accepted here; ConnectRequest marks it with bIdEmpty.
            if (!takeValue(options.strId))
                return false;
        } else if (strArg == "--log") {
            if (!takeValue(options.strLog) || options.strLog.empty()) {
                strError = "--log expects a file";
                return false;
            }
        } else if (strArg == "--retries") {
            if (!takeValue(strValue))
                return false;
            if (!ParseInt(strValue, 0, 9, llValue)) {
                strError = "--retries expects 0 to 9";
                return false;
            }
            // Without --retries or --timeout, the defaults of TRANSACTIONSETTINGSSTRUCT stay.
            options.settings.nRetries = static_cast<int>(llValue);
        } else if (strArg == "--timeout") {
            if (!takeValue(strValue))
                return false;
            if (!ParseInt(strValue, 100, 60000, llValue)) {
                strError = "--timeout expects 100 to 60000 milliseconds";
                return false;
            }
            options.settings.nTimeoutMs = static_cast<int>(llValue);
        } else if (strArg.size() > 1 && strArg[0] == '-' && strArg != "-") {
            strError = "unknown option " + strArg;
            return false;
        } else {
            astrWords.push_back(strArg);
        }
    }
    // A line with only options is valid just with --help; strCommand stays empty, which gives the
    // general help.
    if (astrWords.empty()) {
        if (options.bHelp)
            return true;
        strError = "no command given";
        return false;
    }
    options.strCommand = astrWords.front();
    // "help restore" becomes restore with bHelp set, and "help" alone gives an empty command; the
    // name after help is not checked, and an unknown one falls back to the general help.
    if (options.strCommand == "help") {
        options.bHelp = true;
        options.strCommand = astrWords.size() > 1 ? astrWords[1] : std::string();
        return true;
    }
    const COMMANDSTRUCT* pCommand = CommandOf(options.strCommand);
    if (pCommand == nullptr) {
        strError = "unknown command " + options.strCommand;
        return false;
    }
    options.astrArgs.assign(astrWords.begin() + 1, astrWords.end());
    // With --help the count and option checks are skipped, so "restore --help" works without PORT
    // and FILE.
    if (options.bHelp)
        return true;
    // For example, "fleet a.cfg" has one argument against a minimum of 2 and fails with the
    // synopsis, while any number of ports from 2 up passes, since the maximum is ANY.
    if (options.astrArgs.size() < pCommand->nMinArgs || options.astrArgs.size() > pCommand->nMaxArgs) {
        strError = std::string("usage: vendrix-cli ") + pCommand->pszSynopsis;
        return false;
    }
    // The option checks run in this order and the first one that fails supplies the message:
    // "identify P --dry-run --list" reports --dry-run.
    if (options.bDryRun && options.strCommand != "restore" && options.strCommand != "revert" &&
        options.strCommand != "fleet") {
        strError = "--dry-run belongs to restore, revert and fleet";
        return false;
    }
    if (options.bWithIdentity && options.strCommand != "restore") {
        strError = "--withidentity belongs to restore";
        return false;
    }
    if ((options.bList || !options.strBackup.empty()) && options.strCommand != "revert") {
        strError = "--list and --backup belong to revert";
        return false;
    }
    // Reached only for revert, because the check above already refused --list and --backup
    // elsewhere.
    if (options.bList && (options.bDryRun || !options.strBackup.empty())) {
        strError = "--list writes nothing: it takes neither --dry-run nor --backup";
        return false;
    }
    // Protocol logging has nowhere to go without a log file.
    if ((options.bLogZelp2 || options.bLogSdi12) && options.strLog.empty()) {
        strError = "--logzelp2 and --logsdi12 need --log FILE";
        return false;
    }
    return true;
}

// Starts from a fresh request, so nothing from an earlier port carries over to the next probe of a
// fleet.
bool CCliOptions::ConnectRequest(const std::string& strPort, const CLIOPTIONSSTRUCT& options,
                                 CONNECTREQUESTSTRUCT& request, std::string& strError) {
    request = CONNECTREQUESTSTRUCT{};
    request.settings = options.settings;
    request.dwBaud = options.dwBaud;
    request.strIdText = options.strId;
    request.bIdEmpty = options.strId.empty();
    // The text is split at the last colon, so the host part may itself contain colons:
    // "udp:relay:5000" gives host "relay" and port 5000, while "udp::5000" (empty host),
    // "udp:relay" (no colon) and port 0 are refused. strPortName keeps the whole word.
    if (strPort.rfind("udp:", 0) == 0) {
        const std::string strRest = strPort.substr(4);
        const auto nColon = strRest.rfind(':');
        long long llPort = 0;
        if (nColon == std::string::npos || nColon == 0 ||
            !ParseInt(strRest.substr(nColon + 1), 1, 65535, llPort)) {
            strError = strPort + ": a UDP relay is given as udp:HOST:PORT";
            return false;
        }
        request.bUdp = true;
        request.strUdpServer = strRest.substr(0, nColon);
        request.wUdpServerPort = static_cast<std::uint16_t>(llPort);
        request.strPortName = strPort;
        return true;
    }
    // Any other non-empty word is passed on as the port name unchanged; this code does not check
    // that it exists.
    if (strPort.empty()) {
        strError = "an empty port name";
        return false;
    }
    request.strPortName = strPort;
    return true;
}
