#include "controller/ui/CQueryController.h"

#include <QCoreApplication>
#include <utility>

#include "controller/CProbeSession.h"
#include "controller/CProbeWorkflows.h"
#include "controller/EWindowMessage.h"
#include "controller/ui/CMainDlg.h"
#include "controller/ui/CPageSet.h"
#include "controller/ui/CWindowEvent.h"
#include "controller/ui/CWorkflowController.h"
#include "pages/CConfigurationPage.h"
#include "pages/CSensorTestPage.h"

namespace {
constexpr unsigned kQueryMessages[] = {WM_CONFIG_RAW_READING, WM_SENSORTEST_READING, WM_SENSORTEST_TOTAL,
                                       WM_SENSORTEST_ABORTED, WM_CONFIG_RAW_ABORTED};
} // namespace

CQueryController::CQueryController(CMainDlg& dlg, CWorkflowController& workflow)
    : m_dlg(dlg), m_workflow(workflow) {}

bool CQueryController::MayStartQuery() const {
    return m_dlg.m_bConnected && !m_dlg.m_bConnecting && !m_dlg.m_bBaudChangeInProgress &&
           !m_dlg.m_flags.m_bAbort && m_workflow.Running() == CWorkflowController::WORKFLOW_NONE;
}

bool CQueryController::Begin(CPropertyPageBase* pTarget) {
    // SDI-12 probes are measured by their own workflow; without it the query ends at once.
    if (!MayStartQuery() || m_dlg.m_identity.bSdi12) {
        SendQueryEnded(pTarget);
        return false;
    }
    TakeOverQuery(pTarget);
    // Read, write or detect would end the query half-way: the commands wait for its end.
    m_dlg.SetCommandButtons(false);
    return true;
}

void CQueryController::StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pTarget) {
    if (!Begin(pTarget))
        return;
    // A live query needs the mouse for the stop button: no wait cursor.
    CProbeWorkflows& workflows = m_workflow.Workflows();
    m_dlg.StartWorker([&workflows, request] { workflows.QueryWorker(request); }, false);
    m_pQueryTarget = pTarget;
    m_bQueryRunning = true;
}

void CQueryController::StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pTarget) {
    if (!Begin(pTarget))
        return;
    CProbeWorkflows& workflows = m_workflow.Workflows();
    m_dlg.StartWorker([&workflows, byAddress] { workflows.RawReadingWorker(byAddress); });
    m_pQueryTarget = pTarget;
    m_bQueryRunning = true;
}

void CQueryController::StopQuery() {
    if (!m_bQueryRunning)
        return;
    if (m_dlg.m_flags.m_bTimeoutLatch) {
        // Waiting for an unanswered operation: there is no cycle to finish.
        m_dlg.m_flags.m_bRun = false;
        m_dlg.m_pSession->Wake();
        return;
    }
    m_dlg.m_flags.m_bStopRequest = true;
}

void CQueryController::DropQueuedMessages() {
    for (unsigned nId : kQueryMessages)
        QCoreApplication::removePostedEvents(&m_dlg, static_cast<int>(nId));
}

void CQueryController::EndQuery() {
    if (!m_bQueryRunning)
        return;
    m_bQueryRunning = false;
    const QPointer<CPropertyPageBase> pTarget = std::exchange(m_pQueryTarget, nullptr);
    // Whatever the ended worker still had queued belongs to a query that no longer runs.
    DropQueuedMessages();
    SendQueryEnded(pTarget);
}

void CQueryController::TakeOverQuery(CPropertyPageBase* pNewTarget) {
    if (!m_bQueryRunning)
        return;
    m_dlg.m_worker.Stop(false);
    if (m_pQueryTarget == pNewTarget) {
        // The page asks again (e.g. right after its stop): it keeps querying, nothing ended for it.
        m_bQueryRunning = false;
        m_pQueryTarget = nullptr;
        DropQueuedMessages();
        return;
    }
    EndQuery();
}

void CQueryController::AbortQueryOperation(int nOperation) {
    CPropertyPageBase* pPage = m_pQueryTarget;
    const CPageSet& pages = *m_dlg.m_pPages;
    switch (nOperation) {
    case 5:
    case 6:
    case 7:
    case 10:
        // The configuration page's raw counts also take and read readings: the page that asked
        // is the one that must hear it.
        if (!pPage)
            pPage = pages.m_pSensorTestPage;
        break;
    case 11:
        if (!pPage)
            pPage = pages.m_pConfigurationPage;
        break;
    default:
        return;
    }
    SendQueryEnded(pPage);
}

void CQueryController::SendQueryEnded(CPropertyPageBase* pPage) {
    if (!pPage)
        return;
    if (pPage == m_dlg.m_pPages->m_pConfigurationPage)
        pPage->OnWorkerMessage(CWindowEvent(WM_CONFIG_RAW_ABORTED, 1));
    else
        pPage->OnWorkerMessage(CWindowEvent(WM_SENSORTEST_ABORTED));
}

bool CQueryController::HandleMessage(const CWindowEvent& event) {
    switch (event.Id()) {
    case WM_CONFIG_RAW_READING:
    case WM_SENSORTEST_READING:
    case WM_SENSORTEST_TOTAL:
    case WM_SENSORTEST_ABORTED:
    case WM_CONFIG_RAW_ABORTED:
        OnQueryMessage(event);
        return true;
    default:
        return false;
    }
}

void CQueryController::OnQueryMessage(const CWindowEvent& event) {
    const QPointer<CPropertyPageBase> pTarget = m_pQueryTarget;
    const bool bEnded = event.Id() == WM_SENSORTEST_ABORTED || event.Id() == WM_CONFIG_RAW_ABORTED;
    if (bEnded && m_bQueryRunning) {
        m_bQueryRunning = false;
        m_pQueryTarget = nullptr;
        m_dlg.StopWorker(false); // the worker's last word: it is about to return
        m_dlg.SetCommandButtons(true);
    }
    if (pTarget)
        pTarget->OnWorkerMessage(event);
}
