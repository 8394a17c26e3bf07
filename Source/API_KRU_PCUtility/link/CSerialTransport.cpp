#include "link/CSerialTransport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "link/CZelp2SerialPort.h"

std::unique_ptr<CSerialTransport> CSerialTransport::OpenDevice(const SERIALPARAMSSTRUCT& params,
                                                               LINKERRORSTRUCT& error) {
    const int nFd = CZelp2SerialPort::Open(params, error);
    if (nFd < 0) {
        return nullptr;
    }
    return std::unique_ptr<CSerialTransport>(new CSerialTransport(nFd, true));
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
    return CZelp2SerialPort::WriteAll(m_nFd, bytes);
}

void CSerialTransport::Stop() {
    m_reader.Stop();
}
