#pragma once

// Addressing without a logger ID: every request goes to the all-probes address.

#include "link/CProbeSpecifyBase.h"
#include "link/Zelp2Frame.h"

class CProbeSpecifyNone : public CProbeSpecifyBase {
public:
    std::uint16_t GetRequestAddress() const override;
    std::string GetLoggerIdText() const override;
    void UpdateAddress(bool bSetAddress, std::uint16_t wAddress) override;

    // The last address seen; kept for inspection, requests never use it.
    std::uint16_t StoredAddress() const { return m_wAddress; }

private:
    std::uint16_t m_wAddress = zelp2::ADDRESS_ALL;
};
