#include "controller/CTransactionReporter.h"

#include "link/CTransactionEngine.h"

void CTransactionReporter::OnProbeBusy() {
    m_listener.OnProbeBusy();
}

void CTransactionReporter::ReportPortLost() {
    m_flags.m_bRun.store(false);
    if (!m_flags.m_bPortLost.exchange(true)) {
        m_listener.OnPortLost();
    }
}

void CTransactionReporter::Report(const TRANSACTIONRESULTSTRUCT& result, bool bIdentificationMode,
                                  const std::string& strEnteredId) {
    using enum ETransactionResult;
    const ETransactionResult eResult = result.eResult;
    if (eResult == NotSent) {
        return;
    }
    if (result.bRepeated && eResult != Aborted && eResult != PortLost) {
        // The busy marker of the repeats goes; the workflow's own progress text comes back.
        m_listener.OnProgressText(0);
    }
    if (eResult == Accepted) {
        return;
    }
    if (eResult == PortLost) {
        ReportPortLost();
        return;
    }
    const int nOperation = result.nOperation;
    if (eResult == TimedOut) {
        // Identification stays silent: the connection workflow moves on to the next baud rate.
        if (!bIdentificationMode) {
            m_flags.m_bTimeoutLatch.store(true);
            m_listener.OnTimeoutQuestion(nOperation);
        }
        return;
    }
    if (bIdentificationMode && !strEnteredId.empty() &&
        (result.dwStatus & (CTransactionEngine::STATUS_REJ | CTransactionEngine::STATUS_UNS)) != 0) {
        // The probe does not answer to the logger ID the user typed.
        m_listener.OnBlankIdRequired();
        m_flags.m_bRun.store(false);
        return;
    }
    switch (eResult) {
    case Unsupported:
        m_listener.OnUnsupported(nOperation);
        break;
    case Rejected:
        m_listener.OnRejected(nOperation);
        break;
    case DriverError:
        m_listener.OnDriverError(result.nDriverResult, nOperation);
        break;
    case Corrupt:
        m_listener.OnCorruptData(nOperation);
        break;
    default:
        // Aborted and not accepted: nobody is told; the caller asks again or gives up.
        return;
    }
    m_flags.m_bRun.store(false);
}
