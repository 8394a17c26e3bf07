/*
 * Requests always go to all probes; the address passed to UpdateAddress is only stored, never
 * used.
 */
#include "link/CProbeSpecifyNone.h"

std::uint16_t CProbeSpecifyNone::GetRequestAddress() const {
    return zelp2::ADDRESS_ALL;
}

std::string CProbeSpecifyNone::GetLoggerIdText() const {
    return {};
}

void CProbeSpecifyNone::UpdateAddress(bool /*bSetAddress*/, std::uint16_t wAddress) {
    m_wAddress = wAddress;
}
