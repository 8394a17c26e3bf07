/*
 * Carries each CProbeListener call, made on any thread, over to the context object's thread. Every
 * override captures its arguments by value in a lambda and hands it to Queue, which posts it with
 * a queued invokeMethod. The posted lambda holds the shared state through a shared_ptr, so that
 * state outlives the queue; if the queue was detached first, Deliver finds no target and does
 * nothing. On delivery the watchers hear the call first, then the target, then afterEach runs.
 * Query reports carry the epoch in force when they were queued, so raising the epoch discards
 * those still waiting.
 */
#include "window/CListenerQueue.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>

// What the queued calls and the queue share: a queued call may still be waiting in the event loop
// when the queue is detached.
struct CListenerQueue::SHAREDSTRUCT {
    // Locked by Queue and Detach, so nothing is posted once Detach has cleared the context.
    std::mutex mutex;
    // Null means detached: Queue posts nothing more.
    QObject* pContext = nullptr;
    // Only touched on the context's thread.
    CProbeListener* pTarget = nullptr;
    std::vector<CProbeListener*> apWatchers;
    // Runs after the target on every call that gets through, not on dropped ones.
    std::function<void()> afterEach;
    // Bumped to drop the query reports queued so far.
    std::atomic<unsigned> nQueryEpoch{0};

    // Runs on the context's thread from the posted lambda, and reads the target and watchers as
    // they are at delivery, not as they were at queue time.
    void Deliver(const Call& call, bool bQuery, unsigned nEpoch) {
        // For example, a raw reading queued under epoch 3 and delivered after the epoch rose to 4
        // is dropped; a non-query call ignores the epoch.
        if (!pTarget || (bQuery && nEpoch != nQueryEpoch.load()))
            return;
        // A watcher may be removed while it hears the call.
        const std::vector<CProbeListener*> apNow = apWatchers;
        // The loop walks the copy, so a watcher removed during it still hears this call, and one
        // added during it hears only later calls.
        for (CProbeListener* pWatcher : apNow)
            call(*pWatcher);
        call(*pTarget);
        if (afterEach)
            afterEach();
    }
};

// One shared state per queue, and every posted lambda shares it.
CListenerQueue::CListenerQueue(QObject* pContext) : m_pShared(std::make_shared<SHAREDSTRUCT>()) {
    m_pShared->pContext = pContext;
}

// Calls already queued reach the new target, because Deliver reads pTarget only when the call
// arrives.
void CListenerQueue::SetTarget(CProbeListener* pTarget, std::function<void()> afterEach) {
    m_pShared->pTarget = pTarget;
    m_pShared->afterEach = std::move(afterEach);
}

CListenerQueue::~CListenerQueue() {
    // After this, lambdas still in the event loop find the target null and return.
    Detach();
}

void CListenerQueue::Detach() {
    // Under the lock, so a Queue running on another thread either posts before the context is
    // cleared or sees it null.
    std::lock_guard lock(m_pShared->mutex);
    m_pShared->pContext = nullptr;
    m_pShared->pTarget = nullptr;
    m_pShared->apWatchers.clear();
    m_pShared->afterEach = nullptr;
}

void CListenerQueue::AddWatcher(CProbeListener* pWatcher) {
    // A watcher added twice hears each call twice; RemoveWatcher erases every copy, since
    // std::remove matches them all.
    if (pWatcher)
        m_pShared->apWatchers.push_back(pWatcher);
}

void CListenerQueue::RemoveWatcher(CProbeListener* pWatcher) {
    auto& apWatchers = m_pShared->apWatchers;
    apWatchers.erase(std::remove(apWatchers.begin(), apWatchers.end(), pWatcher), apWatchers.end());
}

void CListenerQueue::DropQueuedQueryReports() {
    // Only query calls already queued carry the old number; those queued afterwards capture the
    // new one and are delivered.
    ++m_pShared->nQueryEpoch;
}

// bQuery marks the calls that DropQueuedQueryReports may discard.
void CListenerQueue::Queue(Call call, bool bQuery) {
    std::lock_guard lock(m_pShared->mutex);
    QObject* pContext = m_pShared->pContext;
    // A detached queue drops the call without posting anything.
    if (!pContext)
        return;
    // Taken now, on the caller's thread, so the number records which query run made the call.
    const unsigned nEpoch = m_pShared->nQueryEpoch.load();
    // Qt::QueuedConnection posts even when the caller is already on the context's thread, so the
    // listener never runs inside the caller's own stack; calls posted to one object run in the
    // order they were posted.
    QMetaObject::invokeMethod(
        pContext,
        [pShared = m_pShared, call = std::move(call), bQuery, nEpoch] {
            pShared->Deliver(call, bQuery, nEpoch);
        },
        Qt::QueuedConnection);
}

void CListenerQueue::OnProgressText(unsigned nStringId) {
    // Every override follows this pattern: the arguments are copied into the lambda, and false
    // marks a call that is never dropped by epoch.
    Queue([nStringId](CProbeListener& listener) { listener.OnProgressText(nStringId); }, false);
}

void CListenerQueue::OnProgressBaud(std::uint32_t dwBaud) {
    Queue([dwBaud](CProbeListener& listener) { listener.OnProgressBaud(dwBaud); }, false);
}

void CListenerQueue::OnReadingSensor(int nItem, int nCount) {
    Queue([nItem, nCount](CProbeListener& listener) { listener.OnReadingSensor(nItem, nCount); }, false);
}

void CListenerQueue::OnWritingSensor(int nItem, int nCount) {
    Queue([nItem, nCount](CProbeListener& listener) { listener.OnWritingSensor(nItem, nCount); }, false);
}

void CListenerQueue::OnReadingOutput(int nItem, int nCount) {
    Queue([nItem, nCount](CProbeListener& listener) { listener.OnReadingOutput(nItem, nCount); }, false);
}

void CListenerQueue::OnWritingOutput(int nItem, int nCount) {
    Queue([nItem, nCount](CProbeListener& listener) { listener.OnWritingOutput(nItem, nCount); }, false);
}

void CListenerQueue::OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                                       const PROBEIDENTITYSTRUCT& identity) {
    // The identity struct is copied into the lambda, so the worker may reuse its own copy once
    // this returns.
    Queue([bSucceeded, dwCapabilities, identity](
              CProbeListener& listener) { listener.OnConnectFinished(bSucceeded, dwCapabilities, identity); },
          false);
}

void CListenerQueue::OnConnectTimedOut() {
    Queue([](CProbeListener& listener) { listener.OnConnectTimedOut(); }, false);
}

void CListenerQueue::OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) {
    Queue([failure](CProbeListener& listener) { listener.OnPortOpenFailed(failure); }, false);
}

void CListenerQueue::OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) {
    Queue([identity](CProbeListener& listener) { listener.OnTypeChanged(identity); }, false);
}

void CListenerQueue::OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) {
    Queue([nMode, identity](CProbeListener& listener) { listener.OnSerialChanged(nMode, identity); }, false);
}

void CListenerQueue::OnAddressResult(int nResult, int nAddress) {
    Queue([nResult, nAddress](CProbeListener& listener) { listener.OnAddressResult(nResult, nAddress); },
          false);
}

void CListenerQueue::OnBaudChanged(std::uint32_t dwBaud) {
    Queue([dwBaud](CProbeListener& listener) { listener.OnBaudChanged(dwBaud); }, false);
}

void CListenerQueue::OnPortLost() {
    Queue([](CProbeListener& listener) { listener.OnPortLost(); }, false);
}

void CListenerQueue::OnProbeBusy() {
    Queue([](CProbeListener& listener) { listener.OnProbeBusy(); }, false);
}

void CListenerQueue::OnTimeoutQuestion(int nOperation) {
    Queue([nOperation](CProbeListener& listener) { listener.OnTimeoutQuestion(nOperation); }, false);
}

void CListenerQueue::OnRejected(int nOperation) {
    Queue([nOperation](CProbeListener& listener) { listener.OnRejected(nOperation); }, false);
}

void CListenerQueue::OnUnsupported(int nOperation) {
    Queue([nOperation](CProbeListener& listener) { listener.OnUnsupported(nOperation); }, false);
}

void CListenerQueue::OnCorruptData(int nOperation) {
    Queue([nOperation](CProbeListener& listener) { listener.OnCorruptData(nOperation); }, false);
}

void CListenerQueue::OnDriverError(int nDriverResult, int nOperation) {
    Queue([nDriverResult,
           nOperation](CProbeListener& listener) { listener.OnDriverError(nDriverResult, nOperation); },
          false);
}

void CListenerQueue::OnBlankIdRequired() {
    Queue([](CProbeListener& listener) { listener.OnBlankIdRequired(); }, false);
}

void CListenerQueue::OnMessage(unsigned nStringId) {
    Queue([nStringId](CProbeListener& listener) { listener.OnMessage(nStringId); }, false);
}

void CListenerQueue::OnMessageText(const std::string& strText) {
    // The string is copied into the closure, so the caller's buffer need not outlive the call.
    Queue([strText](CProbeListener& listener) { listener.OnMessageText(strText); }, false);
}

void CListenerQueue::OnSensorRecord(const SENSORINFOSTRUCT& sensor) {
    Queue([sensor](CProbeListener& listener) { listener.OnSensorRecord(sensor); }, false);
}

void CListenerQueue::OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) {
    Queue([record](CProbeListener& listener) { listener.OnSdi12SensorRecord(record); }, false);
}

void CListenerQueue::OnOutputRecord(const SENSOROPINFOSTRUCT& output) {
    Queue([output](CProbeListener& listener) { listener.OnOutputRecord(output); }, false);
}

void CListenerQueue::OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) {
    Queue([eGroup, values](CProbeListener& listener) { listener.OnGroupRead(eGroup, values); }, false);
}

void CListenerQueue::OnReadFinished(bool bSucceeded, bool bSensorsNotRead,
                                    const REJECTEDITEMSSTRUCT& rejected) {
    Queue([bSucceeded, bSensorsNotRead, rejected](
              CProbeListener& listener) { listener.OnReadFinished(bSucceeded, bSensorsNotRead, rejected); },
          false);
}

void CListenerQueue::OnSensorWritten(int nAddress) {
    Queue([nAddress](CProbeListener& listener) { listener.OnSensorWritten(nAddress); }, false);
}

void CListenerQueue::OnTotalWritten(bool bWritten) {
    Queue([bWritten](CProbeListener& listener) { listener.OnTotalWritten(bWritten); }, false);
}

void CListenerQueue::OnOutputWritten(int nOutput, int nAddress) {
    Queue([nOutput, nAddress](CProbeListener& listener) { listener.OnOutputWritten(nOutput, nAddress); },
          false);
}

void CListenerQueue::OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) {
    Queue([bAllAccepted,
           rejected](CProbeListener& listener) { listener.OnOutputsWritten(bAllAccepted, rejected); },
          false);
}

void CListenerQueue::OnClockSet(bool bSet) {
    Queue([bSet](CProbeListener& listener) { listener.OnClockSet(bSet); }, false);
}

void CListenerQueue::OnIntervalSet(bool bSet) {
    Queue([bSet](CProbeListener& listener) { listener.OnIntervalSet(bSet); }, false);
}

void CListenerQueue::OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) {
    Queue([bSensorsOk, bAddressOk, rejected](
              CProbeListener& listener) { listener.OnWriteFinished(bSensorsOk, bAddressOk, rejected); },
          false);
}

void CListenerQueue::OnAutoDetectFinished(bool bDetected) {
    Queue([bDetected](CProbeListener& listener) { listener.OnAutoDetectFinished(bDetected); }, false);
}

void CListenerQueue::OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) {
    Queue([bRead, network](CProbeListener& listener) { listener.OnApnWritten(bRead, network); }, false);
}

void CListenerQueue::OnDataDeleteFinished(bool bDeleted) {
    Queue([bDeleted](CProbeListener& listener) { listener.OnDataDeleteFinished(bDeleted); }, false);
}

void CListenerQueue::OnRawReading(int nAddress, int nCount) {
    // This report and the four after it, raw readings and sensor-test values and ends, are the
    // only calls queued as query reports.
    Queue([nAddress, nCount](CProbeListener& listener) { listener.OnRawReading(nAddress, nCount); }, true);
}

void CListenerQueue::OnSensorTestReading(int nAddress, float fValue) {
    Queue([nAddress, fValue](CProbeListener& listener) { listener.OnSensorTestReading(nAddress, fValue); },
          true);
}

void CListenerQueue::OnSensorTestTotal(float fTotal) {
    Queue([fTotal](CProbeListener& listener) { listener.OnSensorTestTotal(fTotal); }, true);
}

void CListenerQueue::OnSensorTestEnded() {
    Queue([](CProbeListener& listener) { listener.OnSensorTestEnded(); }, true);
}

void CListenerQueue::OnRawReadingEnded() {
    Queue([](CProbeListener& listener) { listener.OnRawReadingEnded(); }, true);
}

void CListenerQueue::OnPowerValues(const POWERLIVESTRUCT& values) {
    // Live power and input values are queued as ordinary calls, so DropQueuedQueryReports leaves
    // them in place.
    Queue([values](CProbeListener& listener) { listener.OnPowerValues(values); }, false);
}

void CListenerQueue::OnInputValues(const INPUTLIVESTRUCT& values) {
    Queue([values](CProbeListener& listener) { listener.OnInputValues(values); }, false);
}

void CListenerQueue::OnTestDataSent(const TESTRESULTSTRUCT& result) {
    Queue([result](CProbeListener& listener) { listener.OnTestDataSent(result); }, false);
}

void CListenerQueue::OnClockRead(const ZELP2DATETIMESTRUCT& dateTime) {
    Queue([dateTime](CProbeListener& listener) { listener.OnClockRead(dateTime); }, false);
}

void CListenerQueue::OnClockRefreshEnded(int nRun) {
    // nRun goes through unchanged; the listener decides which run it belongs to.
    Queue([nRun](CProbeListener& listener) { listener.OnClockRefreshEnded(nRun); }, false);
}

void CListenerQueue::OnModemResponseText(const std::string& strText) {
    Queue([strText](CProbeListener& listener) { listener.OnModemResponseText(strText); }, false);
}

void CListenerQueue::OnModemReceivedText(const std::string& strText) {
    Queue([strText](CProbeListener& listener) { listener.OnModemReceivedText(strText); }, false);
}

void CListenerQueue::OnModemSessionFailed() {
    Queue([](CProbeListener& listener) { listener.OnModemSessionFailed(); }, false);
}

void CListenerQueue::OnUploadFinished(bool bTimedOut) {
    Queue([bTimedOut](CProbeListener& listener) { listener.OnUploadFinished(bTimedOut); }, false);
}

void CListenerQueue::OnServerTestFinished(int nResult) {
    Queue([nResult](CProbeListener& listener) { listener.OnServerTestFinished(nResult); }, false);
}

void CListenerQueue::OnServerResponse(const std::string& strText) {
    Queue([strText](CProbeListener& listener) { listener.OnServerResponse(strText); }, false);
}

void CListenerQueue::OnWorkerEnded(int nJob) {
    // A worker's end is not a query report, so it still arrives after queued readings have been
    // dropped.
    Queue([nJob](CProbeListener& listener) { listener.OnWorkerEnded(nJob); }, false);
}

void CListenerQueue::OnModemWorkerEnded(int nRun) {
    // Like every other call, it reaches nobody once the queue is detached.
    Queue([nRun](CProbeListener& listener) { listener.OnModemWorkerEnded(nRun); }, false);
}
