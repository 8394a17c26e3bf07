/*
 * Builds and runs the main window. The constructor builds the controls, restores the stored baud,
 * port and logger ID history, fixes the size limits and posts WM_POST_INIT, so start-up options
 * are applied once the event loop runs. Custom events arrive through event(): WM_POST_INIT runs
 * OnPostInit, and WM_LOG_LINE carries lines queued by Log and LogFlush to the log file. Exit
 * button, window close, Escape and an ended session all end in FinishExit, which sets m_bExiting,
 * drains and closes the log, stores the geometry and closes the dialog.
 */
#include "controller/ui/CMainDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "VendrixVersion.h"
#include "app/ui/CMessageBox.h"
#include "app/ui/CSettingsStore.h"
#include "controller/EWindowMessage.h"
#include "controller/ui/CAboutDlg.h"
#include "controller/ui/CHelpViewer.h"
#include "controller/ui/CPortList.h"
#include "controller/ui/CWindowEvent.h"
#include "controller/ui/CWindowLogTarget.h"
#include "pages/CConfigurationPage.h"

namespace {
// The stored baud index indexes this list, so its order matters: "Auto" is index 5. OnPostInit may
// append "115200" or "Inherited" after it.
const QStringList kBaudItems = {"1200", "2400", "9600", "19200", "38400", "Auto"};

// Object names are "idc" plus the item number, e.g. IDC_PORT 1007 gives "idc1007", so controls can
// be found by name.
template <typename T> T* Named(T* pWidget, int nId) {
    pWidget->setObjectName(QStringLiteral("idc%1").arg(nId));
    return pWidget;
}

// Read-only, and it takes focus only when clicked, so Tab skips it while its text can still be
// selected.
QLineEdit* InfoField(int nId) {
    auto* pField = Named(new QLineEdit, nId);
    pField->setReadOnly(true);
    pField->setFocusPolicy(Qt::ClickFocus);
    return pField;
}
} // namespace

// The log target is made before anything else, so Log works from the first line of the constructor
// on.
CMainDlg::CMainDlg(QWidget* parent) : QDialog(parent), m_pLogTarget(std::make_shared<CWindowLogTarget>(this)) {
    setWindowTitle(QStringLiteral("Vendrix"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildControls();

    // Log lines of message boxes go to this window's log file.
    CMessageBox::SetLogFunction([this](const QString& text) { Log(text); });

    FillPortList();
    // The baud index is used unchecked, while the port index is checked against the count because
    // the port list is rebuilt from the ports present at each start.
    const int nBaud = CSettingsStore::BaudRateIndex();
    m_pBaud->setCurrentIndex(nBaud);
    const int nPort = CSettingsStore::ComPortIndex();
    if (nPort >= 0 && nPort < m_pPort->count())
        m_pPort->setCurrentIndex(nPort);

    m_pStatus->setText(QStringLiteral("Not Connected"));
    m_pId->lineEdit()->setMaxLength(16);
    m_pId->addItems(CSettingsStore::LoggerIdHistory());
    // No history entry is preselected and the edit text is empty: the history is offered, but the
    // ID starts blank.
    m_pId->setCurrentIndex(-1);
    m_pId->setEditText(QString());

    // The initial size is the smallest; the width stays, the height may grow to four times.
    adjustSize();
    // Example: an initial size of 700x500 allows heights from 500 to 2000 at a fixed width of 700.
    m_initialSize = size();
    setMinimumSize(m_initialSize);
    setMaximumSize(m_initialSize.width(), m_initialSize.height() * 4);

    // Posted rather than called, so options and arguments set on the window after construction are
    // in place when OnPostInit runs.
    QCoreApplication::postEvent(this, new CWindowEvent(WM_POST_INIT));
}

CMainDlg::~CMainDlg() {
    m_pLogTarget->Detach();
    // The message-box log function captures this, so it is cleared before the window is gone.
    CMessageBox::SetLogFunction({});
}

void CMainDlg::BuildControls() {
    m_pMenuBar = new QMenuBar(this);
    QMenu* pHelpMenu = m_pMenuBar->addMenu(QStringLiteral("&Help"));
    // Help Topics carries the HelpContents key here and again as a window-wide shortcut below.
    pHelpMenu->addAction(QStringLiteral("&Help Topics"), QKeySequence::HelpContents, this, &CMainDlg::ShowHelp);
    pHelpMenu->addSeparator();
    QAction* pAbout = pHelpMenu->addAction(QStringLiteral("&About Vendrix..."), this, &CMainDlg::ShowAbout);
    pAbout->setObjectName(QStringLiteral("actionAbout"));
    // Linux has no system menu; the window's context menu carries About as well.
    addAction(pAbout);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* pComm = new QGroupBox(QStringLiteral("Communication"));
    auto* pCommLayout = new QGridLayout(pComm);
    m_pPort = Named(new QComboBox, IDC_PORT);
    m_pPort->setEditable(true);  // a typed device path is accepted too
    // Typed text is not added to the list.
    m_pPort->setInsertPolicy(QComboBox::NoInsert);
    m_pPort->setMinimumContentsLength(14);
    m_pBaud = Named(new QComboBox, IDC_BAUD);
    m_pBaud->addItems(kBaudItems);
    m_pId = Named(new QComboBox, IDC_ID);
    m_pId->setEditable(true);
    m_pId->setInsertPolicy(QComboBox::NoInsert);
    m_pId->setMinimumContentsLength(16);
    m_pConnect = Named(new QPushButton(QStringLiteral("&Connect")), IDC_CONNECT);
    auto* pPortLabel = new QLabel(QStringLiteral("&Port:"));
    pPortLabel->setBuddy(m_pPort);
    auto* pBaudLabel = new QLabel(QStringLiteral("&Baud Rate:"));
    pBaudLabel->setBuddy(m_pBaud);
    auto* pIdLabel = new QLabel(QStringLiteral("&ID:"));
    pIdLabel->setBuddy(m_pId);
    pCommLayout->addWidget(pPortLabel, 0, 0);
    pCommLayout->addWidget(m_pPort, 0, 1);
    pCommLayout->addWidget(pBaudLabel, 0, 2);
    pCommLayout->addWidget(m_pBaud, 0, 3);
    pCommLayout->addWidget(pIdLabel, 0, 4);
    pCommLayout->addWidget(m_pId, 0, 5);
    pCommLayout->addWidget(m_pConnect, 0, 6);
    pCommLayout->setColumnStretch(1, 2);
    pCommLayout->setColumnStretch(5, 1);

    auto* pProbe = new QGroupBox(QStringLiteral("Probe"));
    auto* pProbeLayout = new QGridLayout(pProbe);
    m_pType = InfoField(IDC_TYPE);
    m_pSerial = InfoField(IDC_SERIAL);
    m_pAddress = InfoField(IDC_ADDRESS);
    m_pVersion = InfoField(IDC_VERSION);
    m_pAddressLabel = Named(new QLabel(QStringLiteral("Address:")), IDC_ADDRESS_LABEL);
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Type:")), 0, 0);
    pProbeLayout->addWidget(m_pType, 0, 1, 1, 3);
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Serial Number:")), 1, 0);
    pProbeLayout->addWidget(m_pSerial, 1, 1);
    pProbeLayout->addWidget(m_pAddressLabel, 1, 2);
    pProbeLayout->addWidget(m_pAddress, 1, 3);
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Version:")), 2, 0);
    pProbeLayout->addWidget(m_pVersion, 2, 1);
    pProbeLayout->setColumnStretch(1, 2);
    pProbeLayout->setColumnStretch(3, 1);

    m_pSheet = Named(new QTabWidget, IDC_SHEET);
    m_pSheet->setMinimumSize(620, 260);
    m_pConfigurationPage = new CConfigurationPage;
    m_pSheet->addTab(m_pConfigurationPage, m_pConfigurationPage->Caption());

    auto* pButtons = new QHBoxLayout;
    m_pAutoDetect = Named(new QPushButton(QStringLiteral("Auto-detect Sensors")), IDC_AUTODETECT);
    m_pBackup = Named(new QPushButton(QStringLiteral("Backup Configuration")), IDC_BACKUP);
    m_pRestore = Named(new QPushButton(QStringLiteral("Restore Configuration")), IDC_RESTORE);
    m_pRead = Named(new QPushButton(QStringLiteral("Read From Probe")), IDC_READ);
    m_pWrite = Named(new QPushButton(QStringLiteral("Write To Probe")), IDC_WRITE);
    m_pHelp = Named(new QPushButton(QStringLiteral("Help")), IDC_HELP);
    m_pExit = Named(new QPushButton(QStringLiteral("Exit")), IDC_EXIT);
    for (QPushButton* pButton : {m_pAutoDetect, m_pBackup, m_pRestore, m_pRead, m_pWrite}) {
        pButton->setEnabled(false);  // they need a connected probe
        pButtons->addWidget(pButton);
    }
    pButtons->addStretch(1);
    pButtons->addWidget(m_pHelp);
    pButtons->addWidget(m_pExit);
    // With autoDefault off, Enter in a field does not press whichever button last had focus.
    for (QPushButton* pButton : {m_pConnect, m_pAutoDetect, m_pBackup, m_pRestore, m_pRead, m_pWrite, m_pHelp, m_pExit})
        pButton->setAutoDefault(false);

    auto* pStatusRow = new QHBoxLayout;
    m_pStatus = Named(new QLabel, IDC_STATUS);
    m_pProgress = Named(new QLabel, IDC_PROGRESS);
    m_pStatus2 = Named(new QLabel, IDC_STATUS2);
    for (QLabel* pLabel : {m_pStatus, m_pProgress, m_pStatus2}) {
        pLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        pLabel->setMinimumWidth(120);
    }
    pStatusRow->addWidget(m_pStatus, 1);
    pStatusRow->addWidget(m_pProgress, 3);
    pStatusRow->addWidget(m_pStatus2, 1);

    auto* pMain = new QVBoxLayout(this);
    pMain->setMenuBar(m_pMenuBar);
    pMain->addWidget(pComm);
    pMain->addWidget(pProbe);
    pMain->addWidget(m_pSheet, 1);
    pMain->addLayout(pButtons);
    pMain->addLayout(pStatusRow);

    connect(m_pConnect, &QPushButton::clicked, this, &CMainDlg::OnConnect);
    connect(m_pExit, &QPushButton::clicked, this, &CMainDlg::OnExit);
    connect(m_pHelp, &QPushButton::clicked, this, &CMainDlg::ShowHelp);
    // activated fires only on a user's choice, not on setCurrentIndex, so values set from start-up
    // options are never stored.
    connect(m_pBaud, &QComboBox::activated, this, [this](int nIndex) { CSettingsStore::SetBaudRateIndex(nIndex); });
    connect(m_pPort, &QComboBox::activated, this, [](int nIndex) { CSettingsStore::SetComPortIndex(nIndex); });
    auto* pHelpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(pHelpKey, &QShortcut::activated, this, &CMainDlg::ShowHelp);
}

void CMainDlg::FillPortList() {
    m_pPort->clear();
    // Description, when present, becomes the entry's tooltip.
    for (const CPortList::SPort& port : CPortList::AvailablePorts()) {
        m_pPort->addItem(port.strName);
        if (!port.strDescription.isEmpty())
            m_pPort->setItemData(m_pPort->count() - 1, port.strDescription, Qt::ToolTipRole);
    }
}

bool CMainDlg::event(QEvent* pEvent) {
    // The custom event numbers are compared as unsigned; returning true marks the event handled.
    switch (static_cast<unsigned>(pEvent->type())) {
    case WM_POST_INIT:
        OnPostInit();
        return true;
    case WM_LOG_LINE:
        // The cast holds only because WM_LOG_LINE events are always posted as CLogLineEvent.
        OnLogLine(*static_cast<CLogLineEvent*>(pEvent));
        return true;
    default:
        return QDialog::event(pEvent);
    }
}

void CMainDlg::showEvent(QShowEvent* pEvent) {
    // The placement is restored on the first show only; an empty or rejected placement keeps the
    // initial size, and a stored minimized state is cleared so the window never starts minimized.
    if (m_bFirstShow) {
        m_bFirstShow = false;
        const QByteArray placement = CSettingsStore::Placement();
        if (!placement.isEmpty() && restoreGeometry(placement))
            setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    QDialog::showEvent(pEvent);
}

void CMainDlg::closeEvent(QCloseEvent* pEvent) {
    // Closing the window is the Exit command; FinishExit() accepts the close itself.
    pEvent->ignore();
    if (!m_bExiting)
        OnExit();
}

// Replaces QDialog::reject, which would otherwise close with Rejected and skip the exit steps.
void CMainDlg::reject() {
    // Escape goes the same way as Exit, so the log is closed and the placement stored.
    if (!m_bExiting)
        OnExit();
}

QString CMainDlg::CommandLineText() const {
    QStringList parts;
    // Arguments containing a space are quoted: "a b" and "c" log as "a b" in quotes followed by c;
    // other characters are not escaped.
    for (const QString& arg : m_args)
        parts << (arg.contains(QLatin1Char(' ')) ? QLatin1Char('"') + arg + QLatin1Char('"') : arg);
    return parts.join(QLatin1Char(' '));
}

void CMainDlg::OnPostInit() {
    // The header is written only to an open log: an empty line, then the running executable's
    // resolved path from /proc/self/exe, the four-part version and the arguments.
    if (m_options.m_pLogFile && m_options.m_pLogFile->IsOpen()) {
        Log(QString());
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        const QString version = QString::asprintf("%u.%u.%u.%u", vendrix::kVersionMajor, vendrix::kVersionMinor,
                                                  vendrix::kVersionBuild, vendrix::kVersionRevision);
        Log(program + QStringLiteral(" (") + version + QStringLiteral(") ") + CommandLineText());
    }

    // A port given on the command line is shown and the control locked, so the user cannot change
    // it.
    if (!m_options.m_strPortName.empty()) {
        m_pPort->setEditText(QString::fromStdString(m_options.m_strPortName));
        m_options.m_bPortLocked = true;
    }
    if (!m_options.m_strBaud.empty()) {
        const QString baud = QString::fromStdString(m_options.m_strBaud);
        // 115200 is added to the list only when asked for; any other unlisted value leaves the
        // index unchanged but still locks the control.
        if (baud == QLatin1String("115200") && m_pBaud->findText(baud) < 0)
            m_pBaud->addItem(baud);
        const int nIndex = m_pBaud->findText(baud);
        if (nIndex >= 0)
            m_pBaud->setCurrentIndex(nIndex);
        m_options.m_bBaudLocked = true;
    }
    if (!m_options.m_strProbeId.empty()) {
        m_pId->setEditText(QString::fromStdString(m_options.m_strProbeId));
        m_options.m_bIdLocked = true;
    }
    // An inherited port overrides both port and baud set above.
    if (m_options.m_hInheritedPort != 0) {
        m_pPort->setEditText(QStringLiteral("Inherited"));
        if (m_pBaud->findText(QStringLiteral("Inherited")) < 0)
            m_pBaud->addItem(QStringLiteral("Inherited"));
        m_pBaud->setCurrentIndex(m_pBaud->findText(QStringLiteral("Inherited")));
        m_options.m_bPortLocked = true;
        m_options.m_bBaudLocked = true;
    }
    // Locks are applied once, after all options have set their flags.
    ApplyLocks();

    // With command-line errors the warning is shown and the connection at start is skipped.
    if (!m_options.m_strCommandLineErrors.empty()) {
        CMessageBox::Show(this, QString::fromStdString(m_options.m_strCommandLineErrors), windowTitle(),
                          QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
    } else if (m_options.m_bConnectAtStart) {
        OnConnect();
    }
}

void CMainDlg::ApplyLocks() {
    m_pPort->setEnabled(!m_options.m_bPortLocked);
    m_pBaud->setEnabled(!m_options.m_bBaudLocked);
    m_pId->setEnabled(!m_options.m_bIdLocked);
}

// Lines go through the window's event queue and are written in OnLogLine on the window's thread,
// so lines from any caller keep their order.
void CMainDlg::Log(const QString& text) { m_pLogTarget->PostLogLine(text.toStdString()); }

void CMainDlg::LogFlush() { m_pLogTarget->PostLogFlush(); }

// Without an open log file every queued line and flush is dropped; an event without text means
// flush.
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
    // Delivers the log events still queued, such as "[Exit]", so they are written before the file
    // closes.
    QCoreApplication::sendPostedEvents(this, WM_LOG_LINE);
    if (m_options.m_pLogFile)
        m_options.m_pLogFile->Close();
}

// Only records the command in the log.
void CMainDlg::OnConnect() {
    Log(QStringLiteral("[Connect]"));
}

void CMainDlg::OnExit() {
    Log(QStringLiteral("[Exit]"));
    FinishExit();
}

void CMainDlg::FinishExit() {
    // Set first so a close, Escape or ended session arriving during exit does not start a second
    // one.
    m_bExiting = true;
    CloseLog();
    // The geometry saved here is what showEvent restores at the next start.
    CSettingsStore::SetPlacement(saveGeometry());
    done(QDialog::Accepted);
}

void CMainDlg::OnEndSession() {
    // An exit already under way keeps its exit code.
    if (m_bExiting)
        return;
    // An ended session is not a finished run: scripts must not read it as success.
    m_nExitCode = -1;
    FinishExit();
}

void CMainDlg::BringToFront() {
    // Clears the minimized state before showing, so a minimized window comes back to its normal
    // size.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CMainDlg::ShowAbout() {
    CAboutDlg about(this);
    // In headless mode the About box is only logged and no modal dialog opens.
    if (CMessageBox::IsHeadless()) {
        Log(QStringLiteral("[About]"));
        return;
    }
    about.exec();
}

void CMainDlg::ShowHelp() {
    // Topic 129 is also the viewer's fallback for unknown topics.
    CHelpViewer::ShowTopic(this, kMainHelpTopic);
}
