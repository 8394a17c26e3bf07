#include "link/CProbeSpecifyLoggerID.h"

namespace {

// 0xFFFF and 0 never name one probe.
bool IsProbeAddress(std::uint16_t wAddress) {
    return wAddress != zelp2::ADDRESS_ALL && wAddress != 0;
}

} // namespace

std::uint16_t CProbeSpecifyLoggerID::GetRequestAddress() const {
    return m_wAddress;
}

std::string CProbeSpecifyLoggerID::GetLoggerIdText() const {
    return m_strLoggerId;
}

void CProbeSpecifyLoggerID::UpdateAddress(bool bSetAddress, std::uint16_t wAddress) {
    if (!m_strLoggerId.empty()) {
        // The first ordinary answer from a real address ends addressing by logger ID.
        if (!bSetAddress && IsProbeAddress(wAddress)) {
            m_strLoggerId.clear();
            m_wAddress = wAddress;
        }
        return;
    }
    if (!IsProbeAddress(wAddress) || (!bSetAddress && wAddress == m_wAddress)) {
        return;
    }
    m_wAddress = wAddress;
}
