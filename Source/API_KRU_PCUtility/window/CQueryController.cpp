#include "window/CQueryController.h"

#include <QWidget>
#include <utility>

#include "app/CStartupOptions.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "pages/CConfigurationPage.h"
#include "pages/CSensorTestPage.h"
#include "window/CPageSet.h"
#include "window/CSdi12Requests.h"
#include "window/CWorkflowController.h"
#include "window/CWorkflowHost.h"

CQueryController::CQueryController(CWorkflowHost& host, CWorkflowController& workflow)
    : m_host(host), m_workflow(workflow) {}

bool CQueryController::QueryRunning() const {
    return m_host.State().State() == ESessionState::Querying;
}

bool CQueryController::MayStartQuery() const {
    const CSessionState& state = m_host.State();
    return (state.IsIdle() || QueryRunning()) && !m_host.Flags().m_bAbort;
}

bool CQueryController::Begin(CPropertyPageBase* pTarget, bool bZelp2Only) {
    // An SDI-12 probe has no single raw reading to ask for: only its own queries run over SDI-12.
    if (!MayStartQuery() || (bZelp2Only && !m_host.Service().Driver().SpeaksZelp2())) {
        SendQueryEnded(pTarget);
        return false;
    }
    if (QueryRunning()) {
        // A new query replaces the running one: its worker is stopped first.
        m_host.JoinWorker();
        DropQueuedMessages();
        const QPointer<CPropertyPageBase> pOld = std::exchange(m_pQueryTarget, nullptr);
        // The page that asks again (e.g. right after its stop) keeps querying: nothing ended for it.
        if (pOld != pTarget)
            SendQueryEnded(pOld);
    }
    m_host.State().Request(ESessionState::Querying);
    // Read, write or detect would end the query half-way: the commands wait for its end.
    m_host.SetCommandButtons(false);
    return true;
}

void CQueryController::StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pTarget) {
    // Over SDI-12 the query also needs the sensors counted by kind and the column clicked.
    const SDI12QUERYREQUESTSTRUCT sdi12 = CSdi12Requests::QueryRequest(request, m_host.PageSet());
    if (sdi12.eTarget == EQueryTarget::ConfigurationPage && m_host.Service().Driver().IsTamlet() &&
        !m_host.Options().m_bProductionMode && MayStartQuery() &&
        !CSdi12Requests::ConfirmNormalisation(m_host.Window(), sdi12.bWater)) {
        SendQueryEnded(pTarget);
        return;
    }
    if (!Begin(pTarget))
        return;
    m_pQueryTarget = pTarget;
    // A live query needs the mouse for the stop button: no wait cursor.
    m_host.BeforeJob(false);
    m_host.Service().StartQuery(request, sdi12);
}

void CQueryController::StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pTarget) {
    if (!Begin(pTarget, true))
        return;
    m_pQueryTarget = pTarget;
    m_host.BeforeJob();
    m_host.Service().StartRawReading(byAddress);
}

void CQueryController::StopQuery() {
    if (QueryRunning())
        m_host.Service().StopQuery();
}

void CQueryController::DropQueuedMessages() {
    m_host.DropQueuedQueryReports();
}

void CQueryController::OnReplaced() {
    // The worker that replaces the query's must not start before the query's has ended.
    m_host.JoinWorker();
    EndQuery();
}

void CQueryController::EndQuery() {
    const QPointer<CPropertyPageBase> pTarget = std::exchange(m_pQueryTarget, nullptr);
    if (!pTarget)
        return;
    // Whatever the ended worker still had queued belongs to a query that no longer runs.
    DropQueuedMessages();
    SendQueryEnded(pTarget);
}

void CQueryController::AbortQueryOperation(int nOperation) {
    CPropertyPageBase* pPage = m_pQueryTarget;
    const CPageSet& pages = m_host.PageSet();
    switch (nOperation) {
    case 5:
    case 6:
    case 7:
    case 10:
        // The configuration page's raw counts also take and read readings: the page that asked
        // is the one that must hear it.
        if (!pPage)
            pPage = pages.Get<CSensorTestPage>();
        break;
    case 11:
        if (!pPage)
            pPage = pages.Get<CConfigurationPage>();
        break;
    default:
        return;
    }
    SendQueryEnded(pPage);
}

CProbeListener* CQueryController::Target() const {
    CPropertyPageBase* pTarget = m_pQueryTarget;
    const CPageSet& pages = m_host.PageSet();
    if (CConfigurationPage* pConfiguration = pages.Get<CConfigurationPage>();
        pTarget && pTarget == pConfiguration)
        return pConfiguration;
    if (CSensorTestPage* pTest = pages.Get<CSensorTestPage>(); pTarget && pTarget == pTest)
        return pTest;
    return nullptr;
}

void CQueryController::SendQueryEnded(CPropertyPageBase* pPage) {
    if (!pPage)
        return;
    const CPageSet& pages = m_host.PageSet();
    if (CConfigurationPage* pConfiguration = pages.Get<CConfigurationPage>(); pPage == pConfiguration)
        pConfiguration->OnRawReadingEnded();
    else if (CSensorTestPage* pTest = pages.Get<CSensorTestPage>(); pPage == pTest)
        pTest->OnSensorTestEnded();
}

void CQueryController::OnRawReading(int nAddress, int nCount) {
    if (CProbeListener* pTarget = Target())
        pTarget->OnRawReading(nAddress, nCount);
}

void CQueryController::OnSensorTestReading(int nAddress, float fValue) {
    if (CProbeListener* pTarget = Target())
        pTarget->OnSensorTestReading(nAddress, fValue);
}

void CQueryController::OnSensorTestTotal(float fTotal) {
    if (CProbeListener* pTarget = Target())
        pTarget->OnSensorTestTotal(fTotal);
}

void CQueryController::OnSensorTestEnded() {
    CProbeListener* pTarget = Target();
    OnQueryEnded();
    if (pTarget)
        pTarget->OnSensorTestEnded();
}

void CQueryController::OnRawReadingEnded() {
    CProbeListener* pTarget = Target();
    OnQueryEnded();
    if (pTarget)
        pTarget->OnRawReadingEnded();
}

void CQueryController::OnQueryEnded() {
    if (!QueryRunning())
        return;
    m_pQueryTarget = nullptr;
    m_host.StopWorker(false); // the worker's last word: it is about to return
    m_host.State().Request(ESessionState::Idle);
    m_host.SetCommandButtons(true);
}
