#include "model/CTestMessage.h"

#include "model/HexDigit.h"

#include <cstdio>

namespace {

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::vector<std::uint8_t> CTestMessage::ParseCombination(std::string_view entry) {
    std::vector<std::uint8_t> bytes;
    if (entry.size() > COMBINATION_MAX)
        return bytes;
    enum class EMode { Outside, Quoted, DecimalPending, HexPending };
    EMode eMode = EMode::Outside;
    std::size_t i = 0;
    while (i < entry.size()) {
        const char c = entry[i];
        const bool bHasNext = i + 1 < entry.size();
        switch (eMode) {
        case EMode::Quoted:
            if (c == '"')
                eMode = EMode::Outside;
            else
                bytes.push_back(static_cast<std::uint8_t>(c));
            ++i;
            break;
        case EMode::Outside:
            if (c == '"')
                eMode = EMode::Quoted;
            else if (c == ',' && bHasNext && IsDecimal(entry[i + 1]))
                eMode = EMode::DecimalPending;
            else if ((c == 'x' || c == 'X') && bHasNext && HexDigitValue(entry[i + 1]) >= 0)
                eMode = EMode::HexPending;
            ++i;
            break;
        case EMode::DecimalPending: {
            // Only the low byte counts; taking it digit by digit keeps long numbers from overflowing.
            unsigned nLow = 0;
            while (i < entry.size() && IsDecimal(entry[i])) {
                nLow = (nLow * 10u + static_cast<unsigned>(entry[i] - '0')) & 0xFFu;
                ++i;
            }
            bytes.push_back(static_cast<std::uint8_t>(nLow));
            eMode = EMode::Outside;
            break;
        }
        case EMode::HexPending: {
            int nValue = HexDigitValue(c);
            ++i;
            if (i < entry.size() && HexDigitValue(entry[i]) >= 0) {
                nValue = nValue * 16 + HexDigitValue(entry[i]);
                ++i;
            }
            bytes.push_back(static_cast<std::uint8_t>(nValue));
            eMode = EMode::Outside;
            break;
        }
        }
    }
    if (bytes.size() > PAYLOAD_MAX)
        bytes.resize(PAYLOAD_MAX);
    return bytes;
}

std::vector<std::uint8_t> CTestMessage::TextBytes(std::string_view text) {
    const std::string_view taken = text.substr(0, PAYLOAD_MAX);
    return {taken.begin(), taken.end()};
}

std::string CTestMessage::AnswerText(const std::vector<std::uint8_t>& abyAnswer) {
    std::string strHex;
    std::string strChars;
    char szByte[4];
    for (const std::uint8_t by : abyAnswer) {
        std::snprintf(szByte, sizeof szByte, "%02X ", static_cast<unsigned>(by));
        strHex += szByte;
        strChars += (by >= 0x20 && by < 0x7F) ? static_cast<char>(by) : ' ';
        strChars += "  ";
    }
    return strHex + "\n" + strChars;
}

std::string CTestMessage::StatusText(std::uint32_t dwStatus) {
    char szText[16];
    std::snprintf(szText, sizeof szText, "%04X", static_cast<unsigned>(dwStatus));
    return szText;
}
