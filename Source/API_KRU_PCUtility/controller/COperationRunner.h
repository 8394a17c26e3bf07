#pragma once

// The wrappers through which every worker runs a numbered operation. Each keeps asking the engine
// until the operation succeeds or the run flag is cleared (the window's answer to a time-out
// question, or a failure that was reported), so a workflow never has to handle a time-out itself.
// The request travels with each call (a simple one is its argument alone).
// All of them fail at once when the run flag is clear or the abort flag is set. The engine only
// returns how a transaction ended; the runner has its reporter turn that into notices.

#include "controller/CControllerFlags.h"
#include "controller/CTransactionReporter.h"
#include "link/CTransactionEngine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class COperationRunner {
public:
    // The runner becomes the engine's observer, so busy answers reach the window as progress.
    COperationRunner(CTransactionEngine& engine, CControllerFlags& flags, CProbeListener& listener);
    COperationRunner(const COperationRunner&) = delete;
    COperationRunner& operator=(const COperationRunner&) = delete;

    // One transaction, reported. While a time-out question is open nothing is sent: the result is
    // NotSent after a short pause, so loops around it wait for the user's answer without spinning.
    TRANSACTIONRESULTSTRUCT Perform(int nOperation, const ZELP2REQUESTSTRUCT& request,
                                    bool bIdentificationMode);

    // Normal mode until success. nStatusId (a string identifier, 0 for none) is shown in the
    // progress line before each attempt while no time-out question is open.
    bool RunWithStatus(int nOperation, const ZELP2REQUESTSTRUCT& request, unsigned nStatusId = 0);

    // The same; the result is the payload length (0 on failure), the payload is in Response().
    std::size_t RunForData(int nOperation, const ZELP2REQUESTSTRUCT& request, unsigned nStatusId = 0);

    // Identification mode (identification time-out, no time-out question): true only when the probe
    // answered with a payload; "unsupported" and an unanswered request give false. *pbSilent (when
    // given) tells whether the probe did not answer at all.
    bool TryOperation(int nOperation, const ZELP2REQUESTSTRUCT& request, bool* pbSilent = nullptr);

    const std::vector<std::uint8_t>& Response() const { return m_engine.ResponseBuffer(); }
    CTransactionEngine& Engine() { return m_engine; }
    CTransactionReporter& Reporter() { return m_reporter; }

private:
    bool MayGoOn() const { return m_flags.m_bRun.load() && !m_flags.m_bAbort.load(); }
    bool Run(int nOperation, const ZELP2REQUESTSTRUCT& request, unsigned nStatusId, std::size_t& nLength);

    CTransactionEngine& m_engine;
    CControllerFlags& m_flags;
    CProbeListener& m_listener;
    CTransactionReporter m_reporter;
};
