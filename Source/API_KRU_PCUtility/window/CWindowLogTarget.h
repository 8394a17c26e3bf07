#pragma once

// Log target that posts each line to a window as a log-line event, so that any thread may log
// while only the window's thread writes the file. Detach() before the window goes away.

#include <QEvent>
#include <QObject>
#include <mutex>
#include <optional>
#include <string>

#include "link/CLogTarget.h"

class CLogFile;

// Log line (text) or, without text, a request to flush the log file.
class CLogLineEvent : public QEvent {
public:
    // The window flushes the lines still queued by this type before it closes the log.
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(32843);

    explicit CLogLineEvent(std::optional<std::string> text) : QEvent(kType), m_text(std::move(text)) {}
    const std::optional<std::string>& Text() const { return m_text; }
    // Writes the line to pFile, or flushes it; nothing without an open file.
    void WriteTo(CLogFile* pFile) const;

private:
    std::optional<std::string> m_text;
};

class CWindowLogTarget : public CLogTarget {
public:
    explicit CWindowLogTarget(QObject* pWindow) : m_pWindow(pWindow) {}
    void Detach();
    void PostLogLine(std::string text) override;
    void PostLogFlush() override;

private:
    std::mutex m_mutex;
    QObject* m_pWindow;
};
