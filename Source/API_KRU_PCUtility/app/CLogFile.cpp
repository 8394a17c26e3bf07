#include "app/CLogFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CLogFile::~CLogFile() {
    Close();
}

bool CLogFile::Open(const std::string& path) {
    m_strError.clear();
    if (IsOpen() && IsSameFile(path)) {
        return true;
    }
    if (path.empty()) {
        m_strError = "no file named";
        return false;
    }
    // No blocking open (a FIFO would hold the program before anything else could end it) and no
    // symbolic link (one planted in a shared folder would send our lines into someone's file).
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        const int nError = errno;
        if (nError == ELOOP) {
            m_strError = "it is a symbolic link";
        } else if (nError == ENXIO) {
            m_strError = "it is not a regular file";
        } else {
            m_strError = std::strerror(nError);
        }
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        m_strError = "it is not a regular file";
        return false;
    }
    // Our lines must not land in a file another user can read: one made ready for us in a shared
    // folder is refused.
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        m_strError = "it belongs to another user";
        return false;
    }
    // Appends from here on may wait for the disk like any file write.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Advisory lock: a second copy of the utility must not interleave its lines with ours, while
    // readers (tail, an editor) keep working because they take no lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        m_strError = "another program is writing it";
        return false;
    }
    // An older log of ours that others may read is closed to them: from now on it may receive a
    // network password or an upload URL.
    if ((info.st_mode & 077) != 0) {
        ::fchmod(fd, info.st_mode & 0700);
    }
    std::FILE* pFile = ::fdopen(fd, "a");
    if (pFile == nullptr) {
        m_strError = std::strerror(errno);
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
