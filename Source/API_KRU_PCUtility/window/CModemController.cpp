#include "window/CModemController.h"

#include <QPointer>
#include <QTimer>
#include <ctime>
#include <functional>
#include <utility>

#include "controller/CControllerFlags.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CConfirmDialog.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CLoggerPage.h"
#include "pages/CModemPage.h"
#include "pages/CNetworkPage.h"
#include "shell/CMessageBox.h"
#include "telemetry/CCommandStringApn.h"
#include "telemetry/CSessionBase.h"
#include "window/CPageSet.h"
#include "window/CWorkflowHost.h"

// Every report goes to the window, which hands the page's on to the page (and the logger page's
// server responses to the logger page): a page deleted meanwhile hears nothing.
CModemController::CModemController(CWorkflowHost& host, CPageOwner& pageOwner)
    : m_host(host), m_pageOwner(pageOwner) {}

CModemController::~CModemController() = default;

CModemPage* CModemController::Page() const {
    return m_host.PageSet().Get<CModemPage>();
}

bool CModemController::StartWork(CPageOwner::EModemWork eWork, const std::string& strCommand) {
    const CSessionState& state = m_host.State();
    CProbeService& service = m_host.Service();
    if (!state.IsConnected() || !service.Driver().SpeaksZelp2() || m_host.Flags().m_bAbort)
        return false;
    // On the way out only what ends the page's work may start.
    if (state.IsClosing() && eWork != CPageOwner::MODEM_CLOSE && eWork != CPageOwner::SERVER_CANCEL)
        return false;
    // A session's worker takes its commands and its close without a restart.
    const bool bSessionRuns = m_bOwnsWorker && m_nSessionRun == m_nRun;
    if (eWork == CPageOwner::MODEM_SEND && bSessionRuns && service.QueueModemSend(strCommand))
        return true;
    if (eWork == CPageOwner::MODEM_CLOSE && bSessionRuns && service.QueueModemClose())
        return true;
    // The running job is stopped first. It only reports to the window, never waits for it, and the
    // session's wake ends its transaction at once, so this wait is short and cannot lock up.
    m_host.BeforeJob(false);
    int nRun = 0;
    switch (eWork) {
    case CPageOwner::MODEM_OPEN:
        nRun = service.StartModemSession();
        break;
    case CPageOwner::MODEM_SEND:
        nRun = service.StartModemSend(strCommand);
        break;
    case CPageOwner::MODEM_CLOSE:
        nRun = service.StartModemClose();
        break;
    case CPageOwner::SERVER_UPLOAD:
        nRun = service.StartServerUpload();
        break;
    case CPageOwner::SERVER_TEST: {
        // The worker sends the URL the logger page shows (checked just before).
        const CLoggerPage* pLogger = m_host.PageSet().Get<CLoggerPage>();
        nRun = service.StartServerTest(pLogger ? pLogger->DestinationUrlText().toStdString() : std::string());
        break;
    }
    case CPageOwner::SERVER_CANCEL:
        nRun = service.StartServerCancel();
        break;
    }
    m_nRun = nRun;
    m_nSessionRun = eWork == CPageOwner::MODEM_OPEN ? nRun : 0;
    m_bOwnsWorker = true;
    return true;
}

void CModemController::StopWork() {
    if (!m_bOwnsWorker)
        return;
    m_bOwnsWorker = false;
    m_host.StopWorker(false);
}

void CModemController::SetProbeCommandsEnabled(bool bEnabled) {
    // The command strings on their way to the probe keep the window's commands back.
    m_host.SetCommandButtons(bEnabled && !m_bApnWriteRunning);
}

CPageOwner::MODEMCONTEXTSTRUCT CModemController::Context() const {
    CPageOwner::MODEMCONTEXTSTRUCT context;
    context.bOvin = m_host.State().Plan().bOvin;
    context.bVOR = m_host.State().Plan().bVOR;
    if (const CLoggerPage* pLogger = m_host.PageSet().Get<CLoggerPage>()) {
        context.bUrlPresent = !pLogger->DestinationUrlText().isEmpty();
        context.bUrlClean = pLogger->DestinationUrlClean();
    }
    return context;
}

bool CModemController::ValidateDestinationUrl() {
    CLoggerPage* pLogger = m_host.PageSet().Get<CLoggerPage>();
    return !pLogger || pLogger->ValidateDestinationUrl();
}

bool CModemController::CommandStringApn(APNSETTINGSSTRUCT& values) const {
    const CNetworkPage* pNetwork = m_host.PageSet().Get<CNetworkPage>();
    if (!pNetwork)
        return false;
    values = pNetwork->GetApnSettings();
    return true;
}

bool CModemController::WouldApnChange(const APNSETTINGSSTRUCT& values) const {
    const CNetworkPage* pNetwork = m_host.PageSet().Get<CNetworkPage>();
    return pNetwork && pNetwork->WouldApnChange(values);
}

void CModemController::UpdateCommandStringsApn(const APNSETTINGSSTRUCT& values, bool bApnNotRead) {
    // The question waits outside the page's message handling: whatever happens while it is open
    // (the window ending its session, say) must not find the page in the middle of a handler.
    QTimer::singleShot(0, m_host.Window(),
                       [this, values, bApnNotRead] { ApplyApnAndConfirm(values, bApnNotRead); });
}

void CModemController::ApplyApnAndConfirm(const APNSETTINGSSTRUCT& values, bool bApnNotRead) {
    QPointer<CNetworkPage> pNetwork = m_host.PageSet().Get<CNetworkPage>();
    if (!pNetwork)
        return;
    const CCommandStringApn::APPLYRESULTSTRUCT result = pNetwork->ApplyApn(values);
    const CCommandStringApn::CONFIRMATIONSTRUCT confirmation =
        CCommandStringApn::ConfirmationFor(result, bApnNotRead);
    if (!confirmation.bShow || m_bConfirmOpen)
        return;
    int nMode = CConfirmDialog::MODE_APN_FROM_MODEM;
    if (confirmation.nTextId == CCommandStringApn::IDS_APN_STRINGS_TOO_LONG)
        nMode = CConfirmDialog::MODE_APN_TOO_LONG;
    else if (confirmation.nTextId == CCommandStringApn::IDS_APN_STRINGS_ENTERED)
        nMode = CConfirmDialog::MODE_APN_ENTERED;
    CConfirmDialog dialog({{pNetwork->Caption(), pNetwork->IncludeFlag(), pNetwork}}, nMode, &m_pageOwner,
                          m_host.Window());
    m_bConfirmOpen = true;
    const int nAnswer = dialog.exec();
    m_bConfirmOpen = false;
    // The probe may have gone while the question was open.
    if (nAnswer != QDialog::Accepted || !pNetwork || pNetwork != m_host.PageSet().Get<CNetworkPage>())
        return;
    StartApnWrite();
}

void CModemController::StartApnWrite() {
    CNetworkPage* pNetwork = m_host.PageSet().Get<CNetworkPage>();
    const CSessionState& state = m_host.State();
    if (!pNetwork || !state.IsIdle() || !m_host.Service().Driver().SpeaksZelp2() || m_host.Flags().m_bAbort)
        return;
    // The strings reach the probe like any other write: only after the automatic backup.
    if (!m_host.BackUpBeforeWrite())
        return;
    WRITEREQUESTSTRUCT request;
    request.dwGroups = PROBECONFIG_NETWORK;
    request.bOvin = state.Plan().bOvin;
    pNetwork->Snapshot(request);
    m_bApnWriteRunning = true;
    m_host.SetCommandButtons(false);
    m_host.BeforeJob();
    m_host.Service().StartApnWrite(request);
    // Its time-out is the page's business too: a Cancel ends the write, not the connection.
    m_bOwnsWorker = true;
}

void CModemController::OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) {
    if (!m_bApnWriteRunning)
        return;
    m_bApnWriteRunning = false;
    StopWork(); // reaps the ended worker and clears the progress line
    CPageSet& pages = m_host.PageSet();
    // What the probe holds now; a read that failed leaves the rewritten strings to be written later.
    if (CNetworkPage* pNetwork = pages.Get<CNetworkPage>(); bRead && pNetwork) {
        pNetwork->LoadRecord(network);
        pNetwork->UpdateControls(true);       // what was read is what the probe holds: clean
        m_host.TookRead(PROBECONFIG_NETWORK); // and the next backup saves that
        m_host.ShowOutcome(QStringLiteral("The command strings were written and read back."));
    } else {
        m_host.ShowOutcome(QStringLiteral("The command strings did not reach the probe; they stay unsaved."));
    }
    if (m_host.State().IsConnected())
        m_host.Flags().m_bPeriodicCheck = true;
    CModemPage* pPage = Page();
    m_host.SetCommandButtons(!(pPage && pPage->IsBusy()));
    if (pPage) {
        m_host.Sheet().SetActivePage(pPage);
        pPage->RefreshButtons();
    }
}

void CModemController::ShutDown(std::function<void()> fnThen) {
    if (fnThen)
        m_afnAfterShutDown.push_back(std::move(fnThen));
    if (m_bShuttingDown)
        return; // the wait under way serves this call too
    CModemPage* pPage = Page();
    const bool bBusy = pPage && pPage->IsBusy();
    if (bBusy)
        pPage->ShutDown();
    if (!bBusy || !m_bOwnsWorker) {
        EndShutDown();
        return;
    }
    // The close or the cancel tells the probe; its worker's end (or the bound) goes on from here.
    m_bShuttingDown = true;
    const int nShutDown = ++m_nShutDown;
    QTimer::singleShot(kShutDownWaitMs, m_host.Window(), [this, nShutDown] {
        if (m_bShuttingDown && nShutDown == m_nShutDown)
            EndShutDown();
    });
}

void CModemController::EndShutDown() {
    m_bShuttingDown = false;
    for (const std::function<void()>& fnAfter : std::exchange(m_afnAfterShutDown, {}))
        fnAfter();
}

void CModemController::OnDisconnected() {
    m_bOwnsWorker = false;
    m_bApnWriteRunning = false;
}

bool CModemController::CloseSessionForShowPage() {
    CModemPage* pPage = Page();
    if (!pPage || !pPage->HasSession() || m_host.Sheet().GetActivePage() != pPage)
        return true;
    // The session is the user's work with the modem: it ends only when they say so.
    const QString text =
        pPage->Session()->IsApnSession()
            ? QStringLiteral("The APN session is still open. Showing another page ends it.\n"
                             "End the APN session and show the page?")
            : QStringLiteral("The modem session is still open. Showing another page ends it.\n"
                             "End the session and show the page?");
    if (CMessageBox::Show(m_host.Window(), text, m_host.Window()->windowTitle(),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                          QMessageBox::Question) != QMessageBox::Yes)
        return false;
    pPage->ShutDown();
    return true;
}

void CModemController::OnModemResponseText(const std::string& strText) {
    if (CModemPage* pPage = Page())
        pPage->OnModemResponseText(strText);
}

void CModemController::OnModemReceivedText(const std::string& strText) {
    if (CModemPage* pPage = Page())
        pPage->OnModemReceivedText(strText);
}

void CModemController::OnModemSessionFailed() {
    if (CModemPage* pPage = Page())
        pPage->OnModemSessionFailed();
}

void CModemController::OnUploadFinished(bool bTimedOut) {
    if (CModemPage* pPage = Page())
        pPage->OnUploadFinished(bTimedOut);
}

void CModemController::OnServerTestFinished(int nResult) {
    if (CModemPage* pPage = Page())
        pPage->OnServerTestFinished(nResult);
}

void CModemController::OnModemWorkerEnded(int nRun) {
    if (m_bShuttingDown && nRun == m_nRun)
        EndShutDown();
}
