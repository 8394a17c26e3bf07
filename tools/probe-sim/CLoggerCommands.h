#pragma once

// The data logger and its telemetry: logger ID, destination URL and server tests, server
// response, time-outs, sample count, stored data, telemetry power, transfer method, dial-in
// uptime, sample origin, and "can" (which also stops a running server session).

#include "SIMANSWERSTRUCT.h"

#include <cstdint>
#include <span>

class CProbeState;
class CModemEndpoint;
class CUploadServer;
class CVirtualProbe;

class CLoggerCommands {
public:
    CLoggerCommands(CProbeState& state, CModemEndpoint& modem, CUploadServer& server)
        : m_state(state), m_modem(modem), m_server(server) {}

    void Register(CVirtualProbe& probe);

    static constexpr std::uint8_t TIMEOUT_CONNECTION = 'c';
    static constexpr std::uint8_t TIMEOUT_RESPONSE = 'r';

private:
    using Args = std::span<const std::uint8_t>;

    SIMANSWERSTRUCT OnGetLoggerId(Args args) const;
    SIMANSWERSTRUCT OnSetLoggerId(Args args);
    SIMANSWERSTRUCT OnGetUrl(Args args) const;
    SIMANSWERSTRUCT OnSetUrl(Args args);
    SIMANSWERSTRUCT OnServerResponse(Args args);
    SIMANSWERSTRUCT OnGetTimeout(Args args) const;
    SIMANSWERSTRUCT OnSetTimeout(Args args);
    SIMANSWERSTRUCT OnFlush(Args args);
    SIMANSWERSTRUCT OnSetPower(Args args);
    SIMANSWERSTRUCT OnGetSampleOrigin(Args args) const;
    SIMANSWERSTRUCT OnSetSampleOrigin(Args args);
    SIMANSWERSTRUCT OnCancel(Args args);

    CProbeState& m_state;
    CModemEndpoint& m_modem;
    CUploadServer& m_server;
    unsigned m_nDeleteAttempts = 0; // "upf" 0 answered "not yet" since the last deletion
};
