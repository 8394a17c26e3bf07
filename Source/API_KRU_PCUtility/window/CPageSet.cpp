/*
 * Keeps the settings sheet's pages in step with the connected probe. The constructor puts the
 * configuration page at index 0, and the other methods rely on that. Create walks a fixed table of
 * optional page classes: it reuses a page of the same class already on the sheet, replaces the
 * kinds marked fresh, and adds the ones the plan wants. RemoveOptional deletes everything after
 * index 0. The sheet is the only record of the pages: every lookup reads it again through Pages().
 */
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

namespace {
// An optional page: its class and the page-set decision's word on whether the probe gets it.
struct PAGEKINDSTRUCT {
    // Matched against each page's exact metaObject, so a subclass of the page class does not count
    // as present.
    const QMetaObject* pMeta;
    CPropertyPageBase* (*pfnCreate)();
    // A member of the plan, read through the pointer, so one table serves every flag.
    bool PAGESETPLANSTRUCT::*pbWanted;
    bool bFreshEachConnection; // replaced at every connection rather than kept
};

template <typename TPage>
constexpr PAGEKINDSTRUCT Kind(bool PAGESETPLANSTRUCT::*pbWanted, bool bFreshEachConnection = false) {
    return {&TPage::staticMetaObject, []() -> CPropertyPageBase* { return new TPage; }, pbWanted,
            bFreshEachConnection};
}

// The optional pages in sheet order, after the configuration page.
const PAGEKINDSTRUCT kOptionalPages[] = {
    Kind<CSensorTestPage>(&PAGESETPLANSTRUCT::bSensorTest, true),
    Kind<CClockPage>(&PAGESETPLANSTRUCT::bClock),
    Kind<CAnalogOPPage>(&PAGESETPLANSTRUCT::bAnalogOutputs),
    Kind<CModbusPage>(&PAGESETPLANSTRUCT::bModbus),
    Kind<CLoggerPage>(&PAGESETPLANSTRUCT::bLogger),
    Kind<CKavriPage>(&PAGESETPLANSTRUCT::bInputs),
    Kind<CNetworkPage>(&PAGESETPLANSTRUCT::bNetwork),
    Kind<CModemPage>(&PAGESETPLANSTRUCT::bModem),
    Kind<CPowerPage>(&PAGESETPLANSTRUCT::bPower),
    Kind<CTestPage>(&PAGESETPLANSTRUCT::bTest),
};
} // namespace

// Added before any optional page, so it stays at index 0, the index RemoveOptional skips and
// Create activates.
CPageSet::CPageSet(CPropertySheetBase* pSheet, CPageOwner* pOwner) : m_pSheet(pSheet), m_pOwner(pOwner) {
    auto* pConfiguration = new CConfigurationPage;
    pConfiguration->SetOwner(m_pOwner);
    m_pSheet->AddPage(pConfiguration);
}

void CPageSet::Create(const PAGESETPLANSTRUCT& plan) {
    for (const PAGEKINDSTRUCT& kind : kOptionalPages) {
        CPropertyPageBase* pPage = nullptr;
        // Pages() is read again for each kind, so pages replaced earlier in the loop are already
        // seen.
        for (CPropertyPageBase* pExisting : Pages())
            if (pExisting->metaObject() == kind.pMeta)
                pPage = pExisting;
        // A fresh page is deleted even when the plan no longer wants it; it is created again only
        // if the plan does.
        if (pPage && kind.bFreshEachConnection) {
            m_pSheet->RemovePage(pPage);
            delete pPage;
            pPage = nullptr;
        }
        // A page that is kept stays even if the plan now says no; only RemoveOptional removes it.
        if (pPage || !(plan.*kind.pbWanted))
            continue;
        pPage = kind.pfnCreate();
        pPage->SetOwner(m_pOwner);
        // Appended at the end: if Clock is kept and Modbus is new, Modbus follows every kept page.
        m_pSheet->AddPage(pPage);
    }
    m_pSheet->SetActivePage(0);
}

void CPageSet::RemoveOptional() {
    m_pSheet->SetActivePage(0);
    // Runs backwards, so each removal leaves the lower indices unchanged; index 0 is never
    // touched.
    for (int i = m_pSheet->GetPageCount() - 1; i >= 1; --i) {
        CPropertyPageBase* pPage = m_pSheet->GetPage(i);
        // Taken off the sheet before it is deleted, so the sheet never holds a deleted page.
        m_pSheet->RemovePage(i);
        delete pPage;
    }
}

QList<CPropertyPageBase*> CPageSet::Pages() const {
    QList<CPropertyPageBase*> pages;
    for (int i = 0; i < m_pSheet->GetPageCount(); ++i)
        pages << m_pSheet->GetPage(i);
    return pages;
}

std::vector<CGroupPage*> CPageSet::GroupPages() const {
    std::vector<CGroupPage*> groupPages;
    for (CPropertyPageBase* pPage : Pages())
        if (auto* pGroupPage = dynamic_cast<CGroupPage*>(pPage))
            groupPages.push_back(pGroupPage);
    return groupPages;
}

// The first group page in sheet order that holds the group.
CGroupPage* CPageSet::GroupPage(std::uint32_t dwGroup) const {
    for (CGroupPage* pPage : GroupPages())
        if (pPage->Group() == dwGroup)
            return pPage;
    return nullptr;
}

std::uint32_t CPageSet::GroupOf(const CPropertyPageBase* pPage) {
    const auto* pGroupPage = dynamic_cast<const CGroupPage*>(pPage);
    // A page that is not a CGroupPage reports PROBECONFIG_NONE.
    return pGroupPage ? std::uint32_t{pGroupPage->Group()} : std::uint32_t{PROBECONFIG_NONE};
}
