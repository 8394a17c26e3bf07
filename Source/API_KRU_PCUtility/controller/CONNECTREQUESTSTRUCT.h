#pragma once

// What the window hands to the connect worker, taken from its controls and the start-up options on
// the window's thread before the worker starts. The worker reads nothing else from the window.

#include "link/TRANSACTIONSETTINGSSTRUCT.h"

#include <cstdint>
#include <string>

struct CONNECTREQUESTSTRUCT {
    static constexpr std::uint16_t DEFAULT_UDP_SERVER_PORT = 55555;

    std::string strPortName;  // text of the port box ("ttyUSB0" or a full path)
    std::uint32_t dwBaud = 0; // 0: auto baud; otherwise the rate to try (once)
    // What last worked on this port, so that auto baud tries it first: a ZELP2 rate, or an SDI-12
    // interface. 0: nothing known.
    std::uint32_t dwLastBaud = 0;
    bool bLastSdi12 = false;
    // The ZELP2 probe last connected on this port: when the probe identifies with the same serial
    // number and firmware version, its capabilities are taken as they were read then instead of
    // being asked again (eight requests, seconds at slow rates). Empty serial: nothing known.
    std::string strLastSerial;
    std::string strLastVersion;
    std::uint32_t dwLastCapabilities = 0;

    std::string strIdText; // the ID box text, trimmed
    bool bIdEmpty = true;  // the ID box was empty at connect (the window empties it again later)

    bool bUdp = false;        // connect through the UDP relay server instead of a port
    std::string strUdpServer; // host name or address of the server
    std::uint16_t wUdpServerPort = DEFAULT_UDP_SERVER_PORT;
    std::uint16_t wUdpClientPort = 0; // 0: any

    int hInheritedPort = 0; // an inherited descriptor handed over by a calling program; 0: none

    // Retries, time-outs and preambles of the start-up options; the engine runs with them.
    TRANSACTIONSETTINGSSTRUCT settings;

    // Production line (hooks only; the steps themselves run through CProductionHooks).
    bool bProductionMode = false;
    bool bProductionAccepted = false; // the production dialog was closed with OK
    std::string strProductionSerial;  // as the dialog adjusted it
    bool bHalomet = false;            // sensor choice of the dialog: Halomet, else Moisture

    bool UsesInheritedPort() const { return hInheritedPort != 0; }
};
