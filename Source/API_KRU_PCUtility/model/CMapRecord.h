#pragma once

// One line of the name-mapping file: a key pattern matched against a probe's type text, the display
// name template, the interface code, the analog output range and the text for the outputs page.
//
// Key elements: ordinary characters match themselves, "\x" is x literally, "?" is any one character,
// "*" skips to the first occurrence of the key's next character (or to the end of the text at the end
// of the key), and "%c" captures the text up to the key's next character into the token "%c".

#include <map>
#include <string>

enum EMapMatch {
    MAP_MATCH = 0,
    MAP_NO_MATCH,
    MAP_KEY_ERROR,      // the key cannot be used: counts as not matching
    MAP_TEMPLATE_ERROR, // the template cannot be built: counts as not matching
};

class CMapRecord {
public:
    enum EField { FIELD_KEY = 0, FIELD_TEMPLATE, FIELD_CODE, FIELD_RANGE, FIELD_TEXT, FIELD_COUNT };

    CMapRecord() = default;
    CMapRecord(std::string strKey, std::string strTemplate, std::string strCode = {},
               std::string strRange = {}, std::string strText = {});

    std::string& Field(int nField);
    const std::string& Field(int nField) const;

    const std::string& Key() const { return m_strKey; }
    const std::string& Template() const { return m_strTemplate; }
    const std::string& Code() const { return m_strCode; }
    const std::string& Range() const { return m_strRange; }
    const std::string& Text() const { return m_strText; }

    // Matches the key against the whole type text, replacing the tokens of the previous match.
    EMapMatch Match(const std::string& strTypeText);

    // Match followed by building the display name from the template.
    EMapMatch MatchAndBuild(const std::string& strTypeText, std::string& strDisplayName);

    // Builds the display name from the template and the captured tokens; false on a template error
    // ("%" at the end, or a token the key did not capture).
    bool BuildName(std::string& strDisplayName) const;

    // Replaces "%c" tokens in a text by their captured values; false when a "%" is not followed by a
    // captured token name.
    bool ExpandTokens(const std::string& strIn, std::string& strOut) const;

    const std::map<std::string, std::string>& Tokens() const { return m_mapTokens; }

    // A "%" followed by "%", "*", "?" or "\", a token followed by "*" or "?", and a key ending in an
    // unfinished "%" or "\" are unusable.
    static bool KeyIsValid(const std::string& strKey);

private:
    std::string m_strKey;
    std::string m_strTemplate;
    std::string m_strCode;
    std::string m_strRange;
    std::string m_strText;
    std::map<std::string, std::string> m_mapTokens; // "%c" -> captured text, from the last match
};
