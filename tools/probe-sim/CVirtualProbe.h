#pragma once

// The simulated probe firmware: its state (address, baud rate, identity...) and the table of
// commands it answers. A request's payload selects a command by the longest registered command
// text it starts with; the handler gets the bytes after the command text and checks them itself.
// Command groups add themselves with Register().

#include "link/Zelp2Frame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

class CSimProfile;

// What the probe answers to one request (before any injected fault).
struct SIMANSWERSTRUCT {
    std::uint8_t byFlags = zelp2::FLAG_UNS;
    std::vector<std::uint8_t> payload;
    int nHolds = 0; // hold frames the probe itself sends first (slow commands)
};

class CVirtualProbe {
public:
    using Handler =
        std::function<SIMANSWERSTRUCT(const Zelp2Frame& request, std::span<const std::uint8_t> args)>;

    explicit CVirtualProbe(const CSimProfile& profile);

    // Adds or replaces the handler of a command text ("e", "dis", "drs"...).
    void Register(const std::string& strCommand, Handler handler);

    // Answers one request addressed to this probe. Unknown or unsupported commands get UNS.
    SIMANSWERSTRUCT Dispatch(const Zelp2Frame& request);

    // Requests to the all-probes address and to the probe's own address are for this probe.
    bool AcceptsAddress(std::uint16_t wAddress) const;

    std::uint16_t Address() const { return m_wAddress; }
    std::uint32_t BaudRate() const { return m_dwBaudRate; }
    std::uint8_t Oem() const { return m_byOem; }
    const std::string& LoggerId() const { return m_strLoggerId; }
    const CSimProfile& Profile() const { return m_profile; }

    // Builds an answer frame to a request: lead 0, the probe's OEM byte and address, same TID.
    Zelp2Frame MakeAnswerFrame(const Zelp2Frame& request, std::uint8_t byFlags,
                               std::vector<std::uint8_t> payload) const;

    static SIMANSWERSTRUCT Answer(std::uint8_t byFlags, std::vector<std::uint8_t> payload = {});

private:
    SIMANSWERSTRUCT OnIdentify(std::span<const std::uint8_t> args) const;
    SIMANSWERSTRUCT OnDisconnect(std::span<const std::uint8_t> args) const;
    std::vector<std::uint8_t> IdentificationPayload() const;

    const CSimProfile& m_profile;
    std::map<std::string, Handler> m_handlers;
    std::size_t m_nLongestCommand = 0;

    std::uint16_t m_wAddress;
    std::uint32_t m_dwBaudRate;
    std::uint8_t m_byOem;
    std::string m_strLoggerId;
};
