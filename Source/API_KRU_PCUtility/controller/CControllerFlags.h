#pragma once

// Flags shared between the window's thread and the worker. Each is written by the sides named at
// its member and read by the other between polls. The run and abort flags are the transaction
// engine's own (CTransactionFlags); the rest belong to the workflows.

#include <atomic>

#include "link/CTransactionFlags.h"

struct CControllerFlags : CTransactionFlags {
    std::atomic<bool> m_bStopRequest{false};  // looping workers end after the current item
    std::atomic<bool> m_bTimeoutLatch{false}; // an operation went unanswered; fail fast until cleared
    std::atomic<bool> m_bBusy{false};         // a worker holds the probe (wait cursor)
    std::atomic<bool> m_bSuppressTimeoutPrompt{false};
    std::atomic<bool> m_bPeriodicCheck{false}; // timer 1 may start the periodic check
    std::atomic<bool> m_bPortLost{false};      // the port went away; reported once per connection
};
