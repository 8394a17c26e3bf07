/*
 * Serves the voltage, input data, measure and input settings commands from the voltages and inputs
 * blocks of the shared state. A measurement ("Gd") advances the pulse counts or flips a swing flag
 * for its group, and later "gd" reads apply that flag, so a client sees values change between
 * measurements. The supply voltage flips its own flag at each "v" read. Settings writes are parsed
 * into a copy and stored only when the whole payload fits.
 */
#include "CPowerInputCommands.h"

#include "CPayloadReader.h"
#include "CPayloadWriter.h"
#include "CProbeState.h"
#include "CVirtualProbe.h"

#include <cmath>

namespace {

constexpr std::uint8_t GROUP_PULSE = 0;
constexpr std::uint8_t GROUP_TEMPERATURE = 1;
constexpr std::uint8_t GROUP_SUPPLY = 2;
// Group 3 is served only by the settings commands; "gd" and "Gd" reject it.
constexpr std::uint8_t GROUP_3 = 3;
constexpr std::uint8_t VOLTAGE_SUPPLY = 0; // the measured supply: read only

} // namespace

void CPowerInputCommands::Register(CVirtualProbe& probe) {
    const auto bind = [&probe](const char* szCommand, auto handler) {
        probe.Register(szCommand, [handler](const Zelp2Frame&, Args args) { return handler(args); });
    };
    bind("v", [this](Args args) { return OnGetVoltage(args); });
    bind("V", [this](Args args) { return OnSetVoltage(args); });
    bind("gd", [this](Args args) { return OnGetData(args); });
    bind("Gd", [this](Args args) { return OnMeasure(args); });
    bind("gs", [this](Args args) { return OnGetSettings(args); });
    bind("Gs", [this](Args args) { return OnSetSettings(args); });
}

SIMANSWERSTRUCT CPowerInputCommands::OnGetVoltage(Args args) {
    // The index is bounded by the voltages array, which has four entries, so 0 to 3 are accepted.
    if (args.size() != 1 || args[0] >= m_state.voltages.size()) {
        return SIMANSWERSTRUCT::Rej();
    }
    const SIMVOLTAGESTRUCT& voltage = m_state.voltages[args[0]];
    float fValue = voltage.fValue;
    // The flag is applied before it is flipped, so the first read carries no swing. With a value
    // of 12.0 and a swing of 0.5, reads give 12.0, 12.5, 12.0, and so on.
    if (args[0] == VOLTAGE_SUPPLY) {
        fValue += m_bSupplySwing ? voltage.fSwing : 0.0f;
        m_bSupplySwing = !m_bSupplySwing;
    }
    // The answer is 12 bytes: value, minimum and maximum, each a big-endian float.
    return SIMANSWERSTRUCT::Rsp(
        CPayloadWriter().Float(fValue).Float(voltage.fMinimum).Float(voltage.fMaximum).Payload());
}

SIMANSWERSTRUCT CPowerInputCommands::OnSetVoltage(Args args) {
    // Exactly five bytes are expected, an index and a float; anything shorter or longer fails
    // Complete.
    CPayloadReader in(args);
    const std::uint8_t byIndex = in.U8();
    const float fValue = in.Float();
    if (!in.Complete() || byIndex == VOLTAGE_SUPPLY || byIndex >= m_state.voltages.size()) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The threshold must lie within the range the probe reports for it (NaN never does).
    SIMVOLTAGESTRUCT& voltage = m_state.voltages[byIndex];
    if (!(fValue >= voltage.fMinimum && fValue <= voltage.fMaximum)) {
        return SIMANSWERSTRUCT::Rej();
    }
    voltage.fValue = fValue;
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CPowerInputCommands::OnGetData(Args args) const {
    if (args.size() != 1) {
        return SIMANSWERSTRUCT::Rej();
    }
    const SIMINPUTSSTRUCT& inputs = m_state.inputs;
    CPayloadWriter out;
    // The swing is added only while OnMeasure has left the group's flag set. The pulse group never
    // uses it.
    const auto swing = [&](std::uint8_t byGroup) { return m_abGroupSwing[byGroup] ? inputs.fSwing : 0.0f; };
    switch (args[0]) {
    case GROUP_PULSE:
        for (const SIMPULSEINPUTSTRUCT& pulse : inputs.pulse) {
            // The status goes in the top byte and the count in the low 24 bits: status 0x02 with
            // count 0x001234 gives 02 00 12 34.
            out.Be32(static_cast<std::uint32_t>(pulse.byStatus) << 24 | (pulse.dwCount & 0xFFFFFFu));
        }
        break;
    case GROUP_TEMPERATURE:
        for (const SIMTEMPERATUREINPUTSTRUCT& temperature : inputs.temperature) {
            out.Float(temperature.fValue + swing(GROUP_TEMPERATURE));
        }
        break;
    case GROUP_SUPPLY:
        // Battery, solar voltage, an unused float, solar charge.
        out.Float(inputs.fBattery + swing(GROUP_SUPPLY))
            .Float(inputs.fSolarVoltage + swing(GROUP_SUPPLY))
            .Float(0.0f)
            .Float(inputs.fSolarCharge);
        break;
    default:
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CPowerInputCommands::OnMeasure(Args args) {
    // Only groups 0 to 2 can be measured.
    if (args.size() != 1 || args[0] > GROUP_SUPPLY) {
        return SIMANSWERSTRUCT::Rej();
    }
    // A measurement is a new reading: the counts go on and the swinging values turn.
    if (args[0] == GROUP_PULSE) {
        for (SIMPULSEINPUTSTRUCT& pulse : m_state.inputs.pulse) {
            // Counts wrap at 24 bits: a count of 0xFFFFFF with a step of 2 becomes 1.
            pulse.dwCount = (pulse.dwCount + pulse.dwCountStep) & 0xFFFFFFu;
        }
    } else {
        m_abGroupSwing[args[0]] = !m_abGroupSwing[args[0]];
    }
    SIMANSWERSTRUCT answer = SIMANSWERSTRUCT::Rsp();
    // The configured hold count travels with the answer, and the responder sends that many hold
    // frames before it.
    answer.nHolds = m_state.readings.nHolds;
    return answer;
}

SIMANSWERSTRUCT CPowerInputCommands::OnGetSettings(Args args) const {
    if (args.size() != 1) {
        return SIMANSWERSTRUCT::Rej();
    }
    const SIMINPUTSSTRUCT& inputs = m_state.inputs;
    CPayloadWriter out;
    switch (args[0]) {
    case GROUP_PULSE:
        for (const SIMPULSEINPUTSTRUCT& pulse : inputs.pulse) {
            // Each pulse input takes 6 bytes (log, type, float), and each temperature input takes
            // 5. These sizes match exactly what OnSetSettings reads for the same group.
            out.U8(pulse.byLog).U8(pulse.byType).Float(pulse.fPerPulse);
        }
        break;
    case GROUP_TEMPERATURE:
        for (const SIMTEMPERATUREINPUTSTRUCT& temperature : inputs.temperature) {
            out.U8(temperature.byLog).Float(temperature.fDepth);
        }
        break;
    case GROUP_SUPPLY:
        out.Bytes(inputs.abyLogFlags);
        break;
    case GROUP_3:
        out.Bytes(inputs.abyGroup3);
        break;
    default:
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
}

SIMANSWERSTRUCT CPowerInputCommands::OnSetSettings(Args args) {
    CPayloadReader in(args);
    const std::uint8_t byType = in.U8();
    // The copy keeps the fields no write touches, such as counts and readings. A valid write is
    // 1+12 bytes for group 0, 1+10 for group 1, 1+4 for group 2 and 1+3 for group 3.
    SIMINPUTSSTRUCT written = m_state.inputs;
    switch (byType) {
    case GROUP_PULSE:
        for (SIMPULSEINPUTSTRUCT& pulse : written.pulse) {
            pulse.byLog = in.U8();
            pulse.byType = in.U8();
            pulse.fPerPulse = in.Float();
        }
        break;
    case GROUP_TEMPERATURE:
        for (SIMTEMPERATUREINPUTSTRUCT& temperature : written.temperature) {
            temperature.byLog = in.U8();
            temperature.fDepth = in.Float();
        }
        break;
    case GROUP_SUPPLY:
        for (std::uint8_t& byFlag : written.abyLogFlags) {
            byFlag = in.U8();
        }
        break;
    case GROUP_3:
        for (std::uint8_t& by : written.abyGroup3) {
            by = in.U8();
        }
        break;
    // Empty arguments never get here: U8 fails and yields 0, so the pulse case runs, its reads
    // fail too, and Complete rejects the write.
    default:
        return SIMANSWERSTRUCT::Rej();
    }
    if (!in.Complete()) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The whole block is replaced, but only the written group can differ from before.
    m_state.inputs = written;
    return SIMANSWERSTRUCT::Rsp();
}
