/*
 * Acts as the client end of the simulator's pseudo-terminal: it opens the line raw at a chosen
 * speed, writes request bytes and reads answers either as raw bytes or as decoded ZELP2 frames.
 * ReadFrames reads one byte at a time through ReadRaw and feeds it to the CZelp2Receiver it keeps;
 * each complete frame that Zelp2DecodeFrame accepts is collected. The receiver keeps any partial
 * frame between calls, and only Close (and so Open) resets it. ReadRaw records when the last byte
 * arrived, which LastByteTime returns for timing checks. Open has to succeed before any other
 * call.
 */
#pragma once

// The client side of the simulator's line in tests, with nothing but termios; answer frames are
// picked out with the utility's own receiver.

#include "SimTestSupport.h"
#include "link/CZelp2Receiver.h"
#include "link/Zelp2Frame.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace simtest {

class CTestPort {
public:
    CTestPort() = default;
    // Copying is deleted so only one object ever closes the descriptor.
    CTestPort(const CTestPort&) = delete;
    CTestPort& operator=(const CTestPort&) = delete;
    ~CTestPort() { Close(); }

    bool Open(const std::string& strPath, speed_t speed) {
        Close();
        // O_NONBLOCK means a read after poll never blocks, and O_NOCTTY keeps the pty from
        // becoming the test process's controlling terminal.
        m_nFd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // If open fails, the && skips SetSpeed and m_nFd stays -1.
        return m_nFd >= 0 && SetSpeed(speed);
    }

    bool SetSpeed(speed_t speed) {
        termios tio{};
        if (::tcgetattr(m_nFd, &tio) != 0) {
            return false;
        }
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        return ::tcsetattr(m_nFd, TCSANOW, &tio) == 0;
    }

    void Close() {
        if (m_nFd >= 0) {
            ::close(m_nFd);
            m_nFd = -1;
        }
        // The receiver is reset as well, so a half-received frame from the old line is never
        // joined to bytes from the next one.
        m_receiver.Reset();
    }

    bool Send(const Bytes& bytes) {
        // A short write, which is possible on a non-blocking descriptor, counts as failure and is
        // not retried.
        return ::write(m_nFd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Every byte arriving within the time, or until nWanted bytes came.
    Bytes ReadRaw(Millis timeout, std::size_t nWanted = SIZE_MAX) {
        Bytes bytes;
        const auto tDeadline = Clock::now() + timeout;
        while (bytes.size() < nWanted) {
            pollfd fd{m_nFd, POLLIN, 0};
            // Once the deadline has passed, RemainingMs gives 0, so poll only checks without
            // waiting; a poll with no data ends the read.
            if (::poll(&fd, 1, RemainingMs(tDeadline)) <= 0) {
                break;
            }
            std::uint8_t buffer[512];
            // The read size is capped by both the buffer and the bytes still wanted. With the
            // default SIZE_MAX the buffer's 512 bytes win; with nWanted 1 exactly one byte is
            // read.
            const ssize_t n = ::read(m_nFd, buffer, std::min(sizeof(buffer), nWanted - bytes.size()));
            if (n <= 0) {
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + n);
            m_tLastByte = Clock::now();
        }
        return bytes;
    }

    // Answer frames (requests are skipped, as the utility's receiver does) until nWanted arrived.
    std::vector<Zelp2Frame> ReadFrames(std::size_t nWanted, Millis timeout = ANSWER_TIMEOUT) {
        std::vector<Zelp2Frame> frames;
        // The callback captures frames by reference, so it is cleared again before frames is
        // returned and goes out of scope.
        m_receiver.SetCallbacks({[&frames](std::span<const std::uint8_t> bytes) {
                                     if (auto frame = Zelp2DecodeFrame(bytes)) {
                                         frames.push_back(std::move(*frame));
                                     }
                                 },
                                 {},
                                 {}});
        const auto tDeadline = Clock::now() + timeout;
        while (frames.size() < nWanted && Clock::now() < tDeadline) {
            // Asking for a single byte lets the loop stop as soon as the wanted number of frames
            // has come, leaving later bytes on the line; max(1, ...) keeps the wait at 1 ms or
            // more.
            const Bytes bytes = ReadRaw(Millis(std::max(1, RemainingMs(tDeadline))), 1);
            // No byte within the remaining time ends the wait, and whatever frames came are
            // returned, possibly fewer than nWanted.
            if (bytes.empty()) {
                break;
            }
            m_receiver.Feed(bytes);
        }
        m_receiver.SetCallbacks({});
        return frames;
    }

    Clock::time_point LastByteTime() const { return m_tLastByte; }

private:
    int m_nFd = -1;
    CZelp2Receiver m_receiver;
    // Stays zero until ReadRaw receives a byte.
    Clock::time_point m_tLastByte{};
};

} // namespace simtest
