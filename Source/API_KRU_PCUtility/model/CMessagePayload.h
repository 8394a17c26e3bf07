#pragma once

// A value handed from one thread to another inside a message: the message owns it, so a message
// dropped on the way frees what it carries.

#include <utility>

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
