/*
 * Turns the raw values of the "Modem" section into APN and AT command lists and keeps the command
 * history in order. FromIni reads three keys and hands two of them to the static parsers, which
 * share the local helpers. ParseAtCommands works in three passes: it cuts at ";;", splits each
 * group at ";" while carrying the group's last piece into the next, then splits each entry at its
 * first "-".
 */
#include "telemetry/CModemConfig.h"

#include "model/CIniFile.h"

#include <algorithm>

namespace {

// Empty pieces are dropped, so "a;;b;" gives "a" and "b", and an empty text gives nothing. Looping
// while nStart <= size takes the piece after the last separator: for "a;b" the second pass finds
// none, clamps nEnd to 3 and takes "b".
std::vector<std::string> SplitSkippingEmpty(const std::string& strText, char chSeparator) {
    std::vector<std::string> pieces;
    std::size_t nStart = 0;
    while (nStart <= strText.size()) {
        const std::size_t nEnd = std::min(strText.find(chSeparator, nStart), strText.size());
        if (nEnd > nStart) {
            pieces.push_back(strText.substr(nStart, nEnd - nStart));
        }
        nStart = nEnd + 1;
    }
    return pieces;
}

std::string Trimmed(const std::string& str) {
    const std::size_t nFirst = str.find_first_not_of(" \t\r\n\f\v");
    if (nFirst == std::string::npos) {
        return {};
    }
    return str.substr(nFirst, str.find_last_not_of(" \t\r\n\f\v") - nFirst + 1);
}

} // namespace

std::vector<APNINFOSTRUCT> CModemConfig::ParseApns(const std::string& strValue) {
    std::vector<APNINFOSTRUCT> apns;
    for (const std::string& strEntry : SplitSkippingEmpty(strValue, ';')) {
        std::vector<std::string> texts;
        std::size_t nStart = 0;
        // The third text stops at the next comma, so "a,b,c,d" gives "a", "b" and "c".
        while (texts.size() < 3) {
            const std::size_t nComma = strEntry.find(',', nStart);
            texts.push_back(
                strEntry.substr(nStart, nComma == std::string::npos ? std::string::npos : nComma - nStart));
            if (nComma == std::string::npos) {
                break;
            }
            nStart = nComma + 1;
        }
        // Pads a short entry, so "internet" becomes "internet", "", "".
        texts.resize(3);
        apns.push_back(APNINFOSTRUCT{texts[0], texts[1], texts[2]});
    }
    return apns;
}

std::vector<ATCOMMANDSTRUCT> CModemConfig::ParseAtCommands(const std::string& strValue) {
    // Groups end where ";;" stands (not at the very start of what is left); a command cut by
    // one continues, with a ";", in the next group.
    std::vector<std::string> groups;
    std::string strRest = strValue;
    // A ";;" at the very start of the rest stops the cut and stays in the last group, where
    // splitting drops it. Example: "AT+X;;=1;B" gives groups "AT+X" and "=1;B"; the carry then
    // joins them into "AT+X;=1", followed by "B".
    for (std::size_t nAt = strRest.find(";;"); nAt != std::string::npos && nAt > 0;
         nAt = strRest.find(";;")) {
        groups.push_back(strRest.substr(0, nAt));
        strRest.erase(0, nAt + 2);
    }
    if (!strRest.empty()) {
        groups.push_back(strRest);
    }

    std::vector<std::string> entries;
    std::string strCarry;
    for (const std::string& strGroup : groups) {
        std::vector<std::string> pieces = SplitSkippingEmpty(strGroup, ';');
        if (pieces.empty()) {
            continue;
        }
        if (!strCarry.empty()) {
            pieces.front() = strCarry + ";" + pieces.front();
            strCarry.clear();
        }
        // The last piece may continue past the next ";;", so only the others are finished; a group
        // of bare ";" has no pieces and leaves the carry for a later group.
        entries.insert(entries.end(), pieces.begin(), pieces.end() - 1);
        strCarry = pieces.back();
    }
    if (!strCarry.empty()) {
        entries.push_back(strCarry);
    }

    std::vector<ATCOMMANDSTRUCT> commands;
    for (const std::string& strEntry : entries) {
        const std::size_t nDash = strEntry.find('-');
        // A leading "-" gives no description, and the entry is then kept untrimmed.
        if (nDash != std::string::npos && nDash > 0) {
            commands.push_back({Trimmed(strEntry.substr(0, nDash)), Trimmed(strEntry.substr(nDash + 1))});
        } else {
            commands.push_back({strEntry, {}});
        }
    }
    return commands;
}

std::vector<std::string> CModemConfig::PushHistory(const std::vector<std::string>& history,
                                                   const std::string& strCommand) {
    // Example: pushing "a" onto "b", "a", "c" gives "a", "b", "c". The size check runs before each
    // copy, so the new command counts toward HISTORY_MAX.
    if (!history.empty() && history.front() == strCommand) {
        return history;
    }
    std::vector<std::string> updated{strCommand};
    for (const std::string& strEntry : history) {
        if (updated.size() >= HISTORY_MAX) {
            break;
        }
        if (strEntry != strCommand) {
            updated.push_back(strEntry);
        }
    }
    return updated;
}

CModemConfig CModemConfig::FromIni(const CIniFile& ini) {
    CModemConfig config;
    config.strReadyText = ini.GetString("Modem", "Response Ready");
    config.apns = ParseApns(ini.GetString("Modem", "APNs"));
    config.commands = ParseAtCommands(ini.GetString("Modem", "AT Commands"));
    return config;
}
