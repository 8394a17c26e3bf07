#pragma once

// The "Modem" section of the modem configuration file: the lines by which the modem says it is
// ready, the known APNs and the prepared AT commands, and the rule by which a sent command joins
// the command history.

#include <cstddef>
#include <string>
#include <vector>

class CIniFile;

struct APNINFOSTRUCT {
    std::string strApn;
    std::string strText1;
    std::string strText2;
};

struct ATCOMMANDSTRUCT {
    std::string strCommand;
    std::string strDescription; // empty when the entry has none
};

class CModemConfig {
public:
    static constexpr std::size_t HISTORY_MAX = 20;

    // "APNs": entries separated by ";", each up to three texts separated by "," (APN, two
    // descriptions); further texts of an entry are ignored.
    static std::vector<APNINFOSTRUCT> ParseApns(const std::string& strValue);
    // "AT Commands": entries separated by ";", where ";;" stands for a ";" inside a command; text
    // after the first "-" (when it is not the first character) describes the command.
    static std::vector<ATCOMMANDSTRUCT> ParseAtCommands(const std::string& strValue);
    // The history after sending strCommand: it goes on top, earlier copies of it are dropped, and
    // at most HISTORY_MAX entries are kept. Unchanged when it is on top already.
    static std::vector<std::string> PushHistory(const std::vector<std::string>& history,
                                                const std::string& strCommand);

    // The section read from a loaded file; missing keys give empty lists.
    static CModemConfig FromIni(const CIniFile& ini);

    std::string strReadyText; // ";"-separated, as the sessions take it
    std::vector<APNINFOSTRUCT> apns;
    std::vector<ATCOMMANDSTRUCT> commands;
};
