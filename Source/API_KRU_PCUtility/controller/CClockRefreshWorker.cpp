/*
 * Polls the probe's clock every period while the run flag holds and neither abort nor a stop
 * request is set. It reports each newly decoded time and, on every exit, the run's end. Pause
 * sleeps in slices of at most 10 ms, so a stop cuts the wait short.
 */
#include "controller/CClockRefreshWorker.h"

#include <memory>
#include <optional>
#include <thread>

#include "controller/CProbeSession.h"
#include "link/CZelp2Decode.h"
#include "link/EZelp2Operation.h"

namespace {
// Short enough that a stop is seen at once, long enough not to spin.
constexpr std::chrono::milliseconds kLook{10};
} // namespace

bool CClockRefreshWorker::MayGoOn() const {
    const CControllerFlags& flags = m_session.Flags();
    return flags.m_bRun.load() && !flags.m_bAbort.load() && !flags.m_bStopRequest.load();
}

bool CClockRefreshWorker::Pause(std::chrono::steady_clock::time_point until) const {
    while (MayGoOn()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kLook, until - now));
    }
    return false;
}

void CClockRefreshWorker::Run(int nRun) {
    COperationRunner& runner = m_session.Runner();
    std::optional<ZELP2DATETIMESTRUCT> lastPosted;
    const int nGetClock = Zelp2OperationNumber(EZelp2Operation::GetClock);
    while (MayGoOn()) {
        // The deadline is taken before the request, so the period includes it: an answer taking
        // 100 ms leaves a 150 ms pause, and one over 250 ms leaves none.
        const auto next = std::chrono::steady_clock::now() + kPeriod;
        // A time-out question latches the engine; the loop waits for the answer instead of asking.
        if (!m_session.Flags().m_bTimeoutLatch.load()) {
            if (!runner.RunWithStatus(nGetClock, 0))
                break;
            // An answer that does not decode, or that equals the last reported time, reports
            // nothing.
            if (const auto dateTime = CZelp2Decode::DateTime(runner.Response());
                dateTime && (!lastPosted || !(*lastPosted == *dateTime))) {
                lastPosted = *dateTime;
                m_session.Listener().OnClockRead(*dateTime);
            }
        }
        if (!Pause(next))
            break;
    }
    m_session.Listener().OnClockRefreshEnded(nRun);
}
