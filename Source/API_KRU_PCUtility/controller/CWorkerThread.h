#pragma once

// At most one worker at a time runs a probe workflow. Start stops any running worker first; stop
// always leaves no worker behind because it waits for the thread's end.

#include <atomic>
#include <functional>
#include <thread>

#include "controller/CControllerFlags.h"

class CWorkerThread {
public:
    explicit CWorkerThread(CControllerFlags& flags) : m_flags(flags) {}
    ~CWorkerThread() { Stop(false); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Called while stopping, after the flags changed, so a worker blocked in a wait sees them now.
    void SetWakeFunction(std::function<void()> wake) { m_wake = std::move(wake); }

    // Stops a running worker (not gently), sets the run flag, clears the stop request and the
    // time-out latch, and runs the routine on a new thread.
    void Start(std::function<void()> routine);
    // Gently: ask a looping worker to end after its item; otherwise clear the run flag. Waits for
    // the end. Returns true when a worker had to be stopped or reaped.
    bool Stop(bool bGently);
    // Waits for the routine's own end, flags untouched (for a job that bounds itself).
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    // True while the thread exists and its routine has not returned.
    bool Running() const { return m_thread.joinable() && !m_bEnded.load(); }
    bool HasThread() const { return m_thread.joinable(); }
    // How many routines were started so far (a job that should not cost a thread shows here).
    unsigned Starts() const { return m_nStarts; }

private:
    CControllerFlags& m_flags;
    std::function<void()> m_wake;
    std::thread m_thread;
    std::atomic<bool> m_bEnded{true};
    unsigned m_nStarts = 0;
};
