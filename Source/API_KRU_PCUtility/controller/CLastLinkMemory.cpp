/*
 * Turns a connect request into a serial port path and uses it as the key of the last-link store.
 * Recall copies the stored link into the request before an auto-baud connect, and Remember writes
 * the identity of a successful connect back.
 */
#include "controller/CLastLinkMemory.h"

#include "controller/CProbeDriver.h"

std::string CLastLinkMemory::PortOf(const CONNECTREQUESTSTRUCT& request) {
    if (request.bUdp || request.UsesInheritedPort() || request.strPortName.empty())
        return {};
    if (request.strPortName.find('/') == std::string::npos)
        return "/dev/" + request.strPortName;
    return request.strPortName;
}

void CLastLinkMemory::Recall(CONNECTREQUESTSTRUCT& request) const {
    // Cleared first so that nothing from an earlier request survives when nothing is recalled.
    request.dwLastBaud = 0;
    request.bLastSdi12 = false;
    request.strLastSerial.clear();
    request.strLastVersion.clear();
    request.dwLastCapabilities = 0;
    const std::string strPort = PortOf(request);
    if (request.dwBaud != 0 || strPort.empty())
        return;
    const auto link = m_store.Find(strPort);
    if (!link)
        return;
    // A link remembered as SDI-12 recalls only that flag; rate, serial and capabilities stay
    // empty.
    if (link->bSdi12) {
        request.bLastSdi12 = true;
        return;
    }
    request.dwLastBaud = link->dwBaud;
    request.strLastSerial = link->strSerial;
    request.strLastVersion = link->strVersion;
    request.dwLastCapabilities = link->dwCapabilities;
}

bool CLastLinkMemory::Remember(const CONNECTREQUESTSTRUCT& request, const PROBEIDENTITYSTRUCT& identity,
                               std::string& strError) const {
    strError.clear();
    const std::string strPort = PortOf(request);
    if (strPort.empty() || identity.bUdp || identity.bInheritedPort || identity.dwBaud == 0)
        return true;
    LASTLINKSTRUCT link;
    link.strPort = strPort;
    link.bSdi12 = identity.bSdi12;
    link.dwBaud = identity.dwBaud;
    // Serial, firmware and capabilities come from the ZELP2 identification only.
    if (CProbeDriver::For(identity).SpeaksZelp2()) {
        link.strSerial = identity.strSerialNumber;
        link.strVersion = identity.VersionText();
        link.dwCapabilities = identity.dwCapabilities;
    }
    return m_store.Put(link, strError);
}
