#pragma once

// Moves probe records between the settings pages and the workers: what the pages hold and which
// of them are included is taken on the window's thread before a worker starts, and the values a
// read brings back are handed to the pages they belong to. What a read asks for and what a backup
// takes is the probe profile's to decide.

#include <cstdint>

#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/READREQUESTSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"

class CPageSet;
struct CONFIGFILESTRUCT;
struct PAGESETPLANSTRUCT;
struct PROBEIDENTITYSTRUCT;
struct PROBECLASSSTRUCT;

class CPageTransfer {
public:
    // Tells the pages of a new connection what the probe supports and what its outputs are.
    static void ConfigurePages(const CPageSet& pages, const PROBEIDENTITYSTRUCT& identity,
                               const PAGESETPLANSTRUCT& plan, const PROBECLASSSTRUCT& probeClass,
                               bool bNoBatteryWarning);

    // The EProbeConfigGroup bits of the included pages.
    static std::uint32_t IncludedGroups(const CPageSet& pages);

    // The write of the included pages: their values, which of them changed, and the new address.
    // The pages have validated (the configuration and outputs pages prepared their write lists).
    static WRITEREQUESTSTRUCT WriteRequest(const CPageSet& pages, const PAGESETPLANSTRUCT& plan,
                                           std::uint16_t wNewAddress);

    // What the pages hold now: the configuration list's rows as the sensors and every existing
    // page's record (present).
    static PROBECONFIGSTRUCT PageValues(const CPageSet& pages);

    // Hands a group of values read from the probe to its page.
    static void LoadGroup(const CPageSet& pages, std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values);

    // Hands the settings of a configuration file to their pages as edits (sensors and outputs
    // excepted: they come with questions of their own).
    static void TakeFile(const CPageSet& pages, const CONFIGFILESTRUCT& file);
};
