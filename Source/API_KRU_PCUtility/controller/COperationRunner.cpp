/*
 * Runs numbered operations through the transaction engine and repeats each until the probe accepts
 * it or the flags say stop. Perform is the one place that calls the engine. It holds off while the
 * time-out latch is set; otherwise it transacts and hands the outcome to the reporter, which the
 * constructor also installs as the engine's observer. Run loops in normal mode and returns the
 * payload length, and RunWithStatus and RunForData only wrap it. TryOperation loops in
 * identification mode but gives up at the first silence.
 */
#include "controller/COperationRunner.h"

#include "link/EZelp2Operation.h"
#include "link/Zelp2Frame.h"

#include <thread>

COperationRunner::COperationRunner(CTransactionEngine& engine, CControllerFlags& flags,
                                   CProbeListener& listener)
    : m_engine(engine), m_flags(flags), m_listener(listener), m_reporter(flags, listener) {
    // The engine gets a pointer to a member, so it refers to a live reporter only while this
    // runner exists.
    m_engine.SetObserver(&m_reporter);
}

TRANSACTIONRESULTSTRUCT COperationRunner::Perform(int nOperation, const ZELP2REQUESTSTRUCT& request,
                                                  bool bIdentificationMode) {
    // The pause applies only while the run flag is set; once it is cleared the call goes on to the
    // engine.
    if (m_flags.m_bTimeoutLatch.load() && m_flags.m_bRun.load()) {
        // The user has not answered the time-out question yet; keep the caller's loop slow.
        std::this_thread::sleep_for(CTransactionEngine::LATCH_PAUSE);
        // Nothing reaches the reporter on this path, so a skipped attempt raises no notice.
        TRANSACTIONRESULTSTRUCT result;
        result.nOperation = nOperation;
        result.nArgument = request.nArgument;
        return result;
    }
    const TRANSACTIONRESULTSTRUCT result = m_engine.Transact(nOperation, request, bIdentificationMode);
    // Called after Transact, so the reporter gets the logger ID that this very transaction entered
    // with.
    m_reporter.Report(result, bIdentificationMode, m_engine.EnteredLoggerId());
    return result;
}

bool COperationRunner::Run(int nOperation, const ZELP2REQUESTSTRUCT& request, unsigned nStatusId,
                           std::size_t& nLength) {
    // Cleared first, so every early return leaves the caller a length of 0.
    nLength = 0;
    // An operation without a request can never succeed; asking again would only spin.
    if (!Zelp2OperationHasRequest(nOperation)) {
        return false;
    }
    // Each result that is not accepted leads to another attempt; only acceptance or the flags end
    // the loop.
    while (MayGoOn()) {
        // The progress line is not rewritten on the paused passes made while the time-out question
        // is open.
        if (nStatusId != 0 && !m_flags.m_bTimeoutLatch.load()) {
            m_listener.OnProgressText(nStatusId);
        }
        const TRANSACTIONRESULTSTRUCT result = Perform(nOperation, request, false);
        if (result.Accepted()) {
            nLength = result.nLength;
            return true;
        }
    }
    nLength = 0;
    return false;
}

bool COperationRunner::RunWithStatus(int nOperation, const ZELP2REQUESTSTRUCT& request, unsigned nStatusId) {
    std::size_t nLength = 0;
    return Run(nOperation, request, nStatusId, nLength);
}

std::size_t COperationRunner::RunForData(int nOperation, const ZELP2REQUESTSTRUCT& request,
                                         unsigned nStatusId) {
    std::size_t nLength = 0;
    // An accepted operation with an empty payload also gives 0, the same as a failure.
    return Run(nOperation, request, nStatusId, nLength) ? nLength : 0;
}

bool COperationRunner::TryOperation(int nOperation, const ZELP2REQUESTSTRUCT& request, bool* pbSilent) {
    // Reset first, so a caller reading it after any return sees false unless silence ended the
    // attempt.
    if (pbSilent != nullptr) {
        *pbSilent = false;
    }
    if (!Zelp2OperationHasRequest(nOperation)) {
        return false;
    }
    while (MayGoOn()) {
        const TRANSACTIONRESULTSTRUCT result = Perform(nOperation, request, true);
        if (result.Accepted()) {
            // Accepted with a payload length of 0 still gives false: only real data counts as the
            // feature being there.
            return result.nLength > 0;
        }
        // Identification mode asks no question after silence, so nobody would ever end a repeat:
        // a probe that does not answer simply lacks the feature.
        if (result.eResult == ETransactionResult::TimedOut ||
            result.eResult == ETransactionResult::PortLost) {
            if (pbSilent != nullptr) {
                *pbSilent = true;
            }
            return false;
        }
    }
    // Reached only when the flags stop the loop; other results, such as a rejection, go round
    // again.
    return false;
}
