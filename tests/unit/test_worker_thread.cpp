/*
 * Runs one job at a time on a CWorkerThread that shares a CControllerFlags with the job. Start
 * first ends any running job by clearing m_bRun and waiting, then starts the new job with m_bRun
 * set and m_bTimeoutLatch cleared. Stop(true) lets a job loop end through the stop request while
 * m_bRun stays set, and returns false when there is nothing to stop. Stop(false) clears m_bRun and
 * calls the wake function, so a job blocked on a wait is freed.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "controller/CWorkerThread.h"

namespace {
using namespace std::chrono_literals;

TEST(WorkerThread, StartStopsTheRunningWorkerAndResetsTheFlags) {
    CControllerFlags flags;
    CWorkerThread worker(flags);
    std::atomic<int> nFirstEnded{0};
    worker.Start([&] {
        while (flags.m_bRun)
            std::this_thread::sleep_for(1ms);
        nFirstEnded = 1;
    });
    EXPECT_TRUE(worker.Running());
    flags.m_bTimeoutLatch = true;
    flags.m_bStopRequest = true;

    std::atomic<bool> bSecondSawRun{false};
    worker.Start([&] { bSecondSawRun = flags.m_bRun.load(); });
    // The first job ends only when m_bRun is false, so this value shows that Start cleared the
    // flag and waited before launching the second job.
    EXPECT_EQ(nFirstEnded, 1); // the first worker ended before the second began
    worker.Stop(true);
    EXPECT_TRUE(bSecondSawRun);
    EXPECT_FALSE(flags.m_bTimeoutLatch);
    EXPECT_FALSE(worker.HasThread());
}

TEST(WorkerThread, GentleStopLetsALoopFinishItsItem) {
    CControllerFlags flags;
    CWorkerThread worker(flags);
    std::atomic<int> nItems{0};
    worker.Start([&] {
        while (flags.m_bRun && !flags.m_bStopRequest) {
            std::this_thread::sleep_for(2ms);
            ++nItems;
        }
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(worker.Stop(true));
    EXPECT_TRUE(flags.m_bRun); // gently: the run flag stays
    EXPECT_GT(nItems, 0);
    EXPECT_FALSE(worker.Running());
    EXPECT_FALSE(worker.Stop(false)); // nothing left to stop
}

TEST(WorkerThread, StopWakesABlockedWorker) {
    CControllerFlags flags;
    CWorkerThread worker(flags);
    std::mutex m;
    std::condition_variable cv;
    worker.SetWakeFunction([&] {
        { std::lock_guard lock(m); } // no lost wake-up between the check and the wait
        cv.notify_all();
    });
    worker.Start([&] {
        std::unique_lock lock(m);
        // The 10-second limit is far above the 1-second check below, so only the wake function can
        // end this wait in time.
        cv.wait_for(lock, 10s, [&] { return !flags.m_bRun; });
    });
    const auto t0 = std::chrono::steady_clock::now();
    worker.Stop(false);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
}

} // namespace
