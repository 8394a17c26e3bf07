/*
 * Declares the listener that fans each worker report out to one of six window parts, overriding
 * the CProbeListener callbacks listed. It owns none of its targets: the constructor binds six
 * references and every override forwards to one of them. Because the members are references, each
 * target must exist before this object is built and outlive it, and none can be replaced later.
 */
#pragma once

// The window's side of the workers' reports, on the window's thread: each typed call goes to the
// one part of the window that shows it: the notices, the window itself (connection and identity),
// the workflows with their queries and clock, the Modem page's controller, the logger data and the
// pages' own workers.

#include "controller/CProbeListener.h"

// Forward declarations are enough here because the class holds only references; the .cpp includes
// the full headers to make the calls.
class CLoggerDataController;
class CModemController;
class CNoticePresenter;
class CPageWorkerController;
class CWorkflowController;

class CWindowReports : public CProbeListener {
public:
    // window: the main window's own share (connection, identity, the end of its workers).
    CWindowReports(CProbeListener& window, CNoticePresenter& notices, CWorkflowController& workflow,
                   CModemController& modem, CLoggerDataController& loggerData,
                   CPageWorkerController& pageWorkers)
        : m_window(window), m_notices(notices), m_workflow(workflow), m_modem(modem),
          m_loggerData(loggerData), m_pageWorkers(pageWorkers) {}

    // Each override passes its arguments on unchanged; the choice of target for each report is in
    // the .cpp.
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
    // OnClockSet, OnIntervalSet, OnClockRead and OnClockRefreshEnded all end in the clock
    // controller, reached through m_workflow.
    void OnClockSet(bool bSet) override;
    void OnIntervalSet(bool bSet) override;
    void OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) override;
    void OnAutoDetectFinished(bool bDetected) override;
    void OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) override;
    void OnDataDeleteFinished(bool bDeleted) override;
    // These five raw-reading and sensor-test reports all go to the query controller, also reached
    // through m_workflow.
    void OnRawReading(int nAddress, int nCount) override;
    void OnSensorTestReading(int nAddress, float fValue) override;
    void OnSensorTestTotal(float fTotal) override;
    void OnSensorTestEnded() override;
    void OnRawReadingEnded() override;
    // Power, input and test-data reports go to m_pageWorkers.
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
    // Typed as CProbeListener itself, so the window gets its share of reports under the same
    // callback names the workers use.
    CProbeListener& m_window;
    CNoticePresenter& m_notices;
    // Besides its own reports, m_workflow serves the clock and query reports through its
    // accessors.
    CWorkflowController& m_workflow;
    CModemController& m_modem;
    CLoggerDataController& m_loggerData;
    CPageWorkerController& m_pageWorkers;
};
