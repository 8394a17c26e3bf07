#include "CModemEndpoint.h"

#include "CProbeState.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t LINE_MAX = 4096;
constexpr std::size_t LINES_KEPT = 1000;

std::string Upper(std::string str) {
    std::transform(str.begin(), str.end(), str.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return str;
}

} // namespace

void CModemEndpoint::Queue(std::string strText) {
    if (!strText.empty()) {
        m_pending.push_back(PENDINGSTRUCT{m_settings.nReplyDelayPolls, std::move(strText)});
    }
}

std::string CModemEndpoint::ReplyTo(const std::string& strLine) const {
    const std::string strUpper = Upper(strLine);
    if (const auto it = m_settings.replies.find(strUpper); it != m_settings.replies.end()) {
        return it->second;
    }
    return strUpper.rfind("AT", 0) == 0 ? m_settings.strDefaultReply : m_settings.strErrorReply;
}

void CModemEndpoint::Write(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t by : bytes) {
        if (by != '\r' && by != '\n') {
            // A line that never ends is not a command; keep the memory bounded.
            if (m_strLine.size() < LINE_MAX) {
                m_strLine += static_cast<char>(by);
            }
            continue;
        }
        if (m_strLine.empty()) {
            continue; // the LF of a CR LF, or an empty line
        }
        if (m_lines.size() >= LINES_KEPT) {
            m_lines.erase(m_lines.begin());
        }
        m_lines.push_back(m_strLine);
        std::string strReply = m_settings.bEcho ? m_strLine + "\r" : std::string();
        strReply += ReplyTo(m_strLine);
        Queue(std::move(strReply));
        m_strLine.clear();
    }
}

std::vector<std::uint8_t> CModemEndpoint::Poll() {
    // Replies become available in the order they were queued, each after its own number of polls.
    while (!m_pending.empty() && m_pending.front().nPollsLeft == 0) {
        m_strOutput += m_pending.front().strText;
        m_pending.pop_front();
    }
    for (PENDINGSTRUCT& pending : m_pending) {
        if (pending.nPollsLeft > 0) {
            --pending.nPollsLeft;
        }
    }
    std::size_t nTake = m_strOutput.size();
    if (m_settings.nPieceSize != 0) {
        nTake = std::min(nTake, m_settings.nPieceSize);
    }
    std::vector<std::uint8_t> piece(m_strOutput.begin(),
                                    m_strOutput.begin() + static_cast<std::ptrdiff_t>(nTake));
    m_strOutput.erase(0, nTake);
    return piece;
}

void CModemEndpoint::PowerOn() {
    for (const std::string& strLine : m_settings.readyLines) {
        Queue(strLine + "\r\n");
    }
}

void CModemEndpoint::PowerOff() {
    m_strLine.clear();
    m_pending.clear();
    m_strOutput.clear();
}
