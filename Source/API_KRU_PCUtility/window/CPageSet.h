#pragma once

// The pages of the settings sheet: the configuration page always, the others created for the
// connected probe as the page-set decision says and deleted at disconnect.

#include <QList>

#include "controller/CPageSetPlan.h"

class CPropertySheetBase;
class CPropertyPageBase;
class CPageOwner;
class CConfigurationPage;
class CSensorTestPage;
class CClockPage;
class CAnalogOPPage;
class CModbusPage;
class CLoggerPage;
class CKavriPage;
class CNetworkPage;
class CModemPage;
class CPowerPage;
class CTestPage;

class CPageSet {
public:
    CPageSet(CPropertySheetBase* pSheet, CPageOwner* pOwner);

    // Adds the optional pages in sheet order; pages that exist already are kept.
    void Create(const PAGESETPLANSTRUCT& plan);
    // Removes and deletes every page but the configuration page, from the last to the second.
    void RemoveOptional();
    QList<CPropertyPageBase*> Pages() const;

    CConfigurationPage* m_pConfigurationPage = nullptr;
    CSensorTestPage* m_pSensorTestPage = nullptr;
    CClockPage* m_pClockPage = nullptr;
    CAnalogOPPage* m_pAnalogOPPage = nullptr;
    CModbusPage* m_pModbusPage = nullptr;
    CLoggerPage* m_pLoggerPage = nullptr;
    CKavriPage* m_pKavriPage = nullptr;
    CNetworkPage* m_pNetworkPage = nullptr;
    CModemPage* m_pModemPage = nullptr;
    CPowerPage* m_pPowerPage = nullptr;
    CTestPage* m_pTestPage = nullptr;

private:
    template <typename T> void Ensure(T*& pPage, bool bWanted);
    CPropertySheetBase* m_pSheet;
    CPageOwner* m_pOwner;
};
