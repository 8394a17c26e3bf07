// How close a run of transactions comes to the time its bytes need on the wire.
//
// Runs 40 transactions of a typical read against the simulator (logger profile) at 9600 and 38400
// baud and prints total time divided by wire time (preamble, request and answer at 10 bits per
// byte). Every frame is taken from the protocol log, so the figure counts exactly what was sent.
// The second figure is the same ratio for a whole Read From Probe of that probe (every page it
// has), run by the read worker on a connected session.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "CChildProcess.h"
#include "controller/CControllerFlags.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CPageSetPlan.h"
#include "controller/CProbeListener.h"
#include "controller/CProbeSession.h"
#include "controller/CProbeWorkflows.h"
#include "link/CLogTarget.h"
#include "link/CTransactionEngine.h"
#include "link/CZelp2.h"
#include "link/CZelp2Log.h"

#include "CWireCounter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nobody listens: every report goes to the empty defaults.
class CNullListener : public CProbeListener {};

// The operations of a read of a logger probe: identification, sensors, clock, logger, network, power.
std::vector<std::pair<int, std::uint32_t>> Sequence() {
    std::vector<std::pair<int, std::uint32_t>> ops = {{1, 0}, {9, 0}, {3, 0}};
    for (std::uint32_t i = 1; i <= 12; ++i)
        ops.emplace_back(3, i);
    for (int op : {15, 17, 32, 28, 33, 35, 31, 24, 38, 63, 43, 54, 55, 58, 59, 60, 56, 57})
        ops.emplace_back(op, 0);
    for (std::uint32_t i : {0u, 1u, 2u, 3u})
        ops.emplace_back(61, i);
    ops.emplace_back(70, 0);
    ops.emplace_back(72, 0);
    ops.emplace_back(1, 0);
    return ops; // 40 transactions
}

// The logger profile at dwBaud in a file of its own; its path.
std::string ProfileAt(std::uint32_t dwBaud) {
    std::ifstream in(VENDRIX_SOURCE_DIR "/data/sim/logger.json");
    std::string profile((std::istreambuf_iterator<char>(in)), {});
    const auto pos = profile.find("\"baudRate\": ");
    profile.replace(pos, profile.find_first_of(",\n}", pos) - pos, "\"baudRate\": " + std::to_string(dwBaud));
    const std::string path = "/tmp/vendrix-bench-" + std::to_string(::getpid()) + ".json";
    std::ofstream(path) << profile;
    return path;
}

// Starts the simulator; the pty path it printed, or empty.
std::string StartSim(CChildProcess& sim, const std::string& path) {
    if (!sim.Start(VENDRIX_BIN_DIR "/vendrix-probe-sim", {"--profile", path}) ||
        !sim.WaitForOutput("\n", std::chrono::seconds(5), false)) {
        std::fprintf(stderr, "simulator did not start: %s\n", sim.Err().c_str());
        return {};
    }
    return sim.Out().substr(0, sim.Out().find('\n'));
}

double Run(std::uint32_t dwBaud) {
    const std::string path = ProfileAt(dwBaud);
    CChildProcess sim;
    const std::string port = StartSim(sim, path);
    if (port.empty())
        return -1;

    CWireCounter counter;
    CZelp2Log log;
    log.SetTarget(&counter, true);
    CZelp2 link;
    link.SetLog(&log);
    SERIALPARAMSSTRUCT params;
    params.strPortName = port;
    params.dwBaudRate = dwBaud;
    int nPort = CZelp2::INVALID_PORT;
    if (link.OpenSerial(&params, &nPort, "") != 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", port.c_str(), link.LastError().strText.c_str());
        return -1;
    }
    link.SetPreamble(nPort, 18);
    const std::size_t nPreamble = static_cast<std::size_t>((link.PreambleBytes() + 1) / 2 * 2);

    CControllerFlags flags;
    flags.m_bRun = true;
    CTransactionEngine engine(link, flags);
    engine.SetPort(nPort);
    engine.Settings().nRetries = 0;

    const auto ops = Sequence();
    std::size_t nFailed = 0;
    const auto t0 = Clock::now();
    for (const auto& [nOperation, nArgument] : ops) {
        if (!engine.Transact(nOperation, nArgument, true).Accepted())
            ++nFailed;
    }
    const double dElapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    link.Close(nPort);
    std::remove(path.c_str());

    const std::size_t nBytes = counter.Bytes() + counter.Requests() * nPreamble;
    const double dWire = static_cast<double>(nBytes) * 10.0 / dwBaud;
    std::printf("%6u baud: %zu transactions (%zu not accepted), %zu bytes on the wire, wire time %.3f s, "
                "elapsed %.3f s, ratio %.3f\n",
                dwBaud, ops.size(), nFailed, nBytes, dWire, dElapsed, dElapsed / dWire);
    return dElapsed / dWire;
}

// A whole read of every page the logger probe has, after connecting (which is not timed).
double RunRead(std::uint32_t dwBaud) {
    const std::string path = ProfileAt(dwBaud);
    CChildProcess sim;
    const std::string port = StartSim(sim, path);
    std::remove(path.c_str());
    if (port.empty())
        return -1;

    CWireCounter counter;
    CZelp2Log log;
    log.SetTarget(&counter, true);
    CControllerFlags flags;
    CNullListener listener;
    CProbeSession session(flags, listener, &log);
    CProbeWorkflows workflows(session);

    CONNECTREQUESTSTRUCT connect;
    connect.strPortName = port;
    connect.dwBaud = dwBaud;
    connect.settings.nRetries = 0;
    flags.m_bRun = true;
    if (!session.ConnectWorker(connect)) {
        std::fprintf(stderr, "cannot connect on %s\n", port.c_str());
        return -1;
    }
    const std::size_t nPreamble = static_cast<std::size_t>((session.Link().PreambleBytes() + 1) / 2 * 2);

    READREQUESTSTRUCT request;
    request.dwGroups = PROBECONFIG_SENSORS | PROBECONFIG_CLOCK | PROBECONFIG_LOGGER | PROBECONFIG_NETWORK |
                       PROBECONFIG_INPUTS | PROBECONFIG_POWER | PROBECONFIG_ADDRESS;
    request.bProbeSupplyOption = (session.Identity().dwCapabilities & CAP_VOLTAGE_1) != 0;
    request.bTelemetryOption = (session.Identity().dwCapabilities & CAP_VOLTAGE_3) != 0;
    request.bBatterySolar = true;
    request.bHasInputsPage = true;
    request.bDuonOrKavri = true;

    counter.Reset();
    flags.m_bRun = true;
    const auto t0 = Clock::now();
    const bool bRead = workflows.ReadWorker(request);
    const double dElapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::size_t nRequests = counter.Requests();
    const std::size_t nBytes = counter.Bytes() + nRequests * nPreamble;
    const double dWire = static_cast<double>(nBytes) * 10.0 / dwBaud;
    std::printf("%6u baud: read worker, %zu transactions (%s), %zu bytes on the wire, wire time %.3f s, "
                "elapsed %.3f s, ratio %.3f\n",
                dwBaud, nRequests, bRead ? "read" : "READ FAILED", nBytes, dWire, dElapsed, dElapsed / dWire);
    log.SetTarget(nullptr, false);
    return bRead ? dElapsed / dWire : -1;
}

} // namespace

int main() {
    int nResult = 0;
    for (std::uint32_t dwBaud : {9600u, 38400u}) {
        const double dRatio = Run(dwBaud);
        if (dRatio < 0 || dRatio > 1.10)
            nResult = 1;
    }
    for (std::uint32_t dwBaud : {9600u, 38400u}) {
        const double dRatio = RunRead(dwBaud);
        if (dRatio < 0 || dRatio > 1.10)
            nResult = 1;
    }
    std::printf("target: ratio at most 1.10\n");
    return nResult;
}
