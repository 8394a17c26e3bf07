#include "window/CPageWorkerController.h"

#include "controller/CControllerFlags.h"
#include "controller/CLiveValuesWorker.h"
#include "controller/CProbeSession.h"
#include "controller/CSessionState.h"
#include "controller/CTestMessageWorker.h"
#include "controller/EWindowMessage.h"
#include "pages/CKavriPage.h"
#include "pages/CPowerPage.h"
#include "window/CPageSet.h"
#include "window/CWindowEvent.h"
#include "window/CWorkflowHost.h"

CPageWorkerController::CPageWorkerController(CWorkflowHost& host)
    : m_host(host), m_pLive(std::make_unique<CLiveValuesWorker>(host.Session())),
      m_pTest(std::make_unique<CTestMessageWorker>(host.Session())) {}

CPageWorkerController::~CPageWorkerController() = default;

std::function<void()> CPageWorkerController::LiveRefresh() {
    const CPageSet& pages = m_host.PageSet();
    const CPowerPage* pPower = pages.m_pPowerPage;
    const bool bPower = pPower && pPower->Options().bSupplyLogging && pPower->isVisible();
    const bool bBatterySolar = bPower && pPower->Options().bBatterySolar;
    const bool bInputs = pages.m_pKavriPage && pages.m_pKavriPage->isVisible();
    if (!bPower && !bInputs)
        return {};
    CLiveValuesWorker* pLive = m_pLive.get();
    return [pLive, bPower, bBatterySolar, bInputs] {
        if (bPower)
            pLive->RefreshPower(bBatterySolar);
        if (bInputs)
            pLive->RefreshInputs();
    };
}

bool CPageWorkerController::StartTest(const std::vector<std::uint8_t>& abyPayload,
                                      const std::string& strCommand, CPropertyPageBase* pPage) {
    const bool bSdi12 = m_host.State().Identity().bSdi12;
    if (!m_host.State().IsIdle() || m_host.Flags().m_bAbort ||
        (bSdi12 ? strCommand.empty() : abyPayload.empty()))
        return false;
    m_pTestTarget = pPage;
    m_bTestRunning = true;
    CTestMessageWorker* pTest = m_pTest.get();
    if (bSdi12)
        m_host.StartWorker([pTest, strCommand] { pTest->SendSdi12(strCommand); }, false);
    else
        m_host.StartWorker([pTest, abyPayload] { pTest->SendZelp2(abyPayload); }, false);
    return true;
}

void CPageWorkerController::OnTestDone(const CWindowEvent& event) {
    // A workflow that started meanwhile replaced the request's worker: the worker now running is
    // that workflow's and stays.
    if (m_bTestRunning && m_host.State().IsIdle())
        m_host.StopWorker(false);
    m_bTestRunning = false;
    if (CPropertyPageBase* pPage = m_pTestTarget)
        pPage->OnWorkerMessage(event);
    m_pTestTarget = nullptr;
}

bool CPageWorkerController::HandleMessage(const CWindowEvent& event) {
    const CPageSet& pages = m_host.PageSet();
    switch (event.Id()) {
    case WM_POWER_VALUES_READ:
        if (pages.m_pPowerPage)
            pages.m_pPowerPage->OnWorkerMessage(event);
        return true;
    case WM_INPUT_VALUES_READ:
        if (pages.m_pKavriPage)
            pages.m_pKavriPage->OnWorkerMessage(event);
        return true;
    case WM_TEST_DATA_SENT:
        OnTestDone(event);
        return true;
    default:
        return false;
    }
}
