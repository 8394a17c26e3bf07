/*
 * Implements the CProbeListener callbacks as one-line forwards, each to the single controller that
 * shows that report; no method keeps state or changes its arguments. Progress text and baud,
 * connect time-outs, port-open failures, a busy probe and the per-operation problems and messages
 * go to the notice presenter. Connect results, type and serial changes, address and baud results,
 * a lost port and the end of a worker go to the window's own listener. Sensor, output and
 * configuration reports go to the workflow controller, which also leads through its accessors to
 * the clock and query controllers; the rest go to the modem, logger data and page worker
 * controllers.
 */
#include "window/CWindowReports.h"

#include "window/CClockController.h"
#include "window/CLoggerDataController.h"
#include "window/CModemController.h"
#include "window/CNoticePresenter.h"
#include "window/CPageWorkerController.h"
#include "window/CQueryController.h"
#include "window/CWorkflowController.h"

// Both progress reports go to the notice presenter, unlike the per-item sensor and output counts
// below, which go to the workflow.
void CWindowReports::OnProgressText(unsigned nStringId) {
    m_notices.OnProgressText(nStringId);
}

void CWindowReports::OnProgressBaud(std::uint32_t dwBaud) {
    m_notices.OnProgressBaud(dwBaud);
}

// The four per-item counts reach the workflow controller, which turns item and count into "n of
// count" progress text while connected.
void CWindowReports::OnReadingSensor(int nItem, int nCount) {
    m_workflow.OnReadingSensor(nItem, nCount);
}

void CWindowReports::OnWritingSensor(int nItem, int nCount) {
    m_workflow.OnWritingSensor(nItem, nCount);
}

void CWindowReports::OnReadingOutput(int nItem, int nCount) {
    m_workflow.OnReadingOutput(nItem, nCount);
}

void CWindowReports::OnWritingOutput(int nItem, int nCount) {
    m_workflow.OnWritingOutput(nItem, nCount);
}

// The outcome of a connect goes to the window's own listener, with the capabilities and identity
// that came with it.
void CWindowReports::OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                                       const PROBEIDENTITYSTRUCT& identity) {
    m_window.OnConnectFinished(bSucceeded, dwCapabilities, identity);
}

void CWindowReports::OnConnectTimedOut() {
    m_notices.OnConnectTimedOut();
}

void CWindowReports::OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) {
    m_notices.OnPortOpenFailed(failure);
}

void CWindowReports::OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) {
    m_window.OnTypeChanged(identity);
}

void CWindowReports::OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) {
    m_window.OnSerialChanged(nMode, identity);
}

void CWindowReports::OnAddressResult(int nResult, int nAddress) {
    m_window.OnAddressResult(nResult, nAddress);
}

void CWindowReports::OnBaudChanged(std::uint32_t dwBaud) {
    m_window.OnBaudChanged(dwBaud);
}

void CWindowReports::OnPortLost() {
    m_window.OnPortLost();
}

void CWindowReports::OnProbeBusy() {
    m_notices.OnProbeBusy();
}

void CWindowReports::OnTimeoutQuestion(int nOperation) {
    m_notices.OnTimeoutQuestion(nOperation);
}

void CWindowReports::OnRejected(int nOperation) {
    m_notices.OnRejected(nOperation);
}

void CWindowReports::OnUnsupported(int nOperation) {
    m_notices.OnUnsupported(nOperation);
}

void CWindowReports::OnCorruptData(int nOperation) {
    m_notices.OnCorruptData(nOperation);
}

void CWindowReports::OnDriverError(int nDriverResult, int nOperation) {
    m_notices.OnDriverError(nDriverResult, nOperation);
}

void CWindowReports::OnBlankIdRequired() {
    m_notices.OnBlankIdRequired();
}

void CWindowReports::OnMessage(unsigned nStringId) {
    m_notices.OnMessage(nStringId);
}

void CWindowReports::OnMessageText(const std::string& strText) {
    m_notices.OnMessageText(strText);
}

// Both record kinds end up as rows of the configuration page; the SDI-12 form also carries whether
// the row's depth may be edited.
void CWindowReports::OnSensorRecord(const SENSORINFOSTRUCT& sensor) {
    m_workflow.OnSensorRecord(sensor);
}

void CWindowReports::OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) {
    m_workflow.OnSdi12SensorRecord(record);
}

void CWindowReports::OnOutputRecord(const SENSOROPINFOSTRUCT& output) {
    m_workflow.OnOutputRecord(output);
}

void CWindowReports::OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) {
    m_workflow.OnGroupRead(eGroup, values);
}

void CWindowReports::OnReadFinished(bool bSucceeded, bool bSensorsNotRead,
                                    const REJECTEDITEMSSTRUCT& rejected) {
    m_workflow.OnReadFinished(bSucceeded, bSensorsNotRead, rejected);
}

void CWindowReports::OnSensorWritten(int nAddress) {
    m_workflow.OnSensorWritten(nAddress);
}

void CWindowReports::OnTotalWritten(bool bWritten) {
    m_workflow.OnTotalWritten(bWritten);
}

void CWindowReports::OnOutputWritten(int nOutput, int nAddress) {
    m_workflow.OnOutputWritten(nOutput, nAddress);
}

void CWindowReports::OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) {
    m_workflow.OnOutputsWritten(bAllAccepted, rejected);
}

// Clock and interval results reach the clock controller through the workflow's Clock() accessor,
// not through a member of this class.
void CWindowReports::OnClockSet(bool bSet) {
    m_workflow.Clock().OnClockSet(bSet);
}

void CWindowReports::OnIntervalSet(bool bSet) {
    m_workflow.Clock().OnIntervalSet(bSet);
}

void CWindowReports::OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) {
    m_workflow.OnWriteFinished(bSensorsOk, bAddressOk, rejected);
}

void CWindowReports::OnAutoDetectFinished(bool bDetected) {
    m_workflow.OnAutoDetectFinished(bDetected);
}

// An APN write result goes to the modem controller, together with the network values read.
void CWindowReports::OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) {
    m_modem.OnApnWritten(bRead, network);
}

// Data deletion and server responses go to the logger data controller, while upload and
// server-test results go to the modem controller.
void CWindowReports::OnDataDeleteFinished(bool bDeleted) {
    m_loggerData.OnDataDeleteFinished(bDeleted);
}

// Raw readings and sensor-test values, totals and their ends reach the query controller through
// the workflow's Queries() accessor.
void CWindowReports::OnRawReading(int nAddress, int nCount) {
    m_workflow.Queries().OnRawReading(nAddress, nCount);
}

void CWindowReports::OnSensorTestReading(int nAddress, float fValue) {
    m_workflow.Queries().OnSensorTestReading(nAddress, fValue);
}

void CWindowReports::OnSensorTestTotal(float fTotal) {
    m_workflow.Queries().OnSensorTestTotal(fTotal);
}

void CWindowReports::OnSensorTestEnded() {
    m_workflow.Queries().OnSensorTestEnded();
}

void CWindowReports::OnRawReadingEnded() {
    m_workflow.Queries().OnRawReadingEnded();
}

// Live power and input values and the result of sent test data go to the page worker controller.
void CWindowReports::OnPowerValues(const POWERLIVESTRUCT& values) {
    m_pageWorkers.OnPowerValues(values);
}

void CWindowReports::OnInputValues(const INPUTLIVESTRUCT& values) {
    m_pageWorkers.OnInputValues(values);
}

void CWindowReports::OnTestDataSent(const TESTRESULTSTRUCT& result) {
    m_pageWorkers.OnTestDataSent(result);
}

void CWindowReports::OnClockRead(const ZELP2DATETIMESTRUCT& dateTime) {
    m_workflow.Clock().OnClockRead(dateTime);
}

void CWindowReports::OnClockRefreshEnded(int nRun) {
    m_workflow.Clock().OnClockRefreshEnded(nRun);
}

void CWindowReports::OnModemResponseText(const std::string& strText) {
    m_modem.OnModemResponseText(strText);
}

void CWindowReports::OnModemReceivedText(const std::string& strText) {
    m_modem.OnModemReceivedText(strText);
}

void CWindowReports::OnModemSessionFailed() {
    m_modem.OnModemSessionFailed();
}

void CWindowReports::OnUploadFinished(bool bTimedOut) {
    m_modem.OnUploadFinished(bTimedOut);
}

void CWindowReports::OnServerTestFinished(int nResult) {
    m_modem.OnServerTestFinished(nResult);
}

void CWindowReports::OnServerResponse(const std::string& strText) {
    m_loggerData.OnServerResponse(strText);
}

// The two end reports are split: a worker's end goes to the window, a modem worker's end to the
// modem controller.
void CWindowReports::OnWorkerEnded(int nJob) {
    m_window.OnWorkerEnded(nJob);
}

void CWindowReports::OnModemWorkerEnded(int nRun) {
    m_modem.OnModemWorkerEnded(nRun);
}
