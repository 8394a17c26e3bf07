#pragma once

// The rules by which the context identifier (CID), the PDP type and the access point name (APN)
// are found in the modem command strings of the network settings and rewritten. A command string
// is a sequence of modem commands separated by ";" or "|".

#include "model/NETWORKSETTINGSSTRUCT.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

struct APNSETTINGSSTRUCT {
    std::string strCid;
    std::string strPdpType;
    std::string strApn;
};

class CCommandStringApn {
public:
    // The command strings in the order in which they are searched and rewritten: Disconnect,
    // Connect, Initialization, Dial-in Disable, Dial-in Enable.
    static constexpr std::size_t COMMAND_COUNT = 5;
    using Commands = std::array<std::string, COMMAND_COUNT>;
    static Commands CommandsOf(const NETWORKSETTINGSSTRUCT& settings);
    static void StoreCommands(const Commands& commands, NETWORKSETTINGSSTRUCT& settings);

    // The commands and the separators, each separator a token of its own; empty pieces are dropped.
    static std::vector<std::string> SplitCommands(const std::string& strText);
    // Replaces the first command containing strSearch and drops the later ones (their separators
    // stay); a trailing separator is removed in any case.
    static std::string ReplaceCommand(const std::string& strText, const std::string& strSearch,
                                      const std::string& strReplacement);
    // A context definition standing alone between separators (or the ends of the text).
    static bool FindCgdcontCommand(const std::string& strText, std::string& strCid, std::string& strPdpType,
                                   std::string& strApn);
    // The CID of a dial command standing alone between separators, or an empty text.
    static std::string FindDialCid(const std::string& strText);

    // One command string with the dial command and the context definition set to these values.
    static std::string ApplyToCommand(const std::string& strText, const APNSETTINGSSTRUCT& values);

    // What the strings hold: first the current texts, then, when that left something open, the
    // texts as last loaded (the APN found in the current texts is kept).
    static APNSETTINGSSTRUCT GetApnSettings(const Commands& current, const Commands& clean);
    // Whether applying the values would change any string, as loaded or as edited.
    static bool WouldApnChange(const Commands& current, const Commands& clean,
                               const APNSETTINGSSTRUCT& values);

    struct APPLYRESULTSTRUCT {
        bool bTooLong = false; // a result would exceed the field: nothing was changed
        bool bChanged = false; // some result differs from its string as loaded
    };
    // Rewrites the current strings in place unless a result would be too long.
    static APPLYRESULTSTRUCT ApplyApn(Commands& current, const Commands& clean,
                                      const APNSETTINGSSTRUCT& values);

    // What the user is asked after the strings were brought to an APN session's values.
    struct CONFIRMATIONSTRUCT {
        bool bShow = false;
        bool bOkEnabled = true; // a warning can only be cancelled
        const char* pszTitle = "";
        unsigned nTextId = 0; // string table entry of the text
    };
    static constexpr unsigned IDS_APN_STRINGS_UPDATED = 57596;  // the APN read from the modem
    static constexpr unsigned IDS_APN_STRINGS_TOO_LONG = 57597; // nothing could be changed
    static constexpr unsigned IDS_APN_STRINGS_ENTERED = 57598;  // the APN the user entered
    static CONFIRMATIONSTRUCT ConfirmationFor(const APPLYRESULTSTRUCT& result, bool bApnNotRead);
};

// The pure rules of the network page's fields.
class CNetworkFieldRules {
public:
    static constexpr std::size_t FIELD_COUNT = 12;
    // Field limits in record order (username, password, then each command with its response).
    static std::size_t MaxLength(std::size_t nField);
    static std::array<std::string*, FIELD_COUNT> Fields(NETWORKSETTINGSSTRUCT& settings);

    enum class EProblem { None, TooLong, NotPrintable, BlankPartner };
    struct PROBLEMSTRUCT {
        EProblem eProblem = EProblem::None;
        std::size_t nField = 0;   // the field to focus, in record order
        std::size_t nMaximum = 0; // for TooLong
    };
    // The first field longer than it may be.
    static PROBLEMSTRUCT CheckLengths(const NETWORKSETTINGSSTRUCT& settings);
    // Trailing white space is removed from every field (in place); then the first field with a
    // character outside printable ASCII, else the first command/response pair of which exactly one
    // is empty (the empty one is named).
    static PROBLEMSTRUCT Validate(NETWORKSETTINGSSTRUCT& settings);
};
