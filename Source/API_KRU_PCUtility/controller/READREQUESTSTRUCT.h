#pragma once

// What the window's thread hands the read worker: which pages take part and what it knows about
// the probe that changes which commands a page needs. Taken before the worker starts; the worker
// never looks at a page.

#include "controller/PROBECONFIGSTRUCT.h"

#include <cstdint>

struct READREQUESTSTRUCT {
    // EProbeConfigGroup bits of the pages that take part; PROBECONFIG_ADDRESS: the probe address
    // is shown afterwards (the read itself needs nothing for it).
    std::uint32_t dwGroups = PROBECONFIG_NONE;

    // The sensor count is asked in the extended format first (and again without it when that
    // fails); false asks only the plain format.
    bool bExtendedFormat = true;

    // Power page options: probe-supply thresholds (capability 0x040, voltage indexes 1 and 2) and
    // the telemetry threshold (capability 0x100, voltage index 3).
    bool bProbeSupplyOption = false;
    bool bTelemetryOption = false;
    // Battery and solar measurement: external data index 2 is fetched before the supply voltage.
    bool bBatterySolar = false;

    // The probe has an inputs page: the power logging flags ("gs" 2) are read with the power page.
    bool bHasInputsPage = false;
    // The probe is a Duon or a Kavri: the transfer-method byte is read with the power page.
    bool bDuonOrKavri = false;

    bool Includes(EProbeConfigGroup eGroup) const { return (dwGroups & eGroup) != 0; }
};
