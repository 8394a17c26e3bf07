#pragma once

// General log stream: code outside the links appends pieces of a line and flushes it as one log
// line to the registered target. Without a registered target the text is discarded.

#include <atomic>
#include <ios>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "link/CLogTarget.h"

class CLogStream {
public:
    CLogStream();

    // The controller registers its log target while a log file is open, and null otherwise.
    void SetTarget(CLogTarget* target) { m_pTarget.store(target, std::memory_order_release); }
    CLogTarget* Target() const { return m_pTarget.load(std::memory_order_acquire); }

    CLogStream& operator<<(std::string_view text);
    CLogStream& operator<<(const char* text) {
        return *this << std::string_view(text != nullptr ? text : "");
    }
    CLogStream& operator<<(const std::string& text) { return *this << std::string_view(text); }
    CLogStream& operator<<(char c) { return *this << std::string_view(&c, 1); }
    CLogStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&));

    // Numbers in the C locale; byte-sized integers are numbers too, not characters.
    template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>) CLogStream&
    operator<<(T value) {
        std::lock_guard lock(m_mutex);
        if constexpr (sizeof(T) == 1) {
            m_stream << static_cast<int>(value);
        } else {
            m_stream << value;
        }
        return *this;
    }

    // Posts the text gathered so far as one line (if any target) and starts a new one, with the
    // number formatting reset to decimal.
    void Flush();
    std::string Text() const;

private:
    std::atomic<CLogTarget*> m_pTarget{nullptr};
    mutable std::mutex m_mutex;
    std::ostringstream m_stream;
};
