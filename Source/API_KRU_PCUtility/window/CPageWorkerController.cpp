/*
 * Starts the page-related workers through the host's service and routes their reports back to
 * pages. Each report looks up its page again through the page set, so a probe without that page
 * drops the report. The test request's page is held in a QPointer, which becomes null if the page
 * is deleted before the answer comes. m_bTestRunning is true from StartTest until OnTestDataSent.
 */
#include "window/CPageWorkerController.h"

#include "controller/CControllerFlags.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "pages/CKavriPage.h"
#include "pages/CPowerPage.h"
#include "pages/CTestPage.h"
#include "window/CPageSet.h"
#include "window/CWorkflowHost.h"

CPageWorkerController::CPageWorkerController(CWorkflowHost& host) : m_host(host) {}

CPageWorkerController::~CPageWorkerController() = default;

namespace {

// Which live values the periodic check should fetch.
struct LIVEPAGESSTRUCT {
    bool bPower = false;
    bool bBatterySolar = false;
    bool bInputs = false;
};

// The live values the pages on screen show.
LIVEPAGESSTRUCT VisibleLivePages(const CPageSet& pages) {
    LIVEPAGESSTRUCT live;
    const CPowerPage* pPower = pages.Get<CPowerPage>();
    // Power values are fetched only for an existing power page that has supply logging on and is
    // visible.
    live.bPower = pPower && pPower->Options().bSupplyLogging && pPower->isVisible();
    // Battery and solar values come only with the power values.
    live.bBatterySolar = live.bPower && pPower->Options().bBatterySolar;
    const CKavriPage* pInputs = pages.Get<CKavriPage>();
    // Input values are fetched only while the inputs page exists and is visible.
    live.bInputs = pInputs && pInputs->isVisible();
    return live;
}

} // namespace

void CPageWorkerController::StartPeriodicCheck() {
    // Visibility is sampled once here; a page shown later is not refreshed until the check is
    // started again.
    const LIVEPAGESSTRUCT live = VisibleLivePages(m_host.PageSet());
    m_host.Service().StartPeriodicCheck(live.bPower, live.bBatterySolar, live.bInputs);
}

bool CPageWorkerController::StartTest(const std::vector<std::uint8_t>& abyPayload,
                                      const std::string& strCommand, CPropertyPageBase* pPage) {
    // The driver decides which of the two arguments must be non-empty.
    const bool bText = m_host.Service().Driver().SendsCommandText();
    if (!m_host.State().IsIdle() || m_host.Flags().m_bAbort ||
        (bText ? strCommand.empty() : abyPayload.empty()))
        return false;
    // The target and the running flag are set before the worker starts, so its report finds them.
    m_pTestTarget = pPage;
    m_bTestRunning = true;
    m_host.BeforeJob(false);
    m_host.Service().StartTestMessage(abyPayload, strCommand);
    return true;
}

void CPageWorkerController::OnTestDataSent(const TESTRESULTSTRUCT& result) {
    // A workflow that started meanwhile replaced the request's worker: the worker now running is
    // that workflow's and stays.
    if (m_bTestRunning && m_host.State().IsIdle())
        m_host.StopWorker(false);
    m_bTestRunning = false;
    CTestPage* pPage = m_host.PageSet().Get<CTestPage>();
    // The answer goes only to a page that still exists and is still the test page.
    if (m_pTestTarget && m_pTestTarget == pPage)
        pPage->OnTestDataSent(result);
    m_pTestTarget = nullptr;
}

void CPageWorkerController::OnPowerValues(const POWERLIVESTRUCT& values) {
    // Dropped when the probe has no power page.
    if (CPowerPage* pPage = m_host.PageSet().Get<CPowerPage>())
        pPage->OnPowerValues(values);
}

void CPageWorkerController::OnInputValues(const INPUTLIVESTRUCT& values) {
    // Dropped when the probe has no inputs page.
    if (CKavriPage* pPage = m_host.PageSet().Get<CKavriPage>())
        pPage->OnInputValues(values);
}
