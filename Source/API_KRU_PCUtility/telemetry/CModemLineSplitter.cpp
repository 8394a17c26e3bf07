#include "telemetry/CModemLineSplitter.h"

namespace {

// Text that has not formed a line is kept, but not without bound: a modem that never ends its
// line must not make the session hold everything it says.
constexpr std::size_t RECEIVED_MAX = 64 * 1024;

constexpr const char* NOT_AVAILABLE = "Not Available,";

bool IsLineEnd(char ch) {
    return ch == '\r' || ch == '\n';
}

} // namespace

std::vector<std::string> CModemLineSplitter::Add(const std::string& strText) {
    std::vector<std::string> lines;
    m_strReceived += strText;
    std::size_t nConsumed = 0;
    for (;;) {
        std::size_t nStart = nConsumed;
        while (nStart < m_strReceived.size() && IsLineEnd(m_strReceived[nStart])) {
            ++nStart;
        }
        std::size_t nEnd = nStart;
        while (nEnd < m_strReceived.size() && !IsLineEnd(m_strReceived[nEnd])) {
            ++nEnd;
        }
        if (nEnd + 1 >= m_strReceived.size()) {
            // Line ends already seen carry nothing; drop them so a notice can start the buffer.
            nConsumed = nStart;
            break;
        }
        lines.push_back(m_strReceived.substr(nStart, nEnd - nStart));
        nConsumed = nEnd + 1;
        // Only a LF belongs to the terminator: a lone CR must not swallow the next line's first
        // character.
        if (m_strReceived[nEnd] == '\r' && m_strReceived[nConsumed] == '\n') {
            ++nConsumed;
        }
    }
    m_strReceived.erase(0, nConsumed);
    if (m_strReceived.rfind(NOT_AVAILABLE, 0) == 0) {
        lines.push_back(std::move(m_strReceived));
        m_strReceived.clear();
    } else if (m_strReceived.size() > RECEIVED_MAX) {
        m_strReceived.erase(0, m_strReceived.size() - RECEIVED_MAX);
    }
    return lines;
}
