/*
 * Detach and PostMessage lock the same mutex, so a post from any thread either queues a
 * CWindowEvent to the live window or, after Detach, sends nothing.
 */
#include "window/CWindowPoster.h"

#include <QCoreApplication>

#include "window/CWindowEvent.h"

void CWindowPoster::Detach() {
    std::lock_guard lock(m_mutex);
    m_pWindow = nullptr;
}

void CWindowPoster::PostMessage(unsigned nId, std::intptr_t w, std::intptr_t l,
                                std::unique_ptr<CMessagePayload> payload) {
    std::lock_guard lock(m_mutex);
    if (m_pWindow)
        QCoreApplication::postEvent(m_pWindow, new CWindowEvent(nId, w, l, std::move(payload)));
}
