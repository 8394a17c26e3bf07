/*
 * Keeps a running count of the opens of one path from inotify events. Start sets up a non-blocking
 * descriptor for the caller to poll through Fd. Each time it is readable, HandleEvents adjusts the
 * count and reports whether it has just dropped to zero.
 */
#include "CPtyClientWatch.h"

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

CPtyClientWatch::~CPtyClientWatch() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
    }
}

bool CPtyClientWatch::Start(const std::string& strPath) {
    m_nFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_nFd < 0) {
        return false;
    }
    if (::inotify_add_watch(m_nFd, strPath.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(m_nFd);
        m_nFd = -1;
        return false;
    }
    return true;
}

bool CPtyClientWatch::HandleEvents() {
    bool bClosed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_nFd, buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        // Each record is a fixed header followed by event.len name bytes, so the step is the
        // header size plus len. The walk stops once a whole header no longer fits in what was
        // read.
        for (ssize_t nPos = 0; nPos + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + nPos, sizeof(event));
            nPos += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if ((event.mask & IN_OPEN) != 0) {
                ++m_nOpen;
            }
            // The m_nOpen > 0 guard keeps a close of an open made before Start from driving the
            // count negative.
            if ((event.mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0 && m_nOpen > 0) {
                --m_nOpen;
                bClosed = true;
            }
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                m_nOpen = 0; // lost count: assume nobody is left rather than never cleaning up
            }
        }
    }
    // A client that closed and opened again within one batch is still there: leave its line alone.
    return bClosed && m_nOpen == 0;
}
