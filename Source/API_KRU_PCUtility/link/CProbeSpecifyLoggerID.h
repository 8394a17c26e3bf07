#pragma once

// Addressing by logger ID: requests go to the all-probes address and identification carries the
// logger ID until the first good answer names the probe's own address; from then on requests go
// to that address and the logger ID is no longer sent.

#include <string>
#include <utility>

#include "link/CProbeSpecifyBase.h"
#include "link/Zelp2Frame.h"

class CProbeSpecifyLoggerID : public CProbeSpecifyBase {
public:
    explicit CProbeSpecifyLoggerID(std::string strLoggerId) : m_strLoggerId(std::move(strLoggerId)) {}

    std::uint16_t GetRequestAddress() const override;
    std::string GetLoggerIdText() const override;
    void UpdateAddress(bool bSetAddress, std::uint16_t wAddress) override;

private:
    std::uint16_t m_wAddress = zelp2::ADDRESS_ALL;
    std::string m_strLoggerId;
};
