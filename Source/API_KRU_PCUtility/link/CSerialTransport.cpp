#include "link/CSerialTransport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "link/CZelp2SerialPort.h"

namespace {

// Device numbers of Unix98 pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned UNIX98_PTY_SLAVE_MAJOR_FIRST = 136;
constexpr unsigned UNIX98_PTY_SLAVE_MAJOR_LAST = 143;

// A pseudo-terminal always keeps eight bits without parity, and the C library reports that as a
// failed tcsetattr once it notices (from the second open on). Everything else has been applied
// then, and the byte stream works, so only a real port that cannot do 7E1 fails the open.
bool PseudoTerminalTookTheRest(int nFd) {
    const int nErrno = errno;
    struct stat st {};
    termios applied{};
    const bool bTook = nErrno == EINVAL && ::fstat(nFd, &st) == 0 && S_ISCHR(st.st_mode) &&
                       major(st.st_rdev) >= UNIX98_PTY_SLAVE_MAJOR_FIRST &&
                       major(st.st_rdev) <= UNIX98_PTY_SLAVE_MAJOR_LAST && ::tcgetattr(nFd, &applied) == 0 &&
                       ::cfgetospeed(&applied) == B1200 && applied.c_cc[VMIN] == 1;
    errno = nErrno;
    return bTook;
}

} // namespace

std::unique_ptr<CSerialTransport> CSerialTransport::OpenDevice(const SERIALPARAMSSTRUCT& params,
                                                               LINKERRORSTRUCT& error) {
    const int nFd = CZelp2SerialPort::Open(params, error);
    if (nFd < 0) {
        return nullptr;
    }
    return std::unique_ptr<CSerialTransport>(new CSerialTransport(nFd, true));
}

std::unique_ptr<CSerialTransport> CSerialTransport::OpenSdi12Line(const std::string& strPortName,
                                                                  std::chrono::milliseconds writeStallLimit,
                                                                  LINKERRORSTRUCT& error) {
    error.Clear();
    const std::string strPath = CZelp2SerialPort::DevicePath(strPortName);
    termios tio{};
    const int nFd = CZelp2SerialPort::OpenExclusive(strPath, tio, error);
    if (nFd < 0) {
        return nullptr;
    }

    // 1200 baud 7E1 with parity checking, no flow control. Received bytes are masked to seven bits
    // by the link as well, because a pseudo-terminal (and some adapters) keep eight bits without
    // parity.
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS7 | PARENB | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | IGNPAR | PARMRK | ISTRIP);
    tio.c_iflag |= INPCK;
    tio.c_cc[VMIN] = 1; // with 0 an empty queue reads as end of file instead of "try again"
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B1200);
    ::cfsetospeed(&tio, B1200);
    if (::tcsetattr(nFd, TCSANOW, &tio) != 0 && !PseudoTerminalTookTheRest(nFd)) {
        const int nErrno = errno;
        error.nErrno = nErrno;
        error.bPermission = nErrno == EACCES || nErrno == EPERM;
        error.strText = "Cannot configure " + strPath + ": " + std::strerror(nErrno);
        ::close(nFd);
        return nullptr;
    }
    // The adapter may draw its power from DTR and RTS; pseudo-terminals have neither line.
    int nLines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(nFd, TIOCMBIS, &nLines);
    ::tcflush(nFd, TCIOFLUSH);

    auto pTransport = std::unique_ptr<CSerialTransport>(new CSerialTransport(nFd, true));
    pTransport->m_writeStallLimit = writeStallLimit;
    pTransport->m_bNamesWriteFailures = true;
    return pTransport;
}

std::unique_ptr<CSerialTransport> CSerialTransport::Inherit(int nFd, LINKERRORSTRUCT& error) {
    if (nFd < 0 || ::fcntl(nFd, F_GETFD) < 0) {
        error.nErrno = nFd < 0 ? EBADF : errno;
        error.strText =
            "Inherited port handle " + std::to_string(nFd) + " is not open: " + std::strerror(error.nErrno);
        return nullptr;
    }
    return std::unique_ptr<CSerialTransport>(new CSerialTransport(nFd, false));
}

CSerialTransport::~CSerialTransport() {
    Stop();
}

bool CSerialTransport::Start(Callbacks callbacks, LINKERRORSTRUCT& error) {
    const bool bStarted = m_reader.Start(m_nFd, {
                                                    std::move(callbacks.onBytes),
                                                    std::move(callbacks.hasPendingText),
                                                    std::move(callbacks.onQuiet),
                                                    std::move(callbacks.onLost),
                                                });
    if (!bStarted) {
        const int nErrno = errno;
        error.nErrno = nErrno;
        error.strText = std::string("Cannot start the serial reader: ") + std::strerror(nErrno);
        if (m_bOpenedHere) {
            ::close(m_nFd);
            m_nFd = -1;
        }
        errno = nErrno;
        return false;
    }
    return true;
}

bool CSerialTransport::Write(std::span<const std::uint8_t> bytes) {
    if (m_nFd < 0) {
        errno = EBADF;
        return false;
    }
    if (CZelp2SerialPort::WriteAll(m_nFd, bytes, m_writeStallLimit)) {
        return true;
    }
    if (m_bNamesWriteFailures && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The port took nothing for the whole stall limit, or it hung up while we waited.
        pollfd pfd{m_nFd, POLLOUT, 0};
        const bool bGone = ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        errno = bGone ? EIO : ETIMEDOUT;
    }
    return false;
}

void CSerialTransport::Stop() {
    m_reader.Stop();
}

bool CSerialTransport::SetBreak(bool bOn) {
    return m_nFd >= 0 && ::ioctl(m_nFd, bOn ? TIOCSBRK : TIOCCBRK) == 0;
}

void CSerialTransport::FlushInput() {
    // A descriptor handed over blocking is left alone: its reader trusts poll() and would sit in
    // read() for good if the bytes poll() saw were flushed away. The reader hands everything on
    // at once anyway, so the caller's own queue holds what there is to drop.
    const int nFlags = m_nFd >= 0 ? ::fcntl(m_nFd, F_GETFL) : -1;
    if (nFlags < 0 || (nFlags & O_NONBLOCK) == 0) {
        return;
    }
    // The reader may hold a chunk it read but has not handed on; flushing under its lock makes sure
    // that chunk is delivered before the call returns, so the caller can drop it with the rest.
    m_reader.WhileNotReading([this] { ::tcflush(m_nFd, TCIFLUSH); });
}
