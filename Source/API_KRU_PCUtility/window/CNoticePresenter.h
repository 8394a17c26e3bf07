#pragma once

// Turns the notices of the probe conversation into what the user sees: message boxes with the
// operation's words, the time-out question, the busy dots and the progress line.

#include <QString>
#include <functional>

#include "controller/CControllerFlags.h"

class QLabel;
class QWidget;
class CWindowEvent;

class CNoticePresenter {
public:
    struct SHooks {
        std::function<bool()> isConnected;
        std::function<bool()> isKavriProbe;
        std::function<bool()> isForeground;      // the main window is the active window
        std::function<void(int)> abortOperation; // tell the page that started the operation
        std::function<void()> onTimeoutCancel;   // disable the periodic check, stop the worker
    };

    CNoticePresenter(QWidget* pParent, QLabel* pProgress, CControllerFlags& flags, SHooks hooks);

    // True when the event was a notice and has been handled.
    bool Handle(const CWindowEvent& event);

    void SetProgress(const QString& text);
    QString Progress() const;

private:
    void ShowOk(const QString& text, int nIcon);
    QWidget* m_pParent;
    QLabel* m_pProgress;
    CControllerFlags& m_flags;
    SHooks m_hooks;
};
