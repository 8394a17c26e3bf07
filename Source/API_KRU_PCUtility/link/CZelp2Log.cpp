/*
 * Formats the link's log lines and posts them to whatever CLogTarget is set. The target and both
 * flags are atomics, so any thread can post while the controller swaps the target. A frame line is
 * built only when a target exists and frame logging is on. Probe text that arrives between frames
 * is gathered byte by byte into a fixed buffer, then posted as one line at each CR, LF or NUL, or
 * when the buffer fills.
 */
#include "link/CZelp2Log.h"

#include <cstdio>

void CZelp2Log::SetTarget(CLogTarget* target, bool bLogFrames, bool bLogSdi12) {
    m_bLogFrames.store(bLogFrames, std::memory_order_release);
    m_bLogSdi12.store(bLogSdi12, std::memory_order_release);
    // The target is stored last with release order, so a thread that acquires a non-null target
    // also sees the flags stored just before it.
    m_pTarget.store(target, std::memory_order_release);
}

std::string CZelp2Log::FormatFrameLine(const Zelp2Frame& frame) {
    static constexpr struct {
        std::uint8_t byFlag;
        const char* szName;
    } flagNames[] = {{zelp2::FLAG_REQ, "REQ "}, {zelp2::FLAG_RSP, "RSP "}, {zelp2::FLAG_HLD, "HLD "},
                     {zelp2::FLAG_REJ, "REJ "}, {zelp2::FLAG_BSY, "BSY "}, {zelp2::FLAG_SET, "SET "},
                     {zelp2::FLAG_UNS, "UNS "}};

    std::string strLine = "  ZELP2 ";
    strLine.reserve(64 + frame.payload.size() * 3);
    for (const auto& flag : flagNames) {
        // Several flags can be set at once, and their names are appended in table order, each with
        // a trailing space.
        if ((frame.flags & flag.byFlag) != 0) {
            strLine += flag.szName;
        }
    }
    char szHeader[64];
    std::snprintf(szHeader, sizeof(szHeader), "TID:%05d,ADR:%04x,OEM:%02x %3d:", static_cast<int>(frame.tid),
                  static_cast<unsigned>(frame.address), static_cast<unsigned>(frame.oem),
                  static_cast<int>(frame.length));
    strLine += szHeader;
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    for (std::uint8_t by : frame.payload) {
        strLine += ' ';
        // The high nibble comes first, so the byte 0x73 is written as " 73".
        strLine += hexDigits[by >> 4];
        strLine += hexDigits[by & 0x0F];
    }
    return strLine;
}

void CZelp2Log::LogFrame(const Zelp2Frame& frame) {
    CLogTarget* pTarget = Target();
    if (pTarget == nullptr || !LogsFrames()) {
        return;
    }
    pTarget->PostLogLine(FormatFrameLine(frame));
}

void CZelp2Log::CollectTextByte(std::uint8_t by) {
    if (Target() == nullptr) {
        m_nTextCount = 0; // text from before the log was switched off must not surface later
        return;
    }
    const bool bLineEnd = by == '\r' || by == '\n' || by == '\0';
    // A full buffer is flushed before the new byte is stored, so character 257 starts a new line
    // instead of overflowing m_text; terminators are never stored, so CR LF yields one line and
    // the second flush finds nothing.
    if (bLineEnd || m_nTextCount >= MAX_TEXT_LINE) {
        FlushText();
    }
    if (!bLineEnd) {
        m_text[m_nTextCount++] = static_cast<char>(by);
    }
}

void CZelp2Log::FlushText() {
    if (m_nTextCount == 0) {
        return;
    }
    if (CLogTarget* pTarget = Target(); pTarget != nullptr) {
        pTarget->PostLogLine("  " + std::string(m_text.data(), m_nTextCount));
    }
    m_nTextCount = 0;
}

void CZelp2Log::PostLine(const std::string& text) {
    if (CLogTarget* pTarget = Target(); pTarget != nullptr) {
        pTarget->PostLogLine(text);
    }
}

void CZelp2Log::PostFlush() {
    if (CLogTarget* pTarget = Target(); pTarget != nullptr) {
        pTarget->PostLogFlush();
    }
}
