/*
 * Reads and rewrites the CID, PDP type and APN in the five modem command strings, and checks the
 * twelve network-page fields. A string is split into command and separator tokens, the dial and
 * context commands are found with whole-text regular expressions, and ReplaceCommand rebuilds a
 * string with one command swapped. GetApnSettings reads the edited strings first and falls back to
 * the strings as loaded. ApplyApn then writes the values into all five strings or into none, and
 * ConfirmationFor turns its result into the dialog to show.
 */
#include "telemetry/CCommandStringApn.h"

#include <algorithm>
#include <regex>

namespace {

constexpr const char* DIAL_COMMAND = "ATD*99***";
constexpr const char* CONTEXT_COMMAND = "AT+CGDCONT=";

// Both expressions want the command alone between separators or the ends of the text. Whole-text
// searches: the leading ".*" is greedy, so a command at the very start wins and otherwise the last one.
const std::regex& ContextPattern() {
    // Group 1 is the CID (a single digit or 11), group 2 the PDP type, group 3 the APN of word
    // characters, dots and dashes, possibly empty; e.g. AT+CGDCONT=1,"IP","internet" yields 1, IP
    // and internet.
    static const std::regex pattern(
        "(?:^|.*[;\\|])AT\\+CGDCONT=([\\d]|11),\"(\\w+)\",\"([\\w\\.-]*)\"(?:$|[;\\|].*)",
        std::regex::ECMAScript);
    return pattern;
}

const std::regex& DialPattern() {
    // The one group is the CID between the dial prefix and "#"; e.g. "ATZ;ATD*99***1#" yields 1.
    static const std::regex pattern("(?:^|.*[;\\|])ATD\\*99\\*{3}([\\d]|11)#(?:$|[;\\|].*)",
                                    std::regex::ECMAScript);
    return pattern;
}

// Appends without clearing tokens, so SplitCommands can pour the second split into the same
// vector; each separator becomes its own token and empty pieces vanish, e.g. "A;;B" gives A, ;, ;,
// B.
void SplitAt(const std::string& strText, char chSeparator, std::vector<std::string>& tokens) {
    std::size_t nStart = 0;
    for (std::size_t i = 0; i < strText.size(); ++i) {
        if (strText[i] == chSeparator) {
            if (i > nStart) {
                tokens.push_back(strText.substr(nStart, i - nStart));
            }
            tokens.emplace_back(1, chSeparator);
            nStart = i + 1;
        }
    }
    if (nStart < strText.size()) {
        tokens.push_back(strText.substr(nStart));
    }
}

bool IsSeparator(const std::string& strToken) {
    return strToken == ";" || strToken == "|";
}

void FillIfEmpty(std::string& strTarget, const std::string& strValue) {
    if (strTarget.empty()) {
        strTarget = strValue;
    }
}

bool Complete(const APNSETTINGSSTRUCT& values) {
    return !values.strCid.empty() && !values.strPdpType.empty() && !values.strApn.empty();
}

// Only empty fields are filled, so earlier strings win, and within one text the dial CID is taken
// before the context definition's. The three values may come from different strings.
void SearchPass(const CCommandStringApn::Commands& texts, APNSETTINGSSTRUCT& values) {
    for (const std::string& strText : texts) {
        if (values.strCid.empty()) {
            values.strCid = CCommandStringApn::FindDialCid(strText);
        }
        std::string strCid;
        std::string strPdpType;
        std::string strApn;
        if (CCommandStringApn::FindCgdcontCommand(strText, strCid, strPdpType, strApn)) {
            FillIfEmpty(values.strCid, strCid);
            FillIfEmpty(values.strPdpType, strPdpType);
            FillIfEmpty(values.strApn, strApn);
        }
        if (Complete(values)) {
            return;
        }
    }
}

// A byte from 0x80 up fails whether char is signed or not, since it is then either negative or
// above 126.
bool IsPrintableAscii(const std::string& str) {
    return std::all_of(str.begin(), str.end(), [](char ch) { return ch >= 32 && ch <= 126; });
}

void TrimRight(std::string& str) {
    const std::size_t nLast = str.find_last_not_of(" \t\r\n\f\v");
    str.erase(nLast == std::string::npos ? 0 : nLast + 1);
}

} // namespace

CCommandStringApn::Commands CCommandStringApn::CommandsOf(const NETWORKSETTINGSSTRUCT& settings) {
    return {settings.strDisconnect, settings.strConnect, settings.strInit, settings.strTelemDisable,
            settings.strTelemEnable};
}

void CCommandStringApn::StoreCommands(const Commands& commands, NETWORKSETTINGSSTRUCT& settings) {
    settings.strDisconnect = commands[0];
    settings.strConnect = commands[1];
    settings.strInit = commands[2];
    settings.strTelemDisable = commands[3];
    settings.strTelemEnable = commands[4];
}

// Splits at semicolons first and then each other piece at bars, keeping the order; e.g. "A|B;C"
// gives A, |, B, ;, C.
std::vector<std::string> CCommandStringApn::SplitCommands(const std::string& strText) {
    std::vector<std::string> pieces;
    SplitAt(strText, ';', pieces);
    std::vector<std::string> tokens;
    for (const std::string& strPiece : pieces) {
        if (strPiece == ";") {
            tokens.push_back(strPiece);
        } else {
            SplitAt(strPiece, '|', tokens);
        }
    }
    return tokens;
}

std::string CCommandStringApn::ReplaceCommand(const std::string& strText, const std::string& strSearch,
                                              const std::string& strReplacement) {
    std::string strResult;
    bool bReplaced = false;
    // Example: "X;ATD*99***1#;Y;ATD*99***2#" with the dial prefix and "ATD*99***3#" gives
    // "X;ATD*99***3#;Y;", and the trailing separator then goes.
    for (const std::string& strToken : SplitCommands(strText)) {
        if (IsSeparator(strToken) || strToken.find(strSearch) == std::string::npos) {
            strResult += strToken;
        } else if (!bReplaced) {
            strResult += strReplacement;
            bReplaced = true;
        }
    }
    // Only one trailing separator is removed, and it is removed even when nothing was replaced, so
    // the result can differ from the input for that alone.
    if (!strResult.empty() && (strResult.back() == ';' || strResult.back() == '|')) {
        strResult.pop_back();
    }
    return strResult;
}

bool CCommandStringApn::FindCgdcontCommand(const std::string& strText, std::string& strCid,
                                           std::string& strPdpType, std::string& strApn) {
    std::smatch match;
    if (!std::regex_search(strText, match, ContextPattern()) || match.size() != 4) {
        return false;
    }
    strCid = match[1].str();
    strPdpType = match[2].str();
    strApn = match[3].str();
    return true;
}

std::string CCommandStringApn::FindDialCid(const std::string& strText) {
    std::smatch match;
    if (!std::regex_search(strText, match, DialPattern()) || match.size() != 2) {
        return {};
    }
    return match[1].str();
}

std::string CCommandStringApn::ApplyToCommand(const std::string& strText, const APNSETTINGSSTRUCT& values) {
    // Only commands already present are rewritten; a string without a dial or context command
    // gains none.
    const std::string strDialed = ReplaceCommand(strText, DIAL_COMMAND, DIAL_COMMAND + values.strCid + "#");
    return ReplaceCommand(strDialed, CONTEXT_COMMAND,
                          CONTEXT_COMMAND + values.strCid + ",\"" + values.strPdpType + "\",\"" +
                              values.strApn + "\"");
}

APNSETTINGSSTRUCT CCommandStringApn::GetApnSettings(const Commands& current, const Commands& clean) {
    APNSETTINGSSTRUCT values;
    SearchPass(current, values);
    // The APN from the current texts survives, while a partial CID and PDP type are dropped so
    // both come from the loaded texts; e.g. if the edited strings hold only ATD*99***2#, CID 2 is
    // discarded.
    if (!Complete(values)) {
        values.strCid.clear();
        values.strPdpType.clear();
        SearchPass(clean, values);
    }
    return values;
}

bool CCommandStringApn::WouldApnChange(const Commands& current, const Commands& clean,
                                       const APNSETTINGSSTRUCT& values) {
    const auto changes = [&values](const std::string& strText) {
        return ApplyToCommand(strText, values) != strText;
    };
    return std::any_of(clean.begin(), clean.end(), changes) ||
           std::any_of(current.begin(), current.end(), changes);
}

CCommandStringApn::APPLYRESULTSTRUCT CCommandStringApn::ApplyApn(Commands& current, const Commands& clean,
                                                                 const APNSETTINGSSTRUCT& values) {
    APPLYRESULTSTRUCT result;
    Commands applied;
    // All five rewrites are built before current is touched, so a too-long result leaves every
    // string unchanged and bChanged false.
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i) {
        applied[i] = ApplyToCommand(current[i], values);
        if (applied[i].size() > NETWORK_COMMAND_MAX) {
            result.bTooLong = true;
            return result;
        }
    }
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i) {
        // Compares with the loaded strings, so edits made before applying count as changes even
        // when the rewrite alters nothing.
        result.bChanged = result.bChanged || applied[i] != clean[i];
    }
    current = applied;
    return result;
}

CCommandStringApn::CONFIRMATIONSTRUCT CCommandStringApn::ConfirmationFor(const APPLYRESULTSTRUCT& result,
                                                                         bool bApnNotRead) {
    // Too long takes precedence and only allows cancelling; no change shows nothing; otherwise the
    // text depends on whether the APN was read from the modem.
    if (result.bTooLong) {
        return {true, false, "Warning - APN Session", IDS_APN_STRINGS_TOO_LONG};
    }
    if (!result.bChanged) {
        return {};
    }
    return {true, true, "Confirm - APN Session",
            bApnNotRead ? IDS_APN_STRINGS_ENTERED : IDS_APN_STRINGS_UPDATED};
}

std::size_t CNetworkFieldRules::MaxLength(std::size_t nField) {
    constexpr std::size_t PAGE_PASSWORD_MAX = 40;
    // Indexes follow Fields: 0 username, 1 password, then even indexes are commands and odd ones
    // their responses; e.g. 7, the initialization response, gets NETWORK_RESPONSE_MAX.
    if (nField == 0) {
        return NETWORK_USERNAME_MAX;
    }
    if (nField == 1) {
        return PAGE_PASSWORD_MAX;
    }
    // From the third field on, commands and responses alternate.
    return nField % 2 == 0 ? NETWORK_COMMAND_MAX : NETWORK_RESPONSE_MAX;
}

std::array<std::string*, CNetworkFieldRules::FIELD_COUNT>
CNetworkFieldRules::Fields(NETWORKSETTINGSSTRUCT& s) {
    return {&s.strUsername,     &s.strPassword,
            &s.strTelemEnable,  &s.strTelemEnableResponse,
            &s.strTelemDisable, &s.strTelemDisableResponse,
            &s.strInit,         &s.strInitResponse,
            &s.strConnect,      &s.strConnectResponse,
            &s.strDisconnect,   &s.strDisconnectResponse};
}

CNetworkFieldRules::PROBLEMSTRUCT CNetworkFieldRules::CheckLengths(const NETWORKSETTINGSSTRUCT& settings) {
    // Fields needs a non-const record, so the lengths are read through a copy.
    NETWORKSETTINGSSTRUCT copy = settings;
    const auto fields = Fields(copy);
    for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
        if (fields[i]->size() > MaxLength(i)) {
            return {EProblem::TooLong, i, MaxLength(i)};
        }
    }
    return {};
}

CNetworkFieldRules::PROBLEMSTRUCT CNetworkFieldRules::Validate(NETWORKSETTINGSSTRUCT& settings) {
    const auto fields = Fields(settings);
    for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
        // Trimming comes before the check, so trailing tabs or line ends pass while inner ones
        // fail; returning at the first bad field leaves the fields after it untrimmed.
        TrimRight(*fields[i]);
        if (!IsPrintableAscii(*fields[i])) {
            return {EProblem::NotPrintable, i, 0};
        }
    }
    // The pairs are (2,3) through (10,11), each command directly followed by its response.
    for (std::size_t nCommand = 2; nCommand < FIELD_COUNT; nCommand += 2) {
        const bool bCommandEmpty = fields[nCommand]->empty();
        if (bCommandEmpty != fields[nCommand + 1]->empty()) {
            return {EProblem::BlankPartner, bCommandEmpty ? nCommand : nCommand + 1, 0};
        }
    }
    return {};
}
