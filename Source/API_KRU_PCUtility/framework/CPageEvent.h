#pragma once

// A private message for a framework widget, a page or the window as a Qt event: the id is the event
// type, w and l its two parameters. Heap payloads are owned by the event, so a message dropped on
// the way frees what it carries.

#include <QEvent>
#include <cstdint>
#include <memory>

#include "model/CMessagePayload.h"

class CPageEvent : public QEvent {
public:
    explicit CPageEvent(unsigned nId, std::intptr_t w = 0, std::intptr_t l = 0,
                        std::unique_ptr<CMessagePayload> payload = nullptr)
        : QEvent(static_cast<QEvent::Type>(nId)), m_w(w), m_l(l), m_pPayload(std::move(payload)) {}

    unsigned Id() const { return static_cast<unsigned>(type()); }
    std::intptr_t W() const { return m_w; }
    std::intptr_t L() const { return m_l; }
    CMessagePayload* Payload() const { return m_pPayload.get(); }
    // The payload as a value of type T, or null when the event carries another kind.
    template <typename T> T* PayloadAs() const {
        auto* p = dynamic_cast<CValuePayload<T>*>(m_pPayload.get());
        return p ? &p->Value() : nullptr;
    }

private:
    std::intptr_t m_w;
    std::intptr_t m_l;
    std::unique_ptr<CMessagePayload> m_pPayload;
};
