#include "model/CMapParser.h"

#include "model/CDataFileReader.h"

#include <cstdio>

int CMapParser::Load(const std::string& strPath) {
    m_vecRecords.clear();
    m_nErrorLine = 0;
    m_nErrorColumn = 0;
    m_strErrorReason.clear();
    CDataFileReader reader;
    std::string strText;
    if (!reader.Read(strPath, strText)) {
        m_strErrorReason = reader.Reason();
        return MAP_LOAD_OPEN_FAILED;
    }
    return Parse(strText);
}

int CMapParser::Fail(int nResult, int nLine, int nColumn, const char* pszReason) {
    m_vecRecords.clear();
    m_nErrorLine = nLine;
    m_nErrorColumn = nColumn;
    m_strErrorReason = pszReason;
    return nResult;
}

int CMapParser::Parse(std::string_view svText) {
    m_vecRecords.clear();
    m_nErrorLine = 0;
    m_nErrorColumn = 0;
    m_strErrorReason.clear();

    CMapRecord record;
    int nFields = 0; // fields opened on the current record
    bool bInField = false;
    int nCommentDepth = 0; // braces counted; a stray '}' goes negative until the next other character
    int nLine = 1;
    int nColumn = 0;
    // Where the open field and the outermost open comment began, for a file that ends inside them.
    int nFieldLine = 0;
    int nFieldColumn = 0;
    int nCommentLine = 0;
    int nCommentColumn = 0;

    auto endRecord = [&]() {
        bInField = false; // a field left open at the line end is closed there
        if (nFields > 0)
            m_vecRecords.push_back(record);
        record = CMapRecord();
        nFields = 0;
    };

    for (const char ch : svText) {
        ++nColumn;
        const bool bLineEnd = ch == '\n';
        if (ch == '{') {
            if (++nCommentDepth == 1) {
                nCommentLine = nLine;
                nCommentColumn = nColumn;
            }
        } else if (ch == '}') {
            --nCommentDepth;
        } else {
            if (nCommentDepth < 0)
                nCommentDepth = 0;
            if (nCommentDepth == 0) {
                if (bLineEnd) {
                    endRecord();
                } else if (ch == '[') {
                    if (bInField)
                        return Fail(MAP_LOAD_SYNTAX_ERROR, nLine, nColumn, "'[' inside a field");
                    bInField = true;
                    ++nFields;
                    nFieldLine = nLine;
                    nFieldColumn = nColumn;
                } else if (ch == ']') {
                    if (!bInField)
                        return Fail(MAP_LOAD_SYNTAX_ERROR, nLine, nColumn, "']' outside a field");
                    bInField = false;
                } else if (bInField && nFields <= CMapRecord::FIELD_COUNT) {
                    // Fields past the fifth are read for their syntax but kept nowhere.
                    record.Field(nFields - 1) += ch;
                }
            }
        }
        if (bLineEnd) {
            ++nLine;
            nColumn = 0;
        }
    }
    // A file that ends inside a comment or a field was most likely cut short (a copy or an edit that
    // did not finish); whatever the comment hides or the field lacks cannot be guessed, so the file is
    // refused rather than loaded without its last records. A field left open on an earlier line is
    // closed at that line's end, as it always was.
    if (nCommentDepth > 0)
        return Fail(MAP_LOAD_TRUNCATED, nCommentLine, nCommentColumn, "comment not closed");
    if (bInField)
        return Fail(MAP_LOAD_TRUNCATED, nFieldLine, nFieldColumn, "field not closed");
    endRecord();
    if (m_vecRecords.empty())
        return Fail(MAP_LOAD_NO_RECORDS, 0, 0, svText.empty() ? "empty file" : "no records");
    return MAP_LOAD_OK;
}

CMapRecord* CMapParser::Find(const std::string& strTypeText, std::string& strDisplayName) {
    for (CMapRecord& record : m_vecRecords) {
        std::string strName;
        if (record.MatchAndBuild(strTypeText, strName) == MAP_MATCH) {
            strDisplayName = std::move(strName);
            return &record;
        }
    }
    return nullptr;
}

std::string CMapParser::LoadErrorText(int nResult) {
    const char* pszFormat = nullptr;
    if (nResult == MAP_LOAD_OPEN_FAILED)
        pszFormat = NAME_MAP_OPEN_FAILED_TEXT;
    else if (nResult == MAP_LOAD_SYNTAX_ERROR || nResult == MAP_LOAD_NO_RECORDS ||
             nResult == MAP_LOAD_TRUNCATED)
        pszFormat = NAME_MAP_SYNTAX_ERROR_TEXT; // the user's remedy is the same: mend the file
    else
        return {};
    char szText[160];
    std::snprintf(szText, sizeof(szText), pszFormat, NAME_MAP_FILE_NAME);
    return szText;
}

std::string CMapParser::LoadErrorText(int nResult, const CMapParser& parser) {
    std::string strText = LoadErrorText(nResult);
    if (strText.empty())
        return strText;
    if (parser.m_nErrorLine > 0) {
        char szPlace[64];
        std::snprintf(szPlace, sizeof(szPlace), " (line %d, column %d)", parser.m_nErrorLine,
                      parser.m_nErrorColumn);
        strText += szPlace;
    } else if (!parser.m_strErrorReason.empty()) {
        strText += " (" + parser.m_strErrorReason + ")";
    }
    return strText;
}
