/*
 * Sets up the pseudo-terminal the simulator talks through. Open allocates a master, makes it
 * non-blocking, opens the slave end itself and sets the slave raw. CreateLink then publishes the
 * slave under a chosen name, and the destructor removes that link and closes both descriptors.
 * Read and Write act on the master. The speed query, flushing and lock release act on the held
 * slave descriptor and do nothing while it is not open.
 */
#include "CPtyEndpoint.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string ErrnoText(const char* szWhat) {
    return std::string(szWhat) + ": " + std::strerror(errno);
}

} // namespace

CPtyEndpoint::~CPtyEndpoint() {
    RemoveLink();
    if (m_nSlaveFd >= 0) {
        ::close(m_nSlaveFd);
    }
    if (m_nMasterFd >= 0) {
        ::close(m_nMasterFd);
    }
}

// On any failure Open returns false with strError naming the failing call and the errno text;
// descriptors opened so far stay in the members and are closed by the destructor.
bool CPtyEndpoint::Open(std::string& strError) {
    m_nMasterFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_nMasterFd < 0) {
        strError = ErrnoText("posix_openpt");
        return false;
    }
    if (::grantpt(m_nMasterFd) != 0 || ::unlockpt(m_nMasterFd) != 0) {
        strError = ErrnoText("grantpt/unlockpt");
        return false;
    }
    char szName[PATH_MAX] = {};
    // ptsname_r writes the slave name into szName instead of returning a shared static buffer.
    if (::ptsname_r(m_nMasterFd, szName, sizeof(szName)) != 0) {
        strError = ErrnoText("ptsname");
        return false;
    }
    m_strSlavePath = szName;

    const int nFlags = ::fcntl(m_nMasterFd, F_GETFL);
    if (nFlags < 0 || ::fcntl(m_nMasterFd, F_SETFL, nFlags | O_NONBLOCK) != 0 ||
        ::fcntl(m_nMasterFd, F_SETFD, FD_CLOEXEC) != 0) {
        strError = ErrnoText("fcntl");
        return false;
    }

    // O_NOCTTY keeps the slave from becoming the simulator's controlling terminal.
    m_nSlaveFd = ::open(szName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_nSlaveFd < 0) {
        strError = ErrnoText(szName);
        return false;
    }
    // Raw 8N1 at 9600 until a client says otherwise: no echo, no line editing, no CR/LF mapping.
    termios tio{};
    if (::tcgetattr(m_nSlaveFd, &tio) != 0) {
        strError = ErrnoText("tcgetattr");
        return false;
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores modem control lines and CREAD enables the receiver. VMIN 1 with VTIME 0 makes
    // a read return as soon as one byte is there.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(m_nSlaveFd, TCSANOW, &tio) != 0) {
        strError = ErrnoText("tcsetattr");
        return false;
    }
    return true;
}

bool CPtyEndpoint::CreateLink(const std::string& strLink, std::string& strError) {
    struct stat st {};
    // lstat examines an existing link itself rather than its target. A name that does not exist
    // makes lstat fail and is simply created.
    if (::lstat(strLink.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        strError = strLink + ": exists and is not a symbolic link";
        return false;
    }
    // Build the new link beside the old one and rename it over, so the name never dangles.
    const std::string strTemp = strLink + ".tmp" + std::to_string(::getpid());
    ::unlink(strTemp.c_str());
    if (::symlink(m_strSlavePath.c_str(), strTemp.c_str()) != 0) {
        strError = ErrnoText(strTemp.c_str());
        return false;
    }
    if (::rename(strTemp.c_str(), strLink.c_str()) != 0) {
        strError = ErrnoText(strLink.c_str());
        ::unlink(strTemp.c_str());
        return false;
    }
    m_strLink = strLink;
    return true;
}

void CPtyEndpoint::RemoveLink() {
    if (m_strLink.empty()) {
        return;
    }
    // Only our own link: another simulator may have taken the name over meanwhile.
    char szTarget[PATH_MAX] = {};
    // readlink does not terminate its text, so the compared string is cut at n. A failed read or
    // another target leaves the file in place, but the name is still forgotten.
    const ssize_t n = ::readlink(m_strLink.c_str(), szTarget, sizeof(szTarget) - 1);
    if (n > 0 && std::string(szTarget, static_cast<std::size_t>(n)) == m_strSlavePath) {
        ::unlink(m_strLink.c_str());
    }
    m_strLink.clear();
}

std::uint32_t CPtyEndpoint::PortBaud() const {
    termios tio{};
    if (m_nSlaveFd < 0 || ::tcgetattr(m_nSlaveFd, &tio) != 0) {
        return 0;
    }
    // A rate outside SpeedToBaud's table gives 0, which callers treat like no rate set.
    return SpeedToBaud(static_cast<unsigned int>(::cfgetospeed(&tio)));
}

std::uint32_t CPtyEndpoint::SpeedToBaud(unsigned int nSpeed) {
    // The B constants are symbolic codes, not baud counts, so each needs its own case: B9600
    // becomes 9600, anything unlisted becomes 0.
    switch (static_cast<speed_t>(nSpeed)) {
    case B50:
        return 50;
    case B75:
        return 75;
    case B110:
        return 110;
    case B134:
        return 134;
    case B150:
        return 150;
    case B200:
        return 200;
    case B300:
        return 300;
    case B600:
        return 600;
    case B1200:
        return 1200;
    case B1800:
        return 1800;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    default:
        return 0;
    }
}

ssize_t CPtyEndpoint::Read(std::span<std::uint8_t> buffer) {
    return ::read(m_nMasterFd, buffer.data(), buffer.size());
}

ssize_t CPtyEndpoint::Write(std::span<const std::uint8_t> bytes) {
    return ::write(m_nMasterFd, bytes.data(), bytes.size());
}

// TCIOFLUSH discards both the unread input and the untransmitted output of the slave, covering
// both directions of the line.
void CPtyEndpoint::DiscardQueued() {
    if (m_nSlaveFd >= 0) {
        ::tcflush(m_nSlaveFd, TCIOFLUSH);
    }
}

// TIOCNXCL undoes TIOCEXCL; while exclusive mode is set, further opens of the slave fail with
// EBUSY.
void CPtyEndpoint::ReleaseExclusive() {
    if (m_nSlaveFd >= 0) {
        ::ioctl(m_nSlaveFd, TIOCNXCL);
    }
}
