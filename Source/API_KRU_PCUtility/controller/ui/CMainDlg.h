#pragma once

// The main window: communication settings, probe information, command buttons, status line and
// the settings sheet. It delegates: start-up options, logging, the probe session (links, engine,
// workflows), notices, page decisions, the controls' layout (CMainDlgLayout), the address field
// (CAddressField) and Read/Write/Auto-detect (CWorkflowController) live in their own classes.

#include <QDialog>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/CStartupOptions.h"
#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CPageSetPlan.h"
#include "controller/CWorkerThread.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "framework/CPageOwner.h"
#include "link/CZelp2Log.h"
#include "model/PROBECLASSSTRUCT.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMenuBar;
class CPortComboBox;
class CWindowLogTarget;
class CWindowPoster;
class CWindowEvent;
class CNoticePresenter;
class CProbeSession;
class CPropertyPageBase;
class CPropertySheetBase;
class CPageSet;
class CAddressField;
class CWorkflowController;

class CMainDlg : public QDialog, public CPageOwner {
    Q_OBJECT
public:
    // Dialog item numbers kept as object names, so tests and help can find the controls.
    enum EControlId {
        IDC_BAUD = 1001,
        IDC_ADDRESS = 1003,
        IDC_HELP = 1004,
        IDC_RESTORE = 1005,
        IDC_PORT = 1007,
        IDC_READ = 1008,
        IDC_WRITE = 1009,
        IDC_PROGRESS = 1011,
        IDC_CONNECT = 1012,
        IDC_EXIT = 1013,
        IDC_AUTODETECT = 1014,
        IDC_BACKUP = 1015,
        IDC_STATUS = 1018,
        IDC_TYPE = 1020,
        IDC_SERIAL = 1021,
        IDC_STATUS2 = 1023,
        IDC_ADDRESS_LABEL = 1033,
        IDC_VERSION = 1049,
        IDC_SHEET = 1175,
        IDC_ID = 1239,
    };
    static constexpr int kMainHelpTopic = 129;
    static constexpr int kTimer1Ms = 3000;

    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    CStartupOptions& Options() { return m_options; }
    const CStartupOptions& Options() const { return m_options; }
    // The program arguments after the program name, for the log header.
    void SetCommandLine(const QStringList& args) { m_args = args; }

    // Writes a line to the log file (through the window's queue, so lines keep their order).
    void Log(const QString& text);
    void LogFlush();
    // Writes every log line still queued and closes the log file.
    void CloseLog();

    // The operating system (here: SIGTERM/SIGINT) ends the session.
    void OnEndSession();
    // Brings the window to the front (a second copy asked for it).
    void BringToFront();

    // Exit code chosen by the window's run: 0; -1 after command-line errors or an ended session; 1
    // when an unattended run ("/exit") failed.
    int ExitCode() const { return m_nExitCode; }
    void SetExitCode(int nCode) { m_nExitCode = nCode; }

    void ShowAbout();
    void ShowHelp();

    // Connection state, for the pages and tests.
    bool IsConnected() const { return m_bConnected; }
    bool IsConnecting() const { return m_bConnecting; }
    const PROBEIDENTITYSTRUCT& Identity() const { return m_identity; }
    const PROBECLASSSTRUCT& ProbeClass() const { return m_probeClass; }
    QList<CPropertyPageBase*> Pages() const;
    CControllerFlags& Flags() { return m_flags; }
    bool WorkerRunning() const { return m_worker.Running(); }

    // CPageOwner
    bool IsProbeConnected() const override { return m_bConnected; }
    void LogDiagnostic(const QString& text) override { Log(text); }

    // Commands (buttons), public so that tests and the unattended run can drive them.
    void OnConnectButton();
    void OnExit();
    void OnReadButton();
    void OnWriteButton();
    void OnAutoDetectButton();

    // Read, write and auto-detect.
    CWorkflowController& Workflow() { return *m_pWorkflow; }
    CAddressField& AddressField() { return *m_pAddressField; }
    // Write To Probe is enabled while the commands are and something is unsaved.
    void RefreshWriteButton();

protected:
    bool event(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void reject() override;

private:
    friend class CWorkflowController;
    friend class CQueryController;
    friend class CMainDlgLayout;

    void BuildControls();
    void OnPostInit();
    void OnLogLine(const class CLogLineEvent& event);
    bool HandleWorkerMessage(const CWindowEvent& event);

    // Connection
    void OnConnect();
    void OnConnectFinished(const CWindowEvent& event);
    void CreatePages();
    void PresentationUpdate(bool bConnected);
    bool IsForeground() const;

    // Watching and changes
    void OnTimer1();
    void OnSerialChanged(int nMode, const std::string& strNewSerial);
    void OnTypeChanged(const PROBEIDENTITYSTRUCT& identity);
    void OnAddressResult(int nKind, int nAddress);
    void OnBaudSelected(int nIndex);
    void OnBaudChanged(std::uint32_t dwBaud);

    // Disconnect and exit
    void OnDisconnectCommand();
    void Disconnect(bool bKeepGoing);
    void FinishExit();

    // Worker
    void StartWorker(std::function<void()> routine, bool bWaitCursor = true);
    void StopWorker(bool bGently);
    void SetCommandButtons(bool bEnabled);
    void ApplyLocks();
    QString CommandLineText() const;
    void RefreshVersionField(const QString& text);

    CStartupOptions m_options;
    QStringList m_args;
    std::shared_ptr<CWindowLogTarget> m_pLogTarget;
    std::shared_ptr<CWindowPoster> m_pPoster;
    CControllerFlags m_flags;
    CZelp2Log m_protocolLog;
    std::unique_ptr<CProbeSession> m_pSession;
    CWorkerThread m_worker;
    std::unique_ptr<CNoticePresenter> m_pNotices;
    QTimer m_timer1;
    int m_nExitCode = 0;
    bool m_bFirstShow = true;
    bool m_bExiting = false;
    bool m_bWaitCursor = false;
    bool m_bCommandsEnabled = false;
    QSize m_initialSize;

    // Connection state
    bool m_bConnected = false;
    bool m_bConnecting = false;
    bool m_bSerialMismatchPending = false;
    bool m_bSerialQuestionOpen = false;
    int m_nPendingSerialMode = -1;
    std::string m_strPendingSerial;
    bool m_bBaudChangeInProgress = false;
    CONNECTREQUESTSTRUCT m_request;
    PROBEIDENTITYSTRUCT m_identity;
    PROBECLASSSTRUCT m_probeClass;
    PAGESETPLANSTRUCT m_plan;

    QMenuBar* m_pMenuBar = nullptr;
    CPortComboBox* m_pPort = nullptr;
    QComboBox* m_pBaud = nullptr;
    QComboBox* m_pId = nullptr;
    QPushButton* m_pConnect = nullptr;
    QLineEdit* m_pType = nullptr;
    QLineEdit* m_pSerial = nullptr;
    QLineEdit* m_pAddress = nullptr;
    QLabel* m_pAddressLabel = nullptr;
    QLabel* m_pVersion = nullptr;
    QPushButton* m_pAutoDetect = nullptr;
    QPushButton* m_pBackup = nullptr;
    QPushButton* m_pRestore = nullptr;
    QPushButton* m_pRead = nullptr;
    QPushButton* m_pWrite = nullptr;
    QPushButton* m_pHelp = nullptr;
    QPushButton* m_pExit = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pProgress = nullptr;
    QLabel* m_pStatus2 = nullptr;
    CPropertySheetBase* m_pSheet = nullptr;
    std::unique_ptr<CPageSet> m_pPages;
    std::unique_ptr<CAddressField> m_pAddressField;
    std::unique_ptr<CWorkflowController> m_pWorkflow;
};
