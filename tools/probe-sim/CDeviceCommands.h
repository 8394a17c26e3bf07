#pragma once

// The probe's own settings: clock ("t", "T"), sampling interval ("i", "I"), serial line speed
// ("X"), address ("E"), analog outputs ("a", "A") and serial numbers ("hsn", "HSN", "hsi").

#include "SIMANSWERSTRUCT.h"

#include <cstdint>
#include <span>

class CProbeState;
class CSimClock;
class CVirtualProbe;

class CDeviceCommands {
public:
    CDeviceCommands(CProbeState& state, const CSimClock& clock) : m_state(state), m_clock(clock) {}

    void Register(CVirtualProbe& probe);

    static constexpr std::uint8_t OUTPUT_RECORD_FORMAT = 23;
    static constexpr std::size_t SOFT_SERIAL_MAX = 13;
    static constexpr std::uint32_t INTERVAL_MIN = 10;
    static constexpr std::uint32_t INTERVAL_MAX = 601200;

    // The rate behind an "X" code; 0 for a code the probe does not know.
    static std::uint32_t BaudForCode(std::uint8_t byCode);

private:
    using Args = std::span<const std::uint8_t>;

    SIMANSWERSTRUCT OnGetClock(Args args) const;
    SIMANSWERSTRUCT OnSetClock(Args args);
    SIMANSWERSTRUCT OnGetInterval(Args args) const;
    SIMANSWERSTRUCT OnSetInterval(Args args);
    SIMANSWERSTRUCT OnSetBaudRate(Args args);
    SIMANSWERSTRUCT OnSetAddress(Args args);
    SIMANSWERSTRUCT OnGetOutput(Args args) const;
    SIMANSWERSTRUCT OnSetOutput(Args args);
    SIMANSWERSTRUCT OnGetSoftSerial(Args args) const;
    SIMANSWERSTRUCT OnSetSoftSerial(Args args);
    SIMANSWERSTRUCT OnGetHardSerial(Args args) const;

    CProbeState& m_state;
    const CSimClock& m_clock;
};
