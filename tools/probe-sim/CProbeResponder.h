#pragma once

// Turns one decoded request into the frames the probe sends back, with their timing: checks the
// CRCs and the address, lets the fault injector decide on silence, busy and hold answers, asks the
// virtual probe for the real answer, then applies lost answers and broken CRCs. A change the
// answer announces (new baud rate, new address) takes effect once its frames are built. Shared by
// the pty and the UDP relay, which only differ in how the frames travel.

#include "link/Zelp2Frame.h"

#include <chrono>
#include <vector>

class CVirtualProbe;
class CFaultInjector;

struct SIMREPLYFRAMESTRUCT {
    Zelp2Frame frame;
    std::chrono::milliseconds delay{0}; // after the request arrived
    bool bCorrupted = false;
};

class CProbeResponder {
public:
    CProbeResponder(CVirtualProbe& probe, CFaultInjector& faults, std::chrono::milliseconds replyDelay,
                    std::chrono::milliseconds holdGap);

    // Frames answering the request, in sending order; empty when the probe stays silent.
    std::vector<SIMREPLYFRAMESTRUCT> Respond(const Zelp2Frame& request);

private:
    CVirtualProbe& m_probe;
    CFaultInjector& m_faults;
    std::chrono::milliseconds m_replyDelay;
    std::chrono::milliseconds m_holdGap;
};
