#pragma once

// The window's end of the workers' reports: any thread may call it; each call is copied with its
// arguments and queued to the thread of the context object (the window), where the same call
// reaches the window's listener. Calls arrive in the order they were made. After Detach() (or once
// the context is gone) later calls and those still queued are dropped.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "controller/CProbeListener.h"

class CListenerQueue : public CProbeListener {
public:
    // Calls are dropped until SetTarget names who hears them.
    explicit CListenerQueue(QObject* pContext);
    CListenerQueue(const CListenerQueue&) = delete;
    CListenerQueue& operator=(const CListenerQueue&) = delete;
    ~CListenerQueue() override;

    // --- the context's thread ---

    // pTarget hears the calls on the context's thread; afterEach runs there after every delivered
    // call.
    void SetTarget(CProbeListener* pTarget, std::function<void()> afterEach = {});
    void Detach();
    // A listener that hears every delivered call just before the target (a test watches the
    // window this way).
    void AddWatcher(CProbeListener* pWatcher);
    void RemoveWatcher(CProbeListener* pWatcher);
    // The sensor queries' readings and ends that are queued now are dropped: they belong to a query
    // that no longer runs. Only call this once the worker that made them has ended.
    void DropQueuedQueryReports();

    // --- CProbeListener, any thread ---
    void OnProgressText(unsigned nStringId) override;
    void OnProgressBaud(std::uint32_t dwBaud) override;
    void OnReadingSensor(int nItem, int nCount) override;
    void OnWritingSensor(int nItem, int nCount) override;
    void OnReadingOutput(int nItem, int nCount) override;
    void OnWritingOutput(int nItem, int nCount) override;
    void OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                           const PROBEIDENTITYSTRUCT& identity) override;
    void OnConnectTimedOut() override;
    void OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) override;
    void OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) override;
    void OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) override;
    void OnAddressResult(int nResult, int nAddress) override;
    void OnBaudChanged(std::uint32_t dwBaud) override;
    void OnPortLost() override;
    void OnProbeBusy() override;
    void OnTimeoutQuestion(int nOperation) override;
    void OnRejected(int nOperation) override;
    void OnUnsupported(int nOperation) override;
    void OnCorruptData(int nOperation) override;
    void OnDriverError(int nDriverResult, int nOperation) override;
    void OnBlankIdRequired() override;
    void OnMessage(unsigned nStringId) override;
    void OnMessageText(const std::string& strText) override;
    void OnSensorRecord(const SENSORINFOSTRUCT& sensor) override;
    void OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) override;
    void OnOutputRecord(const SENSOROPINFOSTRUCT& output) override;
    void OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) override;
    void OnReadFinished(bool bSucceeded, bool bSensorsNotRead, const REJECTEDITEMSSTRUCT& rejected) override;
    void OnSensorWritten(int nAddress) override;
    void OnTotalWritten(bool bWritten) override;
    void OnOutputWritten(int nOutput, int nAddress) override;
    void OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) override;
    void OnClockSet(bool bSet) override;
    void OnIntervalSet(bool bSet) override;
    void OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) override;
    void OnAutoDetectFinished(bool bDetected) override;
    void OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) override;
    void OnDataDeleteFinished(bool bDeleted) override;
    void OnRawReading(int nAddress, int nCount) override;
    void OnSensorTestReading(int nAddress, float fValue) override;
    void OnSensorTestTotal(float fTotal) override;
    void OnSensorTestEnded() override;
    void OnRawReadingEnded() override;
    void OnPowerValues(const POWERLIVESTRUCT& values) override;
    void OnInputValues(const INPUTLIVESTRUCT& values) override;
    void OnTestDataSent(const TESTRESULTSTRUCT& result) override;
    void OnClockRead(const ZELP2DATETIMESTRUCT& dateTime) override;
    void OnClockRefreshEnded(int nRun) override;
    void OnModemResponseText(const std::string& strText) override;
    void OnModemReceivedText(const std::string& strText) override;
    void OnModemSessionFailed() override;
    void OnUploadFinished(bool bTimedOut) override;
    void OnServerTestFinished(int nResult) override;
    void OnServerResponse(const std::string& strText) override;
    void OnWorkerEnded(int nJob) override;
    void OnModemWorkerEnded(int nRun) override;

private:
    using Call = std::function<void(CProbeListener&)>;
    struct SHAREDSTRUCT;

    void Queue(Call call, bool bQuery);

    std::shared_ptr<SHAREDSTRUCT> m_pShared;
};
