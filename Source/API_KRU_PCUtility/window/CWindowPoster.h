#pragma once

// Posts worker messages to a window as events; any thread may post. Detach() before the window
// goes away: later posts are dropped together with their payloads.

#include <QObject>
#include <mutex>

#include "controller/CMessagePoster.h"

class CWindowPoster : public CMessagePoster {
public:
    explicit CWindowPoster(QObject* pWindow) : m_pWindow(pWindow) {}
    void Detach();
    void PostMessage(unsigned nId, std::intptr_t w = 0, std::intptr_t l = 0,
                     std::unique_ptr<CMessagePayload> payload = nullptr) override;

private:
    std::mutex m_mutex;
    QObject* m_pWindow;
};
