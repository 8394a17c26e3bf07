#include "model/CDataFileReader.h"

#include <cerrno>
#include <exception>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrorText(int nError) {
    return std::generic_category().message(nError);
}

// Empty for a regular file, else what the path is instead.
std::string NotRegularReason(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    const char* pszKind = "a special file";
    if (S_ISDIR(mode))
        pszKind = "a directory";
    else if (S_ISFIFO(mode))
        pszKind = "a FIFO";
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        pszKind = "a device";
    else if (S_ISSOCK(mode))
        pszKind = "a socket";
    return std::string(pszKind) + ", not a regular file";
}

class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    ~CFileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool CDataFileReader::Read(const std::string& strPath, std::string& strContents) noexcept {
    strContents.clear();
    m_strReason.clear();
    try {
        if (ReadRegularFile(strPath, strContents))
            return true;
    } catch (const std::exception&) {
        // Only allocation can throw here; the cap keeps it unlikely, but a data file must not end
        // the program.
        m_strReason = "out of memory";
    }
    strContents.clear();
    strContents.shrink_to_fit();
    return false;
}

bool CDataFileReader::ReadRegularFile(const std::string& strPath, std::string& strContents) {
    if (strPath.empty()) {
        m_strReason = "no file name";
        return false;
    }
    // Look before opening: opening a device can have effects of its own (a serial port raises its
    // modem lines), so anything but a regular file is refused by name first.
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0) {
        m_strReason = ErrorText(errno);
        return false;
    }
    m_strReason = NotRegularReason(st.st_mode);
    if (!m_strReason.empty())
        return false;

    // O_NONBLOCK so that a FIFO swapped in after the check cannot block the open.
    int fd = -1;
    do {
        fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_strReason = ErrorText(errno);
        return false;
    }
    const CFileDescriptor file(fd);

    // What was opened is what counts; the path may have changed since the first look.
    if (::fstat(file.Get(), &st) != 0) {
        m_strReason = ErrorText(errno);
        return false;
    }
    m_strReason = NotRegularReason(st.st_mode);
    if (!m_strReason.empty())
        return false;
    const std::string strTooLarge = "larger than " + std::to_string(m_nMaxSize) + " bytes";
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > m_nMaxSize) {
        m_strReason = strTooLarge;
        return false;
    }

    // The size is only a hint (files under /proc report 0, a file may grow while read): read until the
    // end, but never more than one byte past the cap.
    strContents.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const std::size_t nLeft = m_nMaxSize - strContents.size();
        const std::size_t nWant = nLeft < sizeof(buffer) ? nLeft + 1 : sizeof(buffer);
        const ssize_t nRead = ::read(file.Get(), buffer, nWant);
        if (nRead < 0) {
            if (errno == EINTR)
                continue;
            m_strReason = "read failed: " + ErrorText(errno);
            return false;
        }
        if (nRead == 0)
            break;
        strContents.append(buffer, static_cast<std::size_t>(nRead));
        if (strContents.size() > m_nMaxSize) {
            m_strReason = strTooLarge;
            return false;
        }
    }
    m_strReason.clear();
    return true;
}
