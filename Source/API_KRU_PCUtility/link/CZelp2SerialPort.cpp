/*
 * Opens and configures POSIX serial ports for the link and writes to them. Open checks the rate
 * against the SPEEDS table before touching the device, takes the port exclusively through
 * OpenExclusive, then sets a raw termios format, the modem lines and empty queues. SetBaudRate and
 * ReadFormat go through the same table, so only rates listed there can be set or read back. Every
 * failure leaves the descriptor closed and fills a LINKERRORSTRUCT with the errno and its text
 * through SetSystemError.
 */
#include "link/CZelp2SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct SPEEDSTRUCT {
    std::uint32_t dwBaud;
    speed_t speed;
};

// The only mapping in both directions: a rate missing here is refused by Open and SetBaudRate, and
// a code missing here reads back as 0.
constexpr SPEEDSTRUCT SPEEDS[] = {
    {50, B50},           {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000},
};

// bPermission singles out access denials (EACCES, EPERM) from other failures; the text is strWhat
// followed by the system's message for the errno.
void SetSystemError(LINKERRORSTRUCT& error, int nErrno, const std::string& strWhat) {
    error.nErrno = nErrno;
    error.bPermission = nErrno == EACCES || nErrno == EPERM;
    error.strText = strWhat + ": " + std::strerror(nErrno);
}

// Every value other than 5, 6 or 7, including 0 or 9, gives eight data bits.
tcflag_t DataBitsFlag(std::uint8_t byDataBits) {
    switch (byDataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

} // namespace

// "ttyUSB0" becomes "/dev/ttyUSB0"; "/dev/ttyS1" or "./pty0" is kept as given, since any slash
// counts as a path.
std::string CZelp2SerialPort::DevicePath(const std::string& strPortName) {
    if (strPortName.find('/') != std::string::npos) {
        return strPortName;
    }
    return "/dev/" + strPortName;
}

// Exact match only: 14400, for example, gives nullopt.
std::optional<unsigned> CZelp2SerialPort::SpeedCode(std::uint32_t dwBaudRate) {
    for (const auto& entry : SPEEDS) {
        if (entry.dwBaud == dwBaudRate) {
            return static_cast<unsigned>(entry.speed);
        }
    }
    return std::nullopt;
}

// 0 for a code not in the table, which ReadFormat passes on as the baud rate.
std::uint32_t CZelp2SerialPort::BaudFromSpeedCode(unsigned nSpeed) {
    for (const auto& entry : SPEEDS) {
        if (static_cast<unsigned>(entry.speed) == nSpeed) {
            return entry.dwBaud;
        }
    }
    return 0;
}

int CZelp2SerialPort::OpenExclusive(const std::string& strPath, termios& tio, LINKERRORSTRUCT& error) {
    // O_NONBLOCK keeps open() from waiting on modem lines and makes writes return EAGAIN, which
    // WriteAll waits out with poll(); O_NOCTTY keeps the port from becoming this process's
    // controlling terminal.
    const int nFd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0) {
        const int nErrno = errno;
        SetSystemError(error, nErrno, nErrno == EBUSY ? strPath + " is in use" : "Cannot open " + strPath);
        return -1;
    }
    // Reads errno when called, so it must run straight after the failing call; it closes the
    // descriptor so that no failure after open() leaks it.
    auto fail = [&](const std::string& strWhat) {
        SetSystemError(error, errno, strWhat);
        ::close(nFd);
        return -1;
    };
    // Fails on anything that is not a terminal, and fills tio, which Open then modifies.
    if (::tcgetattr(nFd, &tio) != 0) {
        return fail(strPath + " is not a serial port");
    }
    // Another program that follows the advisory lock convention (or a second copy of ours) is told
    // the port is busy instead of both reading half of the probe's answers.
    if (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere is reported as EBUSY, the same errno an open() of a busy device
        // gives.
        if (errno == EWOULDBLOCK) {
            errno = EBUSY;
        }
        return fail(strPath + " is in use");
    }
    if (::ioctl(nFd, TIOCEXCL) != 0) {
        return fail("Cannot lock " + strPath);
    }
    return nFd;
}

// The rate is checked first, so an unsupported rate fails without opening the device.
int CZelp2SerialPort::Open(const SERIALPARAMSSTRUCT& params, LINKERRORSTRUCT& error) {
    error.Clear();
    const std::string strPath = DevicePath(params.strPortName);
    const auto speed = SpeedCode(params.dwBaudRate);
    if (!speed) {
        error.strText = "Cannot open " + strPath + ": baud rate " + std::to_string(params.dwBaudRate) +
                        " is not supported";
        return -1;
    }

    termios tio{};
    const int nFd = OpenExclusive(strPath, tio, error);
    if (nFd < 0) {
        return -1;
    }
    auto fail = [&](const std::string& strWhat) {
        SetSystemError(error, errno, strWhat);
        ::close(nFd);
        return -1;
    };

    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // Size, parity, stop-bit and hardware flow bits are cleared and only the requested ones set
    // again; PARENB is not set on any path here, and dwParityCheck only turns on input checking.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= DataBitsFlag(params.byDataBits);
    if (params.byStopBits != 0) {
        tio.c_cflag |= CSTOPB; // one and a half stop bits have no termios form; two come closest
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // Only bit 0 of dwParityCheck is looked at.
    if ((params.dwParityCheck & 1u) != 0) {
        tio.c_iflag |= INPCK;
    }
    // Low two bits of the RTS setting: 2 selects hardware flow control, 1 or 3 raise RTS, 0 drops
    // it.
    const std::uint32_t dwRts = params.dwRtsControl & 3u;
    if (dwRts == 2) {
        tio.c_cflag |= CRTSCTS;
    }
    // A read returns as soon as one byte is there, with no inter-byte timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, static_cast<speed_t>(*speed));
    ::cfsetospeed(&tio, static_cast<speed_t>(*speed));
    if (::tcsetattr(nFd, TCSANOW, &tio) != 0) {
        return fail("Cannot configure " + strPath);
    }

    // Modem lines: pseudo-terminals and some adapters have none, which is not an error.
    int nLines = TIOCM_DTR;
    if (dwRts == 1 || dwRts == 3) {
        nLines |= TIOCM_RTS;
    }
    (void)::ioctl(nFd, TIOCMBIS, &nLines);
    if (dwRts == 0) {
        int nRts = TIOCM_RTS;
        (void)::ioctl(nFd, TIOCMBIC, &nRts);
    }
    ::tcflush(nFd, TCIOFLUSH);
    // The queues were flushed just before, so nothing sent or received before the new settings
    // reaches the caller.
    return nFd;
}

// Only the speed changes; every other setting is read back from the port and written again
// unchanged.
bool CZelp2SerialPort::SetBaudRate(int nFd, std::uint32_t dwBaudRate, LINKERRORSTRUCT& error) {
    const auto speed = SpeedCode(dwBaudRate);
    if (!speed) {
        error.Clear();
        error.strText = "Baud rate " + std::to_string(dwBaudRate) + " is not supported";
        return false;
    }
    termios tio{};
    if (::tcgetattr(nFd, &tio) != 0) {
        SetSystemError(error, errno, "Cannot read the port settings");
        return false;
    }
    ::cfsetispeed(&tio, static_cast<speed_t>(*speed));
    ::cfsetospeed(&tio, static_cast<speed_t>(*speed));
    if (::tcsetattr(nFd, TCSANOW, &tio) != 0) {
        SetSystemError(error, errno, "Cannot set baud rate " + std::to_string(dwBaudRate));
        return false;
    }
    return true;
}

// Example: 1200 baud, 7 data bits, parity, stop code 1, 100 ms: 7+1+1+1.5 = 10.5 bits,
// 1000/1200*10.5 = 8.75 ms a character, 100/8.75 = 11.4, rounded up to 12.
int CZelp2SerialPort::PreambleBytes(std::uint32_t dwBaudRate, int nDataBits, bool bParity, int nStopBitsCode,
                                    int nMilliseconds) {
    if (nMilliseconds < 0 || dwBaudRate == 0) {
        return 0;
    }
    // Stop code 0 is one bit, 1 is one and a half, any other value two.
    const float fStopBits = nStopBitsCode == 0 ? 1.0f : nStopBitsCode == 1 ? 1.5f : 2.0f;
    // The added 1 is the start bit.
    const float fBits = static_cast<float>(nDataBits + 1 + (bParity ? 1 : 0)) + fStopBits;
    // Single precision on purpose: the probe firmware's wake-up timing was tuned against these counts.
    const float fCharMs = 1000.0f / static_cast<float>(std::min(dwBaudRate, PREAMBLE_MAX_BAUD)) * fBits;
    const float fCount = std::ceil(static_cast<float>(nMilliseconds) / fCharMs);
    return fCount > 0.0f ? static_cast<int>(fCount) : 0;
}

std::optional<CZelp2SerialPort::FORMATSTRUCT> CZelp2SerialPort::ReadFormat(int nFd, int nStopBitsHint) {
    termios tio{};
    if (::tcgetattr(nFd, &tio) != 0) {
        return std::nullopt;
    }
    FORMATSTRUCT format;
    format.dwBaudRate = BaudFromSpeedCode(static_cast<unsigned>(::cfgetospeed(&tio)));
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        format.nDataBits = 5;
        break;
    case CS6:
        format.nDataBits = 6;
        break;
    case CS7:
        format.nDataBits = 7;
        break;
    default:
        format.nDataBits = 8;
        break;
    }
    // A parity bit on the line, or parity checking asked for, both count one bit.
    format.bParity = (tio.c_cflag & PARENB) != 0 || (tio.c_iflag & INPCK) != 0;
    // termios has one flag for both 1.5 and 2 stop bits, so the hint decides; without the flag the
    // code stays 0.
    if ((tio.c_cflag & CSTOPB) != 0) {
        format.nStopBitsCode = nStopBitsHint == 1 ? 1 : 2;
    }
    return format;
}

bool CZelp2SerialPort::WriteAll(int nFd, std::span<const std::uint8_t> bytes,
                                std::chrono::milliseconds stallLimit) {
    while (!bytes.empty()) {
        const ssize_t nWritten = ::write(nFd, bytes.data(), bytes.size());
        if (nWritten > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(nWritten));
            continue;
        }
        if (nWritten < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write, EAGAIN or EWOULDBLOCK falls through to the wait; every other error
        // ends the write.
        if (nWritten < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        pollfd pfd{nFd, POLLOUT, 0};
        // The limit starts afresh at each wait, so it bounds one stall, not the whole write.
        const int nReady = ::poll(&pfd, 1, static_cast<int>(stallLimit.count()));
        if (nReady < 0 && errno == EINTR) {
            continue;
        }
        // A timeout (0) or an error or hang-up on the port gives up.
        if (nReady <= 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
    }
    return true;
}
