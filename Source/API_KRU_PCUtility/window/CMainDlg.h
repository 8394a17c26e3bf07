#pragma once

// The main window: communication settings, probe information, command buttons, status line and
// the settings sheet. It lays out the controls, wires the parts, forwards commands and shows
// events. It delegates: the session state (CSessionState, the one owner of what the window is
// doing and which probe it is connected to), start-up options, logging, the probe session (links,
// engine, workflows), notices, page decisions, the controls' layout (CMainDlgLayout), the address
// field (CAddressField), Read/Write/Auto-detect (CWorkflowController, which sees the window only
// through CWorkflowHost), the connection (CConnectionController), the disconnect's steps
// (CDisconnectSteps), the end of the run (CRunEnd), the start-up (CWindowStart) and which commands
// may start (CCommandButtons), which see it through CMainWindowHost. Pages see it only through
// CPageOwner, which CWindowPageOwner answers.

#include <QDialog>
#include <QLabel>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/CStartupOptions.h"
#include "controller/CControllerFlags.h"
#include "controller/CProbeListener.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "link/CZelp2Log.h"
#include "window/CCommandButtons.h"
#include "window/CConnectionController.h"
#include "window/CDisconnectSteps.h"
#include "window/CListenerQueue.h"
#include "window/CMainDlgLayout.h"
#include "window/CMainWindowHost.h"
#include "window/CModemController.h"
#include "window/CNoticePresenter.h"
#include "window/CPageSet.h"
#include "window/CRunEnd.h"
#include "window/CWindowLogTarget.h"
#include "window/CWindowPageOwner.h"
#include "window/CWindowStart.h"
#include "window/CWorkflowController.h"

class CWindowReports;

class CMainDlg : public QDialog, public CWindowPageOwner, public CMainWindowHost, private CProbeListener {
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

    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    CStartupOptions& Options() override { return m_options; }
    const CStartupOptions& Options() const { return m_options; }
    // The program arguments after the program name, for the log header.
    void SetCommandLine(const QStringList& args) { m_args = args; }

    // Writes a line to the log file (through the window's queue, so lines keep their order).
    void Log(const QString& text) override { m_pLogTarget->PostLogLine(text.toStdString()); }
    void LogFlush() override { m_pLogTarget->PostLogFlush(); }
    // Writes every log line still queued and closes the log file.
    void CloseLog();

    // The operating system (here: SIGTERM/SIGINT) ends the session: any open message box or dialog
    // is closed and the window ends with the exit code the run would have had (-1 when it had none
    // yet, so a script does not read an interrupted run as success).
    void OnEndSession() { m_pRunEnd->OnEndSession(); }
    // Brings the window to the front (a second copy asked for it).
    void BringToFront();

    // Exit code chosen by the window's run: 0; -1 after command-line errors or an ended session; 1
    // when an unattended run ("/exit") failed.
    int ExitCode() const { return m_pRunEnd->ExitCode(); }
    // The one line an unattended run prints on standard output when it ends.
    QString RunResultLine() const { return m_pRunEnd->RunResultLine(); }
    void SetExitCode(int nCode) { m_pRunEnd->SetExitCode(nCode); }

    void ShowAbout();
    void ShowHelp();

    // Connection state, for tests.
    bool IsConnected() const { return m_state.IsConnected(); }
    bool IsConnecting() const { return m_state.IsConnecting(); }
    // A disconnect's steps are under way (its jobs have not all ended yet).
    bool IsDisconnecting() const { return m_pDisconnect->IsDisconnecting(); }
    const PROBEIDENTITYSTRUCT& Identity() const { return m_state.Identity(); }
    const PROBECLASSSTRUCT& ProbeClass() const { return m_state.ProbeClass(); }
    bool WorkerRunning() const override { return m_pService->WorkerRunning(); }
    unsigned WorkerStarts() const { return m_pService->WorkerStarts(); }

    // The Modem page's workers and the APN write, for tests.
    CModemController& Modem() override { return *m_pModem; }

    // CWorkflowHost
    CSessionState& State() override { return m_state; }
    CControllerFlags& Flags() override { return m_pService->Flags(); }
    CProbeService& Service() override { return *m_pService; }
    CProbeListener& Listener() override { return *m_pReports; }
    void DropQueuedQueryReports() override { m_pReports->DropQueuedQueryReports(); }
    CPageSet& PageSet() override { return *m_pPages; }
    CPropertySheetBase& Sheet() override { return *m_c.pSheet; }
    CAddressField& AddressField() override { return *m_pAddressField; }
    QList<CPropertyPageBase*> Pages() const override { return m_pPages->Pages(); }
    QWidget* Window() override { return this; }
    void SetProgress(const QString& text) override { m_pNotices->SetProgress(text); }
    void ShowOutcome(const QString& text) override;
    bool BackUpBeforeWrite() override { return m_pWorkflow->BackUpBeforeWrite(); }
    void TookRead(std::uint32_t dwGroups) override { m_pWorkflow->TookRead(dwGroups); }
    QString Outcome() const { return m_c.pStatus2->text(); }
    void BeforeJob(bool bWaitCursor = true) override;
    void StopWorker(bool bGently) override;
    void JoinWorker() override { m_pService->Stop(false); }
    void SetCommandButtons(bool bEnabled) override { m_pButtons->SetEnabled(bEnabled); }
    void ShowLoggerId(const QString& strId, const QStringList* pHistory = nullptr) override;
    void FocusControl(int nControlId) override;
    void Disconnect(std::function<void()> fnThen = {}) override {
        m_pDisconnect->Disconnect(std::move(fnThen));
    }
    void FollowJob(int nJob, int nLimitMs, std::function<void()> fnEnd) override;
    void AskAboutNewSerial(int nMode, const std::string& strNewSerial) override {
        m_pConnection->AskAboutNewSerial(nMode, strNewSerial);
    }
    void FinishRun(bool bSucceeded, const QString& strFailedStep = QString()) override {
        m_pRunEnd->FinishRun(bSucceeded, strFailedStep);
    }
    void SetRunResult(const QString& text) override { m_pRunEnd->SetRunResult(text); }

    // CMainWindowHost
    const MAINDLGCONTROLSSTRUCT& Controls() const override { return m_c; }
    CPageWorkerController& PageWorkers() override { return *m_pPageWorkers; }
    CLoggerDataController& LoggerData() override { return *m_pLoggerData; }
    bool IsForeground() const override;
    void SetPeriodicTimer(bool bRunning) override { bRunning ? m_timer1.start() : m_timer1.stop(); }
    bool WorkerHasThread() const override { return m_pService->HasWorker(); }
    void EndRunningJob() override { EndJob(m_nJob); }
    void PresentConnection(bool bConnected) override { m_pConnection->PresentationUpdate(bConnected); }
    void Connect() override { m_pConnection->OnConnect(); }
    bool IsExiting() const override { return m_pRunEnd->IsExiting(); }
    void CloseWindow() override;

    // Commands (buttons), public so that tests and the unattended run can drive them.
    void OnConnectButton();
    void OnExit() { m_pRunEnd->OnExit(); }
    void OnReadButton() { m_pWorkflow->OnReadButton(); }
    void OnWriteButton() { m_pWorkflow->OnWriteButton(); }
    void OnAutoDetectButton() { m_pWorkflow->OnAutoDetectButton(); }

    // Read, write and auto-detect.
    CWorkflowController& Workflow() override { return *m_pWorkflow; }
    // A listener that hears every report of the workers on the window's thread, just before the
    // window handles it (tests watch the window this way).
    void WatchReports(CProbeListener* pWatcher) { m_pReports->AddWatcher(pWatcher); }
    void UnwatchReports(CProbeListener* pWatcher) { m_pReports->RemoveWatcher(pWatcher); }
    // Write To Probe is enabled while the commands are and something is unsaved.
    void RefreshWriteButton() override { m_pButtons->RefreshWriteButton(); }

protected:
    bool event(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void reject() override;

private:
    void BuildControls();
    void OnPostInit();
    // After each report: the wait cursor goes once nothing holds the probe.
    void AfterReport();

    // The window's own share of the reports (CProbeListener)
    void OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                           const PROBEIDENTITYSTRUCT& identity) override {
        m_pConnection->OnConnectFinished(bSucceeded, dwCapabilities, identity);
    }
    void OnPortLost() override { m_pConnection->OnPortLost(); }
    void OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) override {
        m_pConnection->OnTypeChanged(identity);
    }
    void OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) override {
        m_pConnection->AskAboutNewSerial(nMode, identity.strNewSerialNumber);
    }
    void OnAddressResult(int nKind, int nAddress) override {
        m_pConnection->OnAddressResult(nKind, nAddress);
    }
    void OnBaudChanged(std::uint32_t dwBaud) override { m_pConnection->OnBaudChanged(dwBaud); }
    void OnWorkerEnded(int nJob) override { EndJob(nJob); }

    void OnConnect() { m_pConnection->OnConnect(); }
    void OnTimer1() { m_pConnection->OnTimer1(); }
    void OnTimeoutCancelled() { m_pConnection->OnTimeoutCancelled(); }
    void OnSessionStateChanged(ESessionState eOld, ESessionState eNew) {
        m_pConnection->OnSessionStateChanged(eOld, eNew);
    }
    // The running job ended (its worker's end or its time limit); a stale end is ignored.
    void EndJob(int nJob);

    CStartupOptions m_options;
    QStringList m_args;
    std::shared_ptr<CWindowLogTarget> m_pLogTarget;
    // Where the workers report: their calls are queued to this window's thread.
    std::unique_ptr<CListenerQueue> m_pReports;
    CZelp2Log m_protocolLog;
    // Every job on the probe: the connection, the worker, the workflows. Its reports reach the
    // window through m_pReports.
    std::unique_ptr<CProbeService> m_pService;
    std::unique_ptr<CNoticePresenter> m_pNotices;
    QTimer m_timer1;
    bool m_bFirstShow = true;
    bool m_bWaitCursor = false;
    QSize m_initialSize;
    int m_nJob = 0;                   // the service's number of the latest job followed
    std::function<void()> m_fnJobEnd; // what follows the running job

    CSessionState m_state;

    MAINDLGCONTROLSSTRUCT m_c; // the window's controls
    // The few controls the constructor sets up by name.
    CPortComboBox* m_pPort = nullptr;
    QComboBox* m_pBaud = nullptr;
    QComboBox* m_pId = nullptr;
    QLineEdit* m_pAddress = nullptr;
    QLabel* m_pAddressLabel = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pProgress = nullptr;
    std::unique_ptr<CPageSet> m_pPages;
    std::unique_ptr<CAddressField> m_pAddressField;
    std::unique_ptr<CWorkflowController> m_pWorkflow;
    std::unique_ptr<CLoggerDataController> m_pLoggerData;
    std::unique_ptr<CPageWorkerController> m_pPageWorkers; // live values and test requests
    std::unique_ptr<CModemController> m_pModem;            // the Modem page's workers and the APN write
    std::unique_ptr<CWindowReports> m_pWindowReports;      // hands each report to the part that shows it
    std::unique_ptr<CConnectionController> m_pConnection; // connect, what the probe shows, the periodic check
    std::unique_ptr<CDisconnectSteps> m_pDisconnect;      // the steps of a disconnect
    std::unique_ptr<CRunEnd> m_pRunEnd;                   // Exit, the exit code and the run's last line
    std::unique_ptr<CCommandButtons> m_pButtons;          // which commands may start now
    std::unique_ptr<CWindowStart> m_pStart;               // the log header, the start-up options
};
