/*
 * Runs the Modem page's upload, server test and cancel on the worker through the operation runner,
 * each starting with the telemetry power operation with argument 0. Upload and Test take a token
 * from their start time, start the probe's command with it, and hand the token to PollResponse.
 * PollResponse asks for the last server response until one of three things happens: an answer with
 * that token carries a final status, the probe answers with token 0 after a match, or the run flag
 * clears or abort is set. The time-out latch in the shared flags keeps a command from starting and
 * turns a test into a failure.
 */
#include "controller/CServerCommandWorkflows.h"

#include "link/CZelp2Decode.h"
#include "link/EZelp2Operation.h"

#include <thread>

namespace {

constexpr int OP_SET_URL = Zelp2OperationNumber(EZelp2Operation::SetDestinationUrl);
constexpr int OP_GET_SERVER_RESPONSE = Zelp2OperationNumber(EZelp2Operation::GetServerResponse);
constexpr int OP_FLUSH = Zelp2OperationNumber(EZelp2Operation::FlushStoredData);
constexpr int OP_SET_TELEMETRY_POWER = Zelp2OperationNumber(EZelp2Operation::SetTelemetryPower);
constexpr int OP_CANCEL = Zelp2OperationNumber(EZelp2Operation::Cancel);
// A status from 40 to 49 is a pass and 50 or more is a failure, so 45 gives TestPassed and 52
// gives TestFailed; below 40 the poll goes on.
constexpr int FINAL_STATUS = 40;
constexpr int FAILED_STATUS = 50;
constexpr std::chrono::milliseconds SLEEP_STEP{25};

} // namespace

CServerCommandWorkflows::CServerCommandWorkflows(COperationRunner& runner, CControllerFlags& flags,
                                                 CProbeListener& listener)
    : m_runner(runner), m_flags(flags), m_listener(listener) {}

std::uint16_t CServerCommandWorkflows::TokenAt(std::time_t tNow) {
    // Keeps the low 16 bits, so a tNow of 65536 (0x10000) gives 0, which the next line turns into
    // 1.
    const auto wToken = static_cast<std::uint16_t>(static_cast<std::uint64_t>(tNow) & 0xFFFFu);
    return wToken != 0 ? wToken : 1;
}

void CServerCommandWorkflows::PostResponse(const std::string& strText) {
    m_listener.OnServerResponse(strText);
    m_listener.OnModemResponseText(strText);
}

void CServerCommandWorkflows::PostStatus(unsigned nStringId) {
    m_listener.OnProgressText(nStringId);
}

void CServerCommandWorkflows::Upload(std::time_t tStarted) {
    const std::uint16_t wToken = TokenAt(tStarted);
    PostStatus(IDS_UPLOADING_FILES);
    // The latch is checked first, so nothing is sent after a time-out; && stops at the first
    // failed step, so the flush never goes out when the telemetry power step failed.
    if (!m_flags.m_bTimeoutLatch.load() && m_runner.RunWithStatus(OP_SET_TELEMETRY_POWER, 0) &&
        m_runner.RunWithStatus(OP_FLUSH, wToken)) {
        PollResponse(wToken);
    }
    // The progress text is cleared whether or not the poll ran, and the finish carries the latch
    // state, true when a time-out was latched.
    PostStatus(0);
    m_listener.OnUploadFinished(m_flags.m_bTimeoutLatch.load());
}

void CServerCommandWorkflows::Test(std::time_t tStarted, const std::string& strUrl) {
    const std::uint16_t wToken = TokenAt(tStarted);
    std::optional<int> result;
    if (!m_flags.m_bTimeoutLatch.load() && m_runner.RunWithStatus(OP_SET_TELEMETRY_POWER, 0) &&
        m_runner.RunWithStatus(OP_SET_URL, ZELP2REQUESTSTRUCT(wToken, strUrl), IDS_TESTING_SERVER)) {
        result = PollResponse(wToken);
    }
    // A latched time-out overrides whatever the poll returned, also when the commands never ran.
    if (m_flags.m_bTimeoutLatch.load()) {
        result = TestFailed;
    }
    // With no result, because the worker was stopped mid-poll, OnServerTestFinished is not called
    // at all.
    if (result) {
        m_listener.OnServerTestFinished(*result);
    }
    PostStatus(0);
}

void CServerCommandWorkflows::Cancel() {
    PostStatus(IDS_CLOSING_MODEM_SESSION);
    // The response is fetched only when both earlier steps succeeded and the fetch returned a
    // value above 0; it is posted once, without a token check.
    if (m_runner.RunWithStatus(OP_SET_TELEMETRY_POWER, 0) && m_runner.RunWithStatus(OP_CANCEL, 0) &&
        m_runner.RunForData(OP_GET_SERVER_RESPONSE, 0) > 0) {
        if (const auto response = CZelp2Decode::ServerResponse(m_runner.Response())) {
            PostResponse(response->strText);
        }
    }
    PostStatus(0);
}

std::optional<int> CServerCommandWorkflows::PollResponse(std::uint16_t wToken) {
    bool bSeen = false;
    while (m_flags.m_bRun.load() && !m_flags.m_bAbort.load()) {
        // An empty answer skips the pause below, so the next request follows at once.
        if (m_runner.RunForData(OP_GET_SERVER_RESPONSE, 0) == 0) {
            continue; // asked again until it answers or the worker is stopped
        }
        const auto response = CZelp2Decode::ServerResponse(m_runner.Response());
        // A token of 0 after this poll's own token was seen ends the poll as a reset or swapped
        // probe; before any match, token 0 answers are ignored.
        if (response && response->wToken == 0 && bSeen) {
            return ProbeResetOrSwapped;
        }
        if (response && response->wToken == wToken) {
            bSeen = true;
            PostResponse(response->strText);
            // An answer without a status, or with one below 40, is progress only and the poll
            // continues.
            if (response->bHasStatus && response->nStatus >= FINAL_STATUS) {
                return response->nStatus < FAILED_STATUS ? TestPassed : TestFailed;
            }
        }
        // The 250 ms pause is slept in steps of 25 ms, ten at most, checking the run flag at each
        // step so a stop ends the wait within one step; abort is checked only at the loop head.
        for (auto tSlept = std::chrono::milliseconds(0); tSlept < POLL_PAUSE && m_flags.m_bRun.load();
             tSlept += SLEEP_STEP) {
            std::this_thread::sleep_for(SLEEP_STEP);
        }
    }
    return std::nullopt;
}
