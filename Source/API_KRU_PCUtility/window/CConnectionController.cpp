/*
 * The window's side of the probe link: connecting, a lost port, a changed serial number, the
 * periodic check, address results and baud changes. OnConnect builds a CONNECTREQUESTSTRUCT from
 * the controls and startup options and starts the connect on the service. OnConnectFinished either
 * returns to NotConnected or goes Idle, builds the pages and shows the probe through
 * PresentationUpdate. Session state is always changed through CSessionState::Request, and each
 * step that starts a worker calls BeforeJob first. Three members carry state between calls:
 * m_bSerialMismatchPending holds off the periodic check, m_nPendingSerialMode keeps a question
 * until the window is activated, and m_dwBaudAsked links OnBaudSelected to OnBaudChanged.
 */
#include "window/CConnectionController.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "app/CStartupOptions.h"
#include "controller/CControllerFlags.h"
#include "controller/CLastLinkMemory.h"
#include "controller/CProbeConfigPlan.h"
#include "controller/CProbeService.h"
#include "framework/CPropertySheetBase.h"
#include "model/CDataFilePath.h"
#include "model/CIniFile.h"
#include "pages/CConfigurationPage.h"
#include "pages/CModemPage.h"
#include "resources/CStringTable.h"
#include "shell/CMessageBox.h"
#include "shell/CSettingsStore.h"
#include "window/CAddressField.h"
#include "window/CBackupRestoreController.h"
#include "window/CClockController.h"
#include "window/CMainDlgLayout.h"
#include "window/CMainWindowHost.h"
#include "window/CModemController.h"
#include "window/CPageSet.h"
#include "window/CPageWorkerController.h"
#include "window/CPortComboBox.h"
#include "window/CQueryController.h"
#include "window/CWorkflowController.h"

namespace {
// The baud list's "Auto" item: OnConnect turns it into a baud of 0, PresentationUpdate removes it
// while connected and puts it back at position 5 on disconnect.
const QString kAuto = QStringLiteral("Auto");
// The baud list's "Inherited" item: selecting it never changes the probe's rate and is never
// stored as the saved index.
const QString kInherited = QStringLiteral("Inherited");

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Parses the trimmed text as an unsigned number and keeps only 1 to 65535: " 5000 " gives 5000,
// while "0", "70000", "abc" or empty text give wDefault.
std::uint16_t PortNumber(const std::string& text, std::uint16_t wDefault) {
    bool bOk = false;
    const uint nValue = QString::fromStdString(text).trimmed().toUInt(&bOk);
    return bOk && nValue > 0 && nValue <= 65535 ? static_cast<std::uint16_t>(nValue) : wDefault;
}

// A warning box above the window, with the window's title.
void Warn(QWidget* pWindow, const QString& text) {
    CMessageBox::Show(pWindow, text, pWindow->windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                      QMessageBox::Warning);
}
} // namespace

// Nothing is touched unless the state machine grants Connecting, so a second click while
// connecting, or any click during an abort, is ignored.
void CConnectionController::OnConnect() {
    CSessionState& state = m_host.State();
    CControllerFlags& flags = m_host.Flags();
    const CStartupOptions& options = m_host.Options();
    const MAINDLGCONTROLSSTRUCT& c = m_host.Controls();
    m_host.Log(QStringLiteral("[Connect]"));
    if (flags.m_bAbort || !state.Request(ESessionState::Connecting))
        return;

    CONNECTREQUESTSTRUCT request;
    request.strPortName = c.pPort->currentText().trimmed().toStdString();
    // The index picks the rate; index 2 and anything not listed fall to 9600. At index 5 the item
    // is either Auto (0, the rate is found) or 115200.
    switch (c.pBaud->currentIndex()) {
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
        request.dwBaud = c.pBaud->currentText() == kAuto ? 0 : 115200;
        break;
    case 6:
        request.dwBaud = 115200;
        break;
    default:
        request.dwBaud = 9600;
        break;
    }
    // PresentationUpdate may append 115200 at the end of the list, so its index varies; the item's
    // text settles it whatever the index.
    if (c.pBaud->currentText() == QLatin1String("115200"))
        request.dwBaud = 115200;
    // A UDP link is used whenever a UDP server option is given; a missing or invalid server port
    // takes the request's default, and an invalid client port becomes 0.
    if (!options.m_strUdpServer.empty()) {
        request.bUdp = true;
        request.strUdpServer = options.m_strUdpServer;
        request.wUdpServerPort =
            PortNumber(options.m_strUdpServerPort, CONNECTREQUESTSTRUCT::DEFAULT_UDP_SERVER_PORT);
        request.wUdpClientPort = PortNumber(options.m_strUdpClientPort, 0);
    }
    // These stay disabled while the connect runs; OnConnectFinished enables Baud and Connect
    // again, and PresentationUpdate sets the rest.
    for (QWidget* pWidget :
         std::initializer_list<QWidget*>{c.pBaud, c.pPort, c.pId, c.pConnect, c.pAddress, c.pWrite})
        pWidget->setEnabled(false);
    request.strIdText = c.pId->currentText().trimmed().toStdString();
    // Kept in the request so that PresentationUpdate clears the ID field after a disconnect when
    // it was empty at connect.
    request.bIdEmpty = request.strIdText.empty();
    request.hInheritedPort = options.m_hInheritedPort;
    // The remembered link is recalled before the retries and timeouts are written, so those fields
    // always end up with the values from the options.
    CLastLinkMemory().Recall(request);
    request.settings.nRetries = options.m_nRetries;
    request.settings.nIdentTimeoutMs = options.m_nIdentTimeout;
    request.settings.nTimeoutMs = options.m_nTimeout;
    request.settings.nIdentPreambleMs = options.m_nIdentPreamble;
    request.settings.nPreambleMs = options.m_nPreamble;
    request.bProductionMode = options.m_bProductionMode;
    // The production dialog may fill in parts of the request; its answer is not checked here.
    m_host.Workflow().BackupRestore().PrepareProductionConnect(request);
    // Stored in the session: RememberLastLink, OnPortLost and PresentationUpdate read it back
    // later.
    state.SetConnectRequest(request);

    m_host.BeforeJob();
    m_host.Service().StartConnect(request);
    flags.m_bSuppressTimeoutPrompt = false;
}

void CConnectionController::OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                                              const PROBEIDENTITYSTRUCT& reported) {
    CSessionState& state = m_host.State();
    CControllerFlags& flags = m_host.Flags();
    const MAINDLGCONTROLSSTRUCT& c = m_host.Controls();
    if (!state.IsConnecting())
        return; // a connect given up for exit
    // The connect worker is stopped before anything else; during an abort the state simply goes
    // back to NotConnected and the controls are left as they are.
    m_host.StopWorker(false);
    if (flags.m_bAbort) {
        state.Request(ESessionState::NotConnected);
        return;
    }
    c.pBaud->setEnabled(!m_host.Options().m_bBaudLocked);
    c.pConnect->setEnabled(true);
    c.pConnect->setFocus();
    // The identity is stored even after a failure, so PresentationUpdate(false) sees its auto-baud
    // flag and can select Auto again.
    state.SetIdentity(reported);
    if (!bSucceeded) {
        // Back to "not connected", ready to try again; the session closed whatever it opened.
        state.Request(ESessionState::NotConnected);
        m_host.Service().Close();
        PresentationUpdate(false);
        m_host.Workflow().OnConnectFailed();
        return;
    }

    // Order matters: the session is Idle before the link is remembered, and the pages are built
    // from the stored identity before the address field and the presentation use them.
    m_host.Sheet().SetActivePage(0);
    state.Request(ESessionState::Idle);
    flags.m_bSuppressTimeoutPrompt = false;
    flags.m_bPeriodicCheck = true;
    m_host.SetPeriodicTimer(true);
    state.SetCapabilities(dwCapabilities);
    RememberLastLink();
    CreatePages();
    const PROBEIDENTITYSTRUCT& identity = state.Identity();
    m_host.AddressField().SetProbe(identity.wAddress, CProbeDriver::For(identity),
                                   state.ProbeClass().nInterfaceClass);
    PresentationUpdate(true);
    m_host.Workflow().OnConnected();
}

// A failure to remember the link is only logged; the connection goes on.
void CConnectionController::RememberLastLink() {
    std::string strError;
    if (!CLastLinkMemory().Remember(m_host.State().ConnectRequest(), m_host.State().Identity(), strError))
        m_host.Log(QStringLiteral("The port's last link was not kept: ") + Q(strError));
}

// Reached when the port disappears. During a connect only a warning is shown, since the connect
// worker reports the failure; when nothing is connected, nothing is done.
void CConnectionController::OnPortLost() {
    CSessionState& state = m_host.State();
    QWidget* pWindow = m_host.Window();
    CWorkflowController& workflow = m_host.Workflow();
    const QString text = QStringLiteral("Lost the connection: the port %1 was closed or unplugged.")
                             .arg(Q(state.ConnectRequest().strPortName));
    if (state.IsConnecting()) {
        // The connect worker ends by itself and reports the failure.
        Warn(pWindow, text);
        return;
    }
    if (!state.IsConnected())
        return;
    // Nothing can be said to a probe behind a port that is gone: no "dis", no time-out question,
    // and no periodic check while the message waits for its OK.
    m_host.Flags().m_bSuppressTimeoutPrompt = true;
    m_host.SetPeriodicTimer(false);
    // An unattended run asks no question and, once disconnected, finishes with FinishRun(false).
    const bool bUnattended = workflow.UnattendedRun() || m_host.Options().m_bExitAfterRun;
    // Edits the probe never received go with the pages: they can be kept in a file that Restore
    // Configuration loads once the probe is back.
    const int nUnsaved = workflow.UnsavedChangeCount();
    // With, say, 3 edits and a person present, the Yes/No box is shown; an empty result from
    // SaveUnsavedChanges (No, or nothing written) leads to "Lost the connection; 3 change(s) were
    // not written."
    if (nUnsaved > 0 && !bUnattended) {
        const QString question =
            text + QStringLiteral("\n\n%1 change(s) were not written to the probe. Save them to a file? "
                                  "After you reconnect, Restore Configuration loads it.")
                       .arg(nUnsaved);
        QString saved;
        if (CMessageBox::Show(pWindow, question, pWindow->windowTitle(), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes, QMessageBox::Warning) == QMessageBox::Yes)
            saved = workflow.BackupRestore().SaveUnsavedChanges();
        else
            m_host.Log(QStringLiteral("The unsaved changes were not saved."));
        m_host.ShowOutcome(
            saved.isEmpty()
                ? QStringLiteral("Lost the connection; %1 change(s) were not written.").arg(nUnsaved)
                : QStringLiteral("Lost the connection; the unsaved changes are in ") + saved);
    } else {
        Warn(pWindow, text);
        m_host.ShowOutcome(QStringLiteral("Lost the connection."));
    }
    // The disconnect goes ahead whatever was answered; the callback runs once it has ended.
    m_host.Disconnect([this, bUnattended] {
        if (bUnattended)
            m_host.FinishRun(false);
    });
}

// Builds the pages for the connected probe. The profile comes from the identity and the name map
// file beside the program; a name map error is only warned about, and the profile is still stored.
void CConnectionController::CreatePages() {
    CSessionState& state = m_host.State();
    QWidget* pWindow = m_host.Window();
    const PROBEPROFILESTRUCT profile = CProbeConfigPlan::Describe(
        state.Identity(), CDataFilePath::NameMapFile(CDataFilePath::ExecutableFolder()),
        m_host.Options().m_bTestPage);
    if (!profile.strNameMapError.empty())
        Warn(pWindow, Q(profile.strNameMapError));
    state.SetProfile(profile);
    const PAGESETPLANSTRUCT& plan = state.Plan();

    CPageSet& pages = m_host.PageSet();
    pages.Create(plan);
    // A missing or unreadable modem file is only warned about: the pages are already built and a
    // modem page is initialised either way.
    if (plan.bModem) {
        const QString ini = ModemConfigFile(m_host.Options());
        if (!QFileInfo::exists(ini)) {
            Warn(pWindow, QStringLiteral("Modem Configuration File %1 doesn't exist.").arg(ini));
        } else {
            // A file that is there but not a readable, well-formed INI file is said plainly too.
            CIniFile iniFile;
            if (iniFile.Load(ini.toStdString()) != INI_LOAD_OK) {
                QString reason = Q(iniFile.ErrorReason());
                // The line and column are added only when the INI loader reports a line above 0.
                if (iniFile.ErrorLine() > 0)
                    reason += QStringLiteral(" (line %1, column %2)")
                                  .arg(iniFile.ErrorLine())
                                  .arg(iniFile.ErrorColumn());
                Warn(pWindow,
                     QStringLiteral("Modem Configuration File %1 cannot be used: %2").arg(ini, reason));
            }
        }
    }
    if (pages.Get<CModemPage>())
        pages.Get<CModemPage>()->Initialise();
    // The address field's length limit comes from the page plan of this probe.
    m_host.Controls().pAddress->setMaxLength(plan.nAddressChars);
}

QString CConnectionController::ModemConfigFile(const CStartupOptions& options) {
    // A full path is taken as given; a name is looked for beside the program, then among the
    // installed data files, like the name map (an installed program lives in /usr/bin).
    const std::string& strName = options.m_strMireldaIni;
    // Only a leading '/' counts as a full path; an empty name is not treated as one and goes to
    // Locate.
    if (!strName.empty() && strName.front() == '/')
        return Q(strName);
    return Q(CDataFilePath::Locate(CDataFilePath::ExecutableFolder(), strName));
}

void CConnectionController::RefreshVersionField(const QString& text) {
    QLabel* pVersion = m_host.Controls().pVersion;
    // The label is set only when its text differs.
    if (pVersion->text() != text)
        pVersion->setText(text);
}

void CConnectionController::PresentationUpdate(bool bConnected) {
    const MAINDLGCONTROLSSTRUCT& c = m_host.Controls();
    const CStartupOptions& options = m_host.Options();
    CAddressField& addressField = m_host.AddressField();
    // Any serial question still waiting is dropped in both the connected and the disconnected
    // case.
    m_bSerialMismatchPending = false;
    const PROBEIDENTITYSTRUCT& identity = m_host.State().Identity();
    if (bConnected) {
        c.pConnect->setText(QStringLiteral("&Disconnect"));
        // While connected, Auto leaves the list and the probe's actual rate is selected; a probe
        // at 115200 gets that item appended if the list lacks it, and then it is selected.
        if (!options.m_bBaudLocked) {
            const int nAuto = c.pBaud->findText(kAuto);
            if (nAuto >= 0)
                c.pBaud->removeItem(nAuto);
            const QString baud = QString::number(identity.dwBaud);
            if (baud == QLatin1String("115200") && c.pBaud->findText(baud) < 0)
                c.pBaud->addItem(baud);
            if (c.pBaud->findText(baud) >= 0)
                c.pBaud->setCurrentIndex(c.pBaud->findText(baud));
        }
        c.pType->setText(Q(identity.strIdentification));
        c.pSerial->setText(Q(identity.strSerialNumber));
        addressField.ShowProbeAddress();
        // Windows line ends in the version text become single new lines in the label.
        RefreshVersionField(Q(identity.VersionText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        c.pStatus->setText(CProbeDriver::For(identity).OverSdi12() ? QStringLiteral("Connected (SDI-12)")
                                                                   : QStringLiteral("Connected"));
        c.pPort->setEnabled(false);
        c.pId->setEnabled(false);
        m_host.SetCommandButtons(true);
        return;
    }
    // Disconnected: the controls return to what the locked options allow, and Auto goes back in at
    // position 5, the index OnConnect checks for it.
    c.pConnect->setText(QStringLiteral("&Connect"));
    c.pPort->setEnabled(!options.m_bPortLocked);
    c.pAddress->setEnabled(false);
    c.pConnect->setEnabled(true);
    c.pBaud->setEnabled(!options.m_bBaudLocked);
    if (m_host.State().ConnectRequest().bIdEmpty && !options.m_bIdLocked)
        c.pId->setEditText(QString());
    c.pId->setEnabled(!options.m_bIdLocked);
    if (!options.m_bBaudLocked) {
        if (c.pBaud->findText(kAuto) < 0)
            c.pBaud->insertItem(5, kAuto);
        if (identity.bAutoBaud)
            c.pBaud->setCurrentIndex(c.pBaud->findText(kAuto));
    }
    c.pType->clear();
    c.pSerial->clear();
    addressField.Clear();
    RefreshVersionField(QString());
    // Production mode adds " TMLPROD" to the status text.
    c.pStatus->setText(QStringLiteral("Not Connected") +
                       (options.m_bProductionMode ? QStringLiteral(" TMLPROD") : QString()));
    m_host.SetCommandButtons(false);
    c.pConnect->setFocus();
}

void CConnectionController::OnSessionStateChanged(ESessionState eOld, ESessionState eNew) {
    const CStartupOptions& options = m_host.Options();
    // The change is logged only when a log file is open and ZELP2 logging is on.
    if (options.m_pLogFile && options.m_pLogFile->IsOpen() && options.m_bLogZelp2)
        m_host.Log(
            QStringLiteral("State: %1 -> %2")
                .arg(QLatin1String(CSessionState::Name(eOld)), QLatin1String(CSessionState::Name(eNew))));
    // A query gives way to any other worker: its page hears that the query ended.
    if (eOld == ESessionState::Querying && eNew != ESessionState::Idle)
        m_host.Workflow().Queries().OnReplaced();
    // The clock controller hears every change so it can stop or resume its running clock.
    m_host.Workflow().Clock().OnStateChanged(eOld, eNew);
    // The sensor table is empty while a read fills it: it says what is going on, not "connect".
    if (CConfigurationPage* pConfiguration = m_host.PageSet().Get<CConfigurationPage>()) {
        QString text;
        // Idle and every state not listed fall to the default: an empty table then means the probe
        // has no sensors.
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

void CConnectionController::OnTimer1() {
    const CSessionState& state = m_host.State();
    const CControllerFlags& flags = m_host.Flags();
    m_host.LogFlush();
    // A worker thread that has finished (an ended periodic check) is joined here before a new one
    // can start.
    if (m_host.WorkerHasThread() && !m_host.WorkerRunning())
        m_host.JoinWorker(); // reap the ended check
    // The periodic identification is a ZELP2 command.
    if (!state.IsIdle() || !m_host.Service().Driver().SpeaksZelp2() || flags.m_bAbort ||
        !flags.m_bPeriodicCheck || m_bSerialMismatchPending || m_host.WorkerRunning())
        return;
    // No wait cursor, and timer 1 keeps running.
    m_host.PageWorkers().StartPeriodicCheck();
}

// A time-out question was cancelled. A worker thread while idle, not the test's nor the modem's,
// is taken to be the periodic check, so the probe is dropped; otherwise a workflow owns the
// worker.
void CConnectionController::OnTimeoutCancelled() {
    if (m_host.State().IsIdle() && m_host.WorkerHasThread() && !m_host.PageWorkers().TestRunning() &&
        !m_host.Modem().OwnsWorker()) {
        // The keep-alive check went unanswered and the user gave up on the probe: the window must
        // not go on claiming a connection it no longer checks.
        m_host.StopWorker(false);
        m_host.Log(QStringLiteral("The probe did not answer the periodic check"));
        m_host.Disconnect();
        return;
    }
    // A workflow's operation: the workflow ends and reports; the periodic check goes on after it.
    m_host.StopWorker(false);
}

// A serial question that came while the window was in the background is asked when it is
// activated; -1 means none waits.
void CConnectionController::OnActivated() {
    if (m_nPendingSerialMode >= 0)
        AskAboutNewSerial(m_nPendingSerialMode, m_strPendingSerial);
}

// Asks whether to go back to the previous probe after a different serial number was seen. The open
// flag stops a second box while the first waits for its answer.
void CConnectionController::AskAboutNewSerial(int nMode, const std::string& strNewSerial) {
    if (m_bSerialQuestionOpen)
        return;
    CWorkflowController& workflow = m_host.Workflow();
    QWidget* pWindow = m_host.Window();
    // Set before any return, so the periodic check stays off while the question is deferred,
    // pending or open.
    m_bSerialMismatchPending = true;
    if (workflow.DeferSerialQuestion(nMode, strNewSerial))
        return; // asked when the read or the write has ended
    // Only the latest mode and serial are kept for OnActivated.
    if (!m_host.IsForeground()) {
        m_nPendingSerialMode = nMode;
        m_strPendingSerial = strNewSerial;
        return;
    }
    m_nPendingSerialMode = -1;
    m_bSerialQuestionOpen = true;
    QString text = QStringLiteral("A probe with a different serial number has been detected.\n(SN: %1)\n"
                                  "Do you wish to reconnect to the previously connected probe?")
                       .arg(Q(strNewSerial));
    if (workflow.AnyUnsaved())
        text += QStringLiteral("\n(Otherwise pending changes will be lost).");
    const auto answer =
        CMessageBox::Show(pWindow, text, pWindow->windowTitle(), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Yes, QMessageBox::Question);
    m_bSerialQuestionOpen = false;
    m_bSerialMismatchPending = false;
    // If the window began to exit while the box was open, the answer is ignored.
    if (m_host.IsExiting())
        return;
    // Yes: after the user puts the original probe back, the periodic check is switched on again
    // and the workflow repeats the step it was on.
    if (answer == QMessageBox::Yes) {
        CMessageBox::Show(pWindow, QStringLiteral("Please re-connect to original probe now, and click OK."),
                          pWindow->windowTitle());
        m_host.Flags().m_bPeriodicCheck = true;
        workflow.RepeatAfterSerialQuestion(nMode);
        return;
    }
    // No: the time-out prompt is suppressed, the session disconnects, and a fresh connect follows
    // unless the window is exiting.
    m_host.Flags().m_bSuppressTimeoutPrompt = true;
    m_host.Disconnect([this] {
        if (!m_host.IsExiting())
            OnConnect();
    });
}

// A type the name map does not know gives no display name, and then nothing changes; otherwise the
// XKRD flag is recomputed from the identification.
void CConnectionController::OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) {
    CSessionState& state = m_host.State();
    const std::optional<std::string> displayName = CProbeConfigPlan::DisplayNameOfType(
        identity.strLastTypeText, CDataFilePath::NameMapFile(CDataFilePath::ExecutableFolder()));
    if (!displayName)
        return;
    state.SetDisplayName(*displayName);
    state.SetXkrd(state.Identity().strIdentification.find("XKRD") != std::string::npos);
    m_host.Controls().pType->setText(Q(state.Identity().strIdentification));
}

// Results of an address change: kinds 1 and 2 are new addresses, and any other kind means the
// probe kept its old one.
void CConnectionController::OnAddressResult(int nKind, int nAddress) {
    CSessionState& state = m_host.State();
    if (!state.IsConnected())
        return;
    if (nKind != 1 && nKind != 2) {
        // The probe kept its address.
        QWidget* pWindow = m_host.Window();
        CMessageBox::Show(pWindow, Q(std::string(LoadString(IDS_UNABLE_TO_SET_ADDRESS))),
                          pWindow->windowTitle());
        return;
    }
    state.SetAddress(static_cast<std::uint16_t>(nAddress));
    const PROBEIDENTITYSTRUCT& identity = state.Identity();
    CAddressField& addressField = m_host.AddressField();
    QLineEdit* pAddress = m_host.Controls().pAddress;
    addressField.SetProbe(identity.wAddress, CProbeDriver::For(identity), state.ProbeClass().nInterfaceClass);
    // Kind 1 writes the new address into the field; kind 2 refreshes it only when the user is not
    // focused on it and has not edited it.
    if (nKind == 1)
        pAddress->setText(addressField.Text(identity.wAddress));
    else if (!pAddress->hasFocus() && !addressField.Changed())
        addressField.ShowProbeAddress();
}

void CConnectionController::OnBaudSelected(int nIndex) {
    CSessionState& state = m_host.State();
    const MAINDLGCONTROLSSTRUCT& c = m_host.Controls();
    QWidget* pWindow = m_host.Window();
    const QString text = c.pBaud->itemText(nIndex);
    // While not connected, the choice is only stored as the saved index, except 115200 and
    // Inherited, whose positions in the list vary.
    if (!state.IsConnected()) {
        if (text != QLatin1String("115200") && text != kInherited)
            CSettingsStore::SetBaudRateIndex(nIndex);
        return;
    }
    const PROBEIDENTITYSTRUCT& identity = state.Identity();
    // An SDI-12 interface has one rate.
    if (text == kAuto || text == kInherited || CProbeDriver::For(identity).OverSdi12() || identity.bUdp ||
        identity.bInheritedPort)
        return;
    // The running clock is stopped before the baud rate is checked, even when the change is then
    // refused.
    m_host.Workflow().Clock().Stop(); // the running clock gives way to a baud change
    // Not idle: the list goes back to the probe's current rate.
    if (!state.IsIdle()) {
        c.pBaud->setCurrentIndex(c.pBaud->findText(QString::number(identity.dwBaud)));
        return; // the baud rate changes between workflows, not inside one
    }
    // Text that is not a number gives 0, and both 0 and the current rate mean nothing to change.
    const std::uint32_t dwBaud = text.toUInt();
    if (dwBaud == 0 || dwBaud == identity.dwBaud)
        return;
    m_host.Log(QStringLiteral("[Baud Rate %1]").arg(dwBaud));
    const auto answer = CMessageBox::Show(
        pWindow,
        QStringLiteral("This will change the baud rate in the probe to %1\nOK to continue?").arg(dwBaud),
        pWindow->windowTitle(), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question);
    // No, or a refused state change, puts the list back on the probe's rate.
    if (answer != QMessageBox::Yes || !state.Request(ESessionState::ChangingBaud)) {
        c.pBaud->setCurrentIndex(c.pBaud->findText(QString::number(state.Identity().dwBaud)));
        return;
    }
    c.pBaud->setEnabled(false);
    m_host.SetCommandButtons(false);
    c.pConnect->setEnabled(false);
    // Kept so OnBaudChanged can tell whether the link reached the asked rate.
    m_dwBaudAsked = dwBaud;
    m_host.BeforeJob();
    m_host.Service().StartBaudChange(dwBaud);
}

void CConnectionController::OnBaudChanged(std::uint32_t dwBaud) {
    CSessionState& state = m_host.State();
    const CStartupOptions& options = m_host.Options();
    m_host.StopWorker(false);
    // Back to Idle only if the session is still in the baud change.
    if (state.IsBaudChanging())
        state.Request(ESessionState::Idle);
    m_host.Controls().pBaud->setEnabled(!options.m_bBaudLocked);
    m_host.SetCommandButtons(true);
    state.SetBaud(dwBaud);
    RememberLastLink();
    // The index is saved only when the rate was not found automatically and no baud option was
    // given at startup.
    if (!state.Identity().bAutoBaud && options.m_strBaud.empty()) {
        const int nIndex = static_cast<int>(CMainDlgLayout::kBaudItems.indexOf(QString::number(dwBaud)));
        if (nIndex >= 0)
            CSettingsStore::SetBaudRateIndex(nIndex);
    }
    if (state.IsConnected())
        PresentationUpdate(true);
    // Example: 38400 asked but the link reports 9600 gives "The baud rate was not changed to
    // 38400: the link runs at 9600."; the asked rate is then reset to 0.
    const std::uint32_t dwAsked = std::exchange(m_dwBaudAsked, 0);
    const QString outcome = dwBaud == dwAsked
                                ? QStringLiteral("Baud rate changed to %1.").arg(dwBaud)
                                : QStringLiteral("The baud rate was not changed to %1: the link runs at %2.")
                                      .arg(dwAsked)
                                      .arg(dwBaud);
    m_host.Log(outcome);
    m_host.ShowOutcome(outcome);
}
