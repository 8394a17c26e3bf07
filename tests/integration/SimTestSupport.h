#pragma once

// Small helpers shared by the tests that drive the probe simulator over a pseudo-terminal.

#include "link/Zelp2Frame.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using Millis = std::chrono::milliseconds;

inline constexpr Millis ANSWER_TIMEOUT = 3000ms;
inline constexpr Millis SILENCE_WAIT = 300ms;

inline Bytes Str(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline int RemainingMs(Clock::time_point tDeadline) {
    const auto left = std::chrono::duration_cast<Millis>(tDeadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A request as the utility puts it on the line: nPreamble wake-up bytes (pairs 0xAA 0xFF), then the
// stuffed frame.
inline Bytes SerialRequest(std::uint16_t wAddress, std::uint16_t wTid, const Bytes& payload,
                           std::size_t nPreamble = 0) {
    Bytes bytes;
    for (std::size_t i = 0; i < nPreamble; i += 2) {
        bytes.push_back(0xAA);
        bytes.push_back(0xFF);
    }
    const Bytes frame = Zelp2EncodeSerial(Zelp2BuildRequest(wAddress, wTid, payload));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

// Bytes written the way a protocol sheet lists them: hex digits (a field may be several bytes
// long, "41200000"), blanks between fields, and text in single quotes ('FIELD-1').
inline Bytes P(const std::string& strLayout) {
    Bytes bytes;
    int nHigh = -1;
    for (std::size_t i = 0; i < strLayout.size(); ++i) {
        const char ch = strLayout[i];
        if (ch == '\'') {
            const std::size_t nEnd = strLayout.find('\'', i + 1);
            bytes.insert(bytes.end(), strLayout.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         strLayout.begin() + static_cast<std::ptrdiff_t>(nEnd));
            i = nEnd;
        } else if (std::isxdigit(static_cast<unsigned char>(ch))) {
            const int nDigit =
                std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::toupper(ch) - 'A' + 10;
            if (nHigh < 0) {
                nHigh = nDigit;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(nHigh << 4 | nDigit));
                nHigh = -1;
            }
        }
    }
    return bytes;
}

} // namespace simtest
