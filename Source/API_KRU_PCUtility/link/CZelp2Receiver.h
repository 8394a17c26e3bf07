#pragma once

// Serial receiver state machine: turns an arbitrary chunked byte stream into unstuffed frames and
// hands bytes seen outside frames to the text collector. State survives between chunks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

class CZelp2Receiver {
public:
    enum class EState { Hunt, Start, Body, Escape };

    struct Callbacks {
        // A complete unstuffed frame (lead 0x00, not a plain request, at least 10 bytes).
        std::function<void(std::span<const std::uint8_t>)> onFrame;
        // One byte seen outside a frame.
        std::function<void(std::uint8_t)> onTextByte;
        // A start marker ended the text seen so far.
        std::function<void()> onTextFlush;
    };

    explicit CZelp2Receiver(Callbacks callbacks = {});

    void SetCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void Feed(std::span<const std::uint8_t> bytes);
    void Reset();

    EState State() const { return m_eState; }
    std::size_t Position() const { return m_nPosition; }

private:
    void Store(std::uint8_t by);
    void EndOfFrame();

    Callbacks m_callbacks;
    EState m_eState = EState::Hunt;
    std::size_t m_nPosition = 0;
    std::array<std::uint8_t, 2049> m_buffer{};
};
