#pragma once

// A byte pipe under the ZELP2 link: it opens, writes what the link hands it, reports the bytes that
// arrive and the loss of the line, and stops. It knows nothing of frames; it only says whether it
// carries a byte stream (the link stuffs frames and sends a wake-up preamble) or datagrams (one
// frame per datagram, checksum byte last). The SDI-12 link sits on a serial stream too and needs
// two things of the line itself: a break (its wake-up) and emptying what arrived unasked.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <span>

#include "link/LINKERRORSTRUCT.h"

class CByteTransport {
public:
    enum class EKind { Stream, Datagram };

    struct Callbacks {
        // Bytes as they arrived: any chunk of a stream, or one whole datagram. Called on the
        // transport's reader thread.
        std::function<void(std::span<const std::uint8_t>)> onBytes;
        // The line went away for good (errno, 0 for end of file or a hang-up without one); called
        // once.
        std::function<void(int)> onLost;
        // Streams only: true while the link holds text collected between frames, asked on the
        // reader thread; onQuiet then follows once the line has been quiet for a while.
        std::function<bool()> hasPendingText;
        std::function<void()> onQuiet;
    };

    CByteTransport() = default;
    CByteTransport(const CByteTransport&) = delete;
    CByteTransport& operator=(const CByteTransport&) = delete;
    virtual ~CByteTransport() = default;

    virtual EKind Kind() const = 0;
    // Begins delivering; false with the reason in error.
    virtual bool Start(Callbacks callbacks, LINKERRORSTRUCT& error) = 0;
    // Every byte of a stream write, or one datagram. False (errno set) when they did not all go out.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // After Stop() returns no callback is made again. Stopping twice is harmless.
    virtual void Stop() = 0;

    // Serial lines only; other transports have no break and report that (false, errno ENOTSUP).
    virtual bool SetBreak(bool /*bOn*/) {
        errno = ENOTSUP;
        return false;
    }
    // Drops what the line holds that has not been delivered yet, as far as it safely can; a chunk
    // already taken off the line is delivered before it returns, so the caller can drop it with
    // its own. Nothing to drop on a transport that keeps none.
    virtual void FlushInput() {}
};
