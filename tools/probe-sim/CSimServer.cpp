/*
 * Runs the simulator process. The constructor builds the ZELP2 virtual probe, the fault injector
 * and the responder, plus an SDI-12 probe when the profile asks for one. Start must come before
 * Run: it opens the logs, installs signal handling and opens the pty line and/or the UDP relay.
 * Run waits in one ppoll loop on the signal pipe, the line and the relay, and wakes for the
 * earliest deadline either endpoint reports. Signal handlers only write a byte to a pipe, and the
 * loop turns those bytes into state saves or an exit that writes the state file.
 */
#include "CSimServer.h"

#include "CProbeStateJson.h"
#include "CSdi12ProbePort.h"
#include "CSdi12StateJson.h"
#include "CSerialProbePort.h"
#include "CSimProfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <unistd.h>

namespace {

// A self-pipe: handlers write to end [1] and the loop polls end [0]. Both ends are nonblocking, so
// a full pipe cannot block a handler, and draining stops once the pipe is empty.
int g_signalPipe[2] = {-1, -1};

// What a byte in the signal pipe asks for.
constexpr char SIGNAL_TERMINATE = 'T';
constexpr char SIGNAL_SAVE_STATE = 'S';

// Does only async-signal-safe work, a write and restoring errno, so the interrupted code sees
// errno unchanged. A failed write is ignored: a full pipe already has bytes that will wake the
// loop.
extern "C" void OnTerminationSignal(int) {
    const int nSavedErrno = errno;
    const char by = SIGNAL_TERMINATE;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &by, 1);
    errno = nSavedErrno;
}

extern "C" void OnSaveStateSignal(int) {
    const int nSavedErrno = errno;
    const char by = SIGNAL_SAVE_STATE;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &by, 1);
    errno = nSavedErrno;
}

// The pipe is created only when none exists yet, so a second call reinstalls the handlers without
// opening a new pipe. sa_flags stays zero, without SA_RESTART, which is why Run treats EINTR from
// ppoll as a normal wakeup.
bool InstallSignalHandling(std::string& strError) {
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        strError = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(nSignal, &action, nullptr);
    }
    struct sigaction save {};
    save.sa_handler = OnSaveStateSignal;
    sigemptyset(&save.sa_mask);
    ::sigaction(SIGUSR1, &save, nullptr);
    // A client that vanishes must not take the simulator with it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return true;
}

} // namespace

// Copies only the fault options. The reply delay and the hold gap go to the responder instead.
FAULTSETTINGSSTRUCT CSimServer::FaultSettings(const SIMOPTIONSSTRUCT& options) {
    FAULTSETTINGSSTRUCT settings;
    settings.dwSeed = options.dwSeed;
    settings.nHold = options.nHold;
    settings.nBusy = options.nBusy;
    settings.fDropRate = options.fDropRate;
    settings.fCorruptRate = options.fCorruptRate;
    settings.nCorruptFirst = options.nCorruptFirst;
    settings.corruptCommands = options.corruptCommands;
    settings.nMuteAfter = options.nMuteAfter;
    return settings;
}

// Members are built in header order, so m_probe and m_faults exist before m_responder takes them.
// m_options is a reference, so the options must outlive the server. The serial-swap count goes to
// both probes.
CSimServer::CSimServer(const SIMOPTIONSSTRUCT& options, const CSimProfile& profile)
    : m_options(options), m_probe(profile), m_faults(FaultSettings(options)),
      m_responder(m_probe, m_faults, std::chrono::milliseconds(options.nReplyDelayMs),
                  std::chrono::milliseconds(options.nHoldGapMs)) {
    m_probe.SetSwapSerialAfter(options.nSwapSerialAfter);
    m_probe.IgnoreWrites(options.astrIgnoreWrites);
    if (profile.IsSdi12()) {
        m_sdi12Probe = std::make_unique<CSdi12Probe>(profile.Sdi12InitialState());
        m_sdi12Probe->SetBadEquation(options.bSdi12BadEquation);
        m_sdi12Probe->SetSwapSerialAfter(options.nSwapSerialAfter);
        m_sdi12Probe->SetFailAir(options.nSdi12FailAirLevel, options.nSdi12FailAirTimes);
    }
}

CSimServer::~CSimServer() = default;

// The logs open first so that later steps can write notes. On a failure, endpoints that were
// already opened stay open until the server is destroyed.
bool CSimServer::Start(std::string& strError) {
    if (!m_log.Open(m_options.bVerbose, m_options.strLogRequests, strError)) {
        return false;
    }
    if (!m_options.strTranscript.empty() && !m_log.OpenTranscript(m_options.strTranscript, strError)) {
        return false;
    }
    if (!InstallSignalHandling(strError)) {
        return false;
    }
    // UDP port 0 counts as a request for UDP too. This is refused before any endpoint opens.
    if (m_sdi12Probe && m_options.nUdpPort >= 0) {
        strError = "an SDI-12 probe is reached over the pseudo-terminal only (no --udp)";
        return false;
    }
    if (m_options.bPty) {
        if (m_sdi12Probe) {
            // The SDI-12 port drives the SDI-12 probe with the fault injector directly, while the
            // ZELP2 port answers through the responder.
            m_serial = std::make_unique<CSdi12ProbePort>(*m_sdi12Probe, m_faults, m_log, m_options);
        } else {
            m_serial = std::make_unique<CSerialProbePort>(m_probe, m_responder, m_log, m_options);
        }
        if (!m_serial->Open(strError)) {
            return false;
        }
    }
    if (m_options.nUdpPort >= 0) {
        m_udp = std::make_unique<CUdpRelayServer>(m_responder, m_log);
        if (!m_udp->Open(m_options.nUdpPort, strError)) {
            return false;
        }
    }
    if (m_sdi12Probe) {
        m_log.Note("profile " + m_probe.Profile().Path() + ": \"" + m_probe.Profile().TypeText() +
                   "\" behind an SDI-12 interface, address " + std::string(1, m_sdi12Probe->Address()) +
                   ", 1200 baud");
    } else {
        m_log.Note("profile " + m_probe.Profile().Path() + ": \"" + m_probe.Profile().TypeText() +
                   "\", address " + std::to_string(m_probe.Address()) + ", " +
                   std::to_string(m_probe.BaudRate()) + " baud");
    }
    return true;
}

// The lines come in the order pty then UDP, so a script can read the slave path from the first
// line when a pty is served.
std::vector<std::string> CSimServer::AnnouncementLines() const {
    std::vector<std::string> lines;
    if (m_serial) {
        lines.push_back(m_serial->SlavePath());
    }
    if (m_udp) {
        lines.push_back("udp 127.0.0.1:" + std::to_string(m_udp->Port()));
    }
    return lines;
}

// The poll set is rebuilt on every pass, because MasterPollFd gets the current time and may ask
// for different events. Unused slots get fd -1, which ppoll skips.
int CSimServer::Run() {
    using Clock = std::chrono::steady_clock;
    enum { SIGNAL_FD, MASTER_FD, WATCH_FD, UDP_FD, FD_COUNT };

    for (;;) {
        auto tNow = Clock::now();
        std::array<pollfd, FD_COUNT> fds{};
        fds[SIGNAL_FD] = pollfd{g_signalPipe[0], POLLIN, 0};
        fds[MASTER_FD] = m_serial ? m_serial->MasterPollFd(tNow) : pollfd{-1, 0, 0};
        fds[WATCH_FD] = m_serial ? m_serial->WatchPollFd() : pollfd{-1, 0, 0};
        fds[UDP_FD] = m_udp ? m_udp->PollFd() : pollfd{-1, 0, 0};

        // Sleep until the next byte is due, a request has fully arrived or something happens.
        std::optional<Clock::time_point> tWake;
        // The timeout is the earliest endpoint deadline, clamped to between zero and one second.
        // For example, a deadline 250 ms away gives {0, 250000000}. A deadline already past gives
        // zero, so ppoll returns at once. With no deadline the loop still wakes every second.
        for (const auto& tCandidate : {m_serial ? m_serial->NextDeadline() : std::nullopt,
                                       m_udp ? m_udp->NextDeadline() : std::nullopt}) {
            if (tCandidate && (!tWake || *tCandidate < *tWake)) {
                tWake = tCandidate;
            }
        }
        auto wait = std::chrono::nanoseconds(std::chrono::seconds(1));
        if (tWake) {
            wait = std::clamp(std::chrono::duration_cast<std::chrono::nanoseconds>(*tWake - tNow),
                              std::chrono::nanoseconds(0), wait);
        }
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
        // EINTR is not an error here. The handler's byte is already in the pipe, so the next ppoll
        // returns at once with the signal slot readable.
        const int nReady = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
        if (nReady < 0 && errno != EINTR) {
            return 1;
        }
        // TakeSignals empties the pipe first, so a save request that came before a termination is
        // still carried out. The final WriteState then saves once more.
        if ((fds[SIGNAL_FD].revents & POLLIN) != 0 && TakeSignals()) {
            m_log.Note("terminating");
            std::string strError;
            if (!WriteState(strError)) {
                std::fprintf(stderr, "vendrix-probe-sim: %s\n", strError.c_str());
            }
            return 0;
        }

        // Read again after the wait, so the event handlers and Service see the present time.
        // Service runs on every pass, timeouts included, and that is how bytes and deadlines that
        // are due get served.
        tNow = Clock::now();
        if (m_serial) {
            if (fds[MASTER_FD].revents != 0) {
                m_serial->OnMasterEvents(fds[MASTER_FD].revents, tNow);
            }
            if (fds[WATCH_FD].revents != 0) {
                m_serial->OnWatchEvents();
            }
            m_serial->Service(tNow);
        }
        if (m_udp) {
            if (fds[UDP_FD].revents != 0) {
                m_udp->OnReadable(tNow);
            }
            m_udp->Service(tNow);
        }
    }
}

// Reads until the nonblocking pipe is empty. Any byte other than the save marker means
// termination. For example, the bytes "SST" save twice and then return true.
bool CSimServer::TakeSignals() {
    bool bTerminate = false;
    char abySignals[64];
    ssize_t n = 0;
    while ((n = ::read(g_signalPipe[0], abySignals, sizeof(abySignals))) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (abySignals[i] == SIGNAL_SAVE_STATE) {
                std::string strError;
                if (!WriteState(strError)) {
                    std::fprintf(stderr, "vendrix-probe-sim: %s\n", strError.c_str());
                }
            } else {
                bTerminate = true;
            }
        }
    }
    return bTerminate;
}

// Without --state-out nothing is written and the call succeeds. The saver gets the profile's
// document, as well as the probe state, so it can build the saved profile from it.
bool CSimServer::WriteState(std::string& strError) {
    if (m_options.strStateOut.empty()) {
        return true;
    }
    // Written beside the target and renamed over it, so a reader never sees half a file.
    const std::string strTemporary = m_options.strStateOut + ".tmp";
    {
        std::ofstream file(strTemporary, std::ios::binary | std::ios::trunc);
        const nlohmann::json& original = m_probe.Profile().Document();
        file << (m_sdi12Probe ? CSdi12StateJson::Save(m_sdi12Probe->State(), original)
                              : CProbeStateJson::Save(m_probe.State(), original))
                    .dump(2)
             << "\n";
        // A file that failed to open leaves the stream in a failed state, so this check also
        // covers open errors. In that case the temporary file is not removed.
        if (!file.flush()) {
            strError = strTemporary + ": cannot write the state";
            return false;
        }
    }
    // rename replaces the target in one step when both paths are on the same file system. If it
    // fails, the temporary file is deleted.
    if (std::rename(strTemporary.c_str(), m_options.strStateOut.c_str()) != 0) {
        strError = m_options.strStateOut + ": " + std::strerror(errno);
        std::remove(strTemporary.c_str());
        return false;
    }
    m_log.Note("state written to " + m_options.strStateOut);
    return true;
}
