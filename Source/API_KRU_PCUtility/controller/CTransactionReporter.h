#pragma once

// Turns how a transaction ended into what the window hears: the time-out question, the rejected,
// unsupported, corrupt-data and driver-error notices, the blank-ID notice of an identification, and
// the lost port. It also ends the workflow (clears the run flag) where the old notice did, and
// passes the engine's busy and hold reports on as progress.

#include <string>

#include "controller/CControllerFlags.h"
#include "controller/CProbeListener.h"
#include "link/CTransactionObserver.h"
#include "link/TRANSACTIONRESULTSTRUCT.h"

class CTransactionReporter : public CTransactionObserver {
public:
    CTransactionReporter(CControllerFlags& flags, CProbeListener& listener)
        : m_flags(flags), m_listener(listener) {}

    // Reports any result (a repeated one also ends the busy marker of its repeats). strEnteredId:
    // the logger ID the user connected with; identification mode asks no time-out question.
    void Report(const TRANSACTIONRESULTSTRUCT& result, bool bIdentificationMode,
                const std::string& strEnteredId);

    // A lost port: one notice per connection, and the running workflow ends.
    void ReportPortLost();

    // CTransactionObserver
    void OnProbeBusy() override;

private:
    CControllerFlags& m_flags;
    CProbeListener& m_listener;
};
