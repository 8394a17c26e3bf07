#include "CVirtualProbe.h"

#include "CSimProfile.h"

#include <algorithm>

namespace {

void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t w) {
    out.push_back(static_cast<std::uint8_t>(w >> 8));
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t dw) {
    for (int nShift = 24; nShift >= 0; nShift -= 8) {
        out.push_back(static_cast<std::uint8_t>((dw >> nShift) & 0xFF));
    }
}

void PutText(std::vector<std::uint8_t>& out, const std::string& str) {
    out.insert(out.end(), str.begin(), str.end());
}

} // namespace

CVirtualProbe::CVirtualProbe(const CSimProfile& profile)
    : m_profile(profile), m_wAddress(profile.Address()), m_dwBaudRate(profile.BaudRate()),
      m_byOem(profile.Oem()), m_strLoggerId(profile.LoggerId()) {
    Register("e", [this](const Zelp2Frame&, std::span<const std::uint8_t> args) { return OnIdentify(args); });
    Register("dis",
             [this](const Zelp2Frame&, std::span<const std::uint8_t> args) { return OnDisconnect(args); });
}

void CVirtualProbe::Register(const std::string& strCommand, Handler handler) {
    if (strCommand.empty()) {
        return;
    }
    m_handlers[strCommand] = std::move(handler);
    m_nLongestCommand = std::max(m_nLongestCommand, strCommand.size());
}

SIMANSWERSTRUCT CVirtualProbe::Answer(std::uint8_t byFlags, std::vector<std::uint8_t> payload) {
    SIMANSWERSTRUCT answer;
    answer.byFlags = byFlags;
    answer.payload = std::move(payload);
    return answer;
}

bool CVirtualProbe::AcceptsAddress(std::uint16_t wAddress) const {
    return wAddress == zelp2::ADDRESS_ALL || wAddress == m_wAddress;
}

SIMANSWERSTRUCT CVirtualProbe::Dispatch(const Zelp2Frame& request) {
    const auto& payload = request.payload;
    // Longest match first: "dis" must not be taken for a "d..." command, nor "est" for "e".
    for (std::size_t nLength = std::min(m_nLongestCommand, payload.size()); nLength > 0; --nLength) {
        const std::string strCommand(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(nLength));
        const auto it = m_handlers.find(strCommand);
        if (it == m_handlers.end()) {
            continue;
        }
        const auto& supported = m_profile.SupportedCommands();
        if (supported && supported->count(strCommand) == 0) {
            break;
        }
        return it->second(request, std::span(payload).subspan(nLength));
    }
    return Answer(zelp2::FLAG_UNS);
}

Zelp2Frame CVirtualProbe::MakeAnswerFrame(const Zelp2Frame& request, std::uint8_t byFlags,
                                          std::vector<std::uint8_t> payload) const {
    Zelp2Frame frame;
    frame.lead = 0x00;
    frame.oem = m_byOem;
    frame.address = m_wAddress;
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
    std::vector<std::uint8_t> out;
    out.push_back('e');
    out.push_back('"');
    PutText(out, m_profile.TypeText());
    out.push_back('"');
    PutBe16(out, m_wAddress);
    out.push_back(m_profile.HardwareRevision());
    PutText(out, m_profile.SerialNumber());
    out.push_back('"');
    for (const std::uint32_t dwGroup : m_profile.Firmware()) {
        PutBe32(out, dwGroup);
    }
    // A closing NUL after the version groups: a reader that wants one byte beyond the last group
    // before it takes it still sees every group.
    out.push_back(0x00);
    return out;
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
    if (strId.find('"') != std::string::npos || strId != m_strLoggerId) {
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
