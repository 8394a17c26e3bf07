#include "model/CMapParser.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int CMapParser::Load(const std::string& strPath) {
    m_vecRecords.clear();
    m_nErrorLine = 0;
    m_nErrorColumn = 0;
    std::ifstream file(strPath, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return MAP_LOAD_OPEN_FAILED;
    const std::string strText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return MAP_LOAD_OPEN_FAILED;
    return Parse(strText);
}

int CMapParser::Parse(std::string_view svText) {
    m_vecRecords.clear();
    m_nErrorLine = 0;
    m_nErrorColumn = 0;

    CMapRecord record;
    int nFields = 0; // fields opened on the current record
    bool bInField = false;
    int nCommentDepth = 0; // braces counted; a stray '}' goes negative until the next other character
    int nLine = 1;
    int nColumn = 0;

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
            ++nCommentDepth;
        } else if (ch == '}') {
            --nCommentDepth;
        } else {
            if (nCommentDepth < 0)
                nCommentDepth = 0;
            if (nCommentDepth == 0) {
                if (bLineEnd) {
                    endRecord();
                } else if (ch == '[') {
                    if (bInField) {
                        m_nErrorLine = nLine;
                        m_nErrorColumn = nColumn;
                        m_vecRecords.clear();
                        return MAP_LOAD_SYNTAX_ERROR;
                    }
                    bInField = true;
                    ++nFields;
                } else if (ch == ']') {
                    if (!bInField) {
                        m_nErrorLine = nLine;
                        m_nErrorColumn = nColumn;
                        m_vecRecords.clear();
                        return MAP_LOAD_SYNTAX_ERROR;
                    }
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
    // The end of the file ends the last record, unless it falls inside an open comment: a record
    // whose line end is hidden by a comment never closed is lost.
    if (nCommentDepth <= 0)
        endRecord();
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
    else if (nResult == MAP_LOAD_SYNTAX_ERROR)
        pszFormat = NAME_MAP_SYNTAX_ERROR_TEXT;
    else
        return {};
    char szText[160];
    std::snprintf(szText, sizeof(szText), pszFormat, NAME_MAP_FILE_NAME);
    return szText;
}
