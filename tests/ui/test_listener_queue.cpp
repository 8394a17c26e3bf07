// The window's end of the workers' reports: calls made on a worker thread reach the window's
// listener on the window's thread, in order, with their values; a detached queue drops them; the
// sensor queries' queued reports can be dropped without losing the others.

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CRecordingListener.h"
#include "window/CListenerQueue.h"

namespace {

using namespace testsupport;

// Records the calls and on which thread each arrived.
class CThreadListener : public CRecordingListener {
public:
    void OnReadingSensor(int nItem, int nCount) override {
        NoteThread();
        CRecordingListener::OnReadingSensor(nItem, nCount);
    }
    void OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) override {
        NoteThread();
        CRecordingListener::OnGroupRead(eGroup, values);
    }
    bool OffThread() const { return m_bOffThread; }

private:
    void NoteThread() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            m_bOffThread = true;
    }
    std::atomic<bool> m_bOffThread = false;
};

void DeliverQueued() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

std::vector<unsigned> Kinds(CRecordingListener& listener) {
    std::vector<unsigned> kinds;
    for (const REPORTSTRUCT& report : listener.Posted())
        kinds.push_back(report.nId);
    return kinds;
}

TEST(ListenerQueue, WorkerCallsArriveOnTheWindowThreadInOrderWithTheirValues) {
    QObject window;
    CThreadListener target;
    CRecordingListener watcher;
    int nAfterEach = 0;
    std::vector<std::size_t> targetSeenByWatcher; // how many calls the target had when the watcher heard one
    watcher.React([&](const REPORTSTRUCT&) { targetSeenByWatcher.push_back(target.Posted().size()); });
    CListenerQueue queue(&window);
    queue.SetTarget(&target, [&] { ++nAfterEach; });
    queue.AddWatcher(&watcher);

    constexpr int kItems = 200;
    std::thread worker([&] {
        for (int i = 1; i <= kItems; ++i) {
            queue.OnReadingSensor(i, kItems);
            if (i % 50 == 0) {
                PROBECONFIGSTRUCT values;
                values.sensors.bySensorCount = static_cast<std::uint8_t>(i / 50);
                queue.OnGroupRead(PROBECONFIG_SENSORS, values);
                // The copy travels, not the worker's object: changing it now changes nothing.
                values.sensors.bySensorCount = 99;
            }
        }
        queue.OnServerResponse("42 Test file transferred");
    });
    worker.join();
    EXPECT_TRUE(target.Posted().empty()) << "nothing arrives before the window's thread runs its events";

    DeliverQueued();
    const auto reports = target.Posted();
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(kItems + kItems / 50 + 1));
    EXPECT_FALSE(target.OffThread());
    int nExpectedItem = 1;
    std::uint8_t byExpectedGroup = 1;
    for (const REPORTSTRUCT& report : reports) {
        if (report.nId == EV_PROGRESS_READING_SENSOR) {
            EXPECT_EQ(report.w, nExpectedItem++);
            EXPECT_EQ(report.l, kItems);
        } else if (report.nId == EV_PAGE_VALUES) {
            EXPECT_EQ(nExpectedItem - 1, byExpectedGroup * 50) << "a group arrives right after its item";
            ASSERT_NE(report.ValueAs<PROBECONFIGSTRUCT>(), nullptr);
            EXPECT_EQ(report.ValueAs<PROBECONFIGSTRUCT>()->sensors.bySensorCount, byExpectedGroup++);
        }
    }
    EXPECT_EQ(target.Texts(EV_LOGGER_SERVER_RESPONSE), std::vector<std::string>{"42 Test file transferred"});
    EXPECT_EQ(Kinds(watcher), Kinds(target));
    // The watcher hears each call just before the target does.
    for (std::size_t i = 0; i < targetSeenByWatcher.size(); ++i)
        EXPECT_EQ(targetSeenByWatcher[i], i);
    EXPECT_EQ(nAfterEach, static_cast<int>(reports.size()));
}

TEST(ListenerQueue, DetachedOrGoneWindowHearsNothingMore) {
    // Detached with calls still queued: those and later ones are dropped.
    {
        QObject window;
        CRecordingListener target;
        CListenerQueue queue(&window);
        queue.SetTarget(&target);
        std::thread([&] { queue.OnPortLost(); }).join();
        queue.Detach();
        std::thread([&] { queue.OnConnectFinished(true, 1, PROBEIDENTITYSTRUCT{}); }).join();
        DeliverQueued();
        EXPECT_TRUE(target.Posted().empty());
    }
    // The queue itself gone while its calls wait in the event loop.
    {
        QObject window;
        CRecordingListener target;
        auto pQueue = std::make_unique<CListenerQueue>(&window);
        pQueue->SetTarget(&target);
        pQueue->OnProbeBusy();
        pQueue.reset();
        DeliverQueued();
        EXPECT_TRUE(target.Posted().empty());
    }
    // The window gone first: what was queued for it goes with it.
    {
        CRecordingListener target;
        auto pWindow = std::make_unique<QObject>();
        CListenerQueue queue(pWindow.get());
        queue.SetTarget(&target);
        queue.OnProbeBusy();
        pWindow.reset();
        DeliverQueued();
        EXPECT_TRUE(target.Posted().empty());
    }
}

TEST(ListenerQueue, DroppingQueryReportsKeepsEverythingElse) {
    QObject window;
    CRecordingListener target;
    CListenerQueue queue(&window);
    queue.SetTarget(&target);

    std::thread([&] {
        queue.OnRawReading(3, 21840);
        queue.OnProgressText(57400);
        queue.OnSensorTestReading(4, 23.5f);
        queue.OnSensorTestTotal(51.0f);
        queue.OnSensorTestEnded();
        queue.OnRawReadingEnded();
        queue.OnTimeoutQuestion(11);
    }).join();
    // The query's worker has ended; its readings must not reach the next query's page.
    queue.DropQueuedQueryReports();
    std::thread([&] { queue.OnRawReading(5, 19575); }).join();
    DeliverQueued();

    EXPECT_EQ(target.Reports(),
              (std::vector<REPORTSTRUCT>{
                  {EV_PROGRESS_TEXT, 57400}, {EV_TIMEOUT_QUESTION, 11}, {EV_CONFIG_RAW_READING, 5, 19575}}));
}

} // namespace
