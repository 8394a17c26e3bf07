#pragma once

// "b" and "B": without a selector byte the probe's Modbus port; with 0x02 the parameters of the
// external port the logger's modem hangs on; with 0x03 the data to and from that modem.

#include "SIMANSWERSTRUCT.h"

#include <cstdint>
#include <span>

class CProbeState;
class CModemEndpoint;
class CVirtualProbe;

class CPortCommands {
public:
    CPortCommands(CProbeState& state, CModemEndpoint& modem) : m_state(state), m_modem(modem) {}

    void Register(CVirtualProbe& probe);

    static constexpr std::uint8_t PORT_PARAMETERS = 0x02;
    static constexpr std::uint8_t PORT_DATA = 0x03;

private:
    using Args = std::span<const std::uint8_t>;

    SIMANSWERSTRUCT OnGet(Args args);
    SIMANSWERSTRUCT OnSet(Args args);
    SIMANSWERSTRUCT OnSetModbus(Args args);
    SIMANSWERSTRUCT OnSetPortParameters(Args args);
    SIMANSWERSTRUCT OnSetPortData(Args args);

    CProbeState& m_state;
    CModemEndpoint& m_modem;
};
