#pragma once

// The name-mapping file: one record per line, fields in square brackets
// ([key][template][code][range][text]), comments in nesting curly braces that may hide line ends.
// The records are kept in file order; the first one whose key matches a type text wins.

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
    MAP_LOAD_OPEN_FAILED = 1,  // the file cannot be opened
    MAP_LOAD_SYNTAX_ERROR = 2, // a '[' inside a field or a ']' outside one
};

class CMapParser {
public:
    // Reads and parses the file; the previous records are dropped either way.
    int Load(const std::string& strPath);

    // Parses file contents already in memory.
    int Parse(std::string_view svText);

    // First record whose key matches the whole type text and whose template builds; null when none.
    CMapRecord* Find(const std::string& strTypeText, std::string& strDisplayName);

    const std::vector<CMapRecord>& Records() const { return m_vecRecords; }

    // Where a syntax error was found: 1-based line of the file and 1-based byte column of the bracket.
    int ErrorLine() const { return m_nErrorLine; }
    int ErrorColumn() const { return m_nErrorColumn; }

    // The message for a load result, naming the file as the user knows it; empty for success.
    static std::string LoadErrorText(int nResult);

private:
    std::vector<CMapRecord> m_vecRecords;
    int m_nErrorLine = 0;
    int m_nErrorColumn = 0;
};
