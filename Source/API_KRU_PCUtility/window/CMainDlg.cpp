#include "window/CMainDlg.h"

#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "VendrixVersion.h"
#include "controller/CFailureText.h"
#include "controller/CLastLinkMemory.h"
#include "controller/CProbeConfigPlan.h"
#include "controller/CProbeSession.h"
#include "framework/CPropertyPageBase.h"
#include "framework/CPropertySheetBase.h"
#include "model/CDataFilePath.h"
#include "model/CIniFile.h"
#include "model/CNormalisationCheck.h"
#include "pages/CClockPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CLoggerPage.h"
#include "pages/CModemPage.h"
#include "resources/CStringTable.h"
#include "shell/CMessageBox.h"
#include "shell/CSettingsStore.h"
#include "window/CAboutDlg.h"
#include "window/CAddressField.h"
#include "window/CBackupRestoreController.h"
#include "window/CClockController.h"
#include "window/CHelpViewer.h"
#include "window/CListenerQueue.h"
#include "window/CLoggerDataController.h"
#include "window/CMainDlgLayout.h"
#include "window/CNoticePresenter.h"
#include "window/CPageSet.h"
#include "window/CPageWorkerController.h"
#include "window/CPortComboBox.h"
#include "window/CWindowLogTarget.h"
#include "window/CWindowReports.h"
#include "window/CWorkflowController.h"

namespace {
const QString kAuto = QStringLiteral("Auto");
const QString kInherited = QStringLiteral("Inherited");

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::uint16_t PortNumber(const std::string& text, std::uint16_t wDefault) {
    bool bOk = false;
    const uint nValue = QString::fromStdString(text).trimmed().toUInt(&bOk);
    return bOk && nValue > 0 && nValue <= 65535 ? static_cast<std::uint16_t>(nValue) : wDefault;
}
} // namespace

CMainDlg::CMainDlg(QWidget* parent)
    : QDialog(parent), m_pLogTarget(std::make_shared<CWindowLogTarget>(this)),
      m_pReports(std::make_unique<CListenerQueue>(this)),
      m_pService(std::make_unique<CProbeService>(*m_pReports, &m_protocolLog)), m_flags(m_pService->Flags()),
      m_pSession(&m_pService->Session()), m_worker{*m_pService} {
    setWindowTitle(QStringLiteral("Vendrix"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    CHelpViewer::InitResources();
    BuildControls();
    m_state.AddObserver(
        [this](ESessionState eOld, ESessionState eNew) { OnSessionStateChanged(eOld, eNew); });

    // Log lines of message boxes go to this window's log file.
    CMessageBox::SetLogFunction([this](const QString& text) { Log(text); }, [this] { LogFlush(); });

    m_pNotices = std::make_unique<CNoticePresenter>(
        this, m_pProgress, *m_pService,
        CNoticePresenter::SHooks{[this] { return m_state.IsConnected() || m_state.IsConnecting(); },
                                 [this] {
                                     return QString::fromStdString(m_state.Identity().strIdentification)
                                         .toUpper()
                                         .contains("KAVRI");
                                 },
                                 [this] { return IsForeground(); },
                                 [this](int nOperation) { m_pWorkflow->AbortQueryOperation(nOperation); },
                                 [this] { OnTimeoutCancelled(); }});
    m_pAddressField = std::make_unique<CAddressField>(m_pAddress, m_pAddressLabel, this);
    connect(m_pAddressField.get(), &CAddressField::changedStateChanged, this, &CMainDlg::RefreshWriteButton);
    m_pWorkflow = std::make_unique<CWorkflowController>(*this, *this);
    m_pLoggerData = std::make_unique<CLoggerDataController>(*this);
    m_pPageWorkers = std::make_unique<CPageWorkerController>(*this);
    m_pModem = std::make_unique<CModemController>(*this, *this);
    m_pWindowReports =
        std::make_unique<CWindowReports>(static_cast<CProbeListener&>(*this), *m_pNotices, *m_pWorkflow,
                                         *m_pModem, *m_pLoggerData, *m_pPageWorkers);
    m_pReports->SetTarget(m_pWindowReports.get(), [this] { AfterReport(); });
    // A job that replaces the Modem page's worker ends that page's claim on it.
    m_pService->SetJobStartObserver([this] { m_pModem->OnWorkerReplaced(); });
    m_timer1.setInterval(kTimer1Ms);
    connect(&m_timer1, &QTimer::timeout, this, &CMainDlg::OnTimer1);

    m_pPort->Refresh();
    m_pBaud->setCurrentIndex(CSettingsStore::BaudRateIndex());
    const int nPort = CSettingsStore::ComPortIndex();
    if (nPort >= 0 && nPort < m_pPort->count())
        m_pPort->setCurrentIndex(nPort);

    m_pStatus->setText(QStringLiteral("Not Connected"));
    m_pId->lineEdit()->setMaxLength(16);
    m_pId->addItems(CSettingsStore::LoggerIdHistory());
    m_pId->setCurrentIndex(-1);
    m_pId->setEditText(QString());

    // The initial size is the smallest; the width stays, the height may grow to four times.
    adjustSize();
    m_initialSize = size();
    setMinimumSize(m_initialSize);
    setMaximumSize(m_initialSize.width(), m_initialSize.height() * 4);

    QMetaObject::invokeMethod(
        this, [this] { OnPostInit(); }, Qt::QueuedConnection);
}

CMainDlg::~CMainDlg() {
    // A window destroyed while it still leaves lets the jobs of its way out end on their own terms
    // (each bounds itself and asks nobody), so the probe still hears the close and the goodbye.
    for (int nStep = 0; nStep < 8; ++nStep) {
        if (m_fnJobEnd) {
            m_pService->Join();
            EndJob(m_nJob);
        } else if (m_pModem->ShuttingDown()) {
            if (m_pModem->OwnsWorker())
                m_pService->Join();
            m_pModem->EndShutDown();
        } else {
            break;
        }
    }
    // No worker may outlive the window it reports to.
    m_pService->Abort();
    m_pService->Stop(false);
    m_pService->SetJobStartObserver({});
    m_pReports->Detach();
    m_pLogTarget->Detach();
    m_protocolLog.SetTarget(nullptr, false, false);
    CMessageBox::SetLogFunction({});
}

void CMainDlg::BuildControls() {
    const MAINDLGCONTROLSSTRUCT c = CMainDlgLayout::Build(*this);
    m_pMenuBar = c.pMenuBar;
    m_pPort = c.pPort;
    m_pBaud = c.pBaud;
    m_pId = c.pId;
    m_pConnect = c.pConnect;
    m_pType = c.pType;
    m_pSerial = c.pSerial;
    m_pAddress = c.pAddress;
    m_pAddressLabel = c.pAddressLabel;
    m_pVersion = c.pVersion;
    m_pAutoDetect = c.pAutoDetect;
    m_pBackup = c.pBackup;
    m_pRestore = c.pRestore;
    m_pRevert = c.pRevert;
    m_pRead = c.pRead;
    m_pWrite = c.pWrite;
    m_pHelp = c.pHelp;
    m_pExit = c.pExit;
    m_pStatus = c.pStatus;
    m_pProgress = c.pProgress;
    m_pStatus2 = c.pStatus2;
    m_pSheet = c.pSheet;
    m_pPages = std::make_unique<CPageSet>(m_pSheet, this);

    connect(m_pConnect, &QPushButton::clicked, this, &CMainDlg::OnConnectButton);
    connect(m_pExit, &QPushButton::clicked, this, &CMainDlg::OnExit);
    connect(m_pRead, &QPushButton::clicked, this, &CMainDlg::OnReadButton);
    connect(m_pWrite, &QPushButton::clicked, this, &CMainDlg::OnWriteButton);
    connect(m_pAutoDetect, &QPushButton::clicked, this, &CMainDlg::OnAutoDetectButton);
    connect(m_pBackup, &QPushButton::clicked, this,
            [this] { m_pWorkflow->BackupRestore().OnBackupButton(); });
    connect(m_pRestore, &QPushButton::clicked, this,
            [this] { m_pWorkflow->BackupRestore().OnRestoreButton(); });
    connect(m_pRevert, &QAction::triggered, this, [this] { m_pWorkflow->BackupRestore().OnRevertCommand(); });
    connect(m_pHelp, &QPushButton::clicked, this, &CMainDlg::ShowHelp);
    connect(m_pBaud, &QComboBox::activated, this, &CMainDlg::OnBaudSelected);
    connect(m_pPort, &QComboBox::activated, this,
            [](int nIndex) { CSettingsStore::SetComPortIndex(nIndex); });
    connect(m_pId->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_state.State() == ESessionState::NotConnected)
            OnConnectButton();
    });
    // F1 is the Help menu's "Help Topics" shortcut; a second shortcut on the same key would make
    // it ambiguous and neither would fire.
}

QList<CPropertyPageBase*> CMainDlg::Pages() const {
    return m_pPages->Pages();
}

CProbeListener& CMainDlg::Listener() {
    return *m_pReports;
}

void CMainDlg::DropQueuedQueryReports() {
    m_pReports->DropQueuedQueryReports();
}

void CMainDlg::WatchReports(CProbeListener* pWatcher) {
    m_pReports->AddWatcher(pWatcher);
}

void CMainDlg::UnwatchReports(CProbeListener* pWatcher) {
    m_pReports->RemoveWatcher(pWatcher);
}

void CMainDlg::SetProgress(const QString& text) {
    m_pNotices->SetProgress(text);
}

void CMainDlg::ShowOutcome(const QString& text) {
    m_pStatus2->setText(text);
    m_pStatus2->setToolTip(text);
}

QString CMainDlg::Outcome() const {
    return m_pStatus2->text();
}

bool CMainDlg::BackUpBeforeWrite() {
    return m_pWorkflow->BackUpBeforeWrite();
}

void CMainDlg::TookRead(std::uint32_t dwGroups) {
    m_pWorkflow->TookRead(dwGroups);
}

bool CMainDlg::MayStartQuery() const {
    return m_pWorkflow->MayStartQuery();
}
void CMainDlg::StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pPage) {
    m_pWorkflow->StartQuery(request, pPage);
}
void CMainDlg::StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pPage) {
    m_pWorkflow->StartRawReading(byAddress, pPage);
}
void CMainDlg::StopQuery() {
    m_pWorkflow->StopQuery();
}
std::optional<std::uint32_t> CMainDlg::SamplingInterval() const {
    // The interval as the Clock page shows it: the schedule is the one the user is about to write.
    const CClockPage* pClock = m_pPages ? m_pPages->m_pClockPage : nullptr;
    return pClock ? pClock->EditedInterval() : std::nullopt;
}
bool CMainDlg::LoggerWillUpload() const {
    const CLoggerPage* pLogger = m_pPages ? m_pPages->m_pLoggerPage : nullptr;
    return pLogger && pLogger->WillUpload();
}
void CMainDlg::StartDeleteReadings() {
    m_pLoggerData->StartDelete();
}
bool CMainDlg::StartTestMessage(const std::vector<std::uint8_t>& abyPayload, const std::string& strCommand,
                                CPropertyPageBase* pPage) {
    return m_pPageWorkers->StartTest(abyPayload, strCommand, pPage);
}
void CMainDlg::StartClockRefresh(CPropertyPageBase* pPage) {
    m_pWorkflow->Clock().Start(pPage);
}
void CMainDlg::StopClockRefresh() {
    m_pWorkflow->Clock().Stop();
}

void CMainDlg::ShowLoggerId(const QString& strId, const QStringList* pHistory) {
    if (pHistory) {
        const QSignalBlocker blocker(m_pId);
        m_pId->clear();
        m_pId->addItems(*pHistory);
        m_pId->setCurrentIndex(0);
    }
    m_pId->setEditText(strId);
}

void CMainDlg::FocusControl(int nControlId) {
    if (auto* pWidget = findChild<QWidget*>(QStringLiteral("idc%1").arg(nControlId)))
        pWidget->setFocus();
}

void CMainDlg::FinishRun(bool bSucceeded, const QString& strFailedStep) {
    // -1 (command-line errors) keeps its meaning.
    if (!bSucceeded && m_nExitCode == 0)
        m_nExitCode = 1;
    if (!bSucceeded)
        m_strFailedStep = strFailedStep;
    OnExit();
}

bool CMainDlg::event(QEvent* pEvent) {
    if (pEvent->type() == CLogLineEvent::kType) {
        OnLogLine(*static_cast<CLogLineEvent*>(pEvent));
        return true;
    }
    return QDialog::event(pEvent);
}

void CMainDlg::AfterReport() {
    // While busy every report keeps the wait cursor; the first one after it restores it.
    if (!m_flags.m_bBusy && m_bWaitCursor && !m_worker.Running()) {
        QApplication::restoreOverrideCursor();
        m_bWaitCursor = false;
    }
}

void CMainDlg::OnWorkerEnded(int nJob) {
    EndJob(nJob);
}

void CMainDlg::OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) {
    AskAboutNewSerial(nMode, identity.strNewSerialNumber);
}

void CMainDlg::showEvent(QShowEvent* pEvent) {
    if (m_bFirstShow) {
        m_bFirstShow = false;
        const QByteArray placement = CSettingsStore::Placement();
        if (!placement.isEmpty() && restoreGeometry(placement))
            setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    QDialog::showEvent(pEvent);
}

void CMainDlg::closeEvent(QCloseEvent* pEvent) {
    // Closing the window is the Exit command; FinishExit() ends the dialog itself.
    pEvent->ignore();
    if (!m_bExiting)
        OnExit();
}

void CMainDlg::changeEvent(QEvent* pEvent) {
    // A serial-number question waits until the user looks at this window.
    if (pEvent->type() == QEvent::ActivationChange && isActiveWindow() && m_nPendingSerialMode >= 0)
        AskAboutNewSerial(m_nPendingSerialMode, m_strPendingSerial);
    QDialog::changeEvent(pEvent);
}

void CMainDlg::reject() {
    // Escape goes the same way as Exit, so the probe is let go and the log closed.
    if (!m_bExiting)
        OnExit();
}

bool CMainDlg::IsForeground() const {
    return CMessageBox::IsHeadless() || isActiveWindow();
}

QString CMainDlg::CommandLineText() const {
    QStringList parts;
    for (const QString& arg : m_args)
        parts << (arg.contains(QLatin1Char(' ')) ? QLatin1Char('"') + arg + QLatin1Char('"') : arg);
    return parts.join(QLatin1Char(' '));
}

void CMainDlg::OnPostInit() {
    const bool bLogOpen = m_options.m_pLogFile && m_options.m_pLogFile->IsOpen();
    if (bLogOpen) {
        Log(QString());
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        const QString version =
            QString::asprintf("%u.%u.%u.%u", vendrix::kVersionMajor, vendrix::kVersionMinor,
                              vendrix::kVersionBuild, vendrix::kVersionRevision);
        Log(program + QStringLiteral(" (") + version + QStringLiteral(") ") + CommandLineText());
    }
    // Both links log through the protocol log, which posts to this window while a log file is open.
    m_protocolLog.SetTarget(bLogOpen ? m_pLogTarget.get() : nullptr, m_options.m_bLogZelp2,
                            m_options.m_bLogSdi12);

    if (!m_options.m_strPortName.empty()) {
        m_pPort->setEditText(Q(m_options.m_strPortName));
        m_options.m_bPortLocked = true;
    }
    if (!m_options.m_strBaud.empty()) {
        const QString baud = Q(m_options.m_strBaud);
        if (baud == QLatin1String("115200") && m_pBaud->findText(baud) < 0)
            m_pBaud->addItem(baud);
        const int nIndex = m_pBaud->findText(baud);
        if (nIndex >= 0)
            m_pBaud->setCurrentIndex(nIndex);
        m_options.m_bBaudLocked = true;
    }
    if (!m_options.m_strProbeId.empty()) {
        m_pId->setEditText(Q(m_options.m_strProbeId));
        m_options.m_bIdLocked = true;
    }
    if (m_options.m_hInheritedPort != 0) {
        m_pPort->setEditText(kInherited);
        if (m_pBaud->findText(kInherited) < 0)
            m_pBaud->addItem(kInherited);
        m_pBaud->setCurrentIndex(m_pBaud->findText(kInherited));
        m_options.m_bPortLocked = true;
        m_options.m_bBaudLocked = true;
    }
    ApplyLocks();
    // The options are known only now: production mode shows in the status from the start.
    if (m_options.m_bProductionMode)
        m_pStatus->setText(QStringLiteral("Not Connected TMLPROD"));
    m_pPages->m_pConfigurationPage->SetNormalisationCheck(
        CNormalisationCheck(m_options.m_normalRanges, m_options.m_normalSpans, m_options.m_sfRanges));

    if (!m_options.m_strCommandLineErrors.empty()) {
        if (m_options.m_bExitAfterRun && !CMessageBox::IsHeadless()) {
            // Nobody closes a box in an unattended run, even with a display: say it and end.
            CMessageBox::NoteProblem(Q(m_options.m_strCommandLineErrors));
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(windowTitle()),
                         m_options.m_strCommandLineErrors.c_str());
            std::fflush(stderr);
        } else {
            CMessageBox::Show(this, Q(m_options.m_strCommandLineErrors), windowTitle(), QMessageBox::Ok,
                              QMessageBox::Ok, QMessageBox::Warning);
        }
        // An unattended run cannot go on with options it did not understand: it ends with -1.
        if (m_options.m_bExitAfterRun) {
            if (m_nExitCode == 0)
                m_nExitCode = -1;
            FinishExit();
        }
    } else if (m_options.m_bConnectAtStart) {
        OnConnect();
    }
}

void CMainDlg::ApplyLocks() {
    m_pPort->setEnabled(!m_options.m_bPortLocked);
    m_pBaud->setEnabled(!m_options.m_bBaudLocked);
    m_pId->setEnabled(!m_options.m_bIdLocked);
}

void CMainDlg::Log(const QString& text) {
    m_pLogTarget->PostLogLine(text.toStdString());
}

void CMainDlg::LogFlush() {
    m_pLogTarget->PostLogFlush();
}

void CMainDlg::OnLogLine(const CLogLineEvent& event) {
    CLogFile* pFile = m_options.m_pLogFile.get();
    if (!pFile || !pFile->IsOpen())
        return;
    if (event.Text())
        pFile->WriteLine(*event.Text());
    else
        pFile->Flush();
}

void CMainDlg::CloseLog() {
    QCoreApplication::sendPostedEvents(this, CLogLineEvent::kType);
    m_protocolLog.SetTarget(nullptr, false, false);
    if (m_options.m_pLogFile)
        m_options.m_pLogFile->Close();
}

// ---- worker ----

void CMainDlg::BeforeJob(bool bWaitCursor) {
    m_timer1.stop();
    if (bWaitCursor && !m_bWaitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_bWaitCursor = true;
    }
}

void CMainDlg::StartWorker(std::function<void()> routine, bool bWaitCursor) {
    BeforeJob(bWaitCursor);
    m_pService->StartJob(std::move(routine));
}

void CMainDlg::StopWorker(bool bGently) {
    m_timer1.stop();
    m_pService->Stop(bGently);
    if (m_bWaitCursor) {
        QApplication::restoreOverrideCursor();
        m_bWaitCursor = false;
    }
    m_pNotices->SetProgress(QString());
    if (m_state.IsConnected() && !m_flags.m_bAbort)
        m_timer1.start();
}

void CMainDlg::SetCommandButtons(bool bEnabled) {
    m_bCommandsEnabled = bEnabled;
    const bool bIdle = bEnabled && m_state.IsConnected() && !m_state.IsBaudChanging() && !m_state.IsClosing();
    m_pRead->setEnabled(bIdle);
    m_pAutoDetect->setEnabled(bIdle && !m_state.Identity().bSdi12);
    m_pBackup->setEnabled(bIdle);
    m_pRestore->setEnabled(bIdle);
    m_pRevert->setEnabled(bIdle);
    // A probe that takes no settings has no address to change either.
    m_pAddress->setEnabled(bIdle && m_state.Identity().TakesSettings());
    // A baud change would end the worker of a running workflow.
    m_pBaud->setEnabled(!m_options.m_bBaudLocked && (bIdle || !m_state.IsConnected()));
    // Connect stays available whenever nothing is connected, so a failed connect can be retried.
    m_pConnect->setEnabled(bEnabled || m_state.IsConnected() ||
                           m_state.State() == ESessionState::NotConnected);
    RefreshWriteButton();
}

void CMainDlg::RefreshWriteButton() {
    m_pWrite->setEnabled(m_bCommandsEnabled && m_state.IsConnected() && !m_state.IsBaudChanging() &&
                         !m_state.IsWorkflowRunning() && m_state.Identity().TakesSettings() &&
                         m_pWorkflow->AnyUnsaved());
}

void CMainDlg::OnReadButton() {
    m_pWorkflow->OnReadButton();
}
void CMainDlg::OnWriteButton() {
    m_pWorkflow->OnWriteButton();
}
void CMainDlg::OnAutoDetectButton() {
    m_pWorkflow->OnAutoDetectButton();
}

// ---- connection ----

void CMainDlg::OnConnectButton() {
    if (m_state.IsConnected())
        OnDisconnectCommand();
    else
        OnConnect();
}

void CMainDlg::OnConnect() {
    Log(QStringLiteral("[Connect]"));
    if (m_flags.m_bAbort || !m_state.Request(ESessionState::Connecting))
        return;

    CONNECTREQUESTSTRUCT request;
    request.strPortName = m_pPort->currentText().trimmed().toStdString();
    switch (m_pBaud->currentIndex()) {
    case 0:
        request.dwBaud = 1200;
        break;
    case 1:
        request.dwBaud = 2400;
        break;
    case 3:
        request.dwBaud = 19200;
        break;
    case 4:
        request.dwBaud = 38400;
        break;
    case 5:
        request.dwBaud = m_pBaud->currentText() == kAuto ? 0 : 115200;
        break;
    case 6:
        request.dwBaud = 115200;
        break;
    default:
        request.dwBaud = 9600;
        break;
    }
    if (m_pBaud->currentText() == QLatin1String("115200"))
        request.dwBaud = 115200;
    if (!m_options.m_strUdpServer.empty()) {
        request.bUdp = true;
        request.strUdpServer = m_options.m_strUdpServer;
        request.wUdpServerPort =
            PortNumber(m_options.m_strUdpServerPort, CONNECTREQUESTSTRUCT::DEFAULT_UDP_SERVER_PORT);
        request.wUdpClientPort = PortNumber(m_options.m_strUdpClientPort, 0);
    }
    for (QWidget* pWidget :
         std::initializer_list<QWidget*>{m_pBaud, m_pPort, m_pId, m_pConnect, m_pAddress, m_pWrite})
        pWidget->setEnabled(false);
    request.strIdText = m_pId->currentText().trimmed().toStdString();
    request.bIdEmpty = request.strIdText.empty();
    request.hInheritedPort = m_options.m_hInheritedPort;
    CLastLinkMemory().Recall(request);
    request.settings.nRetries = m_options.m_nRetries;
    request.settings.nIdentTimeoutMs = m_options.m_nIdentTimeout;
    request.settings.nTimeoutMs = m_options.m_nTimeout;
    request.settings.nIdentPreambleMs = m_options.m_nIdentPreamble;
    request.settings.nPreambleMs = m_options.m_nPreamble;
    request.bProductionMode = m_options.m_bProductionMode;
    m_pWorkflow->BackupRestore().PrepareProductionConnect(request);
    m_state.SetConnectRequest(request);

    StartWorker([this, request] { m_pSession->ConnectWorker(request); });
    m_flags.m_bSuppressTimeoutPrompt = false;
}

void CMainDlg::OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                                 const PROBEIDENTITYSTRUCT& reported) {
    if (!m_state.IsConnecting())
        return; // a connect given up for exit
    StopWorker(false);
    if (m_flags.m_bAbort) {
        m_state.Request(ESessionState::NotConnected);
        return;
    }
    m_pBaud->setEnabled(!m_options.m_bBaudLocked);
    m_pConnect->setEnabled(true);
    m_pConnect->setFocus();
    m_state.SetIdentity(reported);
    if (!bSucceeded) {
        // Back to "not connected", ready to try again; the session closed whatever it opened.
        m_state.Request(ESessionState::NotConnected);
        m_pSession->Close();
        PresentationUpdate(false);
        m_pWorkflow->OnConnectFailed();
        return;
    }

    m_pSheet->SetActivePage(0);
    m_state.Request(ESessionState::Idle);
    m_flags.m_bSuppressTimeoutPrompt = false;
    m_flags.m_bPeriodicCheck = true;
    m_timer1.start();
    m_state.SetCapabilities(dwCapabilities);
    RememberLastLink();
    CreatePages();
    const PROBEIDENTITYSTRUCT& identity = m_state.Identity();
    m_pAddressField->SetProbe(identity.wAddress, identity.bSdi12, m_state.ProbeClass().nInterfaceClass);
    PresentationUpdate(true);
    m_pWorkflow->OnConnected();
}

void CMainDlg::RememberLastLink() {
    std::string strError;
    if (!CLastLinkMemory().Remember(m_state.ConnectRequest(), m_state.Identity(), strError))
        Log(QStringLiteral("The port's last link was not kept: ") + Q(strError));
}

void CMainDlg::OnPortLost() {
    const QString text = QStringLiteral("Lost the connection: the port %1 was closed or unplugged.")
                             .arg(Q(m_state.ConnectRequest().strPortName));
    if (m_state.IsConnecting()) {
        // The connect worker ends by itself and reports the failure.
        CMessageBox::Show(this, text, windowTitle(), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (!m_state.IsConnected())
        return;
    // Nothing can be said to a probe behind a port that is gone: no "dis", no time-out question,
    // and no periodic check while the message waits for its OK.
    m_flags.m_bSuppressTimeoutPrompt = true;
    m_timer1.stop();
    const bool bUnattended = m_pWorkflow->UnattendedRun() || m_options.m_bExitAfterRun;
    // Edits the probe never received go with the pages: they can be kept in a file that Restore
    // Configuration loads once the probe is back.
    const int nUnsaved = m_pWorkflow->UnsavedChangeCount();
    if (nUnsaved > 0 && !bUnattended) {
        const QString question =
            text + QStringLiteral("\n\n%1 change(s) were not written to the probe. Save them to a file? "
                                  "After you reconnect, Restore Configuration loads it.")
                       .arg(nUnsaved);
        QString saved;
        if (CMessageBox::Show(this, question, windowTitle(), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes, QMessageBox::Warning) == QMessageBox::Yes)
            saved = m_pWorkflow->BackupRestore().SaveUnsavedChanges();
        else
            Log(QStringLiteral("The unsaved changes were not saved."));
        ShowOutcome(saved.isEmpty()
                        ? QStringLiteral("Lost the connection; %1 change(s) were not written.").arg(nUnsaved)
                        : QStringLiteral("Lost the connection; the unsaved changes are in ") + saved);
    } else {
        CMessageBox::Show(this, text, windowTitle(), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
        ShowOutcome(QStringLiteral("Lost the connection."));
    }
    Disconnect([this, bUnattended] {
        if (bUnattended)
            FinishRun(false);
    });
}

void CMainDlg::CreatePages() {
    const PROBEPROFILESTRUCT profile = CProbeConfigPlan::Describe(
        m_state.Identity(), CDataFilePath::NameMapFile(CDataFilePath::ExecutableFolder()),
        m_options.m_bTestPage);
    if (!profile.strNameMapError.empty())
        CMessageBox::Show(this, Q(profile.strNameMapError), windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                          QMessageBox::Warning);
    m_state.SetProfile(profile);
    const PAGESETPLANSTRUCT& plan = m_state.Plan();

    m_pPages->Create(plan);
    if (plan.bModem) {
        const QString ini = ModemConfigFile();
        if (!QFileInfo::exists(ini)) {
            CMessageBox::Show(this, QStringLiteral("Modem Configuration File %1 doesn't exist.").arg(ini),
                              windowTitle(), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
        } else {
            // A file that is there but not a readable, well-formed INI file is said plainly too.
            CIniFile iniFile;
            if (iniFile.Load(ini.toStdString()) != INI_LOAD_OK) {
                QString reason = Q(iniFile.ErrorReason());
                if (iniFile.ErrorLine() > 0)
                    reason += QStringLiteral(" (line %1, column %2)")
                                  .arg(iniFile.ErrorLine())
                                  .arg(iniFile.ErrorColumn());
                CMessageBox::Show(
                    this, QStringLiteral("Modem Configuration File %1 cannot be used: %2").arg(ini, reason),
                    windowTitle(), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
            }
        }
    }
    if (m_pPages->m_pModemPage)
        m_pPages->m_pModemPage->Initialise();
    m_pAddress->setMaxLength(plan.nAddressChars);
}

QString CMainDlg::ModemConfigFile() const {
    // A full path is taken as given; a name is looked for beside the program, then among the
    // installed data files, like the name map (an installed program lives in /usr/bin).
    const std::string& strName = m_options.m_strMireldaIni;
    if (!strName.empty() && strName.front() == '/')
        return Q(strName);
    return Q(CDataFilePath::Locate(CDataFilePath::ExecutableFolder(), strName));
}

void CMainDlg::RefreshVersionField(const QString& text) {
    if (m_pVersion->text() != text)
        m_pVersion->setText(text);
}

void CMainDlg::PresentationUpdate(bool bConnected) {
    m_bSerialMismatchPending = false;
    const PROBEIDENTITYSTRUCT& identity = m_state.Identity();
    if (bConnected) {
        m_pConnect->setText(QStringLiteral("&Disconnect"));
        if (!m_options.m_bBaudLocked) {
            const int nAuto = m_pBaud->findText(kAuto);
            if (nAuto >= 0)
                m_pBaud->removeItem(nAuto);
            const QString baud = QString::number(identity.dwBaud);
            if (baud == QLatin1String("115200") && m_pBaud->findText(baud) < 0)
                m_pBaud->addItem(baud);
            if (m_pBaud->findText(baud) >= 0)
                m_pBaud->setCurrentIndex(m_pBaud->findText(baud));
        }
        m_pType->setText(Q(identity.strIdentification));
        m_pSerial->setText(Q(identity.strSerialNumber));
        m_pAddressField->ShowProbeAddress();
        RefreshVersionField(Q(identity.VersionText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        m_pStatus->setText(identity.bSdi12 ? QStringLiteral("Connected (SDI-12)")
                                           : QStringLiteral("Connected"));
        m_pPort->setEnabled(false);
        m_pId->setEnabled(false);
        SetCommandButtons(true);
        return;
    }
    m_pConnect->setText(QStringLiteral("&Connect"));
    m_pPort->setEnabled(!m_options.m_bPortLocked);
    m_pAddress->setEnabled(false);
    m_pConnect->setEnabled(true);
    m_pBaud->setEnabled(!m_options.m_bBaudLocked);
    if (m_state.ConnectRequest().bIdEmpty && !m_options.m_bIdLocked)
        m_pId->setEditText(QString());
    m_pId->setEnabled(!m_options.m_bIdLocked);
    if (!m_options.m_bBaudLocked) {
        if (m_pBaud->findText(kAuto) < 0)
            m_pBaud->insertItem(5, kAuto);
        if (identity.bAutoBaud)
            m_pBaud->setCurrentIndex(m_pBaud->findText(kAuto));
    }
    m_pType->clear();
    m_pSerial->clear();
    m_pAddressField->Clear();
    RefreshVersionField(QString());
    m_pStatus->setText(QStringLiteral("Not Connected") +
                       (m_options.m_bProductionMode ? QStringLiteral(" TMLPROD") : QString()));
    SetCommandButtons(false);
    m_pConnect->setFocus();
}

// ---- watching ----

void CMainDlg::OnSessionStateChanged(ESessionState eOld, ESessionState eNew) {
    if (m_options.m_pLogFile && m_options.m_pLogFile->IsOpen() && m_options.m_bLogZelp2)
        Log(QStringLiteral("State: %1 -> %2")
                .arg(QLatin1String(CSessionState::Name(eOld)), QLatin1String(CSessionState::Name(eNew))));
    // A query gives way to any other worker: its page hears that the query ended.
    if (eOld == ESessionState::Querying && eNew != ESessionState::Idle)
        m_pWorkflow->Queries().OnReplaced();
    m_pWorkflow->Clock().OnStateChanged(eOld, eNew);
    // The sensor table is empty while a read fills it: it says what is going on, not "connect".
    if (CConfigurationPage* pConfiguration = m_pPages->m_pConfigurationPage) {
        QString text;
        switch (eNew) {
        case ESessionState::NotConnected:
        case ESessionState::Connecting:
        case ESessionState::Disconnecting:
            text = QStringLiteral("Connect to a probe to see its sensors.");
            break;
        case ESessionState::Reading:
            text = QStringLiteral("Reading the sensors from the probe...");
            break;
        case ESessionState::Writing:
            text = QStringLiteral("Writing to the probe...");
            break;
        case ESessionState::Detecting:
            text = QStringLiteral("Detecting the probe's sensors...");
            break;
        default:
            text = QStringLiteral("The probe reported no sensors.");
            break;
        }
        pConfiguration->SetEmptyText(text);
    }
}

void CMainDlg::OnTimer1() {
    LogFlush();
    if (m_worker.HasThread() && !m_worker.Running())
        m_worker.Stop(false); // reap the ended check
    if (!m_state.IsIdle() || m_state.Identity().bSdi12 || m_flags.m_bAbort || !m_flags.m_bPeriodicCheck ||
        m_bSerialMismatchPending || m_worker.Running())
        return;
    m_pModem->OnWorkerReplaced();
    m_worker.Start(
        [this, refresh = m_pPageWorkers->LiveRefresh()] { m_pSession->PeriodicCheckWorker(refresh); });
}

void CMainDlg::OnTimeoutCancelled() {
    if (m_state.IsIdle() && m_worker.HasThread() && !m_pPageWorkers->TestRunning() &&
        !m_pModem->OwnsWorker()) {
        // The keep-alive check went unanswered and the user gave up on the probe: the window must
        // not go on claiming a connection it no longer checks.
        StopWorker(false);
        Log(QStringLiteral("The probe did not answer the periodic check"));
        Disconnect();
        return;
    }
    // A workflow's operation: the workflow ends and reports; the periodic check goes on after it.
    StopWorker(false);
}

void CMainDlg::AskAboutNewSerial(int nMode, const std::string& strNewSerial) {
    if (m_bSerialQuestionOpen)
        return;
    m_bSerialMismatchPending = true;
    if (m_pWorkflow->DeferSerialQuestion(nMode, strNewSerial))
        return; // asked when the read or the write has ended
    if (!IsForeground()) {
        m_nPendingSerialMode = nMode;
        m_strPendingSerial = strNewSerial;
        return;
    }
    m_nPendingSerialMode = -1;
    m_bSerialQuestionOpen = true;
    QString text = QStringLiteral("A probe with a different serial number has been detected.\n(SN: %1)\n"
                                  "Do you wish to reconnect to the previously connected probe?")
                       .arg(Q(strNewSerial));
    if (m_pWorkflow->AnyUnsaved())
        text += QStringLiteral("\n(Otherwise pending changes will be lost).");
    const auto answer = CMessageBox::Show(this, text, windowTitle(), QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::Yes, QMessageBox::Question);
    m_bSerialQuestionOpen = false;
    m_bSerialMismatchPending = false;
    if (m_bExiting)
        return;
    if (answer == QMessageBox::Yes) {
        CMessageBox::Show(this, QStringLiteral("Please re-connect to original probe now, and click OK."),
                          windowTitle());
        m_flags.m_bPeriodicCheck = true;
        m_pWorkflow->RepeatAfterSerialQuestion(nMode);
        return;
    }
    m_flags.m_bSuppressTimeoutPrompt = true;
    Disconnect([this] {
        if (!m_bExiting)
            OnConnect();
    });
}

void CMainDlg::OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) {
    const std::optional<std::string> displayName = CProbeConfigPlan::DisplayNameOfType(
        identity.strLastTypeText, CDataFilePath::NameMapFile(CDataFilePath::ExecutableFolder()));
    if (!displayName)
        return;
    m_state.SetDisplayName(*displayName);
    m_state.SetXkrd(m_state.Identity().strIdentification.find("XKRD") != std::string::npos);
    m_pType->setText(Q(m_state.Identity().strIdentification));
}

void CMainDlg::OnAddressResult(int nKind, int nAddress) {
    if (!m_state.IsConnected())
        return;
    if (nKind != 1 && nKind != 2) {
        // The probe kept its address.
        CMessageBox::Show(this, Q(std::string(LoadString(IDS_UNABLE_TO_SET_ADDRESS))), windowTitle());
        return;
    }
    m_state.SetAddress(static_cast<std::uint16_t>(nAddress));
    const PROBEIDENTITYSTRUCT& identity = m_state.Identity();
    m_pAddressField->SetProbe(identity.wAddress, identity.bSdi12, m_state.ProbeClass().nInterfaceClass);
    if (nKind == 1)
        m_pAddress->setText(m_pAddressField->Text(identity.wAddress));
    else if (!m_pAddress->hasFocus() && !m_pAddressField->Changed())
        m_pAddressField->ShowProbeAddress();
}

void CMainDlg::OnBaudSelected(int nIndex) {
    const QString text = m_pBaud->itemText(nIndex);
    if (!m_state.IsConnected()) {
        if (text != QLatin1String("115200") && text != kInherited)
            CSettingsStore::SetBaudRateIndex(nIndex);
        return;
    }
    const PROBEIDENTITYSTRUCT& identity = m_state.Identity();
    if (text == kAuto || text == kInherited || identity.bSdi12 || identity.bUdp || identity.bInheritedPort)
        return;
    m_pWorkflow->Clock().Stop(); // the running clock gives way to a baud change
    if (!m_state.IsIdle()) {
        m_pBaud->setCurrentIndex(m_pBaud->findText(QString::number(identity.dwBaud)));
        return; // the baud rate changes between workflows, not inside one
    }
    const std::uint32_t dwBaud = text.toUInt();
    if (dwBaud == 0 || dwBaud == identity.dwBaud)
        return;
    Log(QStringLiteral("[Baud Rate %1]").arg(dwBaud));
    const auto answer = CMessageBox::Show(
        this,
        QStringLiteral("This will change the baud rate in the probe to %1\nOK to continue?").arg(dwBaud),
        windowTitle(), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question);
    if (answer != QMessageBox::Yes || !m_state.Request(ESessionState::ChangingBaud)) {
        m_pBaud->setCurrentIndex(m_pBaud->findText(QString::number(m_state.Identity().dwBaud)));
        return;
    }
    m_pBaud->setEnabled(false);
    SetCommandButtons(false);
    m_pConnect->setEnabled(false);
    m_dwBaudAsked = dwBaud;
    StartWorker([this, dwBaud] { m_pSession->BaudChangeWorker(dwBaud); });
}

void CMainDlg::OnBaudChanged(std::uint32_t dwBaud) {
    StopWorker(false);
    if (m_state.IsBaudChanging())
        m_state.Request(ESessionState::Idle);
    m_pBaud->setEnabled(!m_options.m_bBaudLocked);
    SetCommandButtons(true);
    m_state.SetBaud(dwBaud);
    RememberLastLink();
    if (!m_state.Identity().bAutoBaud && m_options.m_strBaud.empty()) {
        const int nIndex = static_cast<int>(CMainDlgLayout::kBaudItems.indexOf(QString::number(dwBaud)));
        if (nIndex >= 0)
            CSettingsStore::SetBaudRateIndex(nIndex);
    }
    if (m_state.IsConnected())
        PresentationUpdate(true);
    const std::uint32_t dwAsked = std::exchange(m_dwBaudAsked, 0);
    const QString outcome = dwBaud == dwAsked
                                ? QStringLiteral("Baud rate changed to %1.").arg(dwBaud)
                                : QStringLiteral("The baud rate was not changed to %1: the link runs at %2.")
                                      .arg(dwAsked)
                                      .arg(dwBaud);
    Log(outcome);
    ShowOutcome(outcome);
}

// ---- disconnect and exit ----

void CMainDlg::OnDisconnectCommand() {
    Log(QStringLiteral("[Disconnect]"));
    if (m_pWorkflow->AskUnsavedChanges(CWorkflowController::REASON_DISCONNECT))
        Disconnect();
}

void CMainDlg::RunJob(std::function<void()> job, int nLimitMs, std::function<void()> fnEnd) {
    FollowJob(m_pService->StartJob(std::move(job)), nLimitMs, std::move(fnEnd));
}

void CMainDlg::FollowJob(int nJob, int nLimitMs, std::function<void()> fnEnd) {
    // Its end report is queued to this thread, so it cannot arrive before this.
    m_nJob = nJob;
    m_fnJobEnd = std::move(fnEnd);
    // A bound of its own, in case the job's end never arrives.
    if (nLimitMs > 0)
        QTimer::singleShot(nLimitMs, this, [this, nJob] { EndJob(nJob); });
}

void CMainDlg::EndJob(int nJob) {
    if (nJob != m_nJob || !m_fnJobEnd)
        return;
    const std::function<void()> fnEnd = std::exchange(m_fnJobEnd, nullptr);
    fnEnd();
}

void CMainDlg::SendDisconnectCommand(std::function<void()> fnThen) {
    // The probe hears that we leave; the worker waits at most its own short time-out.
    m_bSayingGoodbye = true;
    RunJob([this] { m_pSession->DisconnectCommandWorker(); }, kDisconnectWaitLimitMs,
           [this, fnThen = std::move(fnThen)] {
               m_bSayingGoodbye = false;
               m_pSession->Abort();
               m_worker.Stop(false);
               fnThen();
           });
}

void CMainDlg::Disconnect(std::function<void()> fnThen) {
    if (fnThen)
        m_afnAfterDisconnect.push_back(std::move(fnThen));
    if (m_bDisconnecting)
        return; // already on its way (a session end while the goodbye is being sent)
    m_bDisconnecting = true;
    const bool bWasConnected = m_state.IsConnected();
    // Nothing new starts while the steps below run; the buttons say so.
    if (bWasConnected) {
        m_state.SetClosing(true);
        SetCommandButtons(false);
    }
    // A production probe is backed up (and given its group ID) before it goes.
    if (bWasConnected && !m_state.IsWorkflowRunning())
        m_pWorkflow->BackupRestore().BeforeDisconnect(
            m_flags.m_bAbort, [this, bWasConnected] { DisconnectAfterProduction(bWasConnected); });
    else
        DisconnectAfterProduction(bWasConnected);
}

void CMainDlg::DisconnectAfterProduction(bool bWasConnected) {
    m_flags.m_bSuppressTimeoutPrompt = true;
    m_timer1.stop();
    // A modem session or a server command ends first, so the probe switches its modem off.
    if (bWasConnected)
        m_pModem->ShutDown([this, bWasConnected] { DisconnectAfterModem(bWasConnected); });
    else
        DisconnectAfterModem(bWasConnected);
}

void CMainDlg::DisconnectAfterModem(bool bWasConnected) {
    const bool bWasAborting = m_flags.m_bAbort;
    // Abort first: a worker stopped below must not sit out its transaction's time-out.
    m_pSession->Abort();
    if (bWasConnected || m_state.IsConnecting())
        m_state.Request(ESessionState::Disconnecting);
    StopWorker(false);
    m_timer1.stop();
    SetCommandButtons(false);
    if (bWasConnected && !m_state.Identity().bSdi12 && m_pSession->IsOpen() && !m_flags.m_bPortLost) {
        SendDisconnectCommand(
            [this, bWasConnected, bWasAborting] { FinishDisconnect(bWasConnected, bWasAborting); });
        return;
    }
    FinishDisconnect(bWasConnected, bWasAborting);
}

void CMainDlg::FinishDisconnect(bool bWasConnected, bool bWasAborting) {
    m_pPages->RemoveOptional();
    m_pWorkflow->OnDisconnected();
    m_pModem->OnDisconnected();
    m_state.SetProbeClass(PROBECLASSSTRUCT{});
    m_state.SetPlan(PAGESETPLANSTRUCT{});
    m_pSession->Close();
    m_state.Request(ESessionState::NotConnected);
    m_state.SetClosing(false);
    if (bWasConnected)
        Log(QStringLiteral("Disconnected"));
    LogFlush();
    m_flags.m_bAbort = bWasAborting;
    m_flags.m_bSuppressTimeoutPrompt = false;
    PresentationUpdate(false);
    m_bDisconnecting = false;
    // Whoever waited for the end goes on now, in the order they asked.
    for (const std::function<void()>& fnAfter : std::exchange(m_afnAfterDisconnect, {}))
        fnAfter();
}

void CMainDlg::OnExit() {
    Log(QStringLiteral("[Exit]"));
    if (m_bExiting || !m_pWorkflow->AskUnsavedChanges(CWorkflowController::REASON_EXIT))
        return;
    FinishExit();
}

QString CMainDlg::RunResultLine() const {
    QString probe;
    if (m_state.IsConnected()) {
        const PROBEIDENTITYSTRUCT& identity = m_state.Identity();
        probe = QStringLiteral("%1 %2").arg(Q(identity.strIdentification), Q(identity.strSerialNumber));
        const std::size_t nRows =
            m_pPages && m_pPages->m_pConfigurationPage ? m_pPages->m_pConfigurationPage->Rows().size() : 0;
        if (nRows > 0)
            probe += QStringLiteral(", %1 sensors").arg(nRows);
    }
    QStringList parts;
    if (!probe.isEmpty())
        parts << probe;
    if (m_nExitCode == 0) {
        if (!m_strRunResult.isEmpty())
            parts << m_strRunResult;
        return QStringLiteral("Vendrix: done: ") + parts.join(QStringLiteral("; "));
    }
    // The reason stands on the line itself: without "/log:" there is nowhere else to look. A
    // question the box asked ("Do you want to retry?") was answered already and is no reason.
    QStringList reasonLines;
    for (const QString& line : CMessageBox::LastProblem().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.trimmed().endsWith(QLatin1Char('?')))
            reasonLines << line;
    QString problem = reasonLines.join(QLatin1Char(' ')).simplified();
    if (problem.isEmpty())
        problem = m_strFailedStep;
    if (problem.isEmpty())
        problem = QStringLiteral("the run ended before its job was done");
    parts << problem;
    return QStringLiteral("Vendrix: failed (exit %1): ").arg(m_nExitCode) + parts.join(QStringLiteral("; "));
}

void CMainDlg::FinishExit() {
    if (m_bFinishing)
        return;
    m_bFinishing = true;
    m_bExiting = true;
    if (m_options.m_bExitAfterRun) {
        const QString line = RunResultLine();
        Log(line);
        std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    }
    const auto leave = [this] {
        m_flags.m_bAbort = true;
        Disconnect([this] {
            m_flags.m_bAbort = true;
            CloseLog();
            CSettingsStore::SetPlacement(saveGeometry());
            done(QDialog::Accepted);
        });
    };
    // Before the abort: the probe still hears that the modem page's session or upload ends (and
    // nobody is asked about its time-outs).
    if (m_state.IsConnected()) {
        m_flags.m_bSuppressTimeoutPrompt = true;
        m_state.SetClosing(true); // nothing new starts on the way out
        m_timer1.stop();
        m_pModem->ShutDown(leave);
    } else {
        leave();
    }
}

void CMainDlg::CloseOpenDialogs() {
    // Nobody waits for the probe's goodbye when the session ends.
    if (m_bSayingGoodbye)
        EndJob(m_nJob);
    // Innermost first: each closed dialog's exec() returns once control gets back to it.
    for (int nGuard = 0; nGuard < 16; ++nGuard) {
        QWidget* pModal = QApplication::activeModalWidget();
        auto* pDialog = qobject_cast<QDialog*>(pModal);
        if (!pDialog || pDialog == this)
            break;
        pDialog->done(QDialog::Rejected);
        pDialog->hide();
    }
    for (QWidget* pTop : QApplication::topLevelWidgets())
        if (auto* pDialog = qobject_cast<QDialog*>(pTop); pDialog && pDialog != this && pDialog->isVisible())
            pDialog->done(QDialog::Rejected);
}

void CMainDlg::OnEndSession() {
    if (m_bExiting) {
        CloseOpenDialogs();
        return;
    }
    Log(QStringLiteral("Session ended"));
    // An ended session is not a finished run: scripts must not read it as success. A run that
    // already failed keeps its code.
    if (m_nExitCode == 0)
        m_nExitCode = -1;
    CloseOpenDialogs();
    FinishExit();
}

void CMainDlg::BringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CMainDlg::ShowAbout() {
    if (CMessageBox::IsHeadless()) {
        Log(QStringLiteral("[About]"));
        return;
    }
    CAboutDlg about(this);
    about.exec();
}

void CMainDlg::ShowHelp() {
    const int nTopic = m_state.IsConnected() && m_pSheet->GetActivePage()
                           ? m_pSheet->GetActivePage()->TemplateId()
                           : kMainHelpTopic;
    CHelpViewer::ShowTopic(this, nTopic);
}
