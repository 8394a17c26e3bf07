#pragma once

// The one rule for what a connection leaves behind for the next one on the same port, shared by
// every front end: after a successful connect on a serial port, the rate (or the SDI-12 interface)
// the probe answered on and, for a ZELP2 probe, its serial number, firmware version and
// capabilities. A UDP relay or an inherited descriptor has no port to remember.
//
// What is recalled only puts the rate that worked first among the rates auto baud tries, and lets
// the same probe with the same firmware skip the capability requests; the probe is identified as
// always, so a changed probe or rate costs only the time of the attempts.

#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "model/CLastLinkStore.h"

#include <string>

class CLastLinkMemory {
public:
    explicit CLastLinkMemory(CLastLinkStore store = CLastLinkStore()) : m_store(std::move(store)) {}

    // The port as the link opens it: a name without '/' is a device in /dev. Empty when the request
    // is not for a serial port.
    static std::string PortOf(const CONNECTREQUESTSTRUCT& request);

    // Fills the request's last-link fields from what is remembered for its port; only for auto
    // baud (a chosen rate is tried as chosen).
    void Recall(CONNECTREQUESTSTRUCT& request) const;

    // Remembers the link of a successful connect made with the request (again after a baud change).
    // True when there was nothing to remember or it was kept; false with the reason in strError.
    bool Remember(const CONNECTREQUESTSTRUCT& request, const PROBEIDENTITYSTRUCT& identity,
                  std::string& strError) const;

private:
    CLastLinkStore m_store;
};
