#pragma once

// Protocol log of the ZELP2 link: frame lines, free text a probe prints between frames, and lines
// handed over by the link's users. Everything goes to a CLogTarget; with no target nothing is
// formatted or posted.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/CLogTarget.h"
#include "link/Zelp2Frame.h"

class CZelp2Log {
public:
    static constexpr std::size_t MAX_TEXT_LINE = 256; // probe text is cut into lines of this length

    // Called by the controller; a null target switches all logging off. The target must outlive
    // its use here (the controller clears it before the target goes away).
    void SetTarget(CLogTarget* target, bool bLogFrames, bool bLogSdi12 = false);
    CLogTarget* Target() const { return m_pTarget.load(std::memory_order_acquire); }
    bool LogsFrames() const { return m_bLogFrames.load(std::memory_order_acquire); }
    bool LogsSdi12() const { return m_bLogSdi12.load(std::memory_order_acquire); }

    // "  ZELP2 REQ TID:00007,ADR:ffff,OEM:ff   1: 73"
    static std::string FormatFrameLine(const Zelp2Frame& frame);

    // Posts the frame line when a target is set and frame logging is on. Any thread.
    void LogFrame(const Zelp2Frame& frame);

    // Probe text seen outside frames. Reader thread only: the collector is not guarded.
    void CollectTextByte(std::uint8_t by);
    void FlushText();
    bool HasCollectedText() const { return m_nTextCount > 0; }

    // A copy of the text as one line, or a request to flush the file. Any thread.
    void PostLine(const std::string& text);
    void PostFlush();

private:
    std::atomic<CLogTarget*> m_pTarget{nullptr};
    std::atomic<bool> m_bLogFrames{false};
    std::atomic<bool> m_bLogSdi12{false};

    std::array<char, MAX_TEXT_LINE> m_text{};
    std::size_t m_nTextCount = 0;
};
