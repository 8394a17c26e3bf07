/*
 * Builds and drives the Modem page: an AT-command row, a modem-response box, session and
 * server-command buttons, and a two-line server-response box. The page owns at most one session
 * object, open or APN, and a one-second timer ticks it. The session's requests come back through
 * the host overrides, which queue them on the page's own event loop, tagged with the session
 * number, so a request from an ended session is dropped. Probe work (open, send, close, upload,
 * test, cancel) is started through the page's owner, whose texts and ends arrive through the
 * On...Text and On...Finished methods. After each change, RefreshButtons recomputes all six
 * buttons from m_pSession, the two running flags and the owner's modem context.
 */
#include "pages/CModemPage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <chrono>

#include "framework/CKCBusyProgressCtrl.h"
#include "framework/CPageOwner.h"
#include "model/CIniFile.h"
#include "pages/CAPNCombo.h"
#include "pages/CATCommandsCombo.h"
#include "resources/CStringTable.h"
#include "shell/CMessageBox.h"
#include "telemetry/CCommandStringApn.h"
#include "telemetry/CSessionAPN.h"
#include "telemetry/CSessionBase.h"
#include "telemetry/ModemState.h"

namespace {
// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
// The length is passed explicitly, since a string_view need not end in a null character.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The boxes show line ends as the modem sends them (CR LF); a text box wants one character.
QString BoxText(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.remove(QLatin1Char('\r'));
    return result;
}

// True only when every byte is in 32..126, so tabs, CR, LF and every byte of a multi-byte UTF-8
// character fail; an empty string passes.
bool IsPrintableAscii(const std::string& strText) {
    for (const char ch : strText) {
        const auto by = static_cast<unsigned char>(ch);
        if (by < 32 || by > 126)
            return false;
    }
    return true;
}

// The object name carries the control id, as "idc1123" for IDC_SEND, the same naming every control
// on the page gets.
QPushButton* Button(const QString& text, int nId, QWidget* parent) {
    auto* pButton = new QPushButton(text, parent);
    pButton->setObjectName(QStringLiteral("idc%1").arg(nId));
    // Enter belongs to the combo boxes here, never to a default button of the window.
    pButton->setAutoDefault(false);
    return pButton;
}

// A long session must not grow the box without bound.
constexpr int kModemResponseMaxLines = 5000;
} // namespace

// The controls are built before the timer is wired, so the first RefreshButtons finds every
// widget. The timer forwards a tick only while a session exists, and only StartSession starts it.
CModemPage::CModemPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Modem"), kTemplateId, parent) {
    BuildControls();
    m_sessionTimer.setInterval(kSessionTimerMs);
    connect(&m_sessionTimer, &QTimer::timeout, this, [this] {
        if (m_pSession)
            m_pSession->OnTimer();
    });
    UpdateBusyIndicator();
    RefreshButtons();
}

CModemPage::~CModemPage() {
    // The session's last wishes must not reach a page that is going away.
    m_sessionTimer.stop();
    m_pSession.reset();
}

// Lays the page out top to bottom: the command row, the response label and box, the session row,
// the server row with the busy bar, then the server-response box.
void CModemPage::BuildControls() {
    auto* pLayout = new QVBoxLayout(this);

    auto* pAtRow = new QHBoxLayout;
    auto* pAtLabel = new QLabel(QStringLiteral("AT Commands:"), this);
    m_pAtCommands = new CATCommandsCombo(this);
    m_pAtCommands->setObjectName(QStringLiteral("idc%1").arg(IDC_AT_COMMANDS));
    // Only the history's profile is set here; the history itself is loaded in Initialise.
    m_pAtCommands->SetProfile(QStringLiteral("History"), QStringLiteral("ATCommands"));
    pAtLabel->setBuddy(m_pAtCommands);
    m_pSend = Button(QStringLiteral("&Send"), IDC_SEND, this);
    pAtRow->addWidget(pAtLabel);
    pAtRow->addWidget(m_pAtCommands, 1);
    pAtRow->addWidget(m_pSend);
    pLayout->addLayout(pAtRow);

    m_pModemResponseLabel = new QLabel(QStringLiteral("Modem Response:"), this);
    m_pModemResponse = new QPlainTextEdit(this);
    m_pModemResponse->setObjectName(QStringLiteral("idc%1").arg(IDC_MODEM_RESPONSE));
    m_pModemResponse->setReadOnly(true);
    // Once the box holds this many blocks, Qt drops the oldest lines as new ones arrive.
    m_pModemResponse->setMaximumBlockCount(kModemResponseMaxLines);
    // Without wrapping, each modem line stays on one row and long responses scroll sideways.
    m_pModemResponse->setLineWrapMode(QPlainTextEdit::NoWrap);
    pLayout->addWidget(m_pModemResponseLabel);
    // The response box takes what the page grows by; the rows below it move down.
    pLayout->addWidget(m_pModemResponse, 1);

    auto* pSessionRow = new QHBoxLayout;
    m_pOpenSession = Button(QStringLiteral("&Open Session"), IDC_OPEN_SESSION, this);
    m_pApnSession = Button(QStringLiteral("&APN Session"), IDC_APN_SESSION, this);
    m_pApn = new CAPNCombo(this);
    m_pApn->setObjectName(QStringLiteral("idc%1").arg(IDC_APN));
    m_pChange = Button(QStringLiteral("&Change"), IDC_CHANGE, this);
    pSessionRow->addWidget(m_pOpenSession);
    pSessionRow->addWidget(m_pApnSession);
    pSessionRow->addWidget(m_pApn, 1);
    pSessionRow->addWidget(m_pChange);
    pLayout->addLayout(pSessionRow);

    auto* pServerRow = new QHBoxLayout;
    m_pUpload = Button(QStringLiteral("&Upload"), IDC_UPLOAD, this);
    m_pTest = Button(QStringLiteral("&Test"), IDC_TEST, this);
    m_pBusy = new CKCBusyProgressCtrl(this);
    m_pBusy->setObjectName(QStringLiteral("idc%1").arg(IDC_BUSY));
    pServerRow->addWidget(m_pUpload);
    pServerRow->addWidget(m_pTest);
    pServerRow->addWidget(m_pBusy, 1);
    pLayout->addLayout(pServerRow);

    m_pServerResponse = new QPlainTextEdit(this);
    m_pServerResponse->setObjectName(QStringLiteral("idc%1").arg(IDC_SERVER_RESPONSE));
    m_pServerResponse->setReadOnly(true);
    // Two lines: a problem text with the server's last response under it. The rest of the page's
    // height goes to the modem's lines.
    m_pServerResponse->setFixedHeight(m_pServerResponse->fontMetrics().lineSpacing() * 2 + 12);
    pLayout->addWidget(m_pServerResponse);

    // Each button toggles its own work: the same press starts it or stops it, and RefreshButtons
    // relabels the button to match.
    connect(m_pSend, &QPushButton::clicked, this, &CModemPage::OnSendButton);
    connect(m_pOpenSession, &QPushButton::clicked, this, &CModemPage::OnOpenSessionButton);
    connect(m_pApnSession, &QPushButton::clicked, this, &CModemPage::OnApnSessionButton);
    connect(m_pChange, &QPushButton::clicked, this, &CModemPage::OnChangeButton);
    connect(m_pUpload, &QPushButton::clicked, this, &CModemPage::OnUploadButton);
    connect(m_pTest, &QPushButton::clicked, this, &CModemPage::OnTestButton);
    // Edits and choices in the boxes decide whether Send and Change can go.
    connect(m_pAtCommands, &QComboBox::currentTextChanged, this, [this] { RefreshButtons(); });
    connect(m_pApn, &QComboBox::currentTextChanged, this, [this] { RefreshButtons(); });
    // The keys reach the combo box (its edit has the box as focus proxy, and the box hands keys to
    // the edit directly); the edit itself is watched too for keys sent to it alone.
    m_pAtCommands->installEventFilter(this);
    m_pAtCommands->lineEdit()->installEventFilter(this);
    m_pApn->installEventFilter(this);
    m_pApn->lineEdit()->installEventFilter(this);
}

// Runs once; later calls return at once, so the configuration file and the history are read only
// on the first call, which must come after the owner is set. Without an owner, m_config stays as
// constructed and the boxes get its lists.
void CModemPage::Initialise() {
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    UpdateBusyIndicator();
    m_pServerResponse->clear();
    if (CPageOwner* pOwner = Owner()) {
        const QString path = pOwner->ModemConfigFile();
        CIniFile ini;
        // A missing or broken file was reported when the pages were made; the lists stay empty.
        if (!path.isEmpty() && ini.Load(path.toStdString()) == INI_LOAD_OK)
            m_config = CModemConfig::FromIni(ini);
    }
    // The file's prepared commands go into the combo first, and LoadHistory then adds the saved
    // history.
    m_pAtCommands->SetIniCommands(m_config.commands);
    m_pAtCommands->LoadHistory();
    m_pApn->SetApns(m_config.apns);
    RefreshButtons();
}

// Diagnostic lines go to the owner's log; with no owner they are dropped.
void CModemPage::Log(const QString& text) {
    if (CPageOwner* pOwner = Owner())
        pOwner->LogDiagnostic(text);
}

// ---- session host ----

std::int64_t CModemPage::NowSeconds() const {
    // The steady clock never goes back when the wall clock is changed. Its epoch is unspecified,
    // so only the difference between two readings means anything.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CModemPage::WriteLogLine(const std::string& strLine) {
    Log(Q(strLine));
}

// The handler is queued rather than run, so a session that calls its host never re-enters page
// code inside that call. The session number is captured now and compared when the event runs.
// Example: session 3 posts a state, then the user closes it and opens session 4. The queued
// request carries 3, so it is dropped. Had no new session started, the null m_pSession would drop
// it instead.
void CModemPage::PostForSession(std::function<void()> handler) {
    QMetaObject::invokeMethod(
        this,
        [this, nSession = m_nSessionNumber, handler = std::move(handler)] {
            // A wish of a session that has ended since is dropped.
            if (m_pSession && nSession == m_nSessionNumber)
                handler();
        },
        Qt::QueuedConnection);
}

// The three host callbacks only queue the page-side handler, so the session's state is read when
// the handler runs, not when the callback fires.
void CModemPage::OnCommandReady() {
    PostForSession([this] { OnSessionCommandReady(); });
}

void CModemPage::OnStatusChanged(int nState) {
    PostForSession([this, nState] { OnSessionState(nState); });
}

void CModemPage::OnApnChanged() {
    PostForSession([this] { OnApnResult(); });
}

// ---- the workers' reports ----

void CModemPage::OnModemReceivedText(const std::string& strText) {
    // Text that arrives while no session exists is neither shown nor passed on. Otherwise it is
    // shown first and then handed to the session, which may in turn post a command or a state.
    if (m_pSession) {
        AppendModemResponse(Q(strText));
        m_pSession->OnReceived(strText);
    }
}

// Progress and server texts replace the server box's content rather than add to it.
void CModemPage::OnModemResponseText(const std::string& strText) {
    ShowServerResponse(Q(strText));
}

// No close command is sent, since the worker has already given up.
void CModemPage::OnModemSessionFailed() {
    DropSession();
}

void CModemPage::OnServerTestFinished(int nResult) {
    OnTestFinished(nResult);
}

// Tracks which combo has focus and turns Enter into Send or Change. Each combo and its line edit
// are both compared, because the filter is installed on both.
bool CModemPage::eventFilter(QObject* pWatched, QEvent* pEvent) {
    const bool bAt = pWatched == m_pAtCommands || pWatched == m_pAtCommands->lineEdit();
    const bool bApn = pWatched == m_pApn || pWatched == m_pApn->lineEdit();
    if (bAt || bApn) {
        switch (pEvent->type()) {
        case QEvent::FocusIn:
            m_eFocus = bAt ? FOCUS_AT : FOCUS_APN;
            break;
        case QEvent::FocusOut:
            m_eFocus = FOCUS_NONE;
            if (bApn)
                RefreshButtons();
            break;
        case QEvent::KeyPress: {
            const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
            if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
                // Enter sends the typed command, or applies the typed APN, when that can go.
                if (bAt && m_pSend->isEnabled())
                    OnSendButton();
                else if (bApn && m_pChange->isEnabled())
                    OnChangeButton();
                // Enter is consumed even when the button is disabled, so the combo never handles
                // it itself.
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return CPropertyPageBase::eventFilter(pWatched, pEvent);
}

// ---- page framework ----

bool CModemPage::OnSetActive() {
    // The owner's modem context may have changed while the page was hidden, so the buttons and the
    // busy bar are recomputed on every show.
    m_pModemResponse->setEnabled(true);
    RefreshButtons();
    UpdateBusyIndicator();
    return CPropertyPageBase::OnSetActive();
}

bool CModemPage::OnKillActive() {
    if (IsBusy())
        return false;
    return CPropertyPageBase::OnKillActive();
}

bool CModemPage::IsBusy() const {
    return m_pSession || m_bTestRunning || m_bUploadRunning;
}

// The upload is cancelled first, then the test, then the session is closed. Each step clears its
// own flag or session, so a second call does nothing more.
void CModemPage::ShutDown() {
    // As the buttons would, but also while a disconnect keeps the buttons from starting anything.
    if (m_bUploadRunning)
        CancelServerCommand(true);
    if (m_bTestRunning)
        CancelServerCommand(false);
    if (m_pSession)
        CloseSession();
}

// ---- sessions ----

CSessionAPN* CModemPage::ApnSession() const {
    // Null when there is no session or an open session, so callers test the pointer instead of the
    // session's kind.
    return m_pSession && m_pSession->IsApnSession() ? static_cast<CSessionAPN*>(m_pSession.get()) : nullptr;
}

bool CModemPage::IsOpenSession() const {
    return m_pSession && !m_pSession->IsApnSession();
}

bool CModemPage::IsApnSession() const {
    return ApnSession() != nullptr;
}

void CModemPage::OnOpenSessionButton() {
    OnSessionButton(false);
}

void CModemPage::OnApnSessionButton() {
    OnSessionButton(true);
}

// Either session button closes whatever session runs; RefreshButtons keeps the other kind's button
// disabled meanwhile. While the owner suppresses timeout prompts, a press does nothing.
void CModemPage::OnSessionButton(bool bApn) {
    CPageOwner* pOwner = Owner();
    if (pOwner && pOwner->IsTimeoutPromptSuppressed())
        return;
    if (m_pSession)
        CloseSession();
    else
        StartSession(bApn);
}

void CModemPage::StartSession(bool bApn) {
    CPageOwner* pOwner = Owner();
    if (!pOwner)
        return;
    // The number is bumped before anything else, so requests still queued by an earlier session
    // are dropped once a new one exists.
    ++m_nSessionNumber;
    if (bApn) {
        // The APN session carries its findings into the network page's command strings.
        APNSETTINGSSTRUCT values;
        // If the owner cannot supply its APN values, no session starts; the bumped number only
        // invalidates old requests.
        if (!pOwner->CommandStringApn(values))
            return;
        m_pSession = std::make_unique<CSessionAPN>(static_cast<CModemSessionHost&>(*this),
                                                   m_config.strReadyText, values.strCid, values.strPdpType);
    } else {
        m_pSession = std::make_unique<CSessionOpen>(static_cast<CModemSessionHost&>(*this),
                                                    m_config.strReadyText, pOwner->LegacyOpenSession());
    }
    // Reset so that UpdateApnCombo treats the next reported state as new and fills the APN box.
    m_nApnComboState = -1;
    Log(bApn ? QStringLiteral("[Open APN Session]") : QStringLiteral("[Open Session]"));
    m_pSession->m_bStarted = 1;
    // The timer runs for the whole session, and the owner's probe commands stay disabled until
    // CloseSession, DropSession or the failed start below restores them.
    m_sessionTimer.start();
    pOwner->SetProbeCommandsEnabled(false);
    m_pModemResponse->clear();
    m_pServerResponse->clear();
    if (!pOwner->StartModemWork(CPageOwner::MODEM_OPEN, {}, this)) {
        // Nobody can reach the modem: there is no session to speak of.
        m_sessionTimer.stop();
        m_pSession.reset();
        pOwner->SetProbeCommandsEnabled(true);
    }
    RefreshButtons();
}

// The session is destroyed before the close work starts, so any text the close worker reports
// finds no session and is dropped by OnModemReceivedText. Only an open session clears the AT box;
// the APN box is emptied by RefreshButtons once no idle APN session remains.
void CModemPage::CloseSession() {
    // The kind is read before the reset, since afterwards both queries report no session.
    const bool bApn = IsApnSession();
    Log(bApn ? QStringLiteral("[Close APN Session]") : QStringLiteral("[Close Session]"));
    m_pSession.reset();
    m_sessionTimer.stop();
    CPageOwner* pOwner = Owner();
    if (pOwner) {
        pOwner->SetProbeCommandsEnabled(true);
        pOwner->StartModemWork(CPageOwner::MODEM_CLOSE, {}, this);
    }
    m_pServerResponse->clear();
    if (!bApn) {
        m_pAtCommands->setCurrentIndex(-1);
        m_pAtCommands->setEditText(QString());
    }
    RefreshButtons();
}

// Unlike CloseSession, this sends no close work and logs nothing. The server box is cleared only
// after an open session, so an APN session's last server text stays.
void CModemPage::DropSession() {
    if (!m_pSession)
        return;
    const bool bOpen = IsOpenSession();
    m_pSession.reset();
    m_sessionTimer.stop();
    if (CPageOwner* pOwner = Owner())
        pOwner->SetProbeCommandsEnabled(true);
    if (bOpen) {
        m_pAtCommands->setCurrentIndex(-1);
        m_pAtCommands->setEditText(QString());
        m_pServerResponse->clear();
    }
    RefreshButtons();
}

// m_pSession is dereferenced without a check. Its callers are OnSendButton, after IsOpenSession,
// and OnSessionCommandReady, which runs only through PostForSession's session test. Example:
// "AT+CSQ" is stored as "AT+CSQ\r", and the box shows "SEND: AT+CSQ" on its own line because
// BoxText turns the CR LF into one line end.
void CModemPage::SendPending(const std::string& strCommand) {
    m_pSession->ResetResponse();
    m_strPending = strCommand + "\r";
    AppendModemResponse(QStringLiteral("SEND: ") + Q(m_strPending) + QStringLiteral("\n"));
    // Starting the send stops the worker that polls now; it only posts, so the wait is short.
    if (CPageOwner* pOwner = Owner())
        pOwner->StartModemWork(CPageOwner::MODEM_SEND, m_strPending, this);
}

// Trimming comes first, so surrounding spaces neither count as unprintable nor reach the modem.
// The printable check comes before the empty check, and an empty or blank entry is ignored without
// a message.
void CModemPage::OnSendButton() {
    Log(QStringLiteral("[Send AT]"));
    if (!IsOpenSession())
        return;
    const std::string strCommand = m_pAtCommands->currentText().trimmed().toStdString();
    if (!IsPrintableAscii(strCommand)) {
        CMessageBox::Show(this, Q(LoadString(IDS_ONLY_PRINTABLE_ASCII)), QStringLiteral("Vendrix"),
                          QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    if (strCommand.empty())
        return;
    // The command goes on top of the history (the prepared commands follow it again).
    m_pAtCommands->setEditText(Q(strCommand));
    m_pAtCommands->SaveAndReload(CATCommandsCombo::kHistoryMax);
    SendPending(strCommand);
    // The box is emptied after the send, and the buttons are then recomputed for the empty text.
    m_pAtCommands->setCurrentIndex(-1);
    m_pAtCommands->setEditText(QString());
    RefreshButtons();
}

// An empty command from the session is only logged; nothing is sent.
void CModemPage::OnSessionCommandReady() {
    const std::string strCommand = m_pSession->TakeCommand();
    if (strCommand.empty()) {
        Log(QStringLiteral("Get AT Command: "));
        return;
    }
    Log(QStringLiteral("[Send AT]"));
    SendPending(strCommand);
}

// Example: if the box ends in "+CSQ: 20,0" with no line end, a status text S is shown as "\nS". A
// status that begins with CR, or an empty box, gets no extra line end.
void CModemPage::OnSessionState(int nState) {
    QString text = Q(m_pSession->GetStatusText(nState));
    // A status stands on a line of its own, also after modem text still waiting for its line end.
    if (!text.isEmpty() && !m_pModemResponse->toPlainText().isEmpty() &&
        !m_pModemResponse->toPlainText().endsWith(QLatin1Char('\n')) && !text.startsWith(QLatin1Char('\r')))
        text.prepend(QLatin1Char('\n'));
    if (!text.isEmpty())
        AppendModemResponse(text);
    // The APN box follows the state before the buttons are refreshed, so Change is judged on the
    // APN just shown.
    UpdateApnCombo(nState);
    RefreshButtons();
}

// The buttons are refreshed even without an APN session. With one, its CID, PDP type and APN to
// apply go to the owner, together with the session's IsApnUnread flag.
void CModemPage::OnApnResult() {
    CSessionAPN* pApn = ApnSession();
    RefreshButtons();
    CPageOwner* pOwner = Owner();
    if (!pApn || !pOwner)
        return;
    const APNSETTINGSSTRUCT values{pApn->GetCid(), pApn->GetPdpType(), pApn->GetApnToApply()};
    pOwner->UpdateCommandStringsApn(values, pApn->IsApnUnread());
}

// A repeated state leaves the box alone, so text the user is typing is not overwritten by repeats
// of the same state. The box shows the session's display text for the owner's APN; if there is no
// owner or the owner fails, values.strApn stays default-constructed.
void CModemPage::UpdateApnCombo(int nState) {
    CSessionAPN* pApn = ApnSession();
    if (!pApn || nState == m_nApnComboState)
        return;
    m_pApn->setCurrentIndex(-1);
    APNSETTINGSSTRUCT values;
    if (CPageOwner* pOwner = Owner())
        pOwner->CommandStringApn(values);
    m_pApn->setEditText(Q(pApn->GetApnForDisplay(values.strApn)));
    m_nApnComboState = nState;
    if (nState == ModemState::ApnRetrieved) {
        RefreshButtons();
        // Once the APN has been read, focus moves to the box so the user can edit it and press
        // Enter to apply it.
        m_pApn->setFocus();
    }
}

void CModemPage::OnChangeButton() {
    CSessionAPN* pApn = ApnSession();
    if (!pApn)
        return;
    // The text is passed as typed, without trimming.
    pApn->WriteApn(m_pApn->currentText().toStdString());
    RefreshButtons();
}

// ---- server commands ----

void CModemPage::OnUploadButton() {
    if (m_bUploadRunning)
        CancelServerCommand(true);
    else
        StartServerCommand(true);
}

void CModemPage::OnTestButton() {
    if (m_bTestRunning)
        CancelServerCommand(false);
    else
        StartServerCommand(false);
}

// A running session is closed first, even when the checks below then stop the command. The flag is
// set before StartModemWork and restored, together with the probe commands, if the work did not
// start.
void CModemPage::StartServerCommand(bool bUpload) {
    if (m_pSession)
        CloseSession();
    Log(bUpload ? QStringLiteral("[Upload]") : QStringLiteral("[Test]"));
    CPageOwner* pOwner = Owner();
    if (!pOwner || pOwner->IsTimeoutPromptSuppressed() || !pOwner->ValidateDestinationUrl())
        return;
    pOwner->SetProbeCommandsEnabled(false);
    m_pModemResponse->clear();
    m_pServerResponse->clear();
    (bUpload ? m_bUploadRunning : m_bTestRunning) = true;
    if (!pOwner->StartModemWork(bUpload ? CPageOwner::SERVER_UPLOAD : CPageOwner::SERVER_TEST, {}, this)) {
        (bUpload ? m_bUploadRunning : m_bTestRunning) = false;
        pOwner->SetProbeCommandsEnabled(true);
    }
    UpdateBusyIndicator();
    RefreshButtons();
}

// The flag is cleared first, so a finish the stopped worker still reports is ignored by
// OnUploadFinished or OnTestFinished. The running work is stopped before the separate cancel work
// starts.
void CModemPage::CancelServerCommand(bool bUpload) {
    Log(QStringLiteral("[Cancel]"));
    (bUpload ? m_bUploadRunning : m_bTestRunning) = false;
    UpdateBusyIndicator();
    if (CPageOwner* pOwner = Owner()) {
        pOwner->StopModemWork();
        pOwner->SetProbeCommandsEnabled(true);
        pOwner->StartModemWork(CPageOwner::SERVER_CANCEL, {}, this);
    }
    RefreshButtons();
}

void CModemPage::OnUploadFinished(bool bFailed) {
    // An upload the user cancelled has had its say.
    if (!m_bUploadRunning)
        return;
    m_bUploadRunning = false;
    if (CPageOwner* pOwner = Owner())
        pOwner->SetProbeCommandsEnabled(true);
    if (bFailed)
        ShowProblem(IDS_UPLOAD_PROBLEM_LAST_RESPONSE, IDS_UPLOAD_PROBLEM);
    RefreshButtons();
    UpdateBusyIndicator();
}

// Only result 2 puts a problem in the server box; any other result leaves the box as the worker's
// texts left it.
void CModemPage::OnTestFinished(int nResult) {
    if (!m_bTestRunning)
        return;
    m_bTestRunning = false;
    if (CPageOwner* pOwner = Owner())
        pOwner->SetProbeCommandsEnabled(true);
    UpdateBusyIndicator();
    if (nResult == 2)
        ShowProblem(IDS_PROBE_SWAPPED_LAST_RESPONSE, IDS_PROBE_SWAPPED);
    RefreshButtons();
}

// Example: with "HTTP 500" in the box, the box becomes the with-response text, a line break, then
// "HTTP 500". With the box empty, it shows the alone text.
void CModemPage::ShowProblem(unsigned nWithResponseId, unsigned nAloneId) {
    const QString previous = m_pServerResponse->toPlainText();
    if (previous.isEmpty())
        ShowServerResponse(Q(LoadString(nAloneId)));
    else
        ShowServerResponse(Q(LoadString(nWithResponseId)) + QLatin1Char('\n') + previous);
}

// ---- boxes and buttons ----

void CModemPage::AppendModemResponse(const QString& text) {
    QScrollBar* pBar = m_pModemResponse->verticalScrollBar();
    m_pModemResponse->moveCursor(QTextCursor::End);
    m_pModemResponse->insertPlainText(BoxText(text));
    pBar->setValue(pBar->maximum());
}

void CModemPage::ShowServerResponse(const QString& text) {
    m_pServerResponse->setPlainText(BoxText(text));
}

// Only an upload or a test animates the bar; a session alone never starts it.
void CModemPage::UpdateBusyIndicator() {
    if (m_bUploadRunning || m_bTestRunning) {
        m_pBusy->SetMode(CKCBusyProgressCtrl::MODE_BUSY);
        m_pBusy->Start();
    } else {
        // At rest the row shows no highlighted block, so it does not look busy.
        m_pBusy->Stop();
        m_pBusy->SetMode(CKCBusyProgressCtrl::MODE_PROGRESS);
        m_pBusy->SetPos(m_pBusy->RangeLower());
    }
}

// Change needs an idle APN session and a non-empty text. It is then allowed when the text differs
// from the modem's APN, or else when the owner's WouldApnChange is true for the session's CID and
// PDP type with the typed text.
bool CModemPage::ChangeAllowed() const {
    const CSessionAPN* pApn = ApnSession();
    if (!pApn || !pApn->IsIdle())
        return false;
    const std::string strApn = m_pApn->currentText().toStdString();
    if (strApn.empty())
        return false;
    if (pApn->DiffersFromModemApn(strApn))
        return true;
    const CPageOwner* pOwner = Owner();
    return pOwner && pOwner->WouldApnChange(APNSETTINGSSTRUCT{pApn->GetCid(), pApn->GetPdpType(), strApn});
}

void CModemPage::RefreshButtons() {
    const CPageOwner* pOwner = Owner();
    const CPageOwner::MODEMCONTEXTSTRUCT context =
        pOwner ? pOwner->ModemContext() : CPageOwner::MODEMCONTEXTSTRUCT{};
    const bool bOpen = IsOpenSession();
    const bool bApn = IsApnSession();
    const bool bServer = m_bTestRunning || m_bUploadRunning;

    // Open Session stays enabled during an open session so that it can close it, and is disabled
    // during an APN session or a server command. APN Session mirrors this and also depends on the
    // context's bOvin and bVOR flags.
    m_pOpenSession->setEnabled(!bServer && !bApn);
    m_pOpenSession->setText(bOpen ? QStringLiteral("&Close Session") : QStringLiteral("&Open Session"));
    m_pApnSession->setEnabled(!context.bOvin && !context.bVOR && !bServer && !bOpen);
    m_pApnSession->setText(bApn ? QStringLiteral("Close Session") : QStringLiteral("APN Session"));

    // Upload needs no session, no test running, bOvin false, and either bVOR or a URL that is both
    // present and clean. Test needs only a present URL in place of the clean one, so it can run
    // with a URL that Upload refuses.
    m_pUpload->setEnabled(!m_bTestRunning && !m_pSession && !context.bOvin &&
                          (context.bVOR || (context.bUrlPresent && context.bUrlClean)));
    m_pUpload->setText(m_bUploadRunning ? QStringLiteral("&Cancel") : QStringLiteral("&Upload"));
    m_pTest->setEnabled(!m_bUploadRunning && !m_pSession && !context.bOvin &&
                        (context.bVOR || context.bUrlPresent));
    m_pTest->setText(m_bTestRunning ? QStringLiteral("&Cancel") : QStringLiteral("&Test"));
    // Focus moves to the running command's button, now labelled Cancel, so it can be cancelled
    // from the keyboard.
    if (m_bUploadRunning && isVisible() && !m_pUpload->hasFocus())
        m_pUpload->setFocus();
    if (m_bTestRunning && isVisible() && !m_pTest->hasFocus())
        m_pTest->setFocus();

    // The AT box takes focus only on the change from disabled to enabled, so later refreshes while
    // the user types do not pull focus back. It is enabled only once the session's
    // IsBeyondPortWait holds.
    const bool bAtEnabled = bOpen && m_pSession->IsBeyondPortWait();
    if (bAtEnabled && !m_pAtCommands->isEnabled()) {
        m_pAtCommands->setEnabled(true);
        m_pAtCommands->setFocus();
    } else {
        m_pAtCommands->setEnabled(bAtEnabled);
    }
    // The && stops before m_pSession is dereferenced when no open session exists.
    m_pSend->setEnabled(bOpen && m_pSession->CanSendCommand(m_pAtCommands->currentText().toStdString()));

    const CSessionAPN* pApn = ApnSession();
    const bool bApnIdle = pApn && pApn->IsIdle();
    // Outside an idle APN session the APN box is emptied. The blocker keeps currentTextChanged
    // from calling RefreshButtons again in the middle of this refresh.
    if (!bApnIdle && (m_pApn->currentIndex() >= 0 || !m_pApn->currentText().isEmpty())) {
        const QSignalBlocker blocker(m_pApn);
        m_pApn->setCurrentIndex(-1);
        m_pApn->setEditText(QString());
    }
    m_pApn->setEnabled(bApnIdle);
    m_pChange->setEnabled(ChangeAllowed());
}
