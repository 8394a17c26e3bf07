#pragma once

// The probe's sensor commands: detection, sensor configuration ("k", "K"), taking readings ("Mt",
// "m"), raw and calibrated readings of all, selected or single sensors, total moisture and its
// sensor list. Readings name sensors by their address; "k" counts them from 1 in list order.

#include "SIMANSWERSTRUCT.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CProbeState;
class CVirtualProbe;
struct SIMSENSORSTRUCT;

class CSensorCommands {
public:
    explicit CSensorCommands(CProbeState& state) : m_state(state) {}

    void Register(CVirtualProbe& probe);

    static constexpr std::uint8_t EXTENDED_FORMAT = 0x01;
    static constexpr std::size_t TOTAL_MAX = 252;

private:
    using Args = std::span<const std::uint8_t>;

    SIMANSWERSTRUCT OnDetect(Args args) const;
    SIMANSWERSTRUCT OnGetConfig(Args args) const;
    SIMANSWERSTRUCT OnSetConfig(Args args);
    SIMANSWERSTRUCT OnTakeAll(Args args);
    SIMANSWERSTRUCT OnTakeSelected(Args args);
    SIMANSWERSTRUCT OnReadings(Args args, bool bCalibrated) const;
    SIMANSWERSTRUCT OnReading(Args args, bool bCalibrated) const;
    SIMANSWERSTRUCT OnTotal(Args args) const;
    SIMANSWERSTRUCT OnGetTotalConfig(Args args) const;
    SIMANSWERSTRUCT OnSetTotalConfig(Args args);

    // A count byte followed by exactly that many addresses of existing sensors (at least one).
    std::optional<std::vector<std::uint8_t>> Selection(Args args) const;

    CProbeState& m_state;
    std::uint8_t m_byMeasurement = 0;
};
