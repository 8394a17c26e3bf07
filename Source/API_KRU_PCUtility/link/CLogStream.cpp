/*
 * Collects pieces of a log line under a mutex and, on Flush, posts the finished text to the target
 * outside the lock.
 */
#include "link/CLogStream.h"

#include <locale>
#include <utility>

CLogStream::CLogStream() {
    m_stream.imbue(std::locale::classic());
}

CLogStream& CLogStream::operator<<(std::string_view text) {
    std::lock_guard lock(m_mutex);
    m_stream << text;
    return *this;
}

CLogStream& CLogStream::operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    std::lock_guard lock(m_mutex);
    m_stream << manipulator;
    return *this;
}

void CLogStream::Flush() {
    std::string strText;
    {
        std::lock_guard lock(m_mutex);
        strText = std::move(m_stream).str();
        // A fresh stream drops any hex or other format state, and it needs the classic locale set
        // again.
        m_stream = std::ostringstream{};
        m_stream.imbue(std::locale::classic());
    }
    if (CLogTarget* pTarget = Target(); pTarget != nullptr) {
        pTarget->PostLogLine(std::move(strText));
    }
}

std::string CLogStream::Text() const {
    std::lock_guard lock(m_mutex);
    return m_stream.str();
}
