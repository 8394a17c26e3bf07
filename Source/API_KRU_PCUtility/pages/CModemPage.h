#pragma once

// The "Modem" page: the user talks to the logger's modem through the probe (an open session for
// free AT commands, an APN session that reads and writes the modem's APN) and runs the upload
// server's two commands, Upload and Test. The sessions live here, on the window's thread: the page
// is their host, and everything they ask for (a command to send, a new state, a new APN) comes back
// to the page as a message it posted to itself. All probe traffic runs on the window's worker,
// started through the page's owner; the worker's texts and ends arrive as messages too.

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "framework/CPropertyPageBase.h"
#include "telemetry/CModemConfig.h"
#include "telemetry/CModemSessionHost.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class CAPNCombo;
class CATCommandsCombo;
class CKCBusyProgressCtrl;
class CSessionAPN;
class CSessionBase;

class CModemPage : public CPropertyPageBase, private CModemSessionHost {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 157;
    static constexpr int kSessionTimerMs = 1000;
    enum EControlId {
        IDC_BUSY = 1097,
        IDC_SERVER_RESPONSE = 1102,
        IDC_MODEM_RESPONSE = 1103,
        IDC_OPEN_SESSION = 1106,
        IDC_TEST = 1119,
        IDC_UPLOAD = 1122,
        IDC_SEND = 1123,
        IDC_APN_SESSION = 1124,
        IDC_AT_COMMANDS = 1237,
        IDC_CHANGE = 1246,
        IDC_APN = 1248,
    };

    explicit CModemPage(QWidget* parent = nullptr);
    ~CModemPage() override;

    // Reads the modem configuration file the owner names and the command history; once the owner
    // is set.
    void Initialise();

    bool OnSetActive() override;
    // The page cannot be left while a session, an upload or a test runs.
    bool OnKillActive() override;
    // The workers' reports: modem text, progress and server texts, a failed session, the end of
    // an upload or a test.
    void OnModemReceivedText(const std::string& strText);
    void OnModemResponseText(const std::string& strText);
    void OnModemSessionFailed();
    void OnUploadFinished(bool bFailed);
    void OnServerTestFinished(int nResult);

    // Ends whatever runs: cancels an upload and a test and closes a session, as the buttons would,
    // also while the buttons are held back for a disconnect.
    void ShutDown();
    // A session, an upload or a test runs.
    bool IsBusy() const;
    bool HasSession() const { return m_pSession != nullptr; }
    const CSessionBase* Session() const { return m_pSession.get(); }
    bool IsUploading() const { return m_bUploadRunning; }
    bool IsTesting() const { return m_bTestRunning; }
    const CModemConfig& Config() const { return m_config; }

    // The buttons, as the user presses them.
    void OnOpenSessionButton();
    void OnApnSessionButton();
    void OnSendButton();
    void OnChangeButton();
    void OnUploadButton();
    void OnTestButton();

    // Every button's state and text from the page's state.
    void RefreshButtons();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    enum EFocus { FOCUS_NONE, FOCUS_AT, FOCUS_APN };

    // CModemSessionHost: the session's wishes reach this page later, from its own event loop.
    std::int64_t NowSeconds() const override;
    void WriteLogLine(const std::string& strLine) override;
    void OnCommandReady() override;
    void OnStatusChanged(int nState) override;
    void OnApnChanged() override;

    void BuildControls();
    // Runs what a session asked for once the page's thread gets to it; dropped when that session
    // has ended meanwhile.
    void PostForSession(std::function<void()> handler);
    void Log(const QString& text);
    void OnSessionButton(bool bApn);
    void StartSession(bool bApn);
    // Ends the session from the page's side: the probe hears it through the close worker.
    void CloseSession();
    // The session is gone without a close (its worker gave up).
    void DropSession();
    void SendPending(const std::string& strCommand);
    void OnSessionCommandReady();
    void OnSessionState(int nState);
    void OnApnResult();
    void UpdateApnCombo(int nState);
    void StartServerCommand(bool bUpload);
    void CancelServerCommand(bool bUpload);
    void OnTestFinished(int nResult);
    void AppendModemResponse(const QString& text);
    void ShowServerResponse(const QString& text);
    // The server-response box shows a problem, with the last response under it when there was one.
    void ShowProblem(unsigned nWithResponseId, unsigned nAloneId);
    void UpdateBusyIndicator();
    CSessionAPN* ApnSession() const;
    bool IsOpenSession() const;
    bool IsApnSession() const;
    bool ChangeAllowed() const;

    std::unique_ptr<CSessionBase> m_pSession;
    int m_nSessionNumber = 0; // tells a live session's messages from those of one that ended
    bool m_bTestRunning = false;
    bool m_bUploadRunning = false;
    bool m_bInitialised = false;
    std::string m_strPending; // the text handed to the send worker
    int m_nApnComboState = -1;
    EFocus m_eFocus = FOCUS_NONE;
    CModemConfig m_config;
    QTimer m_sessionTimer;

    CATCommandsCombo* m_pAtCommands = nullptr;
    QPushButton* m_pSend = nullptr;
    QPlainTextEdit* m_pModemResponse = nullptr;
    QLabel* m_pModemResponseLabel = nullptr;
    QPushButton* m_pOpenSession = nullptr;
    QPushButton* m_pApnSession = nullptr;
    CAPNCombo* m_pApn = nullptr;
    QPushButton* m_pChange = nullptr;
    QPushButton* m_pUpload = nullptr;
    QPushButton* m_pTest = nullptr;
    CKCBusyProgressCtrl* m_pBusy = nullptr;
    QPlainTextEdit* m_pServerResponse = nullptr;
};
