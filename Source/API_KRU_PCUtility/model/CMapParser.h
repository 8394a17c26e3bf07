#pragma once

// The name-mapping file: one record per line, fields in square brackets
// ([key][template][code][range][text]), comments in nesting curly braces that may hide line ends.
// The records are kept in file order; the first one whose key matches a type text wins.
// A file that yields no records, or ends inside a field or a comment, is refused as a whole: loading
// it silently would leave probes unclassified (and their logger pages missing) with no word why.

#include "model/CMapRecord.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* NAME_MAP_FILE_NAME = "Mirelda.nme";
inline constexpr const char* NAME_MAP_OPEN_FAILED_TEXT = "Unable to open name mapping file: %s";
inline constexpr const char* NAME_MAP_SYNTAX_ERROR_TEXT =
    "Failed to understand a line in the name mapping file: %s";

enum EMapLoad {
    MAP_LOAD_OK = 0,
    MAP_LOAD_OPEN_FAILED = 1,  // the file cannot be opened or read, or is not a regular file
    MAP_LOAD_SYNTAX_ERROR = 2, // a '[' inside a field or a ']' outside one
    MAP_LOAD_NO_RECORDS = 3,   // empty, or nothing but comments, blank lines and text outside fields
    MAP_LOAD_TRUNCATED = 4,    // the file ends inside a comment or inside a field on its last line
};

class CMapParser {
public:
    // Reads and parses the file (see CDataFileReader for what is refused); the previous records are
    // dropped either way, and on any failure no record is kept.
    int Load(const std::string& strPath);

    // Parses file contents already in memory; returns an EMapLoad value.
    int Parse(std::string_view svText);

    // First record whose key matches the whole type text and whose template builds; null when none.
    CMapRecord* Find(const std::string& strTypeText, std::string& strDisplayName);

    const std::vector<CMapRecord>& Records() const { return m_vecRecords; }

    // Where the last load failed: 1-based line and 1-based byte column of the offending bracket, or of
    // the '[' or '{' never closed; 0 when the failure has no place (open failures, no records).
    int ErrorLine() const { return m_nErrorLine; }
    int ErrorColumn() const { return m_nErrorColumn; }

    // Why the last load failed, in a few words ("a directory, not a regular file", "comment not
    // closed", "empty file"...); empty after a success.
    const std::string& ErrorReason() const { return m_strErrorReason; }

    // The message for a load result, naming the file as the user knows it; empty for success.
    static std::string LoadErrorText(int nResult);

    // The same message followed by where the parser found the fault, " (line %d, column %d)", or,
    // when it has no place, by the reason in parentheses.
    static std::string LoadErrorText(int nResult, const CMapParser& parser);

private:
    int Fail(int nResult, int nLine, int nColumn, const char* pszReason);

    std::vector<CMapRecord> m_vecRecords;
    int m_nErrorLine = 0;
    int m_nErrorColumn = 0;
    std::string m_strErrorReason;
};
