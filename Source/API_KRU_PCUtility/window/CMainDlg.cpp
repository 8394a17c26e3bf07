#include "window/CMainDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "controller/CProbeSession.h"
#include "framework/CPropertyPageBase.h"
#include "framework/CPropertySheetBase.h"
#include "shell/CMessageBox.h"
#include "shell/CSettingsStore.h"
#include "window/CAboutDlg.h"
#include "window/CAddressField.h"
#include "window/CBackupRestoreController.h"
#include "window/CHelpViewer.h"
#include "window/CLoggerDataController.h"
#include "window/CPageWorkerController.h"
#include "window/CPortComboBox.h"
#include "window/CWindowReports.h"

CMainDlg::CMainDlg(QWidget* parent)
    : QDialog(parent), m_pLogTarget(std::make_shared<CWindowLogTarget>(this)),
      m_pReports(std::make_unique<CListenerQueue>(this)),
      m_pService(std::make_unique<CProbeService>(*m_pReports, &m_protocolLog)) {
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
    m_c = CMainDlgLayout::Build(*this);
    m_pPort = m_c.pPort;
    m_pBaud = m_c.pBaud;
    m_pId = m_c.pId;
    m_pAddress = m_c.pAddress;
    m_pAddressLabel = m_c.pAddressLabel;
    m_pStatus = m_c.pStatus;
    m_pProgress = m_c.pProgress;
    // The parts keep only a reference to the window; they ask it for the rest when they act.
    AttachPageHost(*this);
    m_pPages = std::make_unique<CPageSet>(m_c.pSheet, this);
    m_pConnection = std::make_unique<CConnectionController>(*this);
    m_pDisconnect = std::make_unique<CDisconnectSteps>(*this);
    m_pRunEnd = std::make_unique<CRunEnd>(*this, *m_pDisconnect);
    m_pStart = std::make_unique<CWindowStart>(*this, *m_pRunEnd);
    m_pButtons = std::make_unique<CCommandButtons>(*this);

    connect(m_c.pConnect, &QPushButton::clicked, this, &CMainDlg::OnConnectButton);
    connect(m_c.pExit, &QPushButton::clicked, this, &CMainDlg::OnExit);
    connect(m_c.pRead, &QPushButton::clicked, this, &CMainDlg::OnReadButton);
    connect(m_c.pWrite, &QPushButton::clicked, this, &CMainDlg::OnWriteButton);
    connect(m_c.pAutoDetect, &QPushButton::clicked, this, &CMainDlg::OnAutoDetectButton);
    connect(m_c.pBackup, &QPushButton::clicked, this,
            [this] { m_pWorkflow->BackupRestore().OnBackupButton(); });
    connect(m_c.pRestore, &QPushButton::clicked, this,
            [this] { m_pWorkflow->BackupRestore().OnRestoreButton(); });
    connect(m_c.pRevert, &QAction::triggered, this,
            [this] { m_pWorkflow->BackupRestore().OnRevertCommand(); });
    connect(m_c.pHelp, &QPushButton::clicked, this, &CMainDlg::ShowHelp);
    connect(m_pBaud, &QComboBox::activated, this,
            [this](int nIndex) { m_pConnection->OnBaudSelected(nIndex); });
    connect(m_pPort, &QComboBox::activated, this,
            [](int nIndex) { CSettingsStore::SetComPortIndex(nIndex); });
    connect(m_pId->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_state.State() == ESessionState::NotConnected)
            OnConnectButton();
    });
    // F1 is the Help menu's "Help Topics" shortcut; a second shortcut on the same key would make
    // it ambiguous and neither would fire.
}

void CMainDlg::ShowOutcome(const QString& text) {
    m_c.pStatus2->setText(text);
    m_c.pStatus2->setToolTip(text);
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

bool CMainDlg::event(QEvent* pEvent) {
    if (pEvent->type() == CLogLineEvent::kType) {
        static_cast<CLogLineEvent*>(pEvent)->WriteTo(m_options.m_pLogFile.get());
        return true;
    }
    return QDialog::event(pEvent);
}

void CMainDlg::AfterReport() {
    // While busy every report keeps the wait cursor; the first one after it restores it.
    if (!m_pService->Flags().m_bBusy && m_bWaitCursor && !m_pService->WorkerRunning()) {
        QApplication::restoreOverrideCursor();
        m_bWaitCursor = false;
    }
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
    if (!IsExiting())
        OnExit();
}

void CMainDlg::changeEvent(QEvent* pEvent) {
    // A serial-number question waits until the user looks at this window.
    if (pEvent->type() == QEvent::ActivationChange && isActiveWindow())
        m_pConnection->OnActivated();
    QDialog::changeEvent(pEvent);
}

void CMainDlg::reject() {
    // Escape goes the same way as Exit, so the probe is let go and the log closed.
    if (!IsExiting())
        OnExit();
}

bool CMainDlg::IsForeground() const {
    return CMessageBox::IsHeadless() || isActiveWindow();
}

void CMainDlg::OnPostInit() {
    const bool bLogOpen = m_options.m_pLogFile && m_options.m_pLogFile->IsOpen();
    if (bLogOpen)
        m_pStart->WriteLogHeader(m_args);
    // Both links log through the protocol log, which posts to this window while a log file is open.
    m_protocolLog.SetTarget(bLogOpen ? m_pLogTarget.get() : nullptr, m_options.m_bLogZelp2,
                            m_options.m_bLogSdi12);
    m_pStart->ApplyOptions();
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

void CMainDlg::StopWorker(bool bGently) {
    m_timer1.stop();
    m_pService->Stop(bGently);
    if (m_bWaitCursor) {
        QApplication::restoreOverrideCursor();
        m_bWaitCursor = false;
    }
    m_pNotices->SetProgress(QString());
    if (m_state.IsConnected() && !m_pService->Flags().m_bAbort)
        m_timer1.start();
}

// ---- connection ----

void CMainDlg::OnConnectButton() {
    if (m_state.IsConnected())
        m_pDisconnect->OnDisconnectCommand();
    else
        OnConnect();
}

void CMainDlg::CloseWindow() {
    CloseLog();
    CSettingsStore::SetPlacement(saveGeometry());
    done(QDialog::Accepted);
}

// ---- jobs ----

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
    const int nTopic = m_state.IsConnected() && m_c.pSheet->GetActivePage()
                           ? m_c.pSheet->GetActivePage()->TemplateId()
                           : kMainHelpTopic;
    CHelpViewer::ShowTopic(this, nTopic);
}
