#pragma once

// Turns the notices of the probe conversation into what the user sees: message boxes with the
// operation's words, the time-out question, the busy dots and the progress line.

#include <QString>
#include <functional>

#include "controller/CProbeListener.h"
#include "controller/CProbeService.h"

class QLabel;
class QWidget;

class CNoticePresenter : public CProbeListener {
public:
    struct SHooks {
        std::function<bool()> isConnected;
        std::function<bool()> isKavriProbe;
        std::function<bool()> isForeground;      // the main window is the active window
        std::function<void(int)> abortOperation; // tell the page that started the operation
        std::function<void()> onTimeoutCancel;   // disable the periodic check, stop the worker
    };

    CNoticePresenter(QWidget* pParent, QLabel* pProgress, CProbeService& service, SHooks hooks);

    // The notices of the probe conversation, on the window's thread.
    void OnProbeBusy() override;
    void OnProgressText(unsigned nStringId) override;
    void OnProgressBaud(std::uint32_t dwBaud) override;
    void OnTimeoutQuestion(int nOperation) override;
    void OnRejected(int nOperation) override;
    void OnUnsupported(int nOperation) override;
    void OnCorruptData(int nOperation) override;
    void OnDriverError(int nDriverResult, int nOperation) override;
    void OnBlankIdRequired() override;
    void OnConnectTimedOut() override;
    void OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) override;
    void OnMessage(unsigned nStringId) override;
    void OnMessageText(const std::string& strText) override;

    void SetProgress(const QString& text);
    QString Progress() const;

private:
    void ShowOk(const QString& text, int nIcon);
    QWidget* m_pParent;
    QLabel* m_pProgress;
    CProbeService& m_service;
    SHooks m_hooks;
};
