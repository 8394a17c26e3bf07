#pragma once

// The clock page's running clock on the worker side: asks the probe for its clock ("t") every
// 250 ms until the run flag goes or a stop is requested, and reports the clock whenever the answer
// differs from the last one reported. A probe that answers "unsupported" reports nothing. Ends with
// OnClockRefreshEnded, so the window can give the probe back to the periodic check.
//
// The page decides what it shows: the probe's clock, the computer's, or the user's own entry.

#include <chrono>

class CProbeSession;

class CClockRefreshWorker {
public:
    static constexpr std::chrono::milliseconds kPeriod{250};

    explicit CClockRefreshWorker(CProbeSession& session) : m_session(session) {}

    // Worker thread. nRun comes back with OnClockRefreshEnded, so the window can tell this run's
    // end from an earlier one's.
    void Run(int nRun);

private:
    // Waits out the rest of the period; false when the worker is to end.
    bool Pause(std::chrono::steady_clock::time_point until) const;
    bool MayGoOn() const;

    CProbeSession& m_session;
};
