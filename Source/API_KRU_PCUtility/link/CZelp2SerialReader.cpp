#include "link/CZelp2SerialReader.h"

#include "link/CZelp2SerialPort.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

CZelp2SerialReader::~CZelp2SerialReader() {
    Stop();
}

bool CZelp2SerialReader::Start(int nFd, Callbacks callbacks) {
    Stop();
    if (::pipe2(m_anWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_anWakePipe[0] = m_anWakePipe[1] = -1;
        return false;
    }
    m_callbacks = std::move(callbacks);
    m_bRunning.store(true);
    m_thread = std::thread([this, nFd] { Run(nFd); });
    return true;
}

void CZelp2SerialReader::Stop() {
    if (m_thread.joinable()) {
        m_bRunning.store(false);
        const std::uint8_t byWake = 1;
        // The pipe is non-blocking; if it is full the reader is already awake.
        (void)!::write(m_anWakePipe[1], &byWake, 1);
        m_thread.join();
    }
    for (int& nFd : m_anWakePipe) {
        if (nFd >= 0) {
            ::close(nFd);
            nFd = -1;
        }
    }
}

void CZelp2SerialReader::WhileNotReading(const std::function<void()>& action) {
    std::lock_guard lock(m_mutexRead);
    action();
}

void CZelp2SerialReader::Run(int nFd) {
    using Clock = std::chrono::steady_clock;
    std::array<std::uint8_t, CZelp2SerialPort::READ_CHUNK> buffer{};
    Clock::time_point lastBytes = Clock::now();
    bool bPortLost = false;

    while (m_bRunning.load()) {
        // Sleep until bytes arrive, close wakes us, or collected text has waited long enough.
        int nTimeout = -1;
        if (m_callbacks.hasPendingText && m_callbacks.hasPendingText()) {
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                lastBytes + TEXT_FLUSH_DELAY - Clock::now());
            if (remaining.count() <= 0) {
                if (m_callbacks.onQuiet) {
                    m_callbacks.onQuiet();
                }
                lastBytes = Clock::now(); // a collector that kept its text is asked again later, not at once
                continue;
            }
            nTimeout = static_cast<int>(remaining.count()) + 1;
        }
        // A port that hung up stays readable for ever; then only the pipe is watched.
        std::array<pollfd, 2> pfds{{{m_anWakePipe[0], POLLIN, 0}, {nFd, POLLIN, 0}}};
        const nfds_t nCount = bPortLost ? 1 : 2;
        const int nReady = ::poll(pfds.data(), nCount, nTimeout);
        if (nReady < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if ((pfds[0].revents & POLLIN) != 0 || !m_bRunning.load()) {
            break;
        }
        if (bPortLost || pfds[1].revents == 0) {
            continue;
        }

        std::unique_lock lockRead(m_mutexRead);
        const ssize_t nRead = ::read(nFd, buffer.data(), buffer.size());
        if (nRead > 0) {
            lastBytes = Clock::now();
            if (m_callbacks.onBytes) {
                m_callbacks.onBytes(
                    std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(nRead)));
            }
            continue;
        }
        const int nErrno = nRead < 0 ? errno : 0;
        lockRead.unlock();
        if (nRead < 0 && (nErrno == EAGAIN || nErrno == EWOULDBLOCK || nErrno == EINTR) &&
            (pfds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
            continue;
        }
        // End of file, hang-up or a device error (EIO, ENODEV): the port is gone for good.
        bPortLost = true;
        if (m_callbacks.onPortLost) {
            m_callbacks.onPortLost(nErrno);
        }
    }
}
