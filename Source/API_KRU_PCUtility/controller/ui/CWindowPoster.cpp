/*
 * Lets code on worker threads report to the window by posting events to the window's Qt event
 * queue instead of calling it directly. Each On method picks a message id, packs small values into
 * the two integer parameters w and l, and hands larger values over as a typed payload that the
 * event carries. The window reads them back by id when the event is delivered. Post and Detach
 * share one mutex, so once Detach has returned no further event reaches the window, while events
 * already queued stay queued.
 */
#include "controller/ui/CWindowPoster.h"

#include <QCoreApplication>
#include <bit>

#include "controller/EWindowMessage.h"
#include "controller/ui/CWindowEvent.h"

namespace {
// Wraps a value in a payload of its own type, so the window gets it back only by asking for
// exactly that type, as PayloadAs<T> does in the window's handlers.
template <typename T> std::unique_ptr<CMessagePayload> Payload(T value) {
    return std::make_unique<CValuePayload<T>>(std::move(value));
}
// Carries a float's bit pattern in an integer parameter. bit_cast keeps all 32 bits and the
// unsigned type widens without sign extension, so 1.0f gives 0x3F800000 and a negative float still
// becomes a positive integer.
std::intptr_t FloatBits(float fValue) {
    return static_cast<std::intptr_t>(std::bit_cast<std::uint32_t>(fValue));
}
} // namespace

// Taking the lock waits for a Post already in progress; from then on every Post finds no window
// and drops its event, payload included.
void CWindowPoster::Detach() {
    std::lock_guard lock(m_mutex);
    m_pWindow = nullptr;
}

// The check and the post happen under one lock, so Detach cannot clear the window between them.
// postEvent takes ownership of the heap event and deletes it after delivery. With no window, the
// payload is freed here when Post returns.
void CWindowPoster::Post(unsigned nId, std::intptr_t w, std::intptr_t l,
                         std::unique_ptr<CMessagePayload> payload) {
    std::lock_guard lock(m_mutex);
    if (m_pWindow)
        QCoreApplication::postEvent(m_pWindow, new CWindowEvent(nId, w, l, std::move(payload)));
}

void CWindowPoster::OnProgressText(unsigned nStringId) {
    Post(WM_PROGRESS_TEXT, nStringId);
}
void CWindowPoster::OnProgressBaud(std::uint32_t dwBaud) {
    Post(WM_PROGRESS_BAUD, dwBaud);
}
void CWindowPoster::OnReadingSensor(int nItem, int nCount) {
    Post(WM_PROGRESS_READING_SENSOR, nItem, nCount);
}
void CWindowPoster::OnWritingSensor(int nItem, int nCount) {
    Post(WM_PROGRESS_WRITING_SENSOR, nItem, nCount);
}
void CWindowPoster::OnReadingOutput(int nItem, int nCount) {
    Post(WM_PROGRESS_READING_OUTPUT, nItem, nCount);
}
void CWindowPoster::OnWritingOutput(int nItem, int nCount) {
    Post(WM_PROGRESS_WRITING_OUTPUT, nItem, nCount);
}
void CWindowPoster::OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                                      const PROBEIDENTITYSTRUCT& identity) {
    // Success goes as 1 or 0 in w, the capability bits go in l and the identity goes in the
    // payload.
    Post(WM_CONNECT_FINISHED, bSucceeded ? 1 : 0, dwCapabilities, Payload(identity));
}
void CWindowPoster::OnConnectTimedOut() {
    Post(WM_TIMEOUT_CONNECTING);
}
void CWindowPoster::OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) {
    Post(WM_PORT_OPEN_FAILED, 0, 0, Payload(failure));
}
void CWindowPoster::OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) {
    Post(WM_TYPE_CHANGED, 0, 0, Payload(identity));
}
void CWindowPoster::OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) {
    Post(WM_SERIAL_CHANGED, nMode, 0, Payload(identity));
}
void CWindowPoster::OnAddressResult(int nResult, int nAddress) {
    Post(WM_ADDRESS_RESULT, nResult, nAddress);
}
void CWindowPoster::OnBaudChanged(std::uint32_t dwBaud) {
    Post(WM_BAUD_CHANGED, dwBaud);
}
void CWindowPoster::OnPortLost() {
    Post(WM_PORT_LOST);
}
void CWindowPoster::OnProbeBusy() {
    Post(WM_PROBE_BUSY);
}
void CWindowPoster::OnTimeoutQuestion(int nOperation) {
    Post(WM_TIMEOUT_QUESTION, nOperation);
}
void CWindowPoster::OnRejected(int nOperation) {
    Post(WM_REJECTED, nOperation);
}
void CWindowPoster::OnUnsupported(int nOperation) {
    Post(WM_UNSUPPORTED, nOperation);
}
void CWindowPoster::OnCorruptData(int nOperation) {
    Post(WM_CORRUPT_DATA, nOperation);
}
void CWindowPoster::OnDriverError(int nDriverResult, int nOperation) {
    // Unlike the other failure messages, the operation goes in l here, because w carries the
    // driver's result.
    Post(WM_DRIVER_ERROR, nDriverResult, nOperation);
}
void CWindowPoster::OnBlankIdRequired() {
    Post(WM_BLANK_ID_REQUIRED);
}
void CWindowPoster::OnMessage(unsigned nStringId) {
    Post(WM_MESSAGE_BOX, nStringId);
}
void CWindowPoster::OnMessageText(const std::string& strText) {
    // Shares WM_MESSAGE_BOX with OnMessage: there w holds a string id, here w is 0 and the text
    // rides in the payload.
    Post(WM_MESSAGE_BOX, 0, 0, Payload(strText));
}
void CWindowPoster::OnSensorRecord(const SENSORINFOSTRUCT& sensor) {
    Post(WM_SENSOR_RECORD, 0, 0, Payload(sensor));
}
void CWindowPoster::OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) {
    // Both record kinds share WM_SENSOR_RECORD; only the payload's type tells them apart.
    Post(WM_SENSOR_RECORD, 0, 0, Payload(record));
}
void CWindowPoster::OnOutputRecord(const SENSOROPINFOSTRUCT& output) {
    Post(WM_OUTPUT_RECORD, 0, 0, Payload(output));
}
void CWindowPoster::OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) {
    Post(WM_PAGE_VALUES, eGroup, 0, Payload(values));
}
void CWindowPoster::OnReadFinished(bool bSucceeded, bool bSensorsNotRead,
                                   const REJECTEDITEMSSTRUCT& rejected) {
    Post(WM_READ_FINISHED, bSucceeded ? 1 : 0, bSensorsNotRead ? 1 : 0, Payload(rejected));
}
void CWindowPoster::OnSensorWritten(int nAddress) {
    Post(WM_CONFIG_SENSOR_WRITTEN, nAddress);
}
void CWindowPoster::OnTotalWritten(bool bWritten) {
    // The outcome is the message id itself; no parameters are sent.
    Post(bWritten ? WM_CONFIG_TOTAL_WRITTEN : WM_CONFIG_TOTAL_NOT_WRITTEN);
}
void CWindowPoster::OnOutputWritten(int nOutput, int nAddress) {
    Post(WM_OUTPUT_WRITTEN, nOutput, nAddress);
}
void CWindowPoster::OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) {
    Post(WM_OUTPUTS_WRITTEN, bAllAccepted ? 1 : 0, 0, Payload(rejected));
}
void CWindowPoster::OnClockSet(bool bSet) {
    Post(WM_CLOCK_SET, bSet ? 1 : 0);
}
void CWindowPoster::OnIntervalSet(bool bSet) {
    Post(WM_INTERVAL_SET, bSet ? 1 : 0);
}
void CWindowPoster::OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) {
    Post(WM_WRITE_FINISHED, bSensorsOk ? 1 : 0, bAddressOk ? 1 : 0, Payload(rejected));
}
void CWindowPoster::OnAutoDetectFinished(bool bDetected) {
    Post(WM_AUTODETECT_FINISHED, bDetected ? 1 : 0);
}
void CWindowPoster::OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) {
    Post(WM_APN_WRITTEN, bRead ? 1 : 0, 0, Payload(network));
}
void CWindowPoster::OnDataDeleteFinished(bool bDeleted) {
    Post(WM_DATA_DELETE_FINISHED, bDeleted ? 1 : 0);
}
void CWindowPoster::OnRawReading(int nAddress, int nCount) {
    Post(WM_CONFIG_RAW_READING, nAddress, nCount);
}
void CWindowPoster::OnSensorTestReading(int nAddress, float fValue) {
    // The reading travels twice, as bits in l and as a float payload; the address is in w.
    Post(WM_SENSORTEST_READING, nAddress, FloatBits(fValue), Payload(fValue));
}
void CWindowPoster::OnSensorTestTotal(float fTotal) {
    // For the total the bits go in w, not in l as they do for a single reading.
    Post(WM_SENSORTEST_TOTAL, FloatBits(fTotal), 0, Payload(fTotal));
}
void CWindowPoster::OnSensorTestEnded() {
    Post(WM_SENSORTEST_ABORTED);
}
void CWindowPoster::OnRawReadingEnded() {
    // The 1 in w matches the event that the query controller sends the configuration page when it
    // ends a raw reading itself, so the page sees the same message either way.
    Post(WM_CONFIG_RAW_ABORTED, 1);
}
void CWindowPoster::OnPowerValues(const POWERLIVESTRUCT& values) {
    Post(WM_POWER_VALUES_READ, 0, 0, Payload(values));
}
void CWindowPoster::OnInputValues(const INPUTLIVESTRUCT& values) {
    Post(WM_INPUT_VALUES_READ, 0, 0, Payload(values));
}
void CWindowPoster::OnTestDataSent(const TESTRESULTSTRUCT& result) {
    // The answered flag is copied into w, so the window can test it without opening the payload.
    Post(WM_TEST_DATA_SENT, result.bAnswered ? 1 : 0, 0, Payload(result));
}
void CWindowPoster::OnClockRead(const ZELP2DATETIMESTRUCT& dateTime) {
    Post(WM_CLOCK_CHANGED, 1, 0, Payload(dateTime));
}
void CWindowPoster::OnClockRefreshEnded(int nRun) {
    Post(WM_CLOCK_REFRESH_ENDED, nRun);
}
void CWindowPoster::OnModemResponseText(const std::string& strText) {
    Post(WM_MODEM_RESPONSE_TEXT, 0, 0, Payload(strText));
}
void CWindowPoster::OnModemReceivedText(const std::string& strText) {
    Post(WM_MODEM_RECEIVED_TEXT, 0, 0, Payload(strText));
}
void CWindowPoster::OnModemSessionFailed() {
    Post(WM_MODEM_SESSION_FAILED);
}
void CWindowPoster::OnUploadFinished(bool bTimedOut) {
    Post(WM_UPLOAD_FINISHED, bTimedOut ? 1 : 0);
}
void CWindowPoster::OnServerTestFinished(int nResult) {
    Post(WM_SERVER_TEST_FINISHED, nResult);
}
void CWindowPoster::OnServerResponse(const std::string& strText) {
    Post(WM_LOGGER_SERVER_RESPONSE, 0, 0, Payload(strText));
}
void CWindowPoster::OnWorkerEnded() {
    Post(WM_WORKER_ENDED);
}
void CWindowPoster::OnModemWorkerEnded(int nRun) {
    Post(WM_MODEM_WORKER_ENDED, nRun);
}
