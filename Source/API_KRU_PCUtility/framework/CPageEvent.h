#pragma once

// A private message for a framework widget as a Qt event: the id is the event type, w and l its two
// parameters.

#include <QEvent>
#include <cstdint>

class CPageEvent : public QEvent {
public:
    explicit CPageEvent(unsigned nId, std::intptr_t w = 0, std::intptr_t l = 0)
        : QEvent(static_cast<QEvent::Type>(nId)), m_w(w), m_l(l) {}

    unsigned Id() const { return static_cast<unsigned>(type()); }
    std::intptr_t W() const { return m_w; }
    std::intptr_t L() const { return m_l; }

private:
    std::intptr_t m_w;
    std::intptr_t m_l;
};
