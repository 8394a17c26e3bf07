/*
 * Drives a modem session over the probe's external port from a worker. Open and Send enter a
 * polling loop that reads and filters port data until the run flag clears, abort is set or the
 * window queues a request. Session alternates that loop with requests taken from a mutex-guarded
 * queue, which the window's thread fills through QueueSend and QueueClose after BeginSession. The
 * timeout latch is checked before each probe step, and a latched timeout ends the step with a
 * failure report.
 */
#include "controller/CModemPortWorkflows.h"

#include "link/EZelp2Operation.h"

#include <thread>

namespace {

constexpr int OP_GET_PORT_DATA = Zelp2OperationNumber(EZelp2Operation::GetExtPortData);
constexpr int OP_SET_PORT_DATA = Zelp2OperationNumber(EZelp2Operation::SetExtPortData);
constexpr int OP_SET_TELEMETRY_POWER = Zelp2OperationNumber(EZelp2Operation::SetTelemetryPower);
constexpr int OP_CANCEL = Zelp2OperationNumber(EZelp2Operation::Cancel);
// The probe takes at most this many data bytes per write.
constexpr std::size_t PORT_WRITE_MAX = 1018;
constexpr std::chrono::milliseconds SLEEP_STEP{25};

} // namespace

CModemPortWorkflows::CModemPortWorkflows(COperationRunner& runner, CControllerFlags& flags,
                                         CProbeListener& listener)
    : m_runner(runner), m_flags(flags), m_listener(listener) {}

void CModemPortWorkflows::PostStatus(unsigned nStringId) {
    m_listener.OnProgressText(nStringId);
}

// Runs after every Open and Send, so a timeout latched anywhere in the step reaches the listener.
void CModemPortWorkflows::PostFailedIfLatched() {
    if (m_flags.m_bTimeoutLatch.load()) {
        m_listener.OnModemSessionFailed();
    }
}

void CModemPortWorkflows::Open() {
    PostStatus(IDS_OPENING_MODEM_SESSION);
    if (!m_flags.m_bTimeoutLatch.load()) {
        ReceiveLoop();
    }
    PostFailedIfLatched();
}

void CModemPortWorkflows::Send(const std::string& strCommand) {
    // The latch is checked again after the write, since the write may leave it set.
    if (!m_flags.m_bTimeoutLatch.load() && WriteCommand(strCommand) && !m_flags.m_bTimeoutLatch.load()) {
        ReceiveLoop();
    }
    PostFailedIfLatched();
}

void CModemPortWorkflows::Session() {
    Open();
    SESSIONREQUESTSTRUCT request;
    // When the loop ends with the queue empty, TakeRequest has stopped taking requests, so later
    // QueueSend calls return false and the window runs them on a worker of their own.
    while (TakeRequest(request)) {
        // As a worker of its own would start: no time-out of the previous step is latched.
        m_flags.m_bTimeoutLatch = false;
        if (request.bClose) {
            Close();
            return;
        }
        Send(request.strCommand);
    }
}

void CModemPortWorkflows::BeginSession() {
    std::lock_guard lock(m_mutexRequests);
    m_requests.clear();
    m_bTakesRequests = true;
    m_bRequestWaiting = false;
}

bool CModemPortWorkflows::QueueSend(const std::string& strCommand) {
    return Queue({false, strCommand});
}

bool CModemPortWorkflows::QueueClose() {
    return Queue({true, {}});
}

bool CModemPortWorkflows::Queue(SESSIONREQUESTSTRUCT request) {
    std::lock_guard lock(m_mutexRequests);
    if (!m_bTakesRequests) {
        return false;
    }
    // Nothing follows a close.
    if (request.bClose) {
        m_bTakesRequests = false;
    }
    m_requests.push_back(std::move(request));
    // Setting the waiting flag ends the polling loop's current pass and its pause, so Session
    // takes this request.
    m_bRequestWaiting = true;
    return true;
}

bool CModemPortWorkflows::TakeRequest(SESSIONREQUESTSTRUCT& request) {
    std::lock_guard lock(m_mutexRequests);
    if (m_requests.empty()) {
        m_bTakesRequests = false;
        m_bRequestWaiting = false;
        return false;
    }
    request = std::move(m_requests.front());
    m_requests.pop_front();
    // The flag stays set while more requests wait, so the next ReceiveLoop returns at once and
    // they are taken back to back.
    m_bRequestWaiting = !m_requests.empty();
    return true;
}

void CModemPortWorkflows::Close() {
    PostStatus(IDS_CLOSING_MODEM_SESSION);
    if (!m_flags.m_bTimeoutLatch.load()) {
        // Telemetry power is set to 0 before the cancel, and each step is skipped once a timeout
        // is latched.
        m_runner.RunWithStatus(OP_SET_TELEMETRY_POWER, 0);
        if (!m_flags.m_bTimeoutLatch.load()) {
            m_runner.RunWithStatus(OP_CANCEL, 0);
        }
    }
    PostStatus(0);
}

bool CModemPortWorkflows::WriteCommand(const std::string& strCommand) {
    // A longer command would be cut by the probe anyway; cut it here, where it is known.
    const std::size_t nLength = std::min(strCommand.size(), PORT_WRITE_MAX);
    // A 1500-character command sends only its first 1018 bytes.
    const ZELP2REQUESTSTRUCT request(
        0, ZELP2REQUESTSTRUCT::Bytes(strCommand.begin(),
                                     strCommand.begin() + static_cast<std::ptrdiff_t>(nLength)));
    return m_runner.RunWithStatus(OP_SET_PORT_DATA, request, IDS_SETTING_PORT_DATA);
}

bool CModemPortWorkflows::PollOnce(std::string& strText) {
    strText.clear();
    const TRANSACTIONRESULTSTRUCT result = m_runner.Perform(OP_GET_PORT_DATA, 0, false);
    if (!result.Accepted()) {
        return false;
    }
    // An accepted answer with no data is a normal empty poll; filtered text that comes out empty
    // is not reported.
    if (result.nLength > 0) {
        m_listener.OnModemResponseText("Processing Data");
        strText = m_filter.Filter(m_runner.Response());
        if (!strText.empty()) {
            m_listener.OnModemReceivedText(strText);
        }
    }
    return true;
}

void CModemPortWorkflows::ReceiveLoop() {
    PostStatus(IDS_GETTING_PORT_DATA);
    // The filter starts fresh for each loop, so nothing held from an earlier answer carries over.
    m_filter = CModemPortFilter();
    while (m_flags.m_bRun.load() && !m_flags.m_bAbort.load() && !m_bRequestWaiting.load()) {
        if (!m_flags.m_bTimeoutLatch.load()) {
            m_listener.OnModemResponseText("Polling External Port");
        }
        std::string strText;
        if (!PollOnce(strText)) {
            continue; // the runner paces a failing poll while its question is open
        }
        // Sleep in small steps so that stopping the worker is never held up by the pause.
        for (auto tSlept = std::chrono::milliseconds(0);
             tSlept < POLL_PAUSE && m_flags.m_bRun.load() && !m_bRequestWaiting.load();
             tSlept += SLEEP_STEP) {
            // Up to ten 25 ms steps make up the 250 ms pause; a queued request or a cleared run
            // flag ends it after the current step.
            std::this_thread::sleep_for(SLEEP_STEP);
        }
    }
}
