/*
 * Static helpers that fan one action out to the pages of a CPageSet, mostly through GroupPages()
 * in sheet order. ConfigurePages builds one connection record and gives it to every group page. It
 * also gives the driver to the sensor test page. WriteRequest uses IncludedGroups to decide which
 * pages snapshot their values into the request. LoadGroup, PageValues and TakeFile pass the same
 * input to each group page in turn, and each page decides what to take from it.
 */
#include "window/CPageTransfer.h"

#include "controller/CPageSetPlan.h"
#include "controller/CProbeDriver.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "model/PROBECLASSSTRUCT.h"
#include "pages/CGroupPage.h"
#include "pages/CSensorTestPage.h"
#include "window/CPageSet.h"

void CPageTransfer::ConfigurePages(const CPageSet& pages, const PROBEIDENTITYSTRUCT& identity,
                                   const PAGESETPLANSTRUCT& plan, const PROBECLASSSTRUCT& probeClass,
                                   bool bNoBatteryWarning) {
    // The driver is chosen from the probe's identity; the record keeps only its address.
    const CProbeDriver& driver = CProbeDriver::For(identity);
    PAGECONNECTIONSTRUCT connection;
    connection.pDriver = &driver;
    connection.dwCapabilities = identity.dwCapabilities;
    connection.plan = plan;
    connection.outputKind = OUTPUTKINDSTRUCT::FromClass(probeClass);
    connection.bNoBatteryWarning = bNoBatteryWarning;
    // Every group page is configured, whether or not it is included.
    for (CGroupPage* pPage : pages.GroupPages())
        pPage->Configure(connection);
    // The sensor test page gets the driver through its own call, and only while the probe has that
    // page.
    if (CSensorTestPage* pTest = pages.Get<CSensorTestPage>())
        pTest->SetDriver(driver);
}

std::uint32_t CPageTransfer::IncludedGroups(const CPageSet& pages) {
    // Starts from PROBECONFIG_NONE and ORs in each included page's group bit. For example,
    // included pages with bits 0x2 and 0x8 give 0xA.
    std::uint32_t dwGroups = PROBECONFIG_NONE;
    for (const CGroupPage* pPage : pages.GroupPages())
        if (pPage->Page().IsIncluded())
            dwGroups |= pPage->Group();
    return dwGroups;
}

WRITEREQUESTSTRUCT CPageTransfer::WriteRequest(const CPageSet& pages, const PAGESETPLANSTRUCT& plan,
                                               std::uint16_t wNewAddress) {
    WRITEREQUESTSTRUCT request;
    request.wNewAddress = wNewAddress;
    request.bOvin = plan.bOvin;
    // The worker sees one flag for both plans.
    request.bDuonOrKavri = plan.bDuon || plan.bKavri;
    // Records whether the inputs page exists, whether or not it is included.
    request.bHasInputsPage = pages.GroupPage(PROBECONFIG_INPUTS) != nullptr;
    request.dwGroups = IncludedGroups(pages);
    // Only pages whose group the request includes write their values into it.
    for (const CGroupPage* pPage : pages.GroupPages())
        if (request.Includes(pPage->Group()))
            pPage->Snapshot(request);
    return request;
}

void CPageTransfer::LoadGroup(const CPageSet& pages, std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    // The address belongs to the window; every other group goes to the pages that follow it.
    for (CGroupPage* pPage : pages.GroupPages())
        pPage->OnGroupRead(dwGroup, values);
}

PROBECONFIGSTRUCT CPageTransfer::PageValues(const CPageSet& pages) {
    PROBECONFIGSTRUCT values;
    // The pages fill one record in sheet order; each adds its own part.
    for (const CGroupPage* pPage : pages.GroupPages())
        pPage->PutValues(values);
    return values;
}

void CPageTransfer::TakeFile(const CPageSet& pages, const CONFIGFILESTRUCT& file) {
    for (CGroupPage* pPage : pages.GroupPages())
        pPage->TakeFile(file);
}
