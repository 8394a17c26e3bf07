// How long a connection with auto baud takes, the first time on a port and again once the port's
// last working rate is known (the window remembers it and hands it to the connect worker).
//
// For each rate from 1200 to 38400 baud the simulator (logger profile) runs at that rate; the
// connect worker connects twice with auto baud: knowing nothing, then knowing what the first
// connection found (rate, serial number, firmware version and capabilities). Printed beside them: the wire
// time of one identification (preamble, request and answer at 10 bits per byte) at that rate. Target: a
// repeated connection within 1.5 s at any rate.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CChildProcess.h"
#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeListener.h"
#include "controller/CProbeSession.h"
#include "link/CLogTarget.h"
#include "link/CZelp2.h"
#include "link/CZelp2Log.h"

#include "CWireCounter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nobody listens: every report goes to the empty defaults.
class CNullListener : public CProbeListener {};

std::string ProfileAt(std::uint32_t dwBaud) {
    std::ifstream in(VENDRIX_SOURCE_DIR "/data/sim/logger.json");
    std::string profile((std::istreambuf_iterator<char>(in)), {});
    const auto pos = profile.find("\"baudRate\": ");
    profile.replace(pos, profile.find_first_of(",\n}", pos) - pos, "\"baudRate\": " + std::to_string(dwBaud));
    const std::string path = "/tmp/vendrix-bench-connect-" + std::to_string(::getpid()) + ".json";
    std::ofstream(path) << profile;
    return path;
}

struct CONNECTTIMESTRUCT {
    bool bConnected = false;
    double dSeconds = 0;
    std::uint32_t dwBaud = 0;
    std::string strSerial;
    std::string strVersion;
    std::uint32_t dwCapabilities = 0;
};

// Connects with auto baud; last is what the first connection found (none for the first).
CONNECTTIMESTRUCT Connect(const std::string& port, const CONNECTTIMESTRUCT* pLast, CLogTarget* pTarget,
                          std::size_t& nPreambleBytes) {
    CZelp2Log log;
    if (pTarget)
        log.SetTarget(pTarget, true);
    CControllerFlags flags;
    CNullListener listener;
    CProbeSession session(flags, listener, &log);
    CONNECTREQUESTSTRUCT request;
    request.strPortName = port;
    request.dwBaud = 0;
    if (pLast) {
        request.dwLastBaud = pLast->dwBaud;
        request.strLastSerial = pLast->strSerial;
        request.strLastVersion = pLast->strVersion;
        request.dwLastCapabilities = pLast->dwCapabilities;
    }
    flags.m_bRun = true;
    const auto t0 = Clock::now();
    CONNECTTIMESTRUCT result;
    result.bConnected = session.ConnectWorker(request);
    result.dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    result.dwBaud = session.Identity().dwBaud;
    result.strSerial = session.Identity().strSerialNumber;
    result.strVersion = session.Identity().VersionText();
    result.dwCapabilities = session.Identity().dwCapabilities;
    nPreambleBytes = static_cast<std::size_t>(session.Link().PreambleBytes());
    session.Close();
    log.SetTarget(nullptr, false);
    return result;
}

} // namespace

int main() {
    int nResult = 0;
    std::printf("%6s  %10s  %10s  %16s\n", "baud", "first (s)", "again (s)", "identify wire (s)");
    for (std::uint32_t dwBaud : {1200u, 2400u, 9600u, 19200u, 38400u}) {
        const std::string path = ProfileAt(dwBaud);
        CChildProcess sim;
        if (!sim.Start(VENDRIX_BIN_DIR "/vendrix-probe-sim", {"--profile", path}) ||
            !sim.WaitForOutput("\n", std::chrono::seconds(5), false)) {
            std::fprintf(stderr, "simulator did not start: %s\n", sim.Err().c_str());
            return 1;
        }
        std::remove(path.c_str());
        const std::string port = sim.Out().substr(0, sim.Out().find('\n'));

        std::size_t nPreamble = 0;
        const CONNECTTIMESTRUCT first = Connect(port, nullptr, nullptr, nPreamble);
        CWireCounter counter;
        const CONNECTTIMESTRUCT again = Connect(port, &first, &counter, nPreamble);
        const double dWire = static_cast<double>(counter.FirstExchangeBytes() + nPreamble) * 10.0 / dwBaud;
        std::printf("%6u  %10.3f  %10.3f  %16.3f%s\n", dwBaud, first.dSeconds, again.dSeconds, dWire,
                    first.bConnected && again.bConnected && again.dwBaud == dwBaud ? "" : "  NOT CONNECTED");
        if (!first.bConnected || !again.bConnected || again.dSeconds > 1.5)
            nResult = 1;
    }
    std::printf("target: a repeated connection within 1.5 s\n");
    return nResult;
}
