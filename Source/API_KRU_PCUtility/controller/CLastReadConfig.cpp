#include "controller/CLastReadConfig.h"

#include "controller/ProbeConfigGroups.h"

void CLastReadConfig::CopyGroups(BACKUPSOURCESTRUCT& to, const BACKUPSOURCESTRUCT& from,
                                 std::uint32_t dwGroups) {
    to.bTamlet = from.bTamlet;
    to.bDuonOrKavri = from.bDuonOrKavri;
    to.dwOutputType = from.dwOutputType;
    to.probe = from.probe;
    if (dwGroups & PROBECONFIG_SENSORS)
        to.aRows = from.aRows;
    if (dwGroups & PROBECONFIG_CLOCK)
        to.bIntervalSupported = from.bIntervalSupported;
    // The sensors travel as rows and the address as the probe's identity, both above.
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS)
        if ((dwGroups & group.eGroup) != 0 && group.eGroup != PROBECONFIG_SENSORS &&
            group.eGroup != PROBECONFIG_ADDRESS)
            group.Copy(from.values, to.values);
}

void CLastReadConfig::TakeRead(const BACKUPSOURCESTRUCT& pages, std::uint32_t dwGroups) {
    // A group never read stays absent (bPresent false), so a backup never holds a page's defaults.
    CopyGroups(m_source, pages, dwGroups);
    m_bRead = true;
}
