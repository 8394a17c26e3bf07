#include "controller/CProbeSession.h"

#include "controller/CPageSetPlan.h"
#include "controller/CProductionHooks.h"
#include "controller/PORTOPENFAILURESTRUCT.h"
#include "link/CZelp2Decode.h"
#include "link/CZelp2Log.h"
#include "link/CZelp2SerialPort.h"
#include "link/EZelp2Operation.h"
#include "resources/CStringTable.h"
#include "sdi12/SDI12IDENTIFICATIONSTRUCT.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using enum EZelp2Operation;

constexpr int Op(EZelp2Operation eOperation) {
    return Zelp2OperationNumber(eOperation);
}

std::string Truncated(const std::string& str, std::size_t nMax) {
    return str.size() > nMax ? str.substr(0, nMax) : str;
}

std::string Trimmed(const std::string& str) {
    const auto first = str.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = str.find_last_not_of(" \t\r\n");
    return str.substr(first, last - first + 1);
}

template <typename... Args> std::string Printf(const char* szFormat, Args... args) {
    char sz[512];
    std::snprintf(sz, sizeof(sz), szFormat, args...);
    return sz;
}

// The optional operations whose answers make up the capability bits, in the order they are tried.
struct CAPABILITYPROBESTRUCT {
    EZelp2Operation eOperation;
    std::uint32_t nArgument;
    std::uint32_t dwBit;
    bool bNeedsVoltage; // asked only of a probe that reports voltage settings at all
};

constexpr CAPABILITYPROBESTRUCT CAPABILITY_PROBES[] = {
    {GetClock, 0, CAP_CLOCK, false},
    {GetSamplingInterval, 0, CAP_INTERVAL, false},
    {GetSampleOrigin, 0, CAP_SAMPLE_ORIGIN, false},
    {GetNetworkUsername, 0, CAP_NETWORK_USERNAME, false},
    {GetVoltageSettings, 0, CAP_VOLTAGE, false},
    {GetVoltageSettings, 1, CAP_VOLTAGE_1, true},
    {GetVoltageSettings, 3, CAP_VOLTAGE_3, true},
    {GetDialInUptime, 0, CAP_DIALIN_UPTIME, false},
};

} // namespace

CProbeSession::CProbeSession(CControllerFlags& flags, CProbeListener& listener, CZelp2Log* pLog)
    : m_flags(flags), m_listener(listener), m_pLog(pLog), m_engine(m_link, flags),
      m_runner(m_engine, flags, listener) {
    m_link.SetLog(pLog);
    m_sdi12.SetLog(pLog);
    m_sdi12.SetAbortFlag(&flags.m_bAbort);
}

CProbeSession::~CProbeSession() {
    Close();
}

std::vector<CProbeSession::LINKATTEMPTSTRUCT>
CProbeSession::AttemptSequence(const CONNECTREQUESTSTRUCT& request) {
    if (request.dwBaud != 0) {
        if (request.dwBaud == CSdi12Link::BAUD_RATE) {
            return {{true, CSdi12Link::BAUD_RATE}, {false, request.dwBaud}};
        }
        return {{false, request.dwBaud}};
    }
    std::vector<LINKATTEMPTSTRUCT> attempts = {
        {true, CSdi12Link::BAUD_RATE},
        {false, 9600},
        {false, 38400},
        {false, 19200},
        {false, 2400},
        {false, 1200},
    };
    const LINKATTEMPTSTRUCT last{request.bLastSdi12,
                                 request.bLastSdi12 ? CSdi12Link::BAUD_RATE : request.dwLastBaud};
    if (last.dwBaud != 0) {
        const auto it = std::find(attempts.begin(), attempts.end(), last);
        if (it != attempts.end()) {
            std::rotate(attempts.begin(), it, it + 1);
        }
    }
    return attempts;
}

// --- connect ---

bool CProbeSession::ConnectWorker(const CONNECTREQUESTSTRUCT& request) {
    m_flags.m_bBusy.store(true);
    // A worker only starts while nothing is connected, but a link left open would hold the port.
    Close();
    m_identity = PROBEIDENTITYSTRUCT{};
    m_bAnswerSeen = false;
    m_flags.m_bPortLost.store(false);
    m_engine.Settings() = request.settings;

    bool bOpenFailed = false;
    bool bIdentified = false;
    if (request.bUdp) {
        bIdentified = ConnectUdp(request, bOpenFailed);
    } else if (request.UsesInheritedPort()) {
        bIdentified = ConnectInherited(request, bOpenFailed);
    } else {
        bIdentified = ConnectSerial(request, bOpenFailed);
    }

    bool bSuccess = false;
    if (bIdentified && m_eLinkKind == ELinkKind::Sdi12) {
        bSuccess = FinishSdi12(request);
    } else if (bIdentified) {
        if (IsLastProbe(request)) {
            m_identity.dwCapabilities = request.dwLastCapabilities;
            Log("Capabilities of " + m_identity.strSerialNumber + " as read at its last connection");
            bSuccess = true;
        } else {
            PostProgressText(IDS_READING_CAPABILITIES);
            bSuccess = FindCapabilities();
        }
        if (bSuccess && request.bProductionMode && m_pProductionHooks != nullptr) {
            m_pProductionHooks->Zelp2Identified(*this, request);
        }
    }
    m_identity.bXkrd = PROBEIDENTITYSTRUCT::IsXkrdIdentification(m_identity.strIdentification);

    // A port that went away during identification fails the connect, however far it got.
    if (bSuccess && CheckPortLost()) {
        bSuccess = false;
        Close();
    }
    // Silence at every rate means nothing is attached; a port that would not open or went away
    // was reported already, and a connect given up for disconnect or exit needs no message.
    if (!bIdentified && !m_bAnswerSeen && !bOpenFailed && !m_flags.m_bAbort.load() &&
        !m_flags.m_bPortLost.load()) {
        m_listener.OnConnectTimedOut();
    }

    if (!bSuccess) {
        // Whatever was opened for a probe that did not stay is let go at once.
        Close();
        Log("Failed to connect");
    } else if (m_eLinkKind == ELinkKind::Serial || m_eLinkKind == ELinkKind::Sdi12) {
        Log(Printf("Connected at %d%s", static_cast<int>(m_identity.dwBaud),
                   m_identity.bSdi12 ? " (SDI-12)" : ""));
    } else {
        Log("Connected");
    }
    PostProgressText(IDS_NONE);
    m_flags.m_bBusy.store(false);
    if (m_fnConnectObserver) {
        m_fnConnectObserver(bSuccess);
    }
    m_listener.OnConnectFinished(bSuccess, bSuccess ? m_identity.dwCapabilities : 0u, m_identity);
    return bSuccess;
}

bool CProbeSession::ConnectUdp(const CONNECTREQUESTSTRUCT& request, bool& bOpenFailed) {
    Log(Printf("Connecting to UDP server %s port %d, client port %d", request.strUdpServer.c_str(),
               static_cast<int>(request.wUdpServerPort), static_cast<int>(request.wUdpClientPort)));
    PostProgressText(IDS_CONNECTING_TO_PROBE);
    m_identity.bUdp = true;
    // The relay addresses every probe; there is no logger ID to be refused.
    m_engine.SetEnteredLoggerId(std::string());
    if (m_link.OpenUdp(request.strUdpServer, request.wUdpServerPort, request.wUdpClientPort) != 0) {
        // A relay that cannot be resolved or bound is said as such, not as a silent probe.
        bOpenFailed = true;
        PostPortOpenFailed(request.strUdpServer + ":" + std::to_string(request.wUdpServerPort),
                           m_link.LastError(), 1);
        return false;
    }
    m_eLinkKind = ELinkKind::Udp;
    m_nPort = CZelp2::INVALID_PORT;
    m_engine.SetPort(m_nPort);
    if (Identify(IDENTIFY_CONNECT)) {
        return true;
    }
    CloseZelp2();
    return false;
}

bool CProbeSession::ConnectInherited(const CONNECTREQUESTSTRUCT& request, bool& bOpenFailed) {
    Log(Printf("Connecting using port handle %8x", static_cast<unsigned>(request.hInheritedPort)));
    PostProgressText(IDS_CONNECTING_TO_PROBE);
    m_identity.bInheritedPort = true;
    // An inherited port may lead to a bus of loggers like any other serial line: the ID given
    // picks the one to talk to, exactly as on a port opened here.
    m_engine.SetEnteredLoggerId(request.strIdText);
    int nPort = request.hInheritedPort;
    const int nResult = m_link.OpenSerial(nullptr, &nPort, request.strIdText);
    if (nResult != 0) {
        PostPortOpenFailed(request.strPortName, m_link.LastError(), nResult);
        bOpenFailed = true;
        return false;
    }
    m_eLinkKind = ELinkKind::Inherited;
    m_nPort = request.hInheritedPort;
    m_engine.SetPort(m_nPort);
    // The calling program set the speed; show it like any other connection's.
    if (const auto format = CZelp2SerialPort::ReadFormat(m_nPort)) {
        m_identity.dwBaud = format->dwBaudRate;
    }
    Pause(SETTLE_TIME);
    m_link.SetPreamble(m_nPort, request.settings.nIdentPreambleMs);
    const bool bIdentified = MayGoOn() && Identify(IDENTIFY_CONNECT);
    m_link.SetPreamble(m_nPort, request.settings.nPreambleMs);
    if (!bIdentified) {
        CloseZelp2();
    }
    return bIdentified;
}

bool CProbeSession::ConnectSerial(const CONNECTREQUESTSTRUCT& request, bool& bOpenFailed) {
    const bool bAuto = request.dwBaud == 0;
    Log("Connecting on " + request.strPortName + ", " +
        (bAuto ? std::string("auto baud") : Printf("%d baud", static_cast<int>(request.dwBaud))));
    m_identity.bAutoBaud = bAuto;
    m_engine.SetEnteredLoggerId(request.strIdText);

    const std::vector<LINKATTEMPTSTRUCT> attempts = AttemptSequence(request);
    for (std::size_t i = 0; i < attempts.size() && MayGoOn(); ++i) {
        const std::uint32_t dwBaud = attempts[i].dwBaud;
        PostProgressText(IDS_CONNECTING_TO_PROBE);
        m_identity.dwBaud = dwBaud;

        if (attempts[i].bSdi12) {
            if (TrySdi12(request, bOpenFailed)) {
                return true;
            }
            if (bOpenFailed || CheckPortLost()) {
                return false;
            }
            continue;
        }

        m_listener.OnProgressBaud(dwBaud);
        SERIALPARAMSSTRUCT params;
        params.strPortName = request.strPortName;
        params.dwBaudRate = dwBaud;
        int nPort = CZelp2::INVALID_PORT;
        const int nResult = m_link.OpenSerial(&params, &nPort, request.strIdText);
        if (nResult != 0) {
            PostPortOpenFailed(request.strPortName, m_link.LastError(), nResult);
            bOpenFailed = true;
            return false;
        }
        m_eLinkKind = ELinkKind::Serial;
        m_nPort = nPort;
        m_engine.SetPort(nPort);
        Pause(SETTLE_TIME);
        m_link.SetPreamble(nPort, request.settings.nIdentPreambleMs);
        const bool bIdentified = MayGoOn() && Identify(IDENTIFY_CONNECT);
        m_link.SetPreamble(nPort, request.settings.nPreambleMs);
        if (bIdentified) {
            return true;
        }
        const bool bLost = CheckPortLost();
        CloseZelp2();
        if (bLost) {
            // Another baud rate cannot bring an unplugged adapter back.
            break;
        }
    }
    return false;
}

bool CProbeSession::TrySdi12(const CONNECTREQUESTSTRUCT& request, bool& bOpenFailed) {
    m_listener.OnProgressBaud(CSdi12Link::BAUD_RATE);
    if (m_sdi12.Open(request.strPortName) != 0) {
        PostPortOpenFailed(request.strPortName, m_sdi12.LastError(), 1);
        bOpenFailed = true;
        return false;
    }
    Pause(SETTLE_TIME);
    ESdi12Result eResult = MayGoOn() ? m_sdi12.QueryAddress() : SDI12_NO_ANSWER;
    if (CheckPortLost()) {
        m_sdi12.Close();
        bOpenFailed = true; // reported; the ZELP2 rates need not be tried on a port that is gone
        return false;
    }
    // A probe on the production line may still be powering up.
    if (request.bProductionMode) {
        for (int i = 0; i < PRODUCTION_ADDRESS_REPEATS && eResult != SDI12_OK && MayGoOn(); ++i) {
            if (!Pause(PRODUCTION_ADDRESS_GAP)) {
                break;
            }
            eResult = m_sdi12.QueryAddress();
        }
    }
    if (eResult == SDI12_OK) {
        m_bAnswerSeen = true;
        if (MayGoOn() && IdentifySdi12()) {
            m_eLinkKind = ELinkKind::Sdi12;
            return true;
        }
        if (CheckPortLost()) {
            m_sdi12.Close();
            bOpenFailed = true;
            return false;
        }
    }
    m_sdi12.Close();
    Pause(SETTLE_TIME);
    return false;
}

bool CProbeSession::IdentifySdi12() {
    SDI12IDENTIFICATIONSTRUCT identification;
    if (m_sdi12.Identify(identification) != SDI12_OK) {
        return false;
    }
    m_identity.strIdentification = Truncated(identification.strType, PROBEIDENTITYSTRUCT::IDENTIFICATION_MAX);
    m_identity.strLastTypeText = m_identity.strIdentification;
    m_identity.strSerialNumber = Truncated(identification.strSerialNumber, PROBEIDENTITYSTRUCT::SERIAL_MAX);
    m_identity.strNewSerialNumber = m_identity.strSerialNumber;
    m_identity.wAddress = static_cast<std::uint8_t>(m_sdi12.Address());
    // The three version characters read as major, minor and build.
    m_identity.abyVersion = {};
    m_identity.abVersionPresent = {};
    m_identity.abyVersion[0] = {identification.abyVersion[0], identification.abyVersion[1], 0,
                                identification.abyVersion[2]};
    m_identity.abVersionPresent[0] = true;
    return true;
}

bool CProbeSession::FinishSdi12(const CONNECTREQUESTSTRUCT& request) {
    m_identity.dwBaud = CSdi12Link::BAUD_RATE;
    m_identity.bSdi12 = true;
    m_identity.bTamlet = PROBEIDENTITYSTRUCT::IsTamletIdentification(m_identity.strIdentification);
    m_identity.bXkreXkru = PROBEIDENTITYSTRUCT::IsXkreXkruIdentification(m_identity.strIdentification);
    if (request.bProductionMode && m_pProductionHooks != nullptr &&
        !m_pProductionHooks->Sdi12Identified(*this, request)) {
        m_sdi12.Close();
        m_eLinkKind = ELinkKind::None;
        return false;
    }
    // The bare family name means the probe never got its model written.
    if (Trimmed(m_identity.strIdentification) == "TORVAK  TL") {
        m_listener.OnMessage(IDS_TAMLET_MISCONFIGURED);
    }
    return true;
}

bool CProbeSession::IsLastProbe(const CONNECTREQUESTSTRUCT& request) const {
    return !request.strLastSerial.empty() && request.strLastSerial == m_identity.strSerialNumber &&
           request.strLastVersion == m_identity.VersionText();
}

bool CProbeSession::FindCapabilities() {
    std::uint32_t dwCapabilities = 0;
    int nTried = 0;
    int nSilent = 0;
    for (const CAPABILITYPROBESTRUCT& probe : CAPABILITY_PROBES) {
        if (!MayGoOn()) {
            break;
        }
        if (probe.bNeedsVoltage && (dwCapabilities & CAP_VOLTAGE) == 0) {
            continue;
        }
        ++nTried;
        bool bSilent = false;
        if (m_runner.TryOperation(Op(probe.eOperation), probe.nArgument, &bSilent)) {
            dwCapabilities |= probe.dwBit;
        }
        nSilent += bSilent ? 1 : 0;
    }
    m_identity.dwCapabilities = dwCapabilities;
    if (CheckPortLost()) {
        return false;
    }
    // A query that ended in an error other than "unsupported" (corrupt answers once the resends
    // were spent, a rejection) has been reported and stopped the worker. The bits are then not
    // known, and guessing would leave a page out that the probe has: the connect fails instead.
    if (!MayGoOn()) {
        return false;
    }
    // Silence to an optional request may mean that the probe went away rather than that it lacks
    // the feature: one more identification tells.
    if (nSilent > 0 && MayGoOn()) {
        Log("No answer to " + std::to_string(nSilent) + " of " + std::to_string(nTried) +
            " capability requests; checking that the probe is still there");
        return Identify(IDENTIFY_CONNECT);
    }
    return true;
}

// --- identification ---

bool CProbeSession::Identify(int nMode) {
    std::size_t nLength = 0;
    bool bAnswered = false;
    if (nMode == IDENTIFY_CONNECT) {
        const TRANSACTIONRESULTSTRUCT result = m_runner.Perform(Op(GetProbeType), 0, true);
        bAnswered = result.Accepted();
        nLength = result.nLength;
        if (result.eResult != ETransactionResult::NotSent && result.dwStatus != zelp2::STATUS_NONE) {
            m_bAnswerSeen = true;
        }
    } else {
        const unsigned nStatusId = (nMode == IDENTIFY_BEFORE_READ || nMode == IDENTIFY_BEFORE_WRITE)
                                       ? IDS_CHECKING_SERIAL
                                       : IDS_NONE;
        nLength = m_runner.RunForData(Op(GetProbeType), 0, nStatusId);
        bAnswered = nLength > 0;
    }

    bool bResult = false;
    const auto decoded = bAnswered ? CZelp2Decode::Identity(m_engine.ResponseBuffer()) : std::nullopt;
    if (decoded) {
        const std::string strType = Truncated(decoded->strType, PROBEIDENTITYSTRUCT::IDENTIFICATION_MAX);
        const std::string strSerial = Truncated(decoded->strSerial, PROBEIDENTITYSTRUCT::SERIAL_MAX);
        m_identity.strNewSerialNumber = strSerial;
        if (nMode == IDENTIFY_CONNECT) {
            m_identity.strIdentification = strType;
            m_identity.strLastTypeText = strType;
            m_identity.strSerialNumber = strSerial;
        }
        m_identity.wAddress = decoded->wAddress;
        m_identity.abyVersion = {};
        m_identity.abVersionPresent = {};
        for (std::size_t i = 0; i < decoded->nVersionGroups && i < PROBEIDENTITYSTRUCT::VERSION_GROUPS; ++i) {
            m_identity.abyVersion[i] = decoded->abyVersion[i];
            m_identity.abVersionPresent[i] = true;
        }
        if (strType != m_identity.strLastTypeText) {
            m_identity.strLastTypeText = strType;
            m_listener.OnTypeChanged(m_identity);
        }
        if (strSerial != m_identity.strSerialNumber) {
            // Another probe is on the line: nothing may be read from or written to it unasked.
            m_listener.OnSerialChanged(nMode, m_identity);
        } else {
            m_listener.OnAddressResult(2, m_identity.wAddress);
            bResult = true;
        }
    }
    PostProgressText(IDS_NONE);
    if (!bResult && nMode != IDENTIFY_CONNECT) {
        m_flags.m_bRun.store(false);
    }
    return bResult;
}

// --- while connected ---

void CProbeSession::PeriodicCheckWorker(const std::function<void()>& refreshLiveValues) {
    if (!m_link.IsOpen()) {
        return;
    }
    if (Identify(IDENTIFY_PERIODIC) && MayGoOn() && refreshLiveValues) {
        refreshLiveValues();
    }
}

void CProbeSession::DisconnectCommandWorker() {
    if (!m_link.IsOpen()) {
        return;
    }
    TRANSACTIONSETTINGSSTRUCT& settings = m_engine.Settings();
    const TRANSACTIONSETTINGSSTRUCT saved = settings;
    settings.nRetries = DISCONNECT_RETRIES;
    settings.nTimeoutMs = DISCONNECT_TIMEOUT_MS;

    const std::uint16_t wTidBefore = m_link.TidCounter().Current();
    // Nobody is asked anything about the goodbye: its result is not reported.
    const bool bAnswered = m_engine.Transact(Op(Disconnect), 0, false).Accepted();
    const std::uint16_t wTid = m_link.TidCounter().Current();
    if (!bAnswered && m_flags.m_bAbort.load() && wTid != wTidBefore) {
        // Disconnect and exit raise the abort flag first, so the engine did not wait. The probe
        // should still hear the command before the port closes, within the same bound.
        m_link.WaitForFrame(wTid, CZelp2::Clock::now() + std::chrono::milliseconds(DISCONNECT_TIMEOUT_MS));
        m_link.FinishTransaction(wTid);
    }

    settings.nRetries = saved.nRetries;
    settings.nTimeoutMs = saved.nTimeoutMs;
}

void CProbeSession::BaudChangeWorker(std::uint32_t dwBaud) {
    std::uint32_t dwInUse = m_identity.dwBaud;
    if (m_link.IsOpen() && m_runner.RunWithStatus(Op(SetBaudRate), dwBaud, IDS_CHANGING_BAUD)) {
        if (m_link.IsUdp()) {
            dwInUse = dwBaud;
        } else if (m_link.SetPortBaudRate(m_nPort, dwBaud) == 0) {
            // The probe answered at the old rate and listens at the new one from now on.
            dwInUse = dwBaud;
            m_link.SetPreamble(m_nPort, m_engine.Settings().nPreambleMs);
        }
    }
    m_identity.dwBaud = dwInUse;
    m_listener.OnBaudChanged(dwInUse);
}

// --- window's thread ---

void CProbeSession::Close() {
    if (m_sdi12.IsOpen()) {
        m_sdi12.Close();
    }
    if (m_link.IsOpen() || m_nPort != CZelp2::INVALID_PORT) {
        CloseZelp2();
    }
    m_eLinkKind = ELinkKind::None;
    m_identity.bSdi12 = false;
}

void CProbeSession::CloseZelp2() {
    // A descriptor handed over by the calling program stays its own.
    m_link.Close(m_eLinkKind == ELinkKind::Inherited ? CZelp2::INVALID_PORT : m_nPort);
    m_nPort = CZelp2::INVALID_PORT;
    m_engine.SetPort(m_nPort);
    m_eLinkKind = ELinkKind::None;
}

void CProbeSession::Abort() {
    m_engine.Abort();
    Wake();
}

void CProbeSession::Wake() {
    {
        // Taking the lock orders the flag change before a pausing worker's next look at it.
        std::lock_guard lock(m_mutexPause);
    }
    m_cvPause.notify_all();
    m_engine.Wake();
    m_sdi12.WakeWaiters();
}

// --- helpers ---

bool CProbeSession::Pause(std::chrono::milliseconds pause) {
    const auto end = std::chrono::steady_clock::now() + pause;
    std::unique_lock lock(m_mutexPause);
    while (!m_flags.m_bAbort.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return true;
        }
        m_cvPause.wait_until(lock, std::min(end, now + CTransactionEngine::POLL_CEILING));
    }
    return false;
}

bool CProbeSession::PauseWhileRunning(std::chrono::milliseconds pause) {
    const auto end = std::chrono::steady_clock::now() + pause;
    std::unique_lock lock(m_mutexPause);
    while (MayGoOn()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return true;
        }
        // The run flag may be cleared without a wake-up: look again at least every poll ceiling.
        m_cvPause.wait_until(lock, std::min(end, now + CTransactionEngine::POLL_CEILING));
    }
    return false;
}

void CProbeSession::PostPortOpenFailed(const std::string& strPortName, const LINKERRORSTRUCT& reason,
                                       int nResult) {
    if (nResult == 1) {
        m_listener.OnPortOpenFailed(PORTOPENFAILURESTRUCT{strPortName, reason});
    } else {
        m_listener.OnDriverError(nResult, Op(GetProbeType));
    }
}

bool CProbeSession::CheckPortLost() {
    const bool bLost = m_link.PortLost() || m_sdi12.PortLost();
    if (bLost) {
        m_runner.Reporter().ReportPortLost();
    }
    return bLost;
}

void CProbeSession::PostProgressText(unsigned nStringId) {
    m_listener.OnProgressText(nStringId);
}

void CProbeSession::Log(const std::string& strLine) {
    if (m_pLog != nullptr) {
        m_pLog->PostLine(strLine);
    }
}
