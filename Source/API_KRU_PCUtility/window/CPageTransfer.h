#pragma once

// Moves probe records between the settings pages and the workers: the read and write requests are
// taken from the pages on the window's thread before a worker starts, and the values a read brings
// back are handed to the pages they belong to.

#include <cstdint>

#include "controller/CBackupRestore.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/READREQUESTSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"

class CPageSet;
class CPropertyPageBase;
struct PAGESETPLANSTRUCT;
struct PROBEIDENTITYSTRUCT;
struct PROBECLASSSTRUCT;

class CPageTransfer {
public:
    // The EProbeConfigGroup of a page; PROBECONFIG_NONE for pages that hold no probe record.
    static std::uint32_t GroupOf(const CPageSet& pages, const CPropertyPageBase* pPage);

    // Tells the pages of a new connection what the probe supports and what its outputs are.
    static void ConfigurePages(const CPageSet& pages, const PROBEIDENTITYSTRUCT& identity,
                               const PAGESETPLANSTRUCT& plan, const PROBECLASSSTRUCT& probeClass,
                               bool bNoBatteryWarning);

    // The read of the included pages (and of the address when bAddressIncluded).
    static READREQUESTSTRUCT ReadRequest(const CPageSet& pages, const PROBEIDENTITYSTRUCT& identity,
                                         const PAGESETPLANSTRUCT& plan, bool bAddressIncluded);

    // The write of the included pages: their values, which of them changed, and the new address.
    // The pages have validated (the configuration and outputs pages prepared their write lists).
    static WRITEREQUESTSTRUCT WriteRequest(const CPageSet& pages, const PAGESETPLANSTRUCT& plan,
                                           std::uint16_t wNewAddress);

    // What the pages hold now, as a backup takes it: every existing page's values (present) and
    // what describes the probe.
    static BACKUPSOURCESTRUCT PageValues(const CPageSet& pages, const PROBEIDENTITYSTRUCT& identity,
                                         const PAGESETPLANSTRUCT& plan, const PROBECLASSSTRUCT& probeClass);

    // Hands a group of values read from the probe to its page.
    static void LoadGroup(const CPageSet& pages, std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values);
};
