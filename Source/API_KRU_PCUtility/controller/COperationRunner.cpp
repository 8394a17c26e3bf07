#include "controller/COperationRunner.h"

#include "controller/EWindowMessage.h"
#include "link/EZelp2Operation.h"
#include "link/Zelp2Frame.h"

namespace {
// Marks a status word the engine did not write: it did not try (an open time-out question).
constexpr std::uint32_t STATUS_UNTOUCHED = 0xFFFFFFFFu;
} // namespace

COperationRunner::COperationRunner(CTransactionEngine& engine, CControllerFlags& flags,
                                   CMessagePoster& poster)
    : m_engine(engine), m_flags(flags), m_poster(poster) {}

bool COperationRunner::Run(int nOperation, std::uint32_t nArgument, unsigned nStatusId,
                           std::size_t& nLength) {
    nLength = 0;
    // An operation without a request can never succeed; asking again would only spin.
    if (!Zelp2OperationHasRequest(nOperation)) {
        return false;
    }
    while (MayGoOn()) {
        if (nStatusId != 0 && !m_flags.m_bTimeoutLatch.load()) {
            m_poster.PostMessage(WM_PROGRESS_TEXT, static_cast<std::intptr_t>(nStatusId));
        }
        // While a time-out question is open the engine returns within its latch pause, so this
        // loop waits for the user's answer without spinning.
        if (m_engine.PerformTransaction(nOperation, nLength, nArgument, false)) {
            return true;
        }
    }
    nLength = 0;
    return false;
}

bool COperationRunner::RunWithStatus(int nOperation, std::uint32_t nArgument, unsigned nStatusId) {
    std::size_t nLength = 0;
    return Run(nOperation, nArgument, nStatusId, nLength);
}

std::size_t COperationRunner::RunForData(int nOperation, std::uint32_t nArgument, unsigned nStatusId) {
    std::size_t nLength = 0;
    return Run(nOperation, nArgument, nStatusId, nLength) ? nLength : 0;
}

bool COperationRunner::TryOperation(int nOperation, std::uint32_t nArgument) {
    if (!Zelp2OperationHasRequest(nOperation)) {
        return false;
    }
    while (MayGoOn()) {
        std::uint32_t dwStatus = STATUS_UNTOUCHED;
        std::size_t nLength = 0;
        if (m_engine.PerformTransaction(nOperation, nLength, nArgument, true, &dwStatus)) {
            return nLength > 0;
        }
        // Identification mode asks no question after silence, so nobody would ever end a repeat:
        // a probe that does not answer simply lacks the feature.
        if (dwStatus == zelp2::STATUS_NONE) {
            return false;
        }
    }
    return false;
}
