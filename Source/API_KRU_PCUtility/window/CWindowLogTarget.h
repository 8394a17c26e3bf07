#pragma once

// Log target that posts each line to a window as a log-line event, so that any thread may log
// while only the window's thread writes the file. Detach() before the window goes away.

#include <QObject>
#include <mutex>

#include "link/CLogTarget.h"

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
