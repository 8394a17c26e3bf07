#include "window/CPageSet.h"

#include "framework/CPropertySheetBase.h"
#include "pages/CAnalogOPPage.h"
#include "pages/CClockPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CKavriPage.h"
#include "pages/CLoggerPage.h"
#include "pages/CModbusPage.h"
#include "pages/CModemPage.h"
#include "pages/CNetworkPage.h"
#include "pages/CPowerPage.h"
#include "pages/CSensorTestPage.h"
#include "pages/CTestPage.h"

CPageSet::CPageSet(CPropertySheetBase* pSheet, CPageOwner* pOwner) : m_pSheet(pSheet), m_pOwner(pOwner) {
    m_pConfigurationPage = new CConfigurationPage;
    m_pConfigurationPage->SetOwner(m_pOwner);
    m_pSheet->AddPage(m_pConfigurationPage);
}

template <typename T> void CPageSet::Ensure(T*& pPage, bool bWanted) {
    if (!bWanted || pPage)
        return;
    pPage = new T;
    pPage->SetOwner(m_pOwner);
    m_pSheet->AddPage(pPage);
}

void CPageSet::Create(const PAGESETPLANSTRUCT& plan) {
    // Every connection gets a fresh sensor test page.
    if (m_pSensorTestPage) {
        m_pSheet->RemovePage(m_pSensorTestPage);
        delete m_pSensorTestPage;
        m_pSensorTestPage = nullptr;
    }
    Ensure(m_pSensorTestPage, true);
    Ensure(m_pClockPage, plan.bClock);
    Ensure(m_pAnalogOPPage, plan.bAnalogOutputs);
    Ensure(m_pModbusPage, plan.bModbus);
    Ensure(m_pLoggerPage, plan.bLogger);
    Ensure(m_pKavriPage, plan.bInputs);
    Ensure(m_pNetworkPage, plan.bNetwork);
    Ensure(m_pModemPage, plan.bModem);
    Ensure(m_pPowerPage, plan.bPower);
    Ensure(m_pTestPage, plan.bTest);
    m_pSheet->SetActivePage(0);
}

void CPageSet::RemoveOptional() {
    m_pSheet->SetActivePage(0);
    for (int i = m_pSheet->GetPageCount() - 1; i >= 1; --i) {
        CPropertyPageBase* pPage = m_pSheet->GetPage(i);
        m_pSheet->RemovePage(i);
        delete pPage;
    }
    m_pSensorTestPage = nullptr;
    m_pClockPage = nullptr;
    m_pAnalogOPPage = nullptr;
    m_pModbusPage = nullptr;
    m_pLoggerPage = nullptr;
    m_pKavriPage = nullptr;
    m_pNetworkPage = nullptr;
    m_pModemPage = nullptr;
    m_pPowerPage = nullptr;
    m_pTestPage = nullptr;
}

QList<CPropertyPageBase*> CPageSet::Pages() const {
    QList<CPropertyPageBase*> pages;
    for (int i = 0; i < m_pSheet->GetPageCount(); ++i)
        pages << m_pSheet->GetPage(i);
    return pages;
}
