#pragma once

// What the configuration file writer and reader have in common: the three power-page and clock-page
// records (absent until set), and the reason for the last failure.

#include "model/ProbeRecords.h"

#include <optional>
#include <string>

class CConfigLoaderSaver {
public:
    CConfigLoaderSaver() = default;
    virtual ~CConfigLoaderSaver();

    // Absent (std::nullopt) until a caller or the file provides them.
    std::optional<SUPPLYSETTINGSSTRUCT>& Supply() { return m_supply; }
    const std::optional<SUPPLYSETTINGSSTRUCT>& Supply() const { return m_supply; }
    std::optional<POWERLOGSETTINGSSTRUCT>& PowerLog() { return m_powerLog; }
    const std::optional<POWERLOGSETTINGSSTRUCT>& PowerLog() const { return m_powerLog; }
    std::optional<CLOCKINTERVALSTRUCT>& ClockInterval() { return m_clockInterval; }
    const std::optional<CLOCKINTERVALSTRUCT>& ClockInterval() const { return m_clockInterval; }

    // Why the last operation that returned false failed, ready to show; empty after a success.
    const std::string& ErrorText() const { return m_strError; }

protected:
    bool Fail(std::string strError);
    void ClearError() { m_strError.clear(); }

    std::optional<SUPPLYSETTINGSSTRUCT> m_supply;
    std::optional<POWERLOGSETTINGSSTRUCT> m_powerLog;
    std::optional<CLOCKINTERVALSTRUCT> m_clockInterval;
    std::string m_strError;
};
