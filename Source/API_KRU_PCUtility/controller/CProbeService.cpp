/*
 * Hands each front-end request to the connection or to the ZELP2 or SDI-12 workflows. It runs them
 * either on the calling thread, after BeginHere resets the shared flags, or on the single worker
 * through StartJob, which numbers the job and reports its end to the listener. The driver pointer
 * decides the path: it is ZELP2 at construction and after Close, and the session's connect
 * observer replaces it when a connect ends. A modem session is remembered by its job number, so
 * later commands can be queued to it instead of restarting the worker.
 */
#include "controller/CProbeService.h"

#include <ctime>
#include <utility>

namespace {

// ZELP2 and other SDI-12 probes both leave the switch and become Other.
ESdi12Family Sdi12Family(const CProbeDriver& driver) {
    switch (driver.Family()) {
    case EProbeFamily::Tamlet:
        return ESdi12Family::Tamlet;
    case EProbeFamily::XkreXkru:
        return ESdi12Family::XkreXkru;
    case EProbeFamily::Sdi12Other:
    case EProbeFamily::Zelp2:
        break;
    }
    return ESdi12Family::Other;
}

} // namespace

// Members are built in declaration order, so m_flags and m_session exist before the worker,
// workflows and ports that take them. m_pDriver starts at ZELP2 so Driver() is valid before any
// connect.
CProbeService::CProbeService(CProbeListener& listener, CZelp2Log* pLog)
    : m_listener(listener), m_session(m_flags, listener, pLog), m_worker(m_flags), m_zelp2(m_session),
      m_sdi12(m_session), m_live(m_session), m_test(m_session), m_clock(m_session), m_storedData(m_session),
      m_modemPort(m_session.Runner(), m_flags, listener), m_server(m_session.Runner(), m_flags, listener),
      m_pDriver(&CProbeDriver::For(EProbeFamily::Zelp2)) {
    // Waking through the session reaches its pauses, the engine and the SDI-12 link's waits alike.
    m_worker.SetWakeFunction([this] { m_session.Wake(); });
    // The driver is in place before anyone hears of the connect, so a front end that starts a job
    // on that report already gets the probe's family.
    m_session.SetConnectObserver([this](bool bSucceeded) {
        // A failed connect falls back to ZELP2, as Close does.
        m_pDriver =
            bSucceeded ? &CProbeDriver::For(m_session.Identity()) : &CProbeDriver::For(EProbeFamily::Zelp2);
    });
}

CProbeService::~CProbeService() {
    // The abort ends any wait in the running step, so Stop(false) can end the worker before the
    // members its job uses are destroyed.
    m_session.Abort();
    m_worker.Stop(false);
}

// --- control ---

void CProbeService::Close() {
    m_session.Close();
    m_pDriver = &CProbeDriver::For(EProbeFamily::Zelp2);
}

bool CProbeService::Stop(bool bGently) {
    // Any stop also ends the modem session's claim, so later queue calls fail and callers start a
    // job of their own.
    m_nModemSessionJob = 0;
    return m_worker.Stop(bGently);
}

void CProbeService::Answer(bool bRetry) {
    // The worker waits with the latch set until one of the two changes.
    if (bRetry)
        m_flags.m_bTimeoutLatch = false;
    else
        m_flags.m_bRun = false;
    // Wakes the worker so it looks at the changed flag now.
    m_session.Wake();
}

void CProbeService::StopQuery() {
    if (m_flags.m_bTimeoutLatch) {
        // Waiting for an unanswered operation: there is no cycle to finish.
        m_flags.m_bRun = false;
        m_session.Wake();
        return;
    }
    // With no latch set, the looping query sees the request after its current cycle and ends
    // there.
    m_flags.m_bStopRequest = true;
}

// --- jobs on the calling thread ---

void CProbeService::BeginHere() {
    // Sets the flags as a worker start does: run on, no stop pending, no unanswered operation.
    m_flags.m_bRun = true;
    m_flags.m_bStopRequest = false;
    m_flags.m_bTimeoutLatch = false;
}

bool CProbeService::Connect(const CONNECTREQUESTSTRUCT& request) {
    BeginHere();
    return m_session.ConnectWorker(request);
}

bool CProbeService::Read(const READREQUESTSTRUCT& request) {
    BeginHere();
    return ReadJob(request);
}

bool CProbeService::Write(SDI12WRITEREQUESTSTRUCT request) {
    BeginHere();
    return WriteJob(std::move(request));
}

void CProbeService::Goodbye() {
    BeginHere();
    GoodbyeJob();
}

// --- what the jobs do, wherever they run (the flags are the starter's) ---

bool CProbeService::ReadJob(const READREQUESTSTRUCT& request) {
    // Read once, so the branch and the SDI-12 family come from the same driver.
    const CProbeDriver& driver = Driver();
    // The SDI-12 result is and-ed with ReadsSensors, so a driver whose sensors are not read
    // reports false even after a successful read.
    if (driver.SpeaksZelp2())
        return m_zelp2.ReadWorker(request);
    // Behind an SDI-12 interface only the sensors and the address are there to read.
    return m_sdi12.ReadWorker(request, Sdi12Family(driver)) && driver.ReadsSensors();
}

bool CProbeService::WriteJob(SDI12WRITEREQUESTSTRUCT request) {
    const CProbeDriver& driver = Driver();
    if (driver.SpeaksZelp2())
        return m_zelp2.WriteWorker(request.write);
    // Overwrites any family the caller put in the request.
    request.eFamily = Sdi12Family(driver);
    return m_sdi12.WriteWorker(request);
}

void CProbeService::GoodbyeJob() {
    // For an SDI-12 probe the goodbye does nothing.
    if (Driver().SpeaksZelp2())
        m_session.DisconnectCommandWorker();
}

// --- jobs on the worker ---

int CProbeService::StartJob(std::function<void()> job, bool bModemEnd) {
    if (m_fnJobStart)
        m_fnJobStart();
    // Numbers start at 1 and rise with each start, so 0 never names a job.
    const int nJob = ++m_nJob;
    // StartModemSession sets it again after this returns.
    m_nModemSessionJob = 0;
    CProbeListener& listener = m_listener;
    // The routine captures the listener and the number, and reports once job() returns, whatever
    // the job did.
    m_worker.Start([job = std::move(job), &listener, nJob, bModemEnd] {
        job();
        if (bModemEnd)
            listener.OnModemWorkerEnded(nJob);
        else
            listener.OnWorkerEnded(nJob);
    });
    return nJob;
}

int CProbeService::StartConnect(const CONNECTREQUESTSTRUCT& request) {
    // The result is dropped; OnConnectFinished and the end report carry the outcome.
    return StartJob([this, request] { m_session.ConnectWorker(request); });
}

int CProbeService::StartRead(const READREQUESTSTRUCT& request) {
    return StartJob([this, request] { ReadJob(request); });
}

int CProbeService::StartWrite(SDI12WRITEREQUESTSTRUCT request) {
    return StartJob([this, request = std::move(request)] { WriteJob(request); });
}

int CProbeService::StartAutoDetect() {
    return StartJob([this] {
        // The driver is read when the job runs, so for a non-ZELP2 probe this is an empty job that
        // still reports its end.
        if (Driver().SpeaksZelp2())
            m_zelp2.AutoDetectWorker();
    });
}

int CProbeService::StartQuery(const QUERYREQUESTSTRUCT& request, SDI12QUERYREQUESTSTRUCT sdi12) {
    const CProbeDriver& driver = Driver();
    // Here the driver is picked at start, not when the job runs.
    if (driver.SpeaksZelp2())
        return StartJob([this, request] { m_zelp2.QueryWorker(request); });
    sdi12.eFamily = Sdi12Family(driver);
    return StartJob([this, sdi12 = std::move(sdi12)] { m_sdi12.QueryWorker(sdi12); });
}

int CProbeService::StartRawReading(std::uint8_t byAddress) {
    return StartJob([this, byAddress] {
        if (Driver().SpeaksZelp2())
            m_zelp2.RawReadingWorker(byAddress);
    });
}

int CProbeService::StartTestMessage(const std::vector<std::uint8_t>& abyPayload,
                                    const std::string& strCommand) {
    // Only the argument for the chosen protocol is copied into the job.
    if (Driver().SendsCommandText())
        return StartJob([this, strCommand] { m_test.SendSdi12(strCommand); });
    return StartJob([this, abyPayload] { m_test.SendZelp2(abyPayload); });
}

int CProbeService::StartClockRefresh(int nRun) {
    return StartJob([this, nRun] { m_clock.Run(nRun); });
}

int CProbeService::StartDeleteStoredData() {
    return StartJob([this] { m_storedData.DeleteWorker(); });
}

int CProbeService::StartBaudChange(std::uint32_t dwBaud) {
    return StartJob([this, dwBaud] { m_session.BaudChangeWorker(dwBaud); });
}

int CProbeService::StartPeriodicCheck(bool bPower, bool bBatterySolar, bool bInputs) {
    // Stays empty unless power or inputs were asked. For example, (false, true, false) leaves it
    // empty, and the check then only identifies.
    std::function<void()> refresh;
    if (bPower || bInputs) {
        refresh = [this, bPower, bBatterySolar, bInputs] {
            if (bPower)
                m_live.RefreshPower(bBatterySolar);
            if (bInputs)
                m_live.RefreshInputs();
        };
    }
    return StartJob([this, refresh = std::move(refresh)] {
        if (Driver().SpeaksZelp2())
            m_session.PeriodicCheckWorker(refresh);
    });
}

int CProbeService::StartApnWrite(const WRITEREQUESTSTRUCT& request) {
    return StartJob([this, request] { m_zelp2.ApnWriteWorker(request); });
}

int CProbeService::StartGoodbye() {
    return StartJob([this] { GoodbyeJob(); });
}

int CProbeService::StartSetGroupId(std::uint64_t qwGroupId) {
    // Reset before the start, so GroupIdResult reads SDI12_NO_ANSWER until the job stores its
    // answer.
    m_eGroupIdResult = SDI12_NO_ANSWER;
    return StartJob([this, qwGroupId] { m_eGroupIdResult = m_session.Sdi12().SetGroupId(qwGroupId); });
}

int CProbeService::StartModemSession() {
    // The job that runs now ends before the new session takes requests.
    m_worker.Stop(false);
    m_modemPort.BeginSession();
    const int nJob = StartJob([this] { m_modemPort.Session(); }, true);
    // Set after StartJob, because StartJob clears it.
    m_nModemSessionJob = nJob;
    return nJob;
}

bool CProbeService::QueueModemSend(const std::string& strCommand) {
    // For example, session job 5 followed by StartRead makes m_nJob 6 and clears the session
    // number, so queueing fails and the caller starts a job.
    return m_nModemSessionJob != 0 && m_nModemSessionJob == m_nJob && m_modemPort.QueueSend(strCommand);
}

bool CProbeService::QueueModemClose() {
    return m_nModemSessionJob != 0 && m_nModemSessionJob == m_nJob && m_modemPort.QueueClose();
}

int CProbeService::StartModemSend(const std::string& strCommand) {
    return StartJob([this, strCommand] { m_modemPort.Send(strCommand); }, true);
}

int CProbeService::StartModemClose() {
    return StartJob([this] { m_modemPort.Close(); }, true);
}

int CProbeService::StartServerUpload() {
    // The time is taken when the job runs, not when it is started.
    return StartJob([this] { m_server.Upload(std::time(nullptr)); }, true);
}

int CProbeService::StartServerTest(const std::string& strUrl) {
    return StartJob([this, strUrl] { m_server.Test(std::time(nullptr), strUrl); }, true);
}

int CProbeService::StartServerCancel() {
    return StartJob([this] { m_server.Cancel(); }, true);
}
