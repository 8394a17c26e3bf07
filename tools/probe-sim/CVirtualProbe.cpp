#include "CVirtualProbe.h"

#include "CPayloadWriter.h"
#include "CSimProfile.h"

#include <algorithm>

CVirtualProbe::CVirtualProbe(const CSimProfile& profile)
    : m_profile(profile), m_byOem(profile.Oem()), m_state(profile.InitialState()), m_modem(m_state.modem),
      m_server(m_state.uploadServer), m_sensorCommands(m_state), m_deviceCommands(m_state, m_clock),
      m_portCommands(m_state, m_modem), m_powerInputCommands(m_state),
      m_loggerCommands(m_state, m_modem, m_server), m_networkCommands(m_state) {
    Register("e", [this](const Zelp2Frame&, std::span<const std::uint8_t> args) { return OnIdentify(args); });
    Register("dis",
             [this](const Zelp2Frame&, std::span<const std::uint8_t> args) { return OnDisconnect(args); });
    m_sensorCommands.Register(*this);
    m_deviceCommands.Register(*this);
    m_portCommands.Register(*this);
    m_powerInputCommands.Register(*this);
    m_loggerCommands.Register(*this);
    m_networkCommands.Register(*this);
    // "est" stays unknown: this firmware has no such command and answers it UNS.
}

void CVirtualProbe::Register(const std::string& strCommand, Handler handler) {
    if (strCommand.empty()) {
        return;
    }
    m_handlers[strCommand] = std::move(handler);
    m_nLongestCommand = std::max(m_nLongestCommand, strCommand.size());
}

SIMANSWERSTRUCT CVirtualProbe::Answer(std::uint8_t byFlags, std::vector<std::uint8_t> payload) {
    return SIMANSWERSTRUCT::Make(byFlags, std::move(payload));
}

bool CVirtualProbe::AcceptsAddress(std::uint16_t wAddress) const {
    return wAddress == zelp2::ADDRESS_ALL || wAddress == m_state.identity.wAddress;
}

std::string CVirtualProbe::SupportName(const std::string& strCommand, std::span<const std::uint8_t> args) {
    if ((strCommand == "b" || strCommand == "B") && !args.empty() &&
        (args[0] == CPortCommands::PORT_PARAMETERS || args[0] == CPortCommands::PORT_DATA)) {
        return strCommand + (args[0] == CPortCommands::PORT_PARAMETERS ? " 0x02" : " 0x03");
    }
    return strCommand;
}

bool CVirtualProbe::IsSupported(const std::string& strName) const {
    const auto& supported = m_profile.SupportedCommands();
    return !supported || supported->count(strName) != 0;
}

const SIMTESTREPLYSTRUCT* CVirtualProbe::TestReply(const std::vector<std::uint8_t>& payload) const {
    if (!IsSupported(TEST_MESSAGES)) {
        return nullptr;
    }
    for (const SIMTESTREPLYSTRUCT& entry : m_state.testReplies) {
        if (entry.request == payload) {
            return &entry;
        }
    }
    return nullptr;
}

SIMANSWERSTRUCT CVirtualProbe::Dispatch(const Zelp2Frame& request) {
    ++m_nRequests;
    // Another probe has taken this one's place on the line: it reports its own serial number.
    if (m_nSwapSerialAfter >= 0 && m_nRequests == m_nSwapSerialAfter + 1) {
        m_state.identity.strSerial = m_state.identity.strSwapSerial;
    }
    const auto& payload = request.payload;
    // A raw test message the profile knows an answer to.
    if (const SIMTESTREPLYSTRUCT* pReply = TestReply(payload)) {
        return SIMANSWERSTRUCT::Rsp(pReply->reply);
    }
    const std::size_t nLength = CommandLength(payload);
    if (nLength == 0) {
        return Answer(zelp2::FLAG_UNS);
    }
    const std::string strCommand(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(nLength));
    const auto args = std::span(payload).subspan(nLength);
    if (!IsSupported(SupportName(strCommand, args))) {
        return Answer(zelp2::FLAG_UNS);
    }
    return m_handlers.at(strCommand)(request, args);
}

std::size_t CVirtualProbe::CommandLength(std::span<const std::uint8_t> payload) const {
    // Longest match first: "dis" must not be taken for a "d..." command, nor "est" for "e".
    for (std::size_t nLength = std::min(m_nLongestCommand, payload.size()); nLength > 0; --nLength) {
        const std::string strCommand(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(nLength));
        if (m_handlers.count(strCommand) != 0) {
            return nLength;
        }
    }
    return 0;
}

std::string CVirtualProbe::CommandName(std::span<const std::uint8_t> payload) const {
    const std::size_t nLength = CommandLength(payload);
    if (nLength == 0) {
        return std::string();
    }
    return SupportName(std::string(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(nLength)),
                       payload.subspan(nLength));
}

Zelp2Frame CVirtualProbe::MakeAnswerFrame(const Zelp2Frame& request, std::uint8_t byFlags,
                                          std::vector<std::uint8_t> payload) const {
    Zelp2Frame frame;
    frame.lead = 0x00;
    frame.oem = m_byOem;
    frame.address = m_state.identity.wAddress;
    frame.reserved = 0x00;
    frame.flags = byFlags;
    frame.tid = request.tid;
    // The length field is 16 bits; no answer of ours comes near that, but never send a lie.
    if (payload.size() > 0xFFFF) {
        payload.resize(0xFFFF);
    }
    frame.payload = std::move(payload);
    Zelp2FillCrcs(frame);
    return frame;
}

std::vector<std::uint8_t> CVirtualProbe::IdentificationPayload() const {
    CPayloadWriter out;
    out.U8('e')
        .Quoted(m_profile.TypeText())
        .Be16(m_state.identity.wAddress)
        .U8(m_profile.HardwareRevision())
        .Text(m_state.identity.strSerial)
        .U8('"')
        .U8(0x00); // ends the serial number for readers that look for a NUL; the groups follow it
    for (const std::uint32_t dwGroup : m_profile.Firmware()) {
        out.Be32(dwGroup);
    }
    return std::move(out).Payload();
}

SIMANSWERSTRUCT CVirtualProbe::OnIdentify(std::span<const std::uint8_t> args) const {
    if (args.empty()) {
        return Answer(zelp2::FLAG_RSP, IdentificationPayload());
    }
    // Letters after the "e" make it some other command ("est"...), which this probe does not know.
    if (args.front() != '"') {
        return Answer(zelp2::FLAG_UNS);
    }
    // "e" with a quoted logger ID: only the logger that carries this ID answers normally.
    if (args.size() < 2 || args.back() != '"') {
        return Answer(zelp2::FLAG_REJ);
    }
    const std::string strId(args.begin() + 1, args.end() - 1);
    if (strId.find('"') != std::string::npos || strId != m_state.identity.strLoggerId) {
        return Answer(zelp2::FLAG_REJ);
    }
    return Answer(zelp2::FLAG_RSP, IdentificationPayload());
}

SIMANSWERSTRUCT CVirtualProbe::OnDisconnect(std::span<const std::uint8_t> args) const {
    if (!args.empty()) {
        return Answer(zelp2::FLAG_UNS);
    }
    return Answer(zelp2::FLAG_RSP);
}
