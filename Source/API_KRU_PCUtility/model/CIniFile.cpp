/*
 * Parses initialisation text into a map from section to key to value, with section and key names
 * folded to lower case. Load reads the file through CDataFileReader and passes the text to Parse.
 * Both start with Clear, so nothing from an earlier load survives. Parse walks the text line by
 * line, records only the first bad line through Malformed, and keeps reading the rest. GetString
 * then looks names up folded the same way.
 */
#include "model/CIniFile.h"

#include "model/CDataFileReader.h"

namespace {

bool IsSpace(char ch) {
    // No '\n' here, because lines are already split at it; '\r' is included so that lines ending
    // in "\r\n" lose it.
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v';
}

std::string_view Trim(std::string_view sv) {
    while (!sv.empty() && IsSpace(sv.front()))
        sv.remove_prefix(1);
    while (!sv.empty() && IsSpace(sv.back()))
        sv.remove_suffix(1);
    return sv;
}

// Folds ASCII letters only; other bytes, including UTF-8 sequences, stay as they are.
std::string Folded(std::string_view sv) {
    std::string str(sv);
    for (char& ch : str) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return str;
}

// Keeps at most nBufferSize - 1 characters, leaving room for a terminating zero: 2048 gives 2047,
// and 0 gives nothing.
std::string Limited(std::string_view sv, std::size_t nBufferSize) {
    if (nBufferSize == 0)
        return {};
    return std::string(sv.substr(0, nBufferSize - 1));
}

// pch must point into svLine; in a line "  x" whose content starts at offset 2, the column is 3.
int ColumnOf(std::string_view svLine, const char* pch) {
    return static_cast<int>(pch - svLine.data()) + 1;
}

} // namespace

void CIniFile::Clear() {
    m_mapSections.clear();
    m_nErrorLine = 0;
    m_nErrorColumn = 0;
    m_strErrorReason.clear();
}

void CIniFile::Malformed(int nLine, int nColumn, const char* pszReason) {
    if (m_nErrorLine > 0)
        return; // the first fault is the one to mend first
    m_nErrorLine = nLine;
    m_nErrorColumn = nColumn;
    m_strErrorReason = pszReason;
}

int CIniFile::Load(const std::string& strPath) {
    Clear();
    CDataFileReader reader;
    std::string strText;
    if (!reader.Read(strPath, strText)) {
        // The reason is kept, but ErrorLine stays 0, so a failure to open has no place.
        m_strErrorReason = reader.Reason();
        return INI_LOAD_OPEN_FAILED;
    }
    return Parse(strText);
}

int CIniFile::Parse(std::string_view svText) {
    Clear();
    // Editors on other systems like to start a UTF-8 file with a byte order mark; it is not part of
    // the first section's name.
    if (svText.substr(0, 3) == "\xEF\xBB\xBF")
        svText.remove_prefix(3);

    std::map<std::string, std::string>* pSection = nullptr;
    bool bSectionBroken = false; // keys after a header that could not be read belong nowhere
    int nLine = 0;
    // A last line without '\n' is still read; a text ending in '\n' yields no extra empty line,
    // because the loop ends once the text is used up.
    while (!svText.empty()) {
        ++nLine;
        const std::size_t nEnd = svText.find('\n');
        const std::string_view svLine = svText.substr(0, nEnd);
        svText.remove_prefix(nEnd == std::string_view::npos ? svText.size() : nEnd + 1);

        const std::string_view svContent = Trim(svLine);
        if (svContent.empty() || svContent.front() == ';')
            continue;
        if (svContent.front() == '[') {
            const std::size_t nClose = svContent.find(']');
            if (nClose == std::string_view::npos) {
                Malformed(nLine, ColumnOf(svLine, svContent.data()), "section name without ']'");
                // Keys after an unclosed header are dropped until the next good header, without a
                // report of their own.
                pSection = nullptr;
                bSectionBroken = true;
                continue;
            }
            // Text after the ']' is ignored, as the profile functions ignore it.
            pSection = &m_mapSections[Folded(Trim(svContent.substr(1, nClose - 1)))];
            // The header reached its map through operator[], which finds the map already made for
            // a repeated name, so "[Modem]" and a later "[ MODEM ]" merge into section "modem".
            bSectionBroken = false;
            continue;
        }
        const std::size_t nEqual = svContent.find('=');
        if (nEqual == std::string_view::npos) {
            Malformed(nLine, ColumnOf(svLine, svContent.data()), "line without '='");
            continue;
        }
        const std::string_view svKey = Trim(svContent.substr(0, nEqual));
        if (svKey.empty()) {
            // The column points at the '=' itself.
            Malformed(nLine, ColumnOf(svLine, svContent.data() + nEqual), "'=' without a key");
            continue;
        }
        if (pSection == nullptr) {
            if (!bSectionBroken)
                Malformed(nLine, ColumnOf(svLine, svContent.data()), "key outside any section");
            continue;
        }
        std::string_view svValue = Trim(svContent.substr(nEqual + 1));
        // Quotes are stripped only when the same character closes the value: "\"abc\"" gives abc,
        // while "\"abc'" or a lone quote stays as written.
        if (svValue.size() >= 2 && (svValue.front() == '"' || svValue.front() == '\'') &&
            svValue.back() == svValue.front()) {
            svValue = svValue.substr(1, svValue.size() - 2);
        }
        pSection->emplace(Folded(svKey), std::string(svValue)); // an earlier equal key is kept
    }
    return m_nErrorLine > 0 ? INI_LOAD_MALFORMED : INI_LOAD_OK;
}

std::string CIniFile::GetString(std::string_view svSection, std::string_view svKey,
                                std::string_view svDefault, std::size_t nBufferSize) const {
    // Lookups fold names the way Parse stored them, so "MODEM" finds a section written "[Modem]".
    const auto itSection = m_mapSections.find(Folded(svSection));
    if (itSection != m_mapSections.end()) {
        const auto itKey = itSection->second.find(Folded(svKey));
        if (itKey != itSection->second.end())
            return Limited(itKey->second, nBufferSize);
    }
    // Only spaces are trimmed from the default, not tabs; a stored value was already trimmed by
    // Parse.
    while (!svDefault.empty() && svDefault.back() == ' ')
        svDefault.remove_suffix(1);
    return Limited(svDefault, nBufferSize);
}
