/*
 * Binds the network credential and command-string commands to the virtual probe and serves them
 * from the network block of the shared probe state. Each read answers the stored text or pair as
 * NUL-terminated texts. Each write parses its arguments into a local value and stores it only when
 * the bytes have exactly the expected shape, so a rejected write leaves the stored value unchanged
 * and a later read answers what the last accepted write stored.
 */
#include "CNetworkCommands.h"

#include "CPayloadReader.h"
#include "CPayloadWriter.h"
#include "CProbeState.h"
#include "CVirtualProbe.h"

void CNetworkCommands::Register(CVirtualProbe& probe) {
    // The probe's registry takes handlers of a frame and its arguments; bind wraps a handler that
    // takes only the arguments and drops the frame, which none of these handlers uses.
    const auto bind = [&probe](const char* szCommand, auto handler) {
        probe.Register(szCommand, [handler](const Zelp2Frame&, Args args) { return handler(args); });
    };
    // Every handler below reads or writes this block of the shared state directly rather than a
    // copy.
    SIMNETWORKSTRUCT& network = m_state.network;
    bind("nus", [&network](Args args) { return GetText(args, network.strUsername); });
    bind("NUS", [&network](Args args) { return SetText(args, network.strUsername); });
    bind("npw", [&network](Args args) { return GetText(args, network.strPassword); });
    bind("NPW", [&network](Args args) { return SetText(args, network.strPassword); });
    bind("nte", [&network](Args args) { return GetPair(args, network.telemEnable); });
    bind("NTE", [&network](Args args) { return SetPair(args, network.telemEnable); });
    bind("ntd", [&network](Args args) { return GetPair(args, network.telemDisable); });
    bind("NTD", [&network](Args args) { return SetPair(args, network.telemDisable); });
    bind("nis", [&network](Args args) { return GetPair(args, network.init); });
    bind("NIS", [&network](Args args) { return SetPair(args, network.init); });
    bind("ncs", [&network](Args args) { return GetPair(args, network.connect); });
    bind("NCS", [&network](Args args) { return SetPair(args, network.connect); });
    bind("nds", [&network](Args args) { return GetPair(args, network.disconnect); });
    bind("NDS", [&network](Args args) { return SetPair(args, network.disconnect); });
}

// A read takes no arguments, so any argument byte rejects it. The answer is the text and one NUL:
// "abc" gives 61 62 63 00.
SIMANSWERSTRUCT CNetworkCommands::GetText(Args args, const std::string& str) {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(CPayloadWriter().NulText(str).Payload());
}

SIMANSWERSTRUCT CNetworkCommands::SetText(Args args, std::string& str) {
    // Exactly one text and its NUL.
    if (args.empty() || args.back() != 0x00) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The last byte is known to be a NUL, and Complete then requires that the first NUL is that
    // last byte. For 61 00 62 00, NulText stops after 61 and leaves 62 00 unread, so the write is
    // rejected. A lone 00 is accepted and stores an empty text.
    CPayloadReader in(args);
    std::string strWritten = in.NulText();
    if (!in.Complete()) {
        return SIMANSWERSTRUCT::Rej();
    }
    str = std::move(strWritten);
    return SIMANSWERSTRUCT::Rsp();
}

// Each text carries its own NUL even when empty: "AT" with an empty response answers 41 54 00 00.
SIMANSWERSTRUCT CNetworkCommands::GetPair(Args args, const SIMTEXTPAIRSTRUCT& pair) {
    if (!args.empty()) {
        return SIMANSWERSTRUCT::Rej();
    }
    return SIMANSWERSTRUCT::Rsp(
        CPayloadWriter().NulText(pair.strCommand).NulText(pair.strResponse).Payload());
}

SIMANSWERSTRUCT CNetworkCommands::SetPair(Args args, SIMTEXTPAIRSTRUCT& pair) {
    // Two texts, each with its NUL; the second may be empty.
    if (args.empty() || args.back() != 0x00) {
        return SIMANSWERSTRUCT::Rej();
    }
    // The first NulText stops at the first NUL and the second at the next one. Any bytes after the
    // second NUL make Complete fail.
    CPayloadReader in(args);
    SIMTEXTPAIRSTRUCT written;
    written.strCommand = in.NulText();
    written.strResponse = in.NulText();
    if (!in.Complete()) {
        return SIMANSWERSTRUCT::Rej();
    }
    // Both NULs must have been there: a single text with one NUL leaves the reader at the end
    // after the first text, so count them.
    std::size_t nNuls = 0;
    // Example: 41 00 reads "A", then an empty text at the end, and passes Complete, but it has
    // only one NUL and is rejected. 41 00 00 has two NULs and stores "A" with an empty response.
    for (const std::uint8_t by : args) {
        nNuls += by == 0x00 ? 1 : 0;
    }
    if (nNuls != 2) {
        return SIMANSWERSTRUCT::Rej();
    }
    // Assigning only after every check means a rejected write never changes the stored pair.
    pair = std::move(written);
    return SIMANSWERSTRUCT::Rsp();
}
