/*
 * Runs one request and answer exchange over the ZELP2 link. Transact sends the request, waits for
 * frames under its transaction ID, accepts the answer or resends, and then classifies the outcome.
 * Timeouts and CRC failures resend under the same TID from one retry budget. Busy answers pause
 * and resend with a new TID up to a fixed count, and hold answers restart the timeout inside the
 * wait. Abort and Wake wake both the pause condition and the link's waiters, so a blocked worker
 * returns promptly.
 */
#include "link/CTransactionEngine.h"

#include "link/CZelp2ByteOrder.h"

#include <algorithm>
#include <thread>

namespace {

using enum EZelp2Operation;

constexpr int Op(EZelp2Operation eOperation) {
    return Zelp2OperationNumber(eOperation);
}

// Any status at or above the CRC error value yields no flags; below it, bits 8 to 15 are the
// flags, so 0x0300 would give 0x03.
std::uint8_t Flags(std::uint32_t dwStatus) {
    // A CRC failure carries no flags at all.
    return dwStatus >= zelp2::STATUS_CRC_ERROR ? 0 : static_cast<std::uint8_t>((dwStatus >> 8) & 0xFFu);
}

} // namespace

CTransactionEngine::CTransactionEngine(CZelp2& link, CTransactionFlags& flags,
                                       CTransactionObserver* pObserver)
    : m_link(link), m_flags(flags), m_pObserver(pObserver) {}

void CTransactionEngine::Abort() {
    m_flags.m_bAbort.store(true);
    Wake();
}

void CTransactionEngine::Wake() {
    {
        // Taking the lock orders the flag change before a pausing worker's next look at it.
        std::lock_guard lock(m_mutexPause);
    }
    m_cvPause.notify_all();
    // This also releases a worker blocked in the link's WaitForFrame, so an abort does not have to
    // wait out the answer timeout.
    m_link.WakeWaiters();
}

void CTransactionEngine::NotifyBusy() {
    if (m_pObserver != nullptr) {
        m_pObserver->OnProbeBusy();
    }
}

TRANSACTIONRESULTSTRUCT CTransactionEngine::Transact(int nOperation, const ZELP2REQUESTSTRUCT& request,
                                                     bool bIdentificationMode) {
    TRANSACTIONRESULTSTRUCT result;
    result.nOperation = nOperation;
    result.nArgument = request.nArgument;
    // Every exit goes through finish, which stamps the last status seen by WaitForAnswer into the
    // result.
    auto finish = [&](ETransactionResult eResult) {
        result.eResult = eResult;
        result.dwStatus = m_dwLastStatus.load();
        return result;
    };
    // An abort alone still sends: the disconnect command goes out while the abort flag is set.
    if (!m_flags.m_bRun.load()) {
        return finish(ETransactionResult::Aborted);
    }
    if (!Zelp2OperationHasRequest(nOperation)) {
        return finish(ETransactionResult::NotSent);
    }
    if (m_link.PortLost()) {
        return finish(ETransactionResult::PortLost);
    }

    const ZELP2COMMANDSTRUCT& command = Zelp2Command(nOperation);
    const ZELP2ACCEPTANCESTRUCT rule = Zelp2Acceptance(nOperation, request.nArgument);
    const std::chrono::milliseconds timeout(
        std::max(0, bIdentificationMode ? m_settings.nIdentTimeoutMs : m_settings.nTimeoutMs));
    // Retries count resends after the first attempt: with nRetries 2, a silent probe gets three
    // sends before TimedOut.
    int nRetriesLeft = std::max(0, m_settings.nRetries);
    int nBusyRepeats = 0;
    bool bNewTid = true;
    // wTid is passed for update only while bNewTid is set; same-TID resends pass null and keep it.
    std::uint16_t wTid = m_link.TidCounter().Current();

    for (;;) {
        const int nResult = SendOperation(nOperation, request, bNewTid ? &wTid : nullptr);
        bNewTid = false;
        // Cleared after every send, so no payload from an earlier attempt survives a failed one.
        m_abyResponse.clear();
        if (nResult == CZelp2::SEND_PORT_LOST) {
            return finish(ETransactionResult::PortLost);
        }

        CZelp2::ANSWERSTRUCT answer;
        bool bTimedOut = false;
        bool bSucceeded = false;
        // Only a send that returned 0 is waited on; a nonzero result skips straight to
        // classification.
        if (nResult == 0) {
            const EWaitEnd eEnd = WaitForAnswer(wTid, timeout, answer);
            if (eEnd == EWaitEnd::Aborted) {
                // Disconnect or exit: the frames no longer matter.
                return finish(ETransactionResult::Aborted);
            }
            if (eEnd == EWaitEnd::PortLost) {
                return finish(ETransactionResult::PortLost);
            }
            bTimedOut = eEnd == EWaitEnd::TimedOut;
            EZelp2Handover eHandover = EZelp2Handover::Payload;
            // An answer arriving after m_bRun was cleared is not accepted, and Classify then
            // reports Aborted.
            if (!bTimedOut && m_flags.m_bRun.load() &&
                Zelp2Accepts(rule, Flags(answer.dwStatus), answer.nLength, &eHandover)) {
                HandOver(command, request, eHandover, answer);
                bSucceeded = true;
            }
            // Reached after every final or timed-out wait; the abort and port-lost returns above
            // skip it.
            m_link.FinishTransaction(wTid);
        }
        const std::uint32_t dwStatus = answer.dwStatus;

        if (bSucceeded) {
            result.nLength = m_abyResponse.size();
            return finish(ETransactionResult::Accepted);
        }

        if (bTimedOut && nRetriesLeft > 0) {
            if (Aborted()) {
                return finish(ETransactionResult::Aborted);
            }
            // The same TID again: a late answer to the first attempt is just as good.
            --nRetriesLeft;
            result.bRepeated = true;
            continue;
        }
        // A broken answer is a lost answer: the same request again, from the same retry budget.
        if (dwStatus == zelp2::STATUS_CRC_ERROR && nResult == 0 && nRetriesLeft > 0 &&
            m_flags.m_bRun.load()) {
            if (Aborted()) {
                return finish(ETransactionResult::Aborted);
            }
            --nRetriesLeft;
            result.bRepeated = true;
            continue;
        }
        if ((dwStatus & STATUS_BSY) != 0 && nBusyRepeats < BUSY_REPEATS && nResult == 0 &&
            m_flags.m_bRun.load() && !bTimedOut) {
            if (Aborted()) {
                return finish(ETransactionResult::Aborted);
            }
            NotifyBusy();
            ++nBusyRepeats;
            // Busy resends take a fresh TID and do not use the retry budget; after BUSY_REPEATS of
            // them, the status goes to Classify.
            bNewTid = true;
            result.bRepeated = true;
            if (!PauseUnlessAborted(BUSY_PAUSE)) {
                return finish(ETransactionResult::Aborted);
            }
            continue;
        }

        // A timeout with no retries left ends here, so the driver result is not recorded.
        if (bTimedOut) {
            return finish(ETransactionResult::TimedOut);
        }
        result.nDriverResult = nResult;
        return finish(Classify(dwStatus, nResult));
    }
}

// Order matters: SET or RSP makes a done answer even if UNS or REJ is also set, and a driver error
// is checked before the CRC failure.
ETransactionResult CTransactionEngine::Classify(std::uint32_t dwStatus, int nResult) const {
    if (!m_flags.m_bRun.load()) {
        return ETransactionResult::Aborted;
    }
    if ((dwStatus & (STATUS_SET | STATUS_RSP)) != 0) {
        // A done answer that is not good enough (too short, or SET alone): the caller asks again.
        return ETransactionResult::NotAccepted;
    }
    if ((dwStatus & STATUS_UNS) != 0) {
        return ETransactionResult::Unsupported;
    }
    if ((dwStatus & STATUS_REJ) != 0) {
        return ETransactionResult::Rejected;
    }
    if (nResult != 0) {
        return ETransactionResult::DriverError;
    }
    if (dwStatus == zelp2::STATUS_CRC_ERROR) {
        return ETransactionResult::Corrupt;
    }
    return ETransactionResult::NotAccepted;
}

// Waits in slices of at most POLL_CEILING until a final status, the deadline, an abort or port
// loss. Each hold answer restarts the full timeout up to HOLD_RESTARTS times; after that, holds
// are still discarded but the deadline stays.
CTransactionEngine::EWaitEnd CTransactionEngine::WaitForAnswer(std::uint16_t wTid,
                                                               std::chrono::milliseconds timeout,
                                                               CZelp2::ANSWERSTRUCT& answer) {
    int nHolds = 0;
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (Aborted()) {
            return EWaitEnd::Aborted;
        }
        if (m_link.PortLost()) {
            return EWaitEnd::PortLost;
        }
        // Woken by the answer's arrival or by Wake(); the ceiling covers a flag set without a wake.
        const Clock::time_point until = std::min(deadline, Clock::now() + POLL_CEILING);
        const bool bFrame = m_link.WaitForFrame(wTid, until);
        answer = m_link.PeekAnswer(wTid);
        // Stored even when no frame came, so the caller's result reports the latest status seen.
        m_dwLastStatus.store(answer.dwStatus);

        if ((answer.dwStatus & STATUS_HLD) != 0) {
            ++nHolds;
            if (nHolds <= HOLD_RESTARTS) {
                deadline = Clock::now() + timeout;
            }
            NotifyBusy();
            // Dropping the hold frames keeps the next PeekAnswer from seeing the same hold again.
            m_link.DiscardFrames(wTid, STATUS_HLD);
        } else if (answer.dwStatus != zelp2::STATUS_NONE) {
            return EWaitEnd::Final;
        } else if (bFrame) {
            // A frame without flags is no answer yet; look again later instead of spinning on it.
            std::this_thread::sleep_until(until);
        }
        if (Clock::now() > deadline) {
            return EWaitEnd::TimedOut;
        }
    }
}

// Fills m_abyResponse as the acceptance rule says: the payload after byte-order fix-up, nothing,
// or one byte taken from the request. Only the payload case passes the answer's address to the
// link.
void CTransactionEngine::HandOver(const ZELP2COMMANDSTRUCT& command, const ZELP2REQUESTSTRUCT& request,
                                  EZelp2Handover eHandover, CZelp2::ANSWERSTRUCT& answer) {
    switch (eHandover) {
    case EZelp2Handover::Payload:
        m_abyResponse = std::move(answer.abyPayload);
        CZelp2ByteOrder::FixUp(command, m_abyResponse);
        m_link.LearnAddress(command.eOperation == SetAddress, answer.wAddress);
        return;
    case EZelp2Handover::Nothing:
        m_abyResponse.clear();
        return;
    case EZelp2Handover::ArgumentByte:
        m_abyResponse.assign(1, static_cast<std::uint8_t>(request.nArgument & 0xFFu));
        return;
    case EZelp2Handover::WrittenItemByte:
        m_abyResponse.assign(1, request.WrittenItem());
        return;
    }
}

// Returns true once the pause has run out and false as soon as an abort is seen; the capped wait
// notices an abort set without Wake.
bool CTransactionEngine::PauseUnlessAborted(std::chrono::milliseconds pause) {
    const Clock::time_point end = Clock::now() + pause;
    std::unique_lock lock(m_mutexPause);
    while (!Aborted()) {
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            return true;
        }
        m_cvPause.wait_until(lock, std::min(end, now + POLL_CEILING));
    }
    return false;
}

// Returns -1 for an operation with no request shape and 1 when no payload can be built, both
// without sending. Otherwise it returns SendRequest's result, where 0 means the request went out.
int CTransactionEngine::SendOperation(int nOperation, const ZELP2REQUESTSTRUCT& request,
                                      std::uint16_t* pwNewTid) {
    const ZELP2COMMANDSTRUCT& command = Zelp2Command(nOperation);
    if (command.eShape == EZelp2RequestShape::None) {
        return -1;
    }
    std::string strLoggerId;
    if (command.bUsesLoggerId) {
        // With no strategy, the request carries no logger ID.
        strLoggerId = m_link.WithProbeSpecify([](const CProbeSpecifyBase* pSpecify) {
            return pSpecify ? pSpecify->GetLoggerIdText() : std::string();
        });
    }
    const auto payload = Zelp2RequestPayload(nOperation, request, ZELP2SENDCONTEXTSTRUCT{strLoggerId});
    if (!payload) {
        return 1; // nothing is sent
    }
    if (nOperation == Op(SetAddress)) {
        // The strategy moves to the new address once the probe has answered from it.
        m_link.SetNewAddress(static_cast<std::uint16_t>(request.nArgument & 0xFFFFu));
    }
    return m_link.SendRequest(m_nPort, pwNewTid, *payload);
}
