#pragma once

// Cleans the bytes polled from the probe's external port for display and for the session's line
// splitter: printable ASCII passes, a CR becomes CR LF unless the last character that passed was
// a CR (runs of CR make one line end), everything else (LF, control and 8-bit bytes) is dropped.
// The last character carries over from one poll to the next.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class CModemPortFilter {
public:
    // Bytes of one poll beyond this many are not looked at.
    static constexpr std::size_t POLL_MAX = 1022;

    // A filter at the start of a receive loop, where a leading CR is dropped.
    CModemPortFilter() = default;

    std::string Filter(std::span<const std::uint8_t> bytes);

private:
    char m_chLast = '\r';
};
