#include "window/CClockController.h"

#include <QTimer>
#include <QWidget>

#include "controller/CControllerFlags.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CClockPage.h"
#include "window/CPageSet.h"
#include "window/CWorkflowHost.h"

CClockController::CClockController(CWorkflowHost& host) : m_host(host) {}

CClockController::~CClockController() = default;

bool CClockController::Running() const {
    return m_bRunning && m_host.State().State() == ESessionState::Querying;
}

void CClockController::Start(CPropertyPageBase* pPage) {
    CClockPage* pClock = m_host.PageSet().Get<CClockPage>();
    if (!pClock || pPage != pClock || !pClock->ClockSupported() || Running())
        return;
    CSessionState& state = m_host.State();
    if (!state.IsIdle() || !m_host.Service().Driver().SpeaksZelp2() || m_host.Flags().m_bAbort)
        return;
    if (!state.Request(ESessionState::Querying))
        return;
    m_bRunning = true;
    m_bResumeAfter = false;
    // The command buttons stay enabled: a read or a write simply replaces the running clock.
    m_host.BeforeJob(false);
    m_host.Service().StartClockRefresh(++m_nRun);
}

void CClockController::Stop() {
    m_bResumeAfter = false;
    if (!Running()) {
        m_bRunning = false;
        return;
    }
    m_bRunning = false;
    m_host.StopWorker(false);
    m_host.State().Request(ESessionState::Idle);
}

void CClockController::OnStateChanged(ESessionState eOld, ESessionState eNew) {
    if (m_bRunning && eOld == ESessionState::Querying && eNew != ESessionState::Querying) {
        m_bRunning = false;
        m_bResumeAfter = eNew != ESessionState::Idle && eNew != ESessionState::Disconnecting &&
                         eNew != ESessionState::NotConnected;
        return;
    }
    if (eNew == ESessionState::NotConnected || eNew == ESessionState::Disconnecting) {
        m_bResumeAfter = false;
        return;
    }
    if (eNew == ESessionState::Idle && m_bResumeAfter) {
        m_bResumeAfter = false;
        // The workflow that ends here still has its worker to stop and its results to show.
        QTimer::singleShot(0, m_host.Window(), [this] { Resume(); });
    }
}

void CClockController::Resume() {
    CClockPage* pClock = m_host.PageSet().Get<CClockPage>();
    if (!pClock || m_host.Sheet().GetActivePage() != pClock)
        return;
    if (m_host.State().IsWorkflowRunning()) {
        m_bResumeAfter = true; // another workflow followed at once; the clock waits for its end
        return;
    }
    Start(pClock);
}

void CClockController::OnClockRead(const ZELP2DATETIMESTRUCT& dateTime) {
    if (CClockPage* pClock = m_host.PageSet().Get<CClockPage>())
        pClock->OnClockReading(dateTime);
}

void CClockController::OnClockRefreshEnded(int nRun) {
    // Ended by itself (a failed operation, a stop request): it stays off until the page is shown
    // again, so a probe that stopped answering is not asked over and over.
    if (Running() && nRun == m_nRun) {
        m_bRunning = false;
        m_host.StopWorker(false);
        m_host.State().Request(ESessionState::Idle);
    }
}

void CClockController::OnClockSet(bool bSet) {
    if (CClockPage* pClock = m_host.PageSet().Get<CClockPage>())
        pClock->OnClockSet(bSet);
}

void CClockController::OnIntervalSet(bool bSet) {
    if (CClockPage* pClock = m_host.PageSet().Get<CClockPage>())
        pClock->OnIntervalSet(bSet);
}
