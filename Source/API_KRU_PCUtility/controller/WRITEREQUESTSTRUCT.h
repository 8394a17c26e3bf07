#pragma once

// What the window's thread hands the write worker: the values to write, which pages take part and
// which controls changed. Many values are sent only when their control changed, so the flags below
// are as much a part of the request as the values. Taken after every page validated.

#include "controller/PROBECONFIGSTRUCT.h"

#include <cstdint>

struct WRITEREQUESTSTRUCT {
    static constexpr std::uint16_t NO_ADDRESS = 0;          // nothing to set
    static constexpr std::uint16_t NO_ADDRESS_ALT = 0xFFFF; // never set either

    // The values. config.sensors.aSensors are the sensor records to write (the changed rows) and
    // config.sensors.abyTotalAddresses the whole total-moisture list; config.outputs.aOutputs the
    // output records to write. The groups' bPresent flags are not looked at: dwGroups decides.
    PROBECONFIGSTRUCT config;

    // EProbeConfigGroup bits of the pages that take part. The address takes part through
    // wNewAddress alone.
    std::uint32_t dwGroups = PROBECONFIG_NONE;

    // Address to set; NO_ADDRESS (or NO_ADDRESS_ALT) sets none.
    std::uint16_t wNewAddress = NO_ADDRESS;

    // Probe family.
    bool bOvin = false;          // most logger and network values are not written to an Ovin
    bool bDuonOrKavri = false;   // the lower-threshold flag travels in the transfer-method byte
    bool bHasInputsPage = false; // the power logging flags travel with "Gs" 2

    // Clock page.
    bool bClockSupported = false;    // capability 0x001
    bool bIntervalSupported = false; // capability 0x002
    bool bClockChanged = false;      // the date or time control changed
    bool bSynchronise = false;       // synchronise mode: the computer's local time at the moment of writing
    bool bIntervalChanged = false;

    // Logger page: each value is written only when its control changed.
    bool bLoggerIdChanged = false;
    bool bConnectionTimeoutChanged = false;
    bool bResponseTimeoutChanged = false;
    bool bUrlChanged = false;
    bool bPortParamsChanged = false; // modem baud rate or parity
    bool bSampleCountChanged = false;
    bool bUptimeChanged = false;
    bool bSampleOriginChanged = false;
    bool bSampleOriginSupported = false; // capability 0x004

    // Network page: a command string counts as changed when the command or its response changed.
    bool bUsernameChanged = false;
    bool bPasswordChanged = false;
    bool bInitChanged = false;
    bool bConnectChanged = false;
    bool bDisconnectChanged = false;
    bool bDialInEnableChanged = false;
    bool bDialInDisableChanged = false;

    // Power page.
    bool bDisableProbeChanged = false;
    bool bEnableProbeChanged = false;
    bool bDisableTelemChanged = false;
    bool bTelemetryShown = false;        // the telemetry threshold row exists (capability 0x100)
    bool bLowerThresholdChanged = false; // the "Enable Lower Threshold" box
    bool bLogFlagsChanged = false;       // one of the battery, solar-voltage and solar-charge boxes

    bool Includes(EProbeConfigGroup eGroup) const { return (dwGroups & eGroup) != 0; }
    bool HasNewAddress() const { return wNewAddress != NO_ADDRESS && wNewAddress != NO_ADDRESS_ALT; }
};
