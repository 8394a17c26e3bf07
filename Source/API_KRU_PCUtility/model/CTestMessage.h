#pragma once

// The test page's hand-made request payloads and how their answers are shown. The combination
// entry mixes quoted text, decimal bytes and hexadecimal bytes: "AbCd",12,x05 gives 41 62 43 64 0C
// 05. Nothing here knows about a link: the bytes become a whole request payload elsewhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CTestMessage {
public:
    // Longer combination entries are not taken at all (a pasted document is no test message).
    static constexpr std::size_t COMBINATION_MAX = 1000;
    // The most a request payload can carry.
    static constexpr std::size_t PAYLOAD_MAX = 1023;

    // The bytes of a combination entry, left to right. Outside quotes a comma followed by a decimal
    // digit starts a decimal number (its low byte counts) and "x" or "X" followed by a hexadecimal
    // digit starts a byte of one or two hexadecimal digits; anything else outside quotes is ignored,
    // so a number that no comma introduces (as at the start) is not a byte. Inside quotes every
    // character is a byte. Empty for an entry longer than COMBINATION_MAX.
    static std::vector<std::uint8_t> ParseCombination(std::string_view entry);

    // The characters of a text entry as bytes, without terminator, at most PAYLOAD_MAX.
    static std::vector<std::uint8_t> TextBytes(std::string_view text);

    // The answer as two lines: each byte as "%02X ", then under each its character (a space when
    // it is not printable) followed by two spaces, so every character stands under its value.
    static std::string AnswerText(const std::vector<std::uint8_t>& abyAnswer);

    // The transaction's status word as "%04X".
    static std::string StatusText(std::uint32_t dwStatus);
};
