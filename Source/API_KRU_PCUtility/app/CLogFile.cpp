#include "app/CLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CLogFile::~CLogFile() {
    Close();
}

bool CLogFile::Open(const std::string& path) {
    if (IsOpen() && IsSameFile(path)) {
        return true;
    }
    if (path.empty()) {
        return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    // Advisory lock: a second copy of the utility must not interleave its lines with ours, while
    // readers (tail, an editor) keep working because they take no lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    std::FILE* pFile = ::fdopen(fd, "a");
    if (pFile == nullptr) {
        ::close(fd);
        return false;
    }
    Close();
    m_pFile = pFile;
    m_strPath = path;
    return true;
}

bool CLogFile::IsSameFile(const std::string& path) const {
    if (m_pFile == nullptr) {
        return false;
    }
    struct stat stOpen {};
    struct stat stPath {};
    if (::fstat(::fileno(m_pFile), &stOpen) != 0 || ::stat(path.c_str(), &stPath) != 0) {
        return false;
    }
    return stOpen.st_dev == stPath.st_dev && stOpen.st_ino == stPath.st_ino;
}

void CLogFile::WriteLine(const std::string& text) {
    WriteLine(text, std::time(nullptr));
}

void CLogFile::WriteLine(const std::string& text, std::time_t now) {
    if (m_pFile == nullptr) {
        return;
    }
    const std::string strLine = FormatLine(text, now) + "\r\n";
    // Each line goes to the file at once: a run that is killed or hangs keeps what it logged, and
    // `tail -f` follows it while it runs.
    std::fwrite(strLine.data(), 1, strLine.size(), m_pFile);
    std::fflush(m_pFile);
}

void CLogFile::Flush() {
    if (m_pFile != nullptr) {
        std::fflush(m_pFile);
    }
}

void CLogFile::Close() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile); // also releases the write lock
        m_pFile = nullptr;
    }
    m_strPath.clear();
}

std::string CLogFile::FormatLine(const std::string& text, std::time_t now) {
    if (text.empty()) {
        return {};
    }
    // One log line per call: embedded line breaks would break the time-stamped line structure.
    std::string strBody;
    strBody.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            strBody += ' ';
            ++i;
        } else if (text[i] == '\n') {
            strBody += ' ';
        } else {
            strBody += text[i];
        }
    }
    std::tm tmLocal{};
    char szStamp[64] = {};
    if (::localtime_r(&now, &tmLocal) == nullptr ||
        std::strftime(szStamp, sizeof(szStamp), "%Y-%m-%d %H:%M:%S ", &tmLocal) == 0) {
        szStamp[0] = '\0';
    }
    return szStamp + strBody;
}
