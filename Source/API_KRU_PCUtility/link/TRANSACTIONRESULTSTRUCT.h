#pragma once

// How one transaction ended. The engine only reports; what the user is told (a notice, a time-out
// question, nothing) is decided by whoever ran the transaction.

#include <cstddef>
#include <cstdint>

enum class ETransactionResult {
    Accepted,    // the payload is in the engine's response buffer
    NotAccepted, // a done answer that is not good enough (too short, or SET alone): ask again
    Rejected,    // the probe refused the request (REJ)
    Unsupported, // the probe does not know the request (UNS)
    Corrupt,     // the answer failed its CRC
    TimedOut,    // no final answer within the time-out and its retries
    Aborted,     // disconnect or exit while waiting, or the worker was told to stop
    PortLost,    // the port went away: a write failed or the line hung up
    DriverError, // the request could not be built or sent (nDriverResult says which)
    NotSent,     // nothing was sent (an operation without a request)
};

struct TRANSACTIONRESULTSTRUCT {
    ETransactionResult eResult = ETransactionResult::NotSent;
    int nOperation = 0;
    std::uint32_t nArgument = 0; // the operation's index or value
    std::uint32_t dwStatus = 0;  // status word of the last look at the receive list
    std::size_t nLength = 0;     // payload length when accepted
    int nDriverResult = 0;       // the request operation's result for DriverError
    bool bRepeated = false;      // the request went out more than once (busy or time-out)

    bool Accepted() const { return eResult == ETransactionResult::Accepted; }
};

// Readable name of a result, for logs and test messages.
constexpr const char* TransactionResultName(ETransactionResult eResult) {
    switch (eResult) {
    case ETransactionResult::Accepted:
        return "accepted";
    case ETransactionResult::NotAccepted:
        return "not accepted";
    case ETransactionResult::Rejected:
        return "rejected";
    case ETransactionResult::Unsupported:
        return "unsupported";
    case ETransactionResult::Corrupt:
        return "corrupt";
    case ETransactionResult::TimedOut:
        return "timed out";
    case ETransactionResult::Aborted:
        return "aborted";
    case ETransactionResult::PortLost:
        return "port lost";
    case ETransactionResult::DriverError:
        return "driver error";
    case ETransactionResult::NotSent:
        return "not sent";
    }
    return "?";
}
