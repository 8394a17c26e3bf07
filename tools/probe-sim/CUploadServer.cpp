/*
 * Tracks one upload session: Start resets the poll count and remembers the token, and each Poll
 * while running counts up and returns a progress text until nPollsToFinish, then ends the session
 * with its final answer. After the end, or after Cancel, every Poll repeats that stored answer.
 */
#include "CUploadServer.h"

#include "CProbeState.h"

#include <algorithm>

void CUploadServer::Start(std::uint16_t wToken) {
    m_bRunning = true;
    m_nPolls = 0;
    m_wToken = wToken;
}

void CUploadServer::Cancel() {
    if (m_bRunning) {
        m_bRunning = false;
        m_last = RESPONSESTRUCT{0, "0 Cancelled"};
    }
}

CUploadServer::RESPONSESTRUCT CUploadServer::Poll() {
    if (!m_bRunning) {
        return m_last;
    }
    ++m_nPolls;
    if (m_nPolls < m_settings.nPollsToFinish) {
        if (m_settings.progress.empty()) {
            return RESPONSESTRUCT{m_wToken, "5 Working"};
        }
        // Example: with two progress texts, polls 1, 2, 3 pick indices 0, 1, 1.
        const std::size_t n =
            std::min(static_cast<std::size_t>(m_nPolls - 1), m_settings.progress.size() - 1);
        return RESPONSESTRUCT{m_wToken, m_settings.progress[n]};
    }
    m_bRunning = false;
    if (m_settings.strResult == "abort") {
        m_last = RESPONSESTRUCT{0, "0 Aborted"};
    } else {
        m_last = RESPONSESTRUCT{m_wToken, m_settings.strResult == "pass" ? m_settings.strPassText
                                                                         : m_settings.strFailText};
    }
    return m_last;
}
