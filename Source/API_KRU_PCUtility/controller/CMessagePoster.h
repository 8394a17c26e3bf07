#pragma once

// How workers report: a private message with two parameters, optionally carrying a heap payload
// that the receiver owns. Posting never waits for the window's thread.

#include <cstdint>
#include <memory>

// Base of heap payloads carried by a message (a decoded record, a text...).
class CMessagePayload {
public:
    virtual ~CMessagePayload() = default;
};

template <typename T> class CValuePayload : public CMessagePayload {
public:
    explicit CValuePayload(T value) : m_value(std::move(value)) {}
    T& Value() { return m_value; }
    const T& Value() const { return m_value; }

private:
    T m_value;
};

class CMessagePoster {
public:
    virtual ~CMessagePoster() = default;
    virtual void PostMessage(unsigned nId, std::intptr_t w = 0, std::intptr_t l = 0,
                             std::unique_ptr<CMessagePayload> payload = nullptr) = 0;
};
