/*
 * Matches a record's key pattern against a probe's type text and builds names from what the match
 * captured. Match first checks the key with KeyIsValid, then walks key and text side by side,
 * storing each "%c" capture in m_mapTokens. BuildName and ExpandTokens only read those tokens, so
 * they see the captures of the most recent Match on the same record. MatchAndBuild runs Match then
 * BuildName and reports a template failure as MAP_TEMPLATE_ERROR.
 */
#include "model/CMapRecord.h"

#include <utility>

namespace {

// These are the key's own element characters, so KeyIsValid and ExpandTokens refuse them as a
// token name after '%'.
bool IsReservedTokenName(char ch) {
    return ch == '%' || ch == '*' || ch == '?' || ch == '\\';
}

} // namespace

CMapRecord::CMapRecord(std::string strKey, std::string strTemplate, std::string strCode, std::string strRange,
                       std::string strText)
    : m_strKey(std::move(strKey)), m_strTemplate(std::move(strTemplate)), m_strCode(std::move(strCode)),
      m_strRange(std::move(strRange)), m_strText(std::move(strText)) {}

std::string& CMapRecord::Field(int nField) {
    // Reuses the const switch and casts constness back off, which is valid because the object
    // reached here is not const.
    return const_cast<std::string&>(std::as_const(*this).Field(nField));
}

const std::string& CMapRecord::Field(int nField) const {
    switch (nField) {
    case FIELD_KEY:
        return m_strKey;
    case FIELD_TEMPLATE:
        return m_strTemplate;
    case FIELD_CODE:
        return m_strCode;
    case FIELD_RANGE:
        return m_strRange;
    // Any other number, FIELD_TEXT or out of range, lands on the text field.
    default:
        return m_strText;
    }
}

bool CMapRecord::KeyIsValid(const std::string& strKey) {
    // Walks the key the way Match does, so both agree on which characters are terminators.
    const std::size_t nSize = strKey.size();
    std::size_t i = 0;
    // Steps over one literal element, two bytes for "\x"; fails only on a '\' that ends the key.
    auto skipLiteral = [&]() -> bool {
        if (strKey[i] == '\\') {
            if (i + 1 >= nSize)
                return false;
            ++i;
        }
        ++i;
        return true;
    };
    while (i < nSize) {
        const char ch = strKey[i];
        // The element after '*' is checked as a literal, as Match reads it with takeLiteral, so
        // "*?" is valid and scans for a literal '?'.
        if (ch == '*') {
            ++i;
            if (i < nSize && !skipLiteral())
                return false;
        } else if (ch == '%') {
            // A token is '%' plus one name byte; "%a-" is valid with terminator '-', while "%a*"
            // and "%%" are refused.
            if (i + 1 >= nSize || IsReservedTokenName(strKey[i + 1]))
                return false;
            i += 2;
            // A token at the very end of the key needs no terminator and captures the rest of the
            // text.
            if (i < nSize) {
                // The terminator must be a character, not a wildcard.
                if (strKey[i] == '*' || strKey[i] == '?')
                    return false;
                if (!skipLiteral())
                    return false;
            }
        } else if (ch == '?') {
            ++i;
        } else if (!skipLiteral()) {
            return false;
        }
    }
    return true;
}

EMapMatch CMapRecord::Match(const std::string& strTypeText) {
    // Clears captures from earlier type texts; a match that fails partway keeps the tokens it took
    // before failing.
    m_mapTokens.clear();
    if (!KeyIsValid(m_strKey))
        return MAP_KEY_ERROR;

    const std::string& strKey = m_strKey;
    const std::string& strText = strTypeText;
    std::size_t i = 0; // key position
    std::size_t j = 0; // text position

    // The key's element at i as one literal character, resolving "\x"; advances i past it.
    auto takeLiteral = [&]() -> char {
        if (strKey[i] == '\\') {
            i += 2;
            return strKey[i - 1];
        }
        return strKey[i++];
    };

    while (i < strKey.size()) {
        const char ch = strKey[i];
        if (ch == '?') {
            if (j >= strText.size())
                return MAP_NO_MATCH;
            ++i;
            ++j;
        } else if (ch == '*') {
            ++i;
            if (i >= strKey.size()) {
                j = strText.size();
                break;
            }
            const char chNext = takeLiteral();
            const std::size_t nPos = strText.find(chNext, j);
            if (nPos == std::string::npos)
                return MAP_NO_MATCH;
            j = nPos + 1;
        } else if (ch == '%') {
            // Key "S%n." on "S12.": "%n" takes the text up to '.', so it captures "12" and j ends
            // at 4, the text's size.
            const std::string strToken = strKey.substr(i, 2);
            i += 2;
            if (i >= strKey.size()) {
                // A token name used twice in a key keeps only its last capture.
                m_mapTokens[strToken] = strText.substr(j);
                j = strText.size();
                break;
            }
            const char chTerminator = takeLiteral();
            const std::size_t nPos = strText.find(chTerminator, j);
            if (nPos == std::string::npos)
                return MAP_NO_MATCH;
            m_mapTokens[strToken] = strText.substr(j, nPos - j);
            j = nPos + 1;
        } else {
            const char chLiteral = takeLiteral();
            if (j >= strText.size() || strText[j] != chLiteral)
                return MAP_NO_MATCH;
            ++j;
        }
    }
    // Text left over fails the match: key "AB" against "ABC" stops with j at 2 of 3.
    return j == strText.size() ? MAP_MATCH : MAP_NO_MATCH;
}

EMapMatch CMapRecord::MatchAndBuild(const std::string& strTypeText, std::string& strDisplayName) {
    const EMapMatch eMatch = Match(strTypeText);
    if (eMatch != MAP_MATCH)
        return eMatch;
    if (!BuildName(strDisplayName))
        return MAP_TEMPLATE_ERROR;
    return MAP_MATCH;
}

// Builds into a local string, so strDisplayName is untouched on failure; a reserved name such as
// "%%" fails because a valid key can never have captured it.
bool CMapRecord::BuildName(std::string& strDisplayName) const {
    std::string strName;
    const std::string& strTemplate = m_strTemplate;
    for (std::size_t i = 0; i < strTemplate.size(); ++i) {
        const char ch = strTemplate[i];
        if (ch == '\\') {
            if (i + 1 >= strTemplate.size())
                return false;
            strName += strTemplate[++i];
        } else if (ch == '%') {
            if (i + 1 >= strTemplate.size())
                return false;
            const auto it = m_mapTokens.find(strTemplate.substr(i, 2));
            if (it == m_mapTokens.end())
                return false;
            strName += it->second;
            ++i;
        } else {
            strName += ch;
        }
    }
    strDisplayName = std::move(strName);
    return true;
}

// Unlike BuildName there is no '\' escape here: a backslash is copied as it is. strOut is only
// written on success.
bool CMapRecord::ExpandTokens(const std::string& strIn, std::string& strOut) const {
    std::string strResult;
    for (std::size_t i = 0; i < strIn.size(); ++i) {
        const char ch = strIn[i];
        if (ch != '%') {
            strResult += ch;
            continue;
        }
        if (i + 1 >= strIn.size() || IsReservedTokenName(strIn[i + 1]))
            return false;
        const auto it = m_mapTokens.find(strIn.substr(i, 2));
        if (it == m_mapTokens.end())
            return false;
        strResult += it->second;
        ++i;
    }
    strOut = std::move(strResult);
    return true;
}
