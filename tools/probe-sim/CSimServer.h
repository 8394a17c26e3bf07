#pragma once

// The simulator's process: builds the virtual probe and its endpoints from the options and the
// profile, then serves them from one poll loop until SIGTERM, SIGINT or SIGHUP. SIGUSR1 (and the
// end) writes the probe's state when --state-out names a file. A profile with "interface": "sdi12"
// puts an SDI-12 interface with its probe on the pty instead of a ZELP2 probe.

#include "CFaultInjector.h"
#include "CProbeLine.h"
#include "CProbeResponder.h"
#include "CSdi12Probe.h"
#include "CSimOptions.h"
#include "CTrafficLog.h"
#include "CUdpRelayServer.h"
#include "CVirtualProbe.h"

#include <memory>
#include <string>
#include <vector>

class CSimProfile;

class CSimServer {
public:
    CSimServer(const SIMOPTIONSSTRUCT& options, const CSimProfile& profile);
    CSimServer(const CSimServer&) = delete;
    CSimServer& operator=(const CSimServer&) = delete;
    ~CSimServer();

    // Opens the endpoints and installs the signal handling. False with a reason on failure.
    bool Start(std::string& strError);
    // What to announce on stdout, first line first: the pty slave path and/or "udp 127.0.0.1:PORT".
    std::vector<std::string> AnnouncementLines() const;
    // Serves until a termination signal; returns the process exit code.
    int Run();

private:
    static FAULTSETTINGSSTRUCT FaultSettings(const SIMOPTIONSSTRUCT& options);
    // Drains the signal pipe, saving the state for each save request; true when asked to end.
    bool TakeSignals();
    bool WriteState(std::string& strError);

    const SIMOPTIONSSTRUCT& m_options;
    CTrafficLog m_log;
    CVirtualProbe m_probe;
    CFaultInjector m_faults;
    CProbeResponder m_responder;
    std::unique_ptr<CSdi12Probe> m_sdi12Probe; // the probe behind an SDI-12 interface, if the profile says so
    std::unique_ptr<CProbeLine> m_serial;
    std::unique_ptr<CUdpRelayServer> m_udp;
};
