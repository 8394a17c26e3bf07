#pragma once

// A log target that keeps every line it is given, for tests that check what the protocol log or a
// workflow wrote. Lines arrive from worker and reader threads, so every access takes the lock, and
// a test can wait for a line instead of sleeping until it is likely there.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "link/CLogTarget.h"

class CLineCollector : public CLogTarget {
public:
    void PostLogLine(std::string text) override {
        {
            const std::lock_guard lock(m_mutex);
            m_lines.push_back(std::move(text));
        }
        m_cv.notify_all();
    }
    void PostLogFlush() override {
        const std::lock_guard lock(m_mutex);
        ++m_nFlushes;
    }

    std::vector<std::string> Lines() const {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }
    bool Has(const std::string& strLine) const { return Count(strLine) > 0; }
    int Count(const std::string& strLine) const {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), strLine));
    }
    int Flushes() const {
        const std::lock_guard lock(m_mutex);
        return m_nFlushes;
    }
    void Clear() {
        const std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

    // Waits until a line equal to strLine has arrived (or had arrived before the call).
    bool WaitForLine(const std::string& strLine,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
        return WaitUntil(limit, [&](const std::string& line) { return line == strLine; });
    }
    // Waits until a line beginning with strPrefix has arrived (or had arrived before the call).
    bool WaitForLineStarting(const std::string& strPrefix, std::chrono::milliseconds limit) {
        return WaitUntil(limit, [&](const std::string& line) { return line.starts_with(strPrefix); });
    }

private:
    template <typename Match> bool WaitUntil(std::chrono::milliseconds limit, Match match) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, [&] { return std::any_of(m_lines.begin(), m_lines.end(), match); });
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_lines;
    int m_nFlushes = 0;
};
