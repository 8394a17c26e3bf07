#pragma once

// The modem behind the probe's external port. Bytes written with "B" 0x03 are collected into
// command lines (ended by CR or LF); each line queues its reply, which the following "b" 0x03
// polls hand out, after a configurable number of empty polls and in pieces of a configurable size.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct SIMMODEMSTRUCT;

class CModemEndpoint {
public:
    explicit CModemEndpoint(const SIMMODEMSTRUCT& settings) : m_settings(settings) {}

    void Write(const std::vector<std::uint8_t>& bytes);
    // What the modem sent since the last poll (possibly nothing).
    std::vector<std::uint8_t> Poll();

    // The telemetry supply: switching it on makes the modem announce itself with its ready lines;
    // switching it off loses whatever the modem had not delivered.
    void PowerOn();
    void PowerOff();

    // The lines received so far, for whoever wants to see what the utility said to the modem.
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    struct PENDINGSTRUCT {
        int nPollsLeft = 0;
        std::string strText;
    };

    void Queue(std::string strText);
    std::string ReplyTo(const std::string& strLine) const;

    const SIMMODEMSTRUCT& m_settings;
    std::string m_strLine;
    std::deque<PENDINGSTRUCT> m_pending;
    std::string m_strOutput;
    std::vector<std::string> m_lines;
};
