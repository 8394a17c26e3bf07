/*
 * Rebuilds each logged frame from a protocol log line, fills in its CRCs and adds its serial size
 * to running totals. Only lines that start with "  ZELP2 " and carry all four header fields count.
 * The totals and the frame list share one mutex, so the log can post lines while Bytes, Requests
 * and FirstExchangeBytes are read. Reset clears everything between measurements.
 */
#pragma once

// A log target for benchmarks that counts the serial bytes of every ZELP2 frame the protocol log
// shows, so that a figure counts exactly what was sent.

#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "link/CLogTarget.h"
#include "link/Zelp2Frame.h"

// Counts the serial bytes of every logged frame: "  ZELP2 FLAGS TID:t,ADR:a,OEM:o  n: XX XX".
class CWireCounter : public CLogTarget {
public:
    void PostLogLine(std::string text) override {
        const auto tid = text.find("TID:");
        if (text.rfind("  ZELP2 ", 0) != 0 || tid == std::string::npos)
            return;
        Zelp2Frame frame;
        unsigned nTid = 0, nAdr = 0, nOem = 0, nLen = 0;
        // TID is read as decimal and ADR and OEM as hex, then the count before the colon; with
        // fewer than four fields the line is ignored.
        if (std::sscanf(text.c_str() + tid, "TID:%u,ADR:%x,OEM:%x %u:", &nTid, &nAdr, &nOem, &nLen) != 4)
            return;
        frame.tid = static_cast<std::uint16_t>(nTid);
        frame.address = static_cast<std::uint16_t>(nAdr);
        frame.oem = static_cast<std::uint8_t>(nOem);
        frame.flags = 0;
        // A flag name counts only when it appears before "TID:", in the line's flags part.
        for (const char* name : {"REQ ", "RSP ", "HLD ", "REJ ", "BSY ", "SET ", "UNS "})
            if (text.find(name) < tid)
                frame.flags = static_cast<std::uint8_t>(frame.flags | FlagOf(name));
        // The payload is every hex byte after the colon that follows the count, so "OEM:0  2: 0A
        // FF" gives {0x0A, 0xFF}. The length comes from the bytes actually parsed, not from the
        // logged count.
        std::istringstream bytes(text.substr(text.find(':', text.find("OEM:") + 4) + 1));
        unsigned nByte = 0;
        while (bytes >> std::hex >> nByte)
            frame.payload.push_back(static_cast<std::uint8_t>(nByte));
        frame.length = static_cast<std::uint16_t>(frame.payload.size());
        // The CRCs are filled first so that the frame is complete before its serial size is taken.
        Zelp2FillCrcs(frame);
        std::lock_guard lock(m_mutex);
        m_nBytes += Zelp2SerialSize(frame);
        if (frame.flags & zelp2::FLAG_REQ)
            ++m_nRequests;
        // Each frame's flags and size are kept in log order for FirstExchangeBytes.
        m_frames.push_back({frame.flags, Zelp2SerialSize(frame)});
    }
    void PostLogFlush() override {}
    std::size_t Bytes() {
        std::lock_guard lock(m_mutex);
        return m_nBytes;
    }
    std::size_t Requests() {
        std::lock_guard lock(m_mutex);
        return m_nRequests;
    }
    void Reset() {
        std::lock_guard lock(m_mutex);
        m_nBytes = 0;
        m_nRequests = 0;
        m_frames.clear();
    }
    // The bytes of the first request and of the first answer after it (0 when there was none).
    std::size_t FirstExchangeBytes() {
        std::lock_guard lock(m_mutex);
        std::size_t nRequest = 0;
        for (const FRAMESTRUCT& f : m_frames) {
            // A 20-byte request followed later by a 30-byte answer gives 50; frames before the
            // first request are skipped.
            if (nRequest == 0 && (f.flags & zelp2::FLAG_REQ))
                nRequest = f.nBytes;
            else if (nRequest != 0 && (f.flags & zelp2::FLAG_RSP))
                return nRequest + f.nBytes;
        }
        return 0;
    }

private:
    static std::uint8_t FlagOf(const std::string& name) {
        if (name == "REQ ")
            return zelp2::FLAG_REQ;
        if (name == "RSP ")
            return zelp2::FLAG_RSP;
        if (name == "HLD ")
            return zelp2::FLAG_HLD;
        if (name == "REJ ")
            return zelp2::FLAG_REJ;
        if (name == "BSY ")
            return zelp2::FLAG_BSY;
        if (name == "SET ")
            return zelp2::FLAG_SET;
        // This is reached only with "UNS ", the last of the seven names the caller passes.
        return zelp2::FLAG_UNS;
    }
    struct FRAMESTRUCT {
        std::uint8_t flags;
        std::size_t nBytes;
    };
    std::mutex m_mutex;
    std::vector<FRAMESTRUCT> m_frames;
    std::size_t m_nBytes = 0;
    std::size_t m_nRequests = 0;
};
