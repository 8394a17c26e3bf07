/*
 * Serves "b" and "B" for three things, chosen by the first argument byte: the Modbus settings, the
 * external port parameters and the modem data. Reads answer from the shared state or from the
 * modem endpoint's Poll. Writes are checked in full before anything is copied into the state or
 * passed on to the modem.
 */
#include "CPortCommands.h"

#include "CModemEndpoint.h"
#include "CPayloadReader.h"
#include "CPayloadWriter.h"
#include "CProbeState.h"
#include "CVirtualProbe.h"

namespace {

// Upper bounds for a write; one field above its bound rejects the whole write.
constexpr std::uint8_t MODBUS_MODE_MAX = 1; // ASCII, RTU
constexpr std::uint8_t MODBUS_BAUD_MAX = 7; // 300 ... 38400
constexpr std::uint8_t PARITY_MAX = 2;      // none, odd, even
constexpr std::uint8_t PORT_BAUD_MAX = 9;   // 300 ... 115200
constexpr std::uint16_t TURNAROUND_MAX = 1000;
constexpr std::uint32_t SAMPLE_DELAY_MAX = 601200;
// Markers inside the port parameter block, as the probe lays it out.
constexpr std::uint8_t PORT_BLOCK_MARK_1 = 0x01;
constexpr std::uint8_t PORT_BLOCK_MARK_3 = 0x03;

} // namespace

void CPortCommands::Register(CVirtualProbe& probe) {
    probe.Register("b", [this](const Zelp2Frame&, Args args) { return OnGet(args); });
    probe.Register("B", [this](const Zelp2Frame&, Args args) { return OnSet(args); });
}

SIMANSWERSTRUCT CPortCommands::OnGet(Args args) {
    if (args.empty()) {
        const SIMMODBUSSTRUCT& modbus = m_state.modbus;
        CPayloadWriter out;
        out.U8(modbus.byMode).U8(modbus.byBaudRate).U8(modbus.byParity);
        // nAnswerLength picks the answer size: the 3 one-byte fields, plus the 2-byte turnaround
        // for 5, plus the 4-byte sample delay for 9. Values in between add nothing, so 7 still
        // answers 5 bytes.
        if (modbus.nAnswerLength >= 5) {
            out.Be16(modbus.wTurnaroundMs);
        }
        if (modbus.nAnswerLength >= 9) {
            out.Be32(modbus.dwSampleDelay);
        }
        return SIMANSWERSTRUCT::Rsp(std::move(out).Payload());
    }
    // The answer is baud, 01, parity, 03, the same four-byte layout that OnSetPortParameters
    // requires.
    if (args.size() == 1 && args[0] == PORT_PARAMETERS) {
        const SIMLOGGERSTRUCT& logger = m_state.logger;
        return SIMANSWERSTRUCT::Rsp(
            {logger.byPortBaudRate, PORT_BLOCK_MARK_1, logger.byPortParity, PORT_BLOCK_MARK_3});
    }
    // Each data poll hands over whatever the modem has ready; an empty payload is a normal answer,
    // not a rejection.
    if (args.size() == 1 && args[0] == PORT_DATA) {
        return SIMANSWERSTRUCT::Rsp(m_modem.Poll());
    }
    return SIMANSWERSTRUCT::Rej();
}

SIMANSWERSTRUCT CPortCommands::OnSet(Args args) {
    // The Modbus mode is 0 or 1, so a first byte of 2 or 3 can only be a port selector.
    if (!args.empty() && args[0] == PORT_PARAMETERS) {
        return OnSetPortParameters(args.subspan(1));
    }
    if (!args.empty() && args[0] == PORT_DATA) {
        return OnSetPortData(args.subspan(1));
    }
    // Anything else, including empty arguments, goes to the Modbus write, which rejects it as too
    // short.
    return OnSetModbus(args);
}

SIMANSWERSTRUCT CPortCommands::OnSetModbus(Args args) {
    CPayloadReader in(args);
    // Starting from the current settings keeps nAnswerLength. The write itself always needs all 9
    // bytes, whatever answer length is configured.
    SIMMODBUSSTRUCT written = m_state.modbus;
    written.byMode = in.U8();
    written.byBaudRate = in.U8();
    written.byParity = in.U8();
    written.wTurnaroundMs = in.Be16();
    written.dwSampleDelay = in.Be32();
    // Example: 01 05 00 01 F4 00 00 00 00 passes, giving mode 1, baud 5, parity 0, a 500 ms
    // turnaround and a sample delay of 0.
    if (!in.Complete() || written.byMode > MODBUS_MODE_MAX || written.byBaudRate > MODBUS_BAUD_MAX ||
        written.byParity > PARITY_MAX || written.wTurnaroundMs > TURNAROUND_MAX ||
        written.dwSampleDelay > SAMPLE_DELAY_MAX) {
        return SIMANSWERSTRUCT::Rej();
    }
    m_state.modbus = written;
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CPortCommands::OnSetPortParameters(Args args) {
    if (args.size() != 4 || args[0] > PORT_BAUD_MAX || args[1] != PORT_BLOCK_MARK_1 || args[2] > PARITY_MAX ||
        args[3] != PORT_BLOCK_MARK_3) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The marker bytes are checked but not stored; only the baud rate and the parity are kept.
    m_state.logger.byPortBaudRate = args[0];
    m_state.logger.byPortParity = args[2];
    return SIMANSWERSTRUCT::Rsp();
}

SIMANSWERSTRUCT CPortCommands::OnSetPortData(Args args) {
    // A 16-bit 0 and the byte 0x01 head the data.
    if (args.size() < 3 || args[0] != 0x00 || args[1] != 0x00 || args[2] != 0x01) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The three header bytes are stripped, and only what follows reaches the modem. That may be
    // nothing when the arguments are exactly 00 00 01.
    m_modem.Write(std::vector<std::uint8_t>(args.begin() + 3, args.end()));
    return SIMANSWERSTRUCT::Rsp();
}
