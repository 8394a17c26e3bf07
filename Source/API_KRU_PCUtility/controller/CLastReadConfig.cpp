#include "controller/CLastReadConfig.h"

void CLastReadConfig::CopyGroups(BACKUPSOURCESTRUCT& to, const BACKUPSOURCESTRUCT& from,
                                 std::uint32_t dwGroups) {
    to.bTamlet = from.bTamlet;
    to.bDuonOrKavri = from.bDuonOrKavri;
    to.dwOutputType = from.dwOutputType;
    to.probe = from.probe;
    if (dwGroups & PROBECONFIG_SENSORS)
        to.aRows = from.aRows;
    if (dwGroups & PROBECONFIG_CLOCK) {
        to.values.clock = from.values.clock;
        to.bIntervalSupported = from.bIntervalSupported;
    }
    if (dwGroups & PROBECONFIG_OUTPUTS)
        to.values.outputs = from.values.outputs;
    if (dwGroups & PROBECONFIG_MODBUS)
        to.values.modbus = from.values.modbus;
    if (dwGroups & PROBECONFIG_LOGGER)
        to.values.logger = from.values.logger;
    if (dwGroups & PROBECONFIG_NETWORK)
        to.values.network = from.values.network;
    if (dwGroups & PROBECONFIG_INPUTS)
        to.values.inputs = from.values.inputs;
    if (dwGroups & PROBECONFIG_POWER)
        to.values.power = from.values.power;
}

void CLastReadConfig::TakeRead(const BACKUPSOURCESTRUCT& pages, std::uint32_t dwGroups) {
    // A group never read stays absent (bPresent false), so a backup never holds a page's defaults.
    CopyGroups(m_source, pages, dwGroups);
    m_bRead = true;
}
