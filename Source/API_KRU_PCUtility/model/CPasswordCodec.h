#pragma once

// The modem password as a configuration file stores it: never in clear. The text with its
// terminating zero is zero-padded to whole 8-byte blocks, each block is enciphered with XTEA
// (32 cycles) under the program's fixed key and written as "%08x%08x", and some hexadecimal digits
// are then swapped for letters so the text does not look like hexadecimal at a glance.
//
// This hides the password from a casual reader of the file; anyone with the program can recover
// it. That is why the file itself is created readable by its owner only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CPasswordCodec {
public:
    using Key = std::array<std::uint32_t, 4>;

    static constexpr std::size_t BLOCK_BYTES = 8;
    static constexpr std::size_t BLOCK_CHARS = 16; // two words of eight hexadecimal digits
    static constexpr unsigned CYCLES = 32;

    // Length of the encoded text for a password of nLength characters: floor(n / 8) + 1 blocks
    // (the terminating zero always needs room), 16 characters each; 0 for an empty password.
    static std::size_t EncodedLength(std::size_t nLength);

    // Longest password whose encoding fits a field of nWidth characters (47 for 96).
    static std::size_t LongestPassword(std::size_t nWidth);

    // "" for an empty password, otherwise the encoded text in lowercase with the substitutions.
    static std::string Encode(std::string_view strPassword);

    // The password back. A text whose length is not a multiple of 16 decodes to "", and so does a
    // group that is not two words of hexadecimal digits (the file is damaged; nothing better can be
    // recovered from it). From each deciphered word the characters before its first zero byte are
    // kept.
    static std::string Decode(std::string_view strEncoded);

    // One XTEA block, the two words in place.
    static void Encipher(std::uint32_t (&v)[2], const Key& key);
    static void Decipher(std::uint32_t (&v)[2], const Key& key);

    // The key every configuration file is written with; files are readable only by programs that
    // share it.
    static const Key& FileKey();
};
