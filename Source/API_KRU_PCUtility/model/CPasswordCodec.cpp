#include "model/CPasswordCodec.h"

#include "model/HexDigit.h"

#include <cstdio>

namespace {

constexpr std::uint32_t XTEA_DELTA = 0x9E3779B9u;

// Written digit -> letter; decoding maps each letter back.
constexpr char SUBSTITUTIONS[][2] = {{'2', 'q'}, {'6', 'w'}, {'7', 'k'}, {'a', 'm'},
                                     {'c', 'r'}, {'d', 'p'}, {'e', 'z'}};

char Substitute(char c) {
    for (const auto& pair : SUBSTITUTIONS) {
        if (c == pair[0])
            return pair[1];
    }
    return c;
}

char Restore(char c) {
    for (const auto& pair : SUBSTITUTIONS) {
        if (c == pair[1])
            return pair[0];
    }
    return c;
}

// Eight hexadecimal digits, already restored; false when any is not one.
bool ParseWord(std::string_view strDigits, std::uint32_t& dwWord) {
    dwWord = 0;
    for (const char c : strDigits) {
        const int nDigit = HexDigitValue(Restore(c));
        if (nDigit < 0)
            return false;
        dwWord = (dwWord << 4) | static_cast<std::uint32_t>(nDigit);
    }
    return true;
}

std::uint32_t LoadLittleEndian(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

const CPasswordCodec::Key& CPasswordCodec::FileKey() {
    static const Key key = {0x5A17C3E9u, 0x8D42B06Fu, 0x13E97A5Cu, 0xC6B0248Du};
    return key;
}

std::size_t CPasswordCodec::EncodedLength(std::size_t nLength) {
    if (nLength == 0)
        return 0;
    return (nLength / BLOCK_BYTES + 1) * BLOCK_CHARS;
}

std::size_t CPasswordCodec::LongestPassword(std::size_t nWidth) {
    const std::size_t nBlocks = nWidth / BLOCK_CHARS;
    return nBlocks == 0 ? 0 : nBlocks * BLOCK_BYTES - 1;
}

void CPasswordCodec::Encipher(std::uint32_t (&v)[2], const Key& key) {
    std::uint32_t v0 = v[0];
    std::uint32_t v1 = v[1];
    std::uint32_t dwSum = 0;
    for (unsigned i = 0; i < CYCLES; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (dwSum + key[dwSum & 3]);
        dwSum += XTEA_DELTA;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (dwSum + key[(dwSum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void CPasswordCodec::Decipher(std::uint32_t (&v)[2], const Key& key) {
    std::uint32_t v0 = v[0];
    std::uint32_t v1 = v[1];
    std::uint32_t dwSum = XTEA_DELTA * CYCLES;
    for (unsigned i = 0; i < CYCLES; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (dwSum + key[(dwSum >> 11) & 3]);
        dwSum -= XTEA_DELTA;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (dwSum + key[dwSum & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

std::string CPasswordCodec::Encode(std::string_view strPassword) {
    if (strPassword.empty())
        return {};
    // The text, its terminating zero and zero padding up to the end of the last block.
    std::string strPlain(strPassword);
    strPlain.resize(EncodedLength(strPassword.size()) / BLOCK_CHARS * BLOCK_BYTES, '\0');

    std::string strEncoded;
    strEncoded.reserve(EncodedLength(strPassword.size()));
    const auto* pBytes = reinterpret_cast<const unsigned char*>(strPlain.data());
    for (std::size_t nOffset = 0; nOffset < strPlain.size(); nOffset += BLOCK_BYTES) {
        std::uint32_t v[2] = {LoadLittleEndian(pBytes + nOffset), LoadLittleEndian(pBytes + nOffset + 4)};
        Encipher(v, FileKey());
        char szBlock[BLOCK_CHARS + 1];
        std::snprintf(szBlock, sizeof szBlock, "%08x%08x", static_cast<unsigned>(v[0]),
                      static_cast<unsigned>(v[1]));
        strEncoded += szBlock;
    }
    for (char& c : strEncoded)
        c = Substitute(c);
    return strEncoded;
}

std::string CPasswordCodec::Decode(std::string_view strEncoded) {
    if (strEncoded.size() % BLOCK_CHARS != 0)
        return {};
    std::string strPassword;
    for (std::size_t nOffset = 0; nOffset < strEncoded.size(); nOffset += BLOCK_CHARS) {
        std::uint32_t v[2];
        if (!ParseWord(strEncoded.substr(nOffset, 8), v[0]) ||
            !ParseWord(strEncoded.substr(nOffset + 8, 8), v[1]))
            return {};
        Decipher(v, FileKey());
        for (const std::uint32_t dwWord : v) {
            for (int nByte = 0; nByte < 4; ++nByte) {
                const char c = static_cast<char>((dwWord >> (8 * nByte)) & 0xFFu);
                if (c == '\0')
                    break;
                strPassword += c;
            }
        }
    }
    return strPassword;
}
