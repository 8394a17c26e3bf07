#pragma once

// The simulated probe firmware: its state (address, baud rate, identity, settings...) and the
// table of commands it answers. A request's payload selects a command by the longest registered
// command text it starts with; the handler gets the bytes after the command text and checks them
// itself. Command groups add themselves with Register().

#include "CDeviceCommands.h"
#include "CLoggerCommands.h"
#include "CModemEndpoint.h"
#include "CNetworkCommands.h"
#include "CPortCommands.h"
#include "CPowerInputCommands.h"
#include "CProbeState.h"
#include "CSensorCommands.h"
#include "CSimClock.h"
#include "CUploadServer.h"
#include "SIMANSWERSTRUCT.h"
#include "link/Zelp2Frame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

class CSimProfile;

class CVirtualProbe {
public:
    using Handler =
        std::function<SIMANSWERSTRUCT(const Zelp2Frame& request, std::span<const std::uint8_t> args)>;

    // The name under which supportedCommands lists raw test messages answered from testReplies.
    static constexpr const char* TEST_MESSAGES = "test";

    explicit CVirtualProbe(const CSimProfile& profile);
    CVirtualProbe(const CVirtualProbe&) = delete;
    CVirtualProbe& operator=(const CVirtualProbe&) = delete;

    // Adds or replaces the handler of a command text ("e", "dis", "drs"...).
    void Register(const std::string& strCommand, Handler handler);

    // Answers one request addressed to this probe. Unknown or unsupported commands get UNS.
    SIMANSWERSTRUCT Dispatch(const Zelp2Frame& request);

    // The name a request's command goes by in supportedCommands ("i", "drs", "b 0x03"); empty for a
    // payload that starts with no known command.
    std::string CommandName(std::span<const std::uint8_t> payload) const;

    // Requests to the all-probes address and to the probe's own address are for this probe.
    bool AcceptsAddress(std::uint16_t wAddress) const;

    // From the (N+1)th request on, the probe reports its other serial number; -1: never.
    void SetSwapSerialAfter(long nRequests) { m_nSwapSerialAfter = nRequests; }
    void IgnoreWrites(const std::vector<std::string>& astrFields) {
        m_state.ignoredWrites.insert(m_state.ignoredWrites.end(), astrFields.begin(), astrFields.end());
    }

    std::uint16_t Address() const { return m_state.identity.wAddress; }
    std::uint32_t BaudRate() const { return m_state.identity.dwBaudRate; }
    std::uint8_t Oem() const { return m_byOem; }
    const std::string& LoggerId() const { return m_state.identity.strLoggerId; }
    const CSimProfile& Profile() const { return m_profile; }
    const CProbeState& State() const { return m_state; }
    const CModemEndpoint& Modem() const { return m_modem; }

    // Builds an answer frame to a request: lead 0, the probe's OEM byte and address, same TID.
    Zelp2Frame MakeAnswerFrame(const Zelp2Frame& request, std::uint8_t byFlags,
                               std::vector<std::uint8_t> payload) const;

    static SIMANSWERSTRUCT Answer(std::uint8_t byFlags, std::vector<std::uint8_t> payload = {});

    // The name a command goes by in a profile's supportedCommands: its text, and for the external
    // port forms of "b" and "B" the text with the selector ("b 0x02", "B 0x03"...).
    static std::string SupportName(const std::string& strCommand, std::span<const std::uint8_t> args);

private:
    // Length of the longest registered command text the payload starts with; 0 for none.
    std::size_t CommandLength(std::span<const std::uint8_t> payload) const;
    SIMANSWERSTRUCT OnIdentify(std::span<const std::uint8_t> args) const;
    SIMANSWERSTRUCT OnDisconnect(std::span<const std::uint8_t> args) const;
    std::vector<std::uint8_t> IdentificationPayload() const;
    bool IsSupported(const std::string& strName) const;
    const SIMTESTREPLYSTRUCT* TestReply(const std::vector<std::uint8_t>& payload) const;

    const CSimProfile& m_profile;
    std::map<std::string, Handler> m_handlers;
    std::size_t m_nLongestCommand = 0;
    std::uint8_t m_byOem;
    long m_nSwapSerialAfter = -1;
    long m_nRequests = 0;

    CProbeState m_state;
    CSimClock m_clock;
    CModemEndpoint m_modem;
    CUploadServer m_server;
    CSensorCommands m_sensorCommands;
    CDeviceCommands m_deviceCommands;
    CPortCommands m_portCommands;
    CPowerInputCommands m_powerInputCommands;
    CLoggerCommands m_loggerCommands;
    CNetworkCommands m_networkCommands;
};
