/*
 * Lets any thread post log lines and flush requests to the window as events; the window's thread
 * then writes them to the log file.
 */
#include "window/CWindowLogTarget.h"

#include <QCoreApplication>

#include "app/CLogFile.h"

void CLogLineEvent::WriteTo(CLogFile* pFile) const {
    if (!pFile || !pFile->IsOpen())
        return;
    if (m_text)
        pFile->WriteLine(*m_text);
    else
        pFile->Flush();
}

void CWindowLogTarget::Detach() {
    std::lock_guard lock(m_mutex);
    m_pWindow = nullptr;
}

void CWindowLogTarget::PostLogLine(std::string text) {
    // Locking against Detach() means a post cannot go to a window that was detached between the
    // check and the post.
    std::lock_guard lock(m_mutex);
    if (m_pWindow)
        QCoreApplication::postEvent(m_pWindow, new CLogLineEvent(std::move(text)));
}

void CWindowLogTarget::PostLogFlush() {
    std::lock_guard lock(m_mutex);
    if (m_pWindow)
        QCoreApplication::postEvent(m_pWindow, new CLogLineEvent(std::nullopt));
}
