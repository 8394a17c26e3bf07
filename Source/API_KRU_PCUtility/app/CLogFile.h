#pragma once

// The log file: opened for appending, other writers denied, lines "%Y-%m-%d %H:%M:%S text" with
// CR LF line ends. Only the UI thread writes; the class itself does no locking.

#include <cstdio>
#include <ctime>
#include <string>

class CLogFile {
public:
    CLogFile() = default;
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Creates the file if needed (readable by its owner only: lines may carry credentials), never
    // truncates, positions at its end. Only a regular file is taken, never through a symbolic link,
    // and opening never waits (a FIFO with nobody reading is refused at once). False on failure,
    // with the reason in ErrorText().
    bool Open(const std::string& path);
    const std::string& ErrorText() const { return m_strError; }
    bool IsOpen() const { return m_pFile != nullptr; }
    const std::string& Path() const { return m_strPath; }
    // True when the path names the file this object holds open (same device and inode), so the
    // same log named twice is not reopened against its own write lock.
    bool IsSameFile(const std::string& path) const;

    // Replaces CR LF pairs and then lone LFs by a blank; a non-empty text gets the time stamp.
    // An empty text writes an empty line without a stamp. The line is in the file on return.
    void WriteLine(const std::string& text);
    void WriteLine(const std::string& text, std::time_t now);
    void Flush();
    void Close();

    // The line as written (without the CR LF), for a given local time.
    static std::string FormatLine(const std::string& text, std::time_t now);

private:
    std::FILE* m_pFile = nullptr;
    std::string m_strPath;
    std::string m_strError;
};
