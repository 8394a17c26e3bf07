#pragma once

// Reads one of the small data files the program ships with ("Mirelda.nme", "Mirelda.ini") into
// memory. Those files sit where anyone may replace them, so nothing about the path is trusted: only a
// regular file is read (a FIFO would block, a device such as /dev/zero never ends, a directory cannot
// be read), the size is capped, and every failure comes back as a reason text, never as an exception.

#include <cstddef>
#include <string>

class CDataFileReader {
public:
    // Far above any data file we ship; small enough that a wrong file cannot exhaust memory.
    static constexpr std::size_t DEFAULT_MAX_SIZE = 1024 * 1024;

    explicit CDataFileReader(std::size_t nMaxSize = DEFAULT_MAX_SIZE) : m_nMaxSize(nMaxSize) {}

    // Reads the whole file into strContents. False when the path is missing, unreadable, not a regular
    // file or larger than the cap; strContents is then empty and Reason() says why.
    bool Read(const std::string& strPath, std::string& strContents) noexcept;

    // Why the last Read failed, e.g. "a directory, not a regular file"; empty after a success.
    const std::string& Reason() const { return m_strReason; }

    std::size_t MaxSize() const { return m_nMaxSize; }

private:
    bool ReadRegularFile(const std::string& strPath, std::string& strContents);

    std::size_t m_nMaxSize;
    std::string m_strReason;
};
