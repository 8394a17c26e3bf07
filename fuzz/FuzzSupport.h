#pragma once

// Small helpers the fuzz targets share: the input as text and a check that aborts (so libFuzzer
// reports the input) when a promise of the code under test is broken.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view Text(const std::uint8_t* pData, std::size_t nSize) {
    return {reinterpret_cast<const char*>(pData), nSize};
}

inline void Require(bool bCondition) {
    if (!bCondition)
        std::abort();
}

// The input cut at every byte of value chSeparator.
inline std::vector<std::string> Split(std::string_view text, char chSeparator) {
    std::vector<std::string> parts(1);
    for (const char ch : text) {
        if (ch == chSeparator)
            parts.emplace_back();
        else
            parts.back() += ch;
    }
    return parts;
}

} // namespace fuzz
