#include "window/CPageWorkerController.h"

#include "controller/CControllerFlags.h"
#include "controller/CLiveValuesWorker.h"
#include "controller/CProbeSession.h"
#include "controller/CSessionState.h"
#include "controller/CTestMessageWorker.h"
#include "pages/CKavriPage.h"
#include "pages/CPowerPage.h"
#include "pages/CTestPage.h"
#include "window/CPageSet.h"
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

void CPageWorkerController::OnTestDataSent(const TESTRESULTSTRUCT& result) {
    // A workflow that started meanwhile replaced the request's worker: the worker now running is
    // that workflow's and stays.
    if (m_bTestRunning && m_host.State().IsIdle())
        m_host.StopWorker(false);
    m_bTestRunning = false;
    CTestPage* pPage = m_host.PageSet().m_pTestPage;
    if (m_pTestTarget && m_pTestTarget == pPage)
        pPage->OnTestDataSent(result);
    m_pTestTarget = nullptr;
}

void CPageWorkerController::OnPowerValues(const POWERLIVESTRUCT& values) {
    if (CPowerPage* pPage = m_host.PageSet().m_pPowerPage)
        pPage->OnPowerValues(values);
}

void CPageWorkerController::OnInputValues(const INPUTLIVESTRUCT& values) {
    if (CKavriPage* pPage = m_host.PageSet().m_pKavriPage)
        pPage->OnInputValues(values);
}
