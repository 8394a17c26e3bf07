/*
 * Builds the profile of a probe: the name map classifies it, then CPageSetPlan decides its pages.
 * Groups turns the plan into group bits through the PROBECONFIG_GROUPS table. ReadRequest and
 * BackupSource both start from those bits, so a read and a backup cover the same groups of the
 * same probe.
 */
#include "controller/CProbeConfigPlan.h"

#include "controller/ProbeConfigGroups.h"
#include "model/CMapParser.h"
#include "model/CProbeClassifier.h"

bool PROBEPROFILESTRUCT::CharacterAddress() const {
    // True either when the family is reached over SDI-12 or when the probe's own interface class
    // is SDI-12.
    return Driver().CharacterAddress() || probeClass.nInterfaceClass == INTERFACE_SDI12;
}

bool PROBEPROFILESTRUCT::HasGroup(EProbeConfigGroup eGroup) const {
    // Recomputed from the plan on every call; nothing is cached.
    return (CProbeConfigPlan::Groups(*this) & eGroup) != 0;
}

PROBEPROFILESTRUCT CProbeConfigPlan::Describe(const PROBEIDENTITYSTRUCT& identity, CMapParser* pNameMap,
                                              bool bTestPage) {
    PROBEPROFILESTRUCT profile;
    profile.identity = identity;
    PAGESETINPUTSTRUCT input;
    input.strIdentification = identity.strIdentification;
    input.dwCapabilities = identity.dwCapabilities;
    // Taken from the driver alone; Decide also sets the 1-character width for an SDI-12 interface
    // class.
    input.bCharacterAddress = profile.Driver().CharacterAddress();
    input.bTestPageOption = bTestPage;
    // Classification may replace the type text by the display name; the family is read from that.
    if (pNameMap != nullptr)
        input.bAnalogOutputProbe =
            CProbeClassifier::Classify(*pNameMap, input.strIdentification, profile.probeClass);
    profile.strDisplayName = input.strIdentification;
    // Copied only after Classify has filled profile.probeClass.
    input.probeClass = profile.probeClass;
    profile.plan = CPageSetPlan::Decide(input);
    return profile;
}

PROBEPROFILESTRUCT CProbeConfigPlan::Describe(const PROBEIDENTITYSTRUCT& identity,
                                              const std::string& strNameMapFile, bool bTestPage) {
    CMapParser nameMap;
    // The map is local: the pointer passed on is used only during the inner Describe call.
    const int nLoad = nameMap.Load(strNameMapFile);
    PROBEPROFILESTRUCT profile = Describe(identity, nLoad == MAP_LOAD_OK ? &nameMap : nullptr, bTestPage);
    if (nLoad != MAP_LOAD_OK)
        profile.strNameMapError = CMapParser::LoadErrorText(nLoad, nameMap);
    return profile;
}

std::optional<std::string> CProbeConfigPlan::DisplayNameOfType(const std::string& strTypeText,
                                                               const std::string& strNameMapFile) {
    CMapParser nameMap;
    if (nameMap.Load(strNameMapFile) != MAP_LOAD_OK)
        return std::nullopt;
    std::string strName = strTypeText;
    PROBECLASSSTRUCT probeClass;
    // The return value is ignored here; only bMatched decides whether a name is given back.
    CProbeClassifier::Classify(nameMap, strName, probeClass);
    if (!probeClass.bMatched)
        return std::nullopt;
    return strName;
}

std::uint32_t CProbeConfigPlan::Groups(const PROBEPROFILESTRUCT& profile) {
    const PAGESETPLANSTRUCT& plan = profile.plan;
    std::uint32_t dwGroups = PROBECONFIG_NONE;
    // An entry with no page pointer is always included; otherwise the member pointer reads that
    // page's flag from the plan.
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS)
        if (group.pbPage == nullptr || plan.*group.pbPage)
            dwGroups |= group.eGroup;
    return dwGroups;
}

READREQUESTSTRUCT CProbeConfigPlan::ReadRequest(const PROBEPROFILESTRUCT& profile, std::uint32_t dwWanted) {
    READREQUESTSTRUCT request;
    // With the default of all bits set, this is exactly the probe's groups.
    request.dwGroups = Groups(profile) & dwWanted;
    const std::uint32_t dwCaps = profile.identity.dwCapabilities;
    request.bProbeSupplyOption = (dwCaps & CAP_VOLTAGE_1) != 0;
    request.bTelemetryOption = (dwCaps & CAP_VOLTAGE_3) != 0;
    request.bBatterySolar = profile.plan.bKavri;
    request.bHasInputsPage = profile.plan.bInputs;
    request.bDuonOrKavri = profile.plan.bDuon || profile.plan.bKavri;
    return request;
}

BACKUPSOURCESTRUCT CProbeConfigPlan::BackupSource(const PROBEPROFILESTRUCT& profile,
                                                  const PROBECONFIGSTRUCT& values) {
    BACKUPSOURCESTRUCT source;
    const std::uint32_t dwGroups = Groups(profile);
    // Sensor rows are taken whole from the values, whatever the group bits say.
    source.aRows = values.sensors.aSensors;
    source.bTamlet = profile.Driver().TwoNumberTemperatureEquation();
    source.bDuonOrKavri = profile.plan.bDuon || profile.plan.bKavri;
    source.dwOutputType = profile.probeClass.dwOutputType;
    source.probe.nAddress = profile.identity.wAddress;
    source.probe.strSerial = profile.identity.strSerialNumber;
    // Only the groups of pages the probe has, and only as far as they were read.
    PROBECONFIGSTRUCT& taken = source.values;
    // The sensors travel as rows and the address as the probe's identity, both above.
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS)
        if ((dwGroups & group.eGroup) != 0 && group.eGroup != PROBECONFIG_SENSORS &&
            group.eGroup != PROBECONFIG_ADDRESS && group.Present(values))
            group.Copy(values, taken);
    // An interval never read would be saved as 0, which no probe takes back.
    if (taken.clock.bPresent)
        source.bIntervalSupported = profile.plan.bIntervalSupported && values.clock.bIntervalRead;
    return source;
}
