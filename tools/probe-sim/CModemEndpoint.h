#pragma once

// The modem behind the probe's external port. Bytes written with "B" 0x03 are collected into
// command lines (ended by CR or LF); each line queues its reply, which the following "b" 0x03
// polls hand out, after a configurable number of empty polls and in pieces of a configurable size.
// Taking the port while the telemetry is off makes the probe announce the port and power the
// modem. The modem answers "AT", the SIM check and the packet data contexts itself, keeps the
// contexts it is given, and can refuse, ignore or never answer chosen commands.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct SIMMODEMSTRUCT;

class CModemEndpoint {
public:
    explicit CModemEndpoint(SIMMODEMSTRUCT& settings) : m_settings(settings) {}

    void Write(const std::vector<std::uint8_t>& bytes);
    // What the modem sent since the last poll (possibly nothing).
    std::vector<std::uint8_t> Poll();

    // The telemetry supply: switching it on makes the modem announce itself with its ready lines;
    // switching it off loses whatever the modem had not delivered and frees the port.
    void PowerOn();
    void PowerOff();

    // The lines received so far, for whoever wants to see what the utility said to the modem.
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    struct PENDINGSTRUCT {
        int nPollsLeft = 0;
        std::string strText;
    };

    void OpenPortIfIdle();
    void Queue(std::string strText);
    std::string ReplyTo(const std::string& strLine);
    std::string SimAnswer() const;
    std::string ContextList() const;
    std::string SetContext(const std::string& strLine);

    SIMMODEMSTRUCT& m_settings;
    bool m_bPowered = false;
    bool m_bPortTaken = false; // the utility has polled or written the port
    bool m_bAnnounced = false; // taking it announced the port and powered the modem
    std::string m_strLine;
    std::deque<PENDINGSTRUCT> m_pending;
    std::string m_strOutput;
    std::vector<std::string> m_lines;
};
