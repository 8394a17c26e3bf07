#pragma once

// The main window: communication settings, probe information, command buttons, status line and
// the settings sheet. It delegates: the session state (CSessionState, the one owner of what the
// window is doing and which probe it is connected to), start-up options, logging, the probe session
// (links, engine, workflows), notices, page decisions, the controls' layout (CMainDlgLayout), the
// address field (CAddressField) and Read/Write/Auto-detect (CWorkflowController, which sees the
// window only through CWorkflowHost). Pages see it only through CPageOwner.

#include <QDialog>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/CStartupOptions.h"
#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CPageSetPlan.h"
#include "controller/CProbeListener.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "framework/CPageOwner.h"
#include "link/CZelp2Log.h"
#include "model/PROBECLASSSTRUCT.h"
#include "window/CModemController.h"
#include "window/CWorkflowHost.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMenuBar;
class CPortComboBox;
class CWindowLogTarget;
class CListenerQueue;
class CWindowReports;
class CNoticePresenter;
class CProbeSession;
class CPropertyPageBase;
class CPropertySheetBase;
class CPageSet;
class CAddressField;
class CWorkflowController;
class CLoggerDataController;
class CPageWorkerController;

class CMainDlg : public QDialog, public CPageOwner, public CWorkflowHost, private CProbeListener {
    Q_OBJECT
public:
    // Dialog item numbers kept as object names, so tests and help can find the controls.
    enum EControlId {
        IDC_BAUD = 1001,
        IDC_ADDRESS = 1003,
        IDC_HELP = 1004,
        IDC_RESTORE = 1005,
        IDC_PORT = 1007,
        IDC_READ = CWorkflowHost::CONTROL_READ,
        IDC_WRITE = 1009,
        IDC_PROGRESS = 1011,
        IDC_CONNECT = 1012,
        IDC_EXIT = 1013,
        IDC_AUTODETECT = CWorkflowHost::CONTROL_AUTODETECT,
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
    // Longest wait for the disconnect command's worker (it bounds itself well below this).
    static constexpr int kDisconnectWaitLimitMs = 5000;

    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    CStartupOptions& Options() override { return m_options; }
    const CStartupOptions& Options() const { return m_options; }
    // The program arguments after the program name, for the log header.
    void SetCommandLine(const QStringList& args) { m_args = args; }

    // Writes a line to the log file (through the window's queue, so lines keep their order).
    void Log(const QString& text) override;
    void LogFlush();
    // Writes every log line still queued and closes the log file.
    void CloseLog();

    // The operating system (here: SIGTERM/SIGINT) ends the session: any open message box or dialog
    // is closed and the window ends with the exit code the run would have had (-1 when it had none
    // yet, so a script does not read an interrupted run as success).
    void OnEndSession();
    // Brings the window to the front (a second copy asked for it).
    void BringToFront();

    // Exit code chosen by the window's run: 0; -1 after command-line errors or an ended session; 1
    // when an unattended run ("/exit") failed.
    int ExitCode() const { return m_nExitCode; }
    // The one line an unattended run prints on standard output when it ends.
    QString RunResultLine() const;
    void SetExitCode(int nCode) { m_nExitCode = nCode; }

    void ShowAbout();
    void ShowHelp();

    // Connection state, for tests.
    bool IsConnected() const { return m_state.IsConnected(); }
    bool IsConnecting() const { return m_state.IsConnecting(); }
    // A disconnect's steps are under way (its jobs have not all ended yet).
    bool IsDisconnecting() const { return m_bDisconnecting; }
    const PROBEIDENTITYSTRUCT& Identity() const { return m_state.Identity(); }
    const PROBECLASSSTRUCT& ProbeClass() const { return m_state.ProbeClass(); }
    bool WorkerRunning() const { return m_pService->WorkerRunning(); }
    unsigned WorkerStarts() const { return m_pService->WorkerStarts(); }

    // CPageOwner
    bool IsProbeConnected() const override { return m_state.IsConnected(); }
    void LogDiagnostic(const QString& text) override { Log(text); }
    bool MayStartQuery() const override;
    void StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pPage) override;
    void StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pPage) override;
    void StopQuery() override;
    std::optional<std::uint32_t> SamplingInterval() const override;
    bool LoggerWillUpload() const override;
    void StartDeleteReadings() override;
    bool IsSdi12Link() const override { return m_state.Identity().bSdi12; }
    bool StartTestMessage(const std::vector<std::uint8_t>& abyPayload, const std::string& strCommand,
                          CPropertyPageBase* pPage) override;
    void StartClockRefresh(CPropertyPageBase* pPage) override;
    void StopClockRefresh() override;
    bool OnApnShowPage() override { return m_pModem->CloseSessionForShowPage(); }
    // The Modem page's requests go to its controller.
    bool StartModemWork(EModemWork eWork, const std::string& strCommand, CPropertyPageBase*) override {
        return m_pModem->StartWork(eWork, strCommand);
    }
    void StopModemWork() override { m_pModem->StopWork(); }
    void SetProbeCommandsEnabled(bool bEnabled) override { m_pModem->SetProbeCommandsEnabled(bEnabled); }
    bool IsTimeoutPromptSuppressed() const override { return m_flags.m_bSuppressTimeoutPrompt; }
    QString ModemConfigFile() const override;
    bool LegacyOpenSession() const override { return m_options.m_bLegacyOpenSession; }
    MODEMCONTEXTSTRUCT ModemContext() const override { return m_pModem->Context(); }
    bool ValidateDestinationUrl() override { return m_pModem->ValidateDestinationUrl(); }
    bool CommandStringApn(APNSETTINGSSTRUCT& values) const override {
        return m_pModem->CommandStringApn(values);
    }
    bool WouldApnChange(const APNSETTINGSSTRUCT& values) const override {
        return m_pModem->WouldApnChange(values);
    }
    void UpdateCommandStringsApn(const APNSETTINGSSTRUCT& values, bool bApnNotRead) override {
        m_pModem->UpdateCommandStringsApn(values, bApnNotRead);
    }
    // The Modem page's workers and the APN write, for tests.
    CModemController& Modem() { return *m_pModem; }

    // CWorkflowHost
    CSessionState& State() override { return m_state; }
    CControllerFlags& Flags() override { return m_pService->Flags(); }
    CProbeService& Service() override { return *m_pService; }
    CProbeListener& Listener() override;
    void DropQueuedQueryReports() override;
    CPageSet& PageSet() override { return *m_pPages; }
    CPropertySheetBase& Sheet() override { return *m_pSheet; }
    CAddressField& AddressField() override { return *m_pAddressField; }
    QList<CPropertyPageBase*> Pages() const override;
    QWidget* Window() override { return this; }
    void SetProgress(const QString& text) override;
    void ShowOutcome(const QString& text) override;
    bool BackUpBeforeWrite() override;
    void TookRead(std::uint32_t dwGroups) override;
    QString Outcome() const;
    void BeforeJob(bool bWaitCursor = true) override;
    void StopWorker(bool bGently) override;
    void JoinWorker() override { m_pService->Stop(false); }
    void SetCommandButtons(bool bEnabled) override;
    void ShowLoggerId(const QString& strId, const QStringList* pHistory = nullptr) override;
    void FocusControl(int nControlId) override;
    void Disconnect(std::function<void()> fnThen = {}) override;
    void FollowJob(int nJob, int nLimitMs, std::function<void()> fnEnd) override;
    void AskAboutNewSerial(int nMode, const std::string& strNewSerial) override;
    void FinishRun(bool bSucceeded, const QString& strFailedStep = QString()) override;
    void SetRunResult(const QString& text) override { m_strRunResult = text; }

    // Commands (buttons), public so that tests and the unattended run can drive them.
    void OnConnectButton();
    void OnExit();
    void OnReadButton();
    void OnWriteButton();
    void OnAutoDetectButton();

    // Read, write and auto-detect.
    CWorkflowController& Workflow() { return *m_pWorkflow; }
    // A listener that hears every report of the workers on the window's thread, just before the
    // window handles it (tests watch the window this way).
    void WatchReports(CProbeListener* pWatcher);
    void UnwatchReports(CProbeListener* pWatcher);
    // Write To Probe is enabled while the commands are and something is unsaved.
    void RefreshWriteButton() override;

protected:
    bool event(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void reject() override;

private:
    void BuildControls();
    void OnPostInit();
    void OnLogLine(const class CLogLineEvent& event);
    // After each report: the wait cursor goes once nothing holds the probe.
    void AfterReport();

    // The window's own share of the reports (CProbeListener)
    void OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                           const PROBEIDENTITYSTRUCT& identity) override;
    void OnPortLost() override;
    void OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) override;
    void OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) override;
    void OnAddressResult(int nKind, int nAddress) override;
    void OnBaudChanged(std::uint32_t dwBaud) override;
    void OnWorkerEnded(int nJob) override;

    // Connection
    void OnConnect();
    // Auto baud tries first what last worked on the port; a connect or a baud change records it.
    void RememberLastLink();
    void CreatePages();
    void PresentationUpdate(bool bConnected);
    bool IsForeground() const;

    // Watching and changes
    void OnTimer1();
    void OnTimeoutCancelled();
    void OnSessionStateChanged(ESessionState eOld, ESessionState eNew);
    void OnBaudSelected(int nIndex);

    // Disconnect and exit
    void OnDisconnectCommand();
    // The steps of a disconnect, each one after the job of the one before has ended.
    void DisconnectAfterProduction(bool bWasConnected);
    void DisconnectAfterModem(bool bWasConnected);
    void FinishDisconnect(bool bWasConnected, bool bWasAborting);
    // Sends the disconnect command as a job; fnThen follows its end, so the window repaints and
    // the log keeps flowing while a probe is slow to answer.
    void SendDisconnectCommand(std::function<void()> fnThen);
    // The running job ended (its worker's end or its time limit); a stale end is ignored.
    void EndJob(int nJob);
    void FinishExit();
    // Closes whatever message box or dialog is open above the window (a session end cannot wait
    // for a person to click it).
    void CloseOpenDialogs();

    // Worker
    // A job of the window's own on the service, with the window's side of its start.
    void StartWorker(std::function<void()> routine, bool bWaitCursor = true);
    // Runs job on the service and follows its end as FollowJob does.
    void RunJob(std::function<void()> job, int nLimitMs, std::function<void()> fnEnd);
    void ApplyLocks();
    QString CommandLineText() const;
    void RefreshVersionField(const QString& text);

    CStartupOptions m_options;
    QStringList m_args;
    std::shared_ptr<CWindowLogTarget> m_pLogTarget;
    // Where the workers report: their calls are queued to this window's thread.
    std::unique_ptr<CListenerQueue> m_pReports;
    CZelp2Log m_protocolLog;
    // Every job on the probe: the connection, the worker, the workflows. Its reports reach the
    // window through m_pReports.
    std::unique_ptr<CProbeService> m_pService;
    // The service's flags, connection and worker under the names the connection code uses.
    struct CServiceWorker {
        CProbeService& service;
        bool HasThread() const { return service.HasWorker(); }
        bool Running() const { return service.WorkerRunning(); }
        bool Stop(bool bGently) { return service.Stop(bGently); }
        void Start(std::function<void()> routine) { service.StartJob(std::move(routine)); }
    };
    CControllerFlags& m_flags;
    CProbeSession* m_pSession;
    CServiceWorker m_worker;
    std::unique_ptr<CNoticePresenter> m_pNotices;
    QTimer m_timer1;
    int m_nExitCode = 0;
    QString m_strRunResult;
    QString m_strFailedStep; // what an unattended run that failed did not do
    bool m_bFirstShow = true;
    bool m_bExiting = false;
    bool m_bFinishing = false; // the dialog is being ended
    bool m_bWaitCursor = false;
    bool m_bCommandsEnabled = false;
    QSize m_initialSize;
    int m_nJob = 0;                   // the service's number of the latest job followed
    std::function<void()> m_fnJobEnd; // what follows the running job
    bool m_bDisconnecting = false;    // a disconnect's steps are under way
    bool m_bSayingGoodbye = false;    // its last job, the disconnect command, runs
    std::vector<std::function<void()>> m_afnAfterDisconnect;

    CSessionState m_state;
    // The serial-number question: one at a time, and held back while the window is not in front.
    bool m_bSerialMismatchPending = false;
    bool m_bSerialQuestionOpen = false;
    int m_nPendingSerialMode = -1;
    std::string m_strPendingSerial;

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
    QAction* m_pRevert = nullptr;
    QPushButton* m_pRead = nullptr;
    QPushButton* m_pWrite = nullptr;
    QPushButton* m_pHelp = nullptr;
    QPushButton* m_pExit = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pProgress = nullptr;
    QLabel* m_pStatus2 = nullptr;
    std::uint32_t m_dwBaudAsked = 0; // the rate of the running baud change
    CPropertySheetBase* m_pSheet = nullptr;
    std::unique_ptr<CPageSet> m_pPages;
    std::unique_ptr<CAddressField> m_pAddressField;
    std::unique_ptr<CWorkflowController> m_pWorkflow;
    std::unique_ptr<CLoggerDataController> m_pLoggerData;
    std::unique_ptr<CPageWorkerController> m_pPageWorkers; // live values and test requests
    std::unique_ptr<CModemController> m_pModem;            // the Modem page's workers and the APN write
    std::unique_ptr<CWindowReports> m_pWindowReports;      // hands each report to the part that shows it
};
