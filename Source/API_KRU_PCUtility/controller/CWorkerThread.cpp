/*
 * Starts and stops the single worker thread, resetting the shared flags before each routine runs.
 */
#include "controller/CWorkerThread.h"

void CWorkerThread::Start(std::function<void()> routine) {
    Stop(false);
    // The flags are reset only after the previous worker has joined, so the old routine never sees
    // the new run's values.
    m_flags.m_bRun = true;
    m_flags.m_bStopRequest = false;
    m_flags.m_bTimeoutLatch = false;
    m_bEnded = false;
    ++m_nStarts;
    m_thread = std::thread([this, routine = std::move(routine)] {
        routine();
        m_bEnded = true;
    });
}

bool CWorkerThread::Stop(bool bGently) {
    // With no thread, there is nothing to stop and the result is false.
    if (!m_thread.joinable())
        return false;
    if (bGently)
        m_flags.m_bStopRequest = true;
    else
        m_flags.m_bRun = false;
    if (m_wake)
        m_wake();
    m_thread.join();
    return true;
}
