#pragma once

// One descriptor per settings group: its record in PROBECONFIGSTRUCT, its configuration file section
// (whose fields model/ConfigFields.h describes) and its page. The steps that read and write a group
// are the worker's (CProbeWorkflows), keyed by the same EProbeConfigGroup. Code that treats
// every group alike (copying a group, naming its page, finding the group a file section belongs
// to) walks this table instead of spelling the groups out.

#include "controller/CPageSetPlan.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "model/CConfigDiff.h"
#include "model/CONFIGFILESTRUCT.h"
#include "model/ConfigFileLayout.h"

#include <array>

struct PROBECONFIGGROUPSTRUCT {
    EProbeConfigGroup eGroup;
    // The file section the group's settings are saved in; the power page also keeps its logging
    // flags on the inputs' line. The page's name is the section's (CConfigDiff::PageName).
    ESection eSection;
    // The page-set plan's flag for the group's page; nullptr for the pages every probe has.
    bool PAGESETPLANSTRUCT::*pbPage;
    void (*Copy)(const PROBECONFIGSTRUCT& from, PROBECONFIGSTRUCT& to);
    bool (*Present)(const PROBECONFIGSTRUCT& values);
    void (*MarkPresent)(PROBECONFIGSTRUCT& values);
    // Puts the group's settings record into a configuration file's; nullptr for a group whose file
    // record follows rules of its own (the sensor order, the probe's output kind, the power page's
    // probe-family thresholds, the interval only where the probe has one).
    void (*ToFile)(const PROBECONFIGSTRUCT& values, CONFIGFILESTRUCT& file);

    // The name of the group's page ("Configuration", "Modbus", ...).
    const char* Page() const { return CConfigDiff::PageName(eSection); }
};

namespace ProbeConfigGroupDetail {
template <auto pGroup> void Copy(const PROBECONFIGSTRUCT& from, PROBECONFIGSTRUCT& to) {
    to.*pGroup = from.*pGroup;
}
template <auto pGroup> bool Present(const PROBECONFIGSTRUCT& values) {
    return (values.*pGroup).bPresent;
}
template <auto pGroup> void MarkPresent(PROBECONFIGSTRUCT& values) {
    (values.*pGroup).bPresent = true;
}
template <auto pGroup, auto pFile>
void SettingsToFile(const PROBECONFIGSTRUCT& values, CONFIGFILESTRUCT& file) {
    file.*pFile = (values.*pGroup).settings;
}
template <auto pGroup>
constexpr PROBECONFIGGROUPSTRUCT Group(EProbeConfigGroup eGroup, ESection eSection,
                                       bool PAGESETPLANSTRUCT::*pbPage = nullptr) {
    return {eGroup, eSection, pbPage, &Copy<pGroup>, &Present<pGroup>, &MarkPresent<pGroup>, nullptr};
}
// A group whose record is its settings as the file stores them.
template <auto pGroup, auto pFile>
constexpr PROBECONFIGGROUPSTRUCT Group(EProbeConfigGroup eGroup, ESection eSection,
                                       bool PAGESETPLANSTRUCT::*pbPage) {
    return {eGroup,
            eSection,
            pbPage,
            &Copy<pGroup>,
            &Present<pGroup>,
            &MarkPresent<pGroup>,
            &SettingsToFile<pGroup, pFile>};
}
} // namespace ProbeConfigGroupDetail

// In the order a read visits the pages.
inline constexpr std::array<PROBECONFIGGROUPSTRUCT, 9> PROBECONFIG_GROUPS = {{
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::sensors>(PROBECONFIG_SENSORS, SECTION_SENSORS),
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::clock>(PROBECONFIG_CLOCK, SECTION_CLOCK,
                                                             &PAGESETPLANSTRUCT::bClock),
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::outputs>(PROBECONFIG_OUTPUTS, SECTION_ANALOG_OUTPUTS,
                                                               &PAGESETPLANSTRUCT::bAnalogOutputs),
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::modbus, &CONFIGFILESTRUCT::modbus>(
        PROBECONFIG_MODBUS, SECTION_MODBUS, &PAGESETPLANSTRUCT::bModbus),
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::logger, &CONFIGFILESTRUCT::internet>(
        PROBECONFIG_LOGGER, SECTION_INTERNET, &PAGESETPLANSTRUCT::bLogger),
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::network, &CONFIGFILESTRUCT::network>(
        PROBECONFIG_NETWORK, SECTION_NETWORK, &PAGESETPLANSTRUCT::bNetwork),
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::inputs, &CONFIGFILESTRUCT::kavri>(
        PROBECONFIG_INPUTS, SECTION_KAVRI, &PAGESETPLANSTRUCT::bInputs),
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::power>(PROBECONFIG_POWER, SECTION_SUPPLY,
                                                             &PAGESETPLANSTRUCT::bPower),
    ProbeConfigGroupDetail::Group<&PROBECONFIGSTRUCT::address>(PROBECONFIG_ADDRESS, SECTION_PROBE),
}};

// The descriptor of one group; nullptr for a value that names no single group.
constexpr const PROBECONFIGGROUPSTRUCT* ProbeConfigGroup(std::uint32_t dwGroup) {
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS)
        if (group.eGroup == dwGroup)
            return &group;
    return nullptr;
}

// The group whose page a file section belongs to.
constexpr EProbeConfigGroup ProbeConfigGroupOf(ESection eSection) {
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS)
        if (group.eSection == eSection)
            return group.eGroup;
    return PROBECONFIG_NONE;
}

// The settings records of the groups the values hold, as a configuration file holds them.
inline CONFIGFILESTRUCT ProbeSettingsAsFile(const PROBECONFIGSTRUCT& values) {
    CONFIGFILESTRUCT file;
    for (const PROBECONFIGGROUPSTRUCT& group : PROBECONFIG_GROUPS)
        if (group.ToFile != nullptr && group.Present(values))
            group.ToFile(values, file);
    return file;
}
