#pragma once

// An initialisation file such as the modem configuration "Mirelda.ini": "[Section]" lines, then
// "key=value" lines, and lines beginning with ';' as comments. It is read the way the Windows profile
// functions read it, because that is how the people who edit it expect it to behave:
// - section and key names compare without regard to ASCII letter case;
// - names and values are trimmed of surrounding white space, and a value quoted at both ends with the
//   same quote character loses those quotes;
// - ';' starts a comment only at the start of a line; inside a value it is an ordinary character
//   (the modem lists are ';'-separated);
// - the first of two equal keys in a section wins; a section written twice is read as one;
// - a value is cut to what a 2048-byte buffer holds, 2047 characters.
// Lines that cannot be understood are reported with their place but do not spoil the rest of the file.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

enum EIniLoad {
    INI_LOAD_OK = 0,
    INI_LOAD_OPEN_FAILED = 1, // the file cannot be opened or read, or is not a regular file
    INI_LOAD_MALFORMED = 2,   // a line cannot be understood; the other lines are still read
};

class CIniFile {
public:
    static constexpr std::size_t VALUE_BUFFER_SIZE = 2048;

    // Reads and parses the file through CDataFileReader; the previous contents are dropped either way.
    int Load(const std::string& strPath);

    // Parses file contents already in memory; returns an EIniLoad value.
    int Parse(std::string_view svText);

    // The value of a key, or the default (without its trailing spaces) when the section or key is
    // missing; either is cut to nBufferSize - 1 characters, as a buffer of that size would hold.
    std::string GetString(std::string_view svSection, std::string_view svKey, std::string_view svDefault = {},
                          std::size_t nBufferSize = VALUE_BUFFER_SIZE) const;

    // Where the first line that could not be understood is: 1-based line and 1-based byte column of the
    // offending character; 0 when loading failed without a place or succeeded.
    int ErrorLine() const { return m_nErrorLine; }
    int ErrorColumn() const { return m_nErrorColumn; }

    // Why the last load failed, in a few words ("section name without ']'", "a FIFO, not a regular
    // file"...); empty after a success.
    const std::string& ErrorReason() const { return m_strErrorReason; }

private:
    void Clear();
    void Malformed(int nLine, int nColumn, const char* pszReason);

    // Section name → key → value, names folded to lower case.
    std::map<std::string, std::map<std::string, std::string>> m_mapSections;
    int m_nErrorLine = 0;
    int m_nErrorColumn = 0;
    std::string m_strErrorReason;
};
