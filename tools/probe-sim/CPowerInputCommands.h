#pragma once

// Voltages and thresholds ("v", "V") and the external sensors and inputs ("gd", "Gd", "gs", "Gs"):
// group 0 the pulse inputs, group 1 the temperature inputs, group 2 the supply and battery, and
// group 3 a three-byte setting that is kept as written.

#include "SIMANSWERSTRUCT.h"

#include <array>
#include <cstdint>
#include <span>

class CProbeState;
class CVirtualProbe;

class CPowerInputCommands {
public:
    explicit CPowerInputCommands(CProbeState& state) : m_state(state) {}

    void Register(CVirtualProbe& probe);

private:
    using Args = std::span<const std::uint8_t>;

    SIMANSWERSTRUCT OnGetVoltage(Args args);
    SIMANSWERSTRUCT OnSetVoltage(Args args);
    SIMANSWERSTRUCT OnGetData(Args args) const;
    SIMANSWERSTRUCT OnMeasure(Args args);
    SIMANSWERSTRUCT OnGetSettings(Args args) const;
    SIMANSWERSTRUCT OnSetSettings(Args args);

    CProbeState& m_state;
    // Whether the next supply reading, and the data of each measured group, carry the swing.
    bool m_bSupplySwing = false;
    std::array<bool, 3> m_abGroupSwing{};
};
