/*
 * Opens the run's log file and writes or flushes lines under one mutex, so lines from the link's
 * reader thread and from the commands never interleave; until Open succeeds every line is dropped.
 */
#include "CCliLog.h"

bool CCliLog::Open(const std::string& strPath, bool bLogZelp2, bool bLogSdi12, std::string& strError) {
    std::lock_guard lock(m_mutex);
    if (!m_file.Open(strPath)) {
        strError = "Failed to open log file \"" + strPath + "\": " + m_file.ErrorText();
        return false;
    }
    m_protocolLog.SetTarget(this, bLogZelp2, bLogSdi12);
    return true;
}

void CCliLog::PostLogLine(std::string text) {
    std::lock_guard lock(m_mutex);
    if (m_file.IsOpen())
        m_file.WriteLine(text);
}

void CCliLog::PostLogFlush() {
    std::lock_guard lock(m_mutex);
    if (m_file.IsOpen())
        m_file.Flush();
}
