#pragma once

// Stands in for the Modem page as a modem session's host: a clock the test moves by hand, the log
// lines, the published states and the notices. Like the page, it only notes that a command is due;
// the test takes it after the session's call has returned.

#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/CModemSessionHost.h"

class CFakeModemHost : public CModemSessionHost {
public:
    explicit CFakeModemHost(std::int64_t tStart) : m_tNow(tStart) {}

    std::int64_t NowSeconds() const override { return m_tNow; }
    void WriteLogLine(const std::string& strLine) override { m_log.push_back(strLine); }
    void OnCommandReady() override { m_bCommandReady = true; }
    void OnStatusChanged(int nState) override { m_states.push_back(nState); }
    void OnApnChanged() override { ++m_nApnNotices; }

    std::int64_t m_tNow;
    bool m_bCommandReady = false;
    std::vector<std::string> m_log;
    std::vector<int> m_states;
    int m_nApnNotices = 0;
};
