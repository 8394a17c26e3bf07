#include "telemetry/CSessionAPN.h"

#include "telemetry/CModemResponses.h"
#include "telemetry/ModemState.h"

CSessionAPN::CSessionAPN(CModemSessionHost& host, const std::string& strReadyText, std::string strCmdCid,
                         std::string strCmdPdpType)
    : CSessionBase(host, strReadyText, false), m_strCmdCid(std::move(strCmdCid)),
      m_strCmdPdpType(std::move(strCmdPdpType)) {}

void CSessionAPN::UpdateStatus() {
    CSessionBase::UpdateStatus();
    if (m_bSimReached == 0 && m_nState >= ModemState::SimCardPlugged &&
        m_nState <= ModemState::ApnRetrieved) {
        m_bSimReached = 1;
    }
}

void CSessionAPN::OnLineProcessed() {
    const auto* pRead = dynamic_cast<const CResponseAPNRead*>(m_pResponse.get());
    std::string strCid;
    std::string strPdpType;
    std::string strApn;
    if (pRead == nullptr || !pRead->GetApnResult(strCid, strPdpType, strApn)) {
        return;
    }
    if (strCid == m_strModemCid && strPdpType == m_strModemPdpType && strApn == m_strModemApn) {
        return;
    }
    m_strModemCid = std::move(strCid);
    m_strModemPdpType = std::move(strPdpType);
    m_strModemApn = std::move(strApn);
    Log("Send message APN Changed");
    Host().OnApnChanged();
}

// The command strings decide the context; the modem decides its type.
std::string CSessionAPN::GetCid() const {
    if (!m_strCmdCid.empty()) {
        return m_strCmdCid;
    }
    return m_strModemCid.empty() ? "1" : m_strModemCid;
}

std::string CSessionAPN::GetPdpType() const {
    if (!m_strModemPdpType.empty()) {
        return m_strModemPdpType;
    }
    return m_strCmdPdpType.empty() ? "IP" : m_strCmdPdpType;
}

// Only an APN the modem reported is applied once the modem could be asked; an APN written to it
// counts only after it has been read back. Before any read the user's entry is all there is.
std::string CSessionAPN::GetApnToApply() const {
    return HasReadApn() ? m_strModemApn : m_strUserApn;
}

std::string CSessionAPN::GetApnForDisplay(const std::string& strDefaultApn) const {
    if (!IsIdle()) {
        return {};
    }
    if (!m_strUserApn.empty()) {
        return m_strUserApn;
    }
    return HasReadApn() ? m_strModemApn : strDefaultApn;
}

bool CSessionAPN::DiffersFromModemApn(const std::string& strApn) const {
    return m_bSimReached != 0 && strApn != m_strModemApn;
}

bool CSessionAPN::IsIdle() const {
    using namespace ModemState;
    return m_nState == ModemNotAvailable || m_nState == NoResponseFromModem ||
           m_nState == SimCardNotPresent || m_nState == SimPinNotSupported ||
           (m_nState > ReadingApn && m_nState != WritingApn);
}

void CSessionAPN::WriteApn(const std::string& strApn) {
    m_strUserApn = strApn;
    if (GetState() == ModemState::EnterApn) {
        // The modem cannot be reached: only the command strings take the APN.
        Host().OnApnChanged();
        return;
    }
    if (m_bSimReached != 0 && strApn == m_strModemApn && HasReadApn()) {
        // The modem holds this APN already: nothing to write, the strings follow what was read.
        Host().OnApnChanged();
        return;
    }
    if (m_bSimReached == 0) {
        // Without a SIM check passed there is nothing sound to write to; keep the current state.
        return;
    }
    const std::string strCommand = "AT+CGDCONT=" + GetCid() + ",\"" + GetPdpType() + "\",\"" + strApn + "\"";
    SetResponse(std::make_unique<CResponseAPNWrite>(*this, strCommand));
    Host().OnCommandReady();
    UpdateStatus();
}
