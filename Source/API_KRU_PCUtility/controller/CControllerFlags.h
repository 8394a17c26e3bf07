#pragma once

// Flags shared between the window's thread and the worker. Each is written by the sides named at
// its member and read by the other between polls.

#include <atomic>

struct CControllerFlags {
    std::atomic<bool> m_bRun{false};          // set by worker start; the current worker may go on
    std::atomic<bool> m_bStopRequest{false};  // looping workers end after the current item
    std::atomic<bool> m_bTimeoutLatch{false}; // an operation went unanswered; fail fast until cleared
    std::atomic<bool> m_bAbort{false};        // disconnect or exit: stop waiting at once
    std::atomic<bool> m_bBusy{false};         // a worker holds the probe (wait cursor)
    std::atomic<bool> m_bSuppressTimeoutPrompt{false};
    std::atomic<bool> m_bPeriodicCheck{false}; // timer 1 may start the periodic check
};
