/*
 * Cleans the bytes of one poll into text, remembering the last character passed, so a run of CR
 * split across polls still gives one CR LF.
 */
#include "telemetry/CModemPortFilter.h"

#include <algorithm>

std::string CModemPortFilter::Filter(std::span<const std::uint8_t> bytes) {
    std::string strText;
    for (const std::uint8_t by : bytes.first(std::min(bytes.size(), POLL_MAX))) {
        if (by >= 32 && by <= 126) {
            strText += static_cast<char>(by);
            m_chLast = static_cast<char>(by);
        } else if (by == '\r' && m_chLast != '\r') {
            strText += "\r\n";
            m_chLast = '\r';
        }
    }
    return strText;
}
