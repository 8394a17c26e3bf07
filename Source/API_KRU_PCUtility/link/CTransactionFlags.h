#pragma once

// The two flags a transaction looks at while it waits: whether the worker that runs it may go on,
// and whether the connection is being given up (disconnect or exit). The window's thread writes
// them; the worker only reads them between polls.

#include <atomic>

struct CTransactionFlags {
    std::atomic<bool> m_bRun{false};   // set by worker start; the current worker may go on
    std::atomic<bool> m_bAbort{false}; // disconnect or exit: stop waiting at once
};
