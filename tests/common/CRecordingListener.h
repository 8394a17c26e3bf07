#pragma once

// A listener that keeps what workers report, for tests that run workers without a window. Each
// typed call is kept as one record: its kind, its two numbers (as the old reports carried them,
// so expected sequences stay short tables) and its value. Reports may come from any thread; a
// test may react to a report on the reporting thread (to press Stop once a value arrived, say).

#include "controller/CProbeListener.h"

#include <any>
#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The kinds of report, one per listener call (the two sensor record calls share one kind, and so
// do the two message calls; the total's two outcomes are two kinds).
enum EReport : unsigned {
    EV_PROGRESS_TEXT = 1,
    EV_PROGRESS_BAUD,
    EV_PROGRESS_READING_SENSOR,
    EV_PROGRESS_WRITING_SENSOR,
    EV_PROGRESS_READING_OUTPUT,
    EV_PROGRESS_WRITING_OUTPUT,
    EV_CONNECT_FINISHED,
    EV_TIMEOUT_CONNECTING,
    EV_PORT_OPEN_FAILED,
    EV_TYPE_CHANGED,
    EV_SERIAL_CHANGED,
    EV_ADDRESS_RESULT,
    EV_BAUD_CHANGED,
    EV_PORT_LOST,
    EV_PROBE_BUSY,
    EV_TIMEOUT_QUESTION,
    EV_REJECTED,
    EV_UNSUPPORTED,
    EV_CORRUPT_DATA,
    EV_DRIVER_ERROR,
    EV_BLANK_ID_REQUIRED,
    EV_MESSAGE_BOX,
    EV_SENSOR_RECORD,
    EV_OUTPUT_RECORD,
    EV_PAGE_VALUES,
    EV_READ_FINISHED,
    EV_CONFIG_SENSOR_WRITTEN,
    EV_CONFIG_TOTAL_WRITTEN,
    EV_CONFIG_TOTAL_NOT_WRITTEN,
    EV_OUTPUT_WRITTEN,
    EV_OUTPUTS_WRITTEN,
    EV_CLOCK_SET,
    EV_INTERVAL_SET,
    EV_WRITE_FINISHED,
    EV_AUTODETECT_FINISHED,
    EV_APN_WRITTEN,
    EV_DATA_DELETE_FINISHED,
    EV_CONFIG_RAW_READING,
    EV_SENSORTEST_READING,
    EV_SENSORTEST_TOTAL,
    EV_SENSORTEST_ABORTED,
    EV_CONFIG_RAW_ABORTED,
    EV_POWER_VALUES_READ,
    EV_INPUT_VALUES_READ,
    EV_TEST_DATA_SENT,
    EV_CLOCK_CHANGED,
    EV_CLOCK_REFRESH_ENDED,
    EV_MODEM_RESPONSE_TEXT,
    EV_MODEM_RECEIVED_TEXT,
    EV_MODEM_SESSION_FAILED,
    EV_UPLOAD_FINISHED,
    EV_SERVER_TEST_FINISHED,
    EV_LOGGER_SERVER_RESPONSE,
    EV_WORKER_ENDED,
    EV_MODEM_WORKER_ENDED,
};

// One report. Two reports compare equal by kind and numbers; the value is looked at by the test.
// Copies share the value, so a pointer to it stays good while the listener keeps the report.
struct REPORTSTRUCT {
    REPORTSTRUCT() = default;
    // Expected reports are written {kind, w, l}, without a value.
    REPORTSTRUCT(unsigned nIdIn, std::intptr_t wIn = 0, std::intptr_t lIn = 0,
                 std::shared_ptr<const std::any> valueIn = nullptr)
        : nId(nIdIn), w(wIn), l(lIn), value(std::move(valueIn)) {}

    unsigned nId = 0;
    std::intptr_t w = 0;
    std::intptr_t l = 0;
    std::shared_ptr<const std::any> value;

    // The value as a T, or null when the report carries none or another kind of value.
    template <typename T> const T* ValueAs() const { return value ? std::any_cast<T>(value.get()) : nullptr; }

    bool operator==(const REPORTSTRUCT& other) const {
        return nId == other.nId && w == other.w && l == other.l;
    }
};

inline std::ostream& operator<<(std::ostream& os, const REPORTSTRUCT& report) {
    return os << "{" << report.nId << ", " << report.w << ", " << report.l << "}";
}

// A float as the two numbers carry it: its IEEE 754 bit pattern.
inline std::intptr_t FloatBits(float fValue) {
    return static_cast<std::intptr_t>(std::bit_cast<std::uint32_t>(fValue));
}

class CRecordingListener : public CProbeListener {
public:
    using Reaction = std::function<void(const REPORTSTRUCT&)>;

    // --- CProbeListener ---
    void OnProgressText(unsigned nStringId) override { Add(EV_PROGRESS_TEXT, nStringId); }
    void OnProgressBaud(std::uint32_t dwBaud) override { Add(EV_PROGRESS_BAUD, dwBaud); }
    void OnReadingSensor(int nItem, int nCount) override { Add(EV_PROGRESS_READING_SENSOR, nItem, nCount); }
    void OnWritingSensor(int nItem, int nCount) override { Add(EV_PROGRESS_WRITING_SENSOR, nItem, nCount); }
    void OnReadingOutput(int nItem, int nCount) override { Add(EV_PROGRESS_READING_OUTPUT, nItem, nCount); }
    void OnWritingOutput(int nItem, int nCount) override { Add(EV_PROGRESS_WRITING_OUTPUT, nItem, nCount); }
    void OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                           const PROBEIDENTITYSTRUCT& identity) override {
        Add(EV_CONNECT_FINISHED, bSucceeded, dwCapabilities, identity);
    }
    void OnConnectTimedOut() override { Add(EV_TIMEOUT_CONNECTING); }
    void OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) override {
        Add(EV_PORT_OPEN_FAILED, 0, 0, failure);
    }
    void OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) override { Add(EV_TYPE_CHANGED, 0, 0, identity); }
    void OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) override {
        Add(EV_SERIAL_CHANGED, nMode, 0, identity);
    }
    void OnAddressResult(int nResult, int nAddress) override { Add(EV_ADDRESS_RESULT, nResult, nAddress); }
    void OnBaudChanged(std::uint32_t dwBaud) override { Add(EV_BAUD_CHANGED, dwBaud); }
    void OnPortLost() override { Add(EV_PORT_LOST); }
    void OnProbeBusy() override { Add(EV_PROBE_BUSY); }
    void OnTimeoutQuestion(int nOperation) override { Add(EV_TIMEOUT_QUESTION, nOperation); }
    void OnRejected(int nOperation) override { Add(EV_REJECTED, nOperation); }
    void OnUnsupported(int nOperation) override { Add(EV_UNSUPPORTED, nOperation); }
    void OnCorruptData(int nOperation) override { Add(EV_CORRUPT_DATA, nOperation); }
    void OnDriverError(int nDriverResult, int nOperation) override {
        Add(EV_DRIVER_ERROR, nDriverResult, nOperation);
    }
    void OnBlankIdRequired() override { Add(EV_BLANK_ID_REQUIRED); }
    void OnMessage(unsigned nStringId) override { Add(EV_MESSAGE_BOX, nStringId); }
    void OnMessageText(const std::string& strText) override { Add(EV_MESSAGE_BOX, 0, 0, strText); }
    void OnSensorRecord(const SENSORINFOSTRUCT& sensor) override { Add(EV_SENSOR_RECORD, 0, 0, sensor); }
    void OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) override {
        Add(EV_SENSOR_RECORD, 0, 0, record);
    }
    void OnOutputRecord(const SENSOROPINFOSTRUCT& output) override { Add(EV_OUTPUT_RECORD, 0, 0, output); }
    void OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) override {
        Add(EV_PAGE_VALUES, eGroup, 0, values);
    }
    void OnReadFinished(bool bSucceeded, bool bSensorsNotRead, const REJECTEDITEMSSTRUCT& rejected) override {
        Add(EV_READ_FINISHED, bSucceeded, bSensorsNotRead, rejected);
    }
    void OnSensorWritten(int nAddress) override { Add(EV_CONFIG_SENSOR_WRITTEN, nAddress); }
    void OnTotalWritten(bool bWritten) override {
        Add(bWritten ? EV_CONFIG_TOTAL_WRITTEN : EV_CONFIG_TOTAL_NOT_WRITTEN);
    }
    void OnOutputWritten(int nOutput, int nAddress) override { Add(EV_OUTPUT_WRITTEN, nOutput, nAddress); }
    void OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) override {
        Add(EV_OUTPUTS_WRITTEN, bAllAccepted, 0, rejected);
    }
    void OnClockSet(bool bSet) override { Add(EV_CLOCK_SET, bSet); }
    void OnIntervalSet(bool bSet) override { Add(EV_INTERVAL_SET, bSet); }
    void OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) override {
        Add(EV_WRITE_FINISHED, bSensorsOk, bAddressOk, rejected);
    }
    void OnAutoDetectFinished(bool bDetected) override { Add(EV_AUTODETECT_FINISHED, bDetected); }
    void OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) override {
        Add(EV_APN_WRITTEN, bRead, 0, network);
    }
    void OnDataDeleteFinished(bool bDeleted) override { Add(EV_DATA_DELETE_FINISHED, bDeleted); }
    void OnRawReading(int nAddress, int nCount) override { Add(EV_CONFIG_RAW_READING, nAddress, nCount); }
    void OnSensorTestReading(int nAddress, float fValue) override {
        Add(EV_SENSORTEST_READING, nAddress, FloatBits(fValue), fValue);
    }
    void OnSensorTestTotal(float fTotal) override { Add(EV_SENSORTEST_TOTAL, FloatBits(fTotal), 0, fTotal); }
    void OnSensorTestEnded() override { Add(EV_SENSORTEST_ABORTED); }
    void OnRawReadingEnded() override { Add(EV_CONFIG_RAW_ABORTED, 1); }
    void OnPowerValues(const POWERLIVESTRUCT& values) override { Add(EV_POWER_VALUES_READ, 0, 0, values); }
    void OnInputValues(const INPUTLIVESTRUCT& values) override { Add(EV_INPUT_VALUES_READ, 0, 0, values); }
    void OnTestDataSent(const TESTRESULTSTRUCT& result) override {
        Add(EV_TEST_DATA_SENT, result.bAnswered, 0, result);
    }
    void OnClockRead(const ZELP2DATETIMESTRUCT& dateTime) override { Add(EV_CLOCK_CHANGED, 1, 0, dateTime); }
    void OnClockRefreshEnded(int nRun) override { Add(EV_CLOCK_REFRESH_ENDED, nRun); }
    void OnModemResponseText(const std::string& strText) override {
        Add(EV_MODEM_RESPONSE_TEXT, 0, 0, strText);
    }
    void OnModemReceivedText(const std::string& strText) override {
        Add(EV_MODEM_RECEIVED_TEXT, 0, 0, strText);
    }
    void OnModemSessionFailed() override { Add(EV_MODEM_SESSION_FAILED); }
    void OnUploadFinished(bool bTimedOut) override { Add(EV_UPLOAD_FINISHED, bTimedOut); }
    void OnServerTestFinished(int nResult) override { Add(EV_SERVER_TEST_FINISHED, nResult); }
    void OnServerResponse(const std::string& strText) override {
        Add(EV_LOGGER_SERVER_RESPONSE, 0, 0, strText);
    }
    void OnWorkerEnded(int nJob) override { Add(EV_WORKER_ENDED, nJob); }
    void OnModemWorkerEnded(int nRun) override { Add(EV_MODEM_WORKER_ENDED, nRun); }

    // --- what the test looks at ---

    // Runs on the reporting thread after each report; null stops reacting.
    void React(Reaction reaction) {
        std::lock_guard lock(m_mutex);
        m_reaction = std::move(reaction);
    }

    std::vector<REPORTSTRUCT> Posted() {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }
    std::vector<REPORTSTRUCT> All(unsigned nId) {
        std::vector<REPORTSTRUCT> out;
        for (const REPORTSTRUCT& report : Posted())
            if (report.nId == nId)
                out.push_back(report);
        return out;
    }
    std::size_t Count(unsigned nId) { return All(nId).size(); }
    std::optional<REPORTSTRUCT> Last(unsigned nId) {
        auto all = All(nId);
        return all.empty() ? std::nullopt : std::optional<REPORTSTRUCT>(all.back());
    }
    // The first number of every report of this kind, in order (the bauds tried, say).
    std::vector<std::intptr_t> Ws(unsigned nId) {
        std::vector<std::intptr_t> out;
        for (const REPORTSTRUCT& report : All(nId))
            out.push_back(report.w);
        return out;
    }
    // The texts of every report of this kind, in order.
    std::vector<std::string> Texts(unsigned nId) {
        std::vector<std::string> out;
        for (const REPORTSTRUCT& report : All(nId))
            if (const auto* pText = report.ValueAs<std::string>())
                out.push_back(*pText);
        return out;
    }
    // Everything but the busy indicator, whose count depends on the probe's pace.
    std::vector<REPORTSTRUCT> Reports() {
        std::vector<REPORTSTRUCT> out;
        for (const REPORTSTRUCT& report : Posted())
            if (report.nId != EV_PROBE_BUSY)
                out.push_back(report);
        return out;
    }
    bool WaitFor(unsigned nId, std::chrono::milliseconds timeout) {
        const auto tDeadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < tDeadline) {
            if (Count(nId) > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_posted.clear();
    }

private:
    void Add(EReport eKind, std::intptr_t w = 0, std::intptr_t l = 0, std::any value = {}) {
        REPORTSTRUCT report{eKind, w, l,
                            value.has_value() ? std::make_shared<const std::any>(std::move(value)) : nullptr};
        Reaction reaction;
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(report);
            reaction = m_reaction;
        }
        if (reaction)
            reaction(report);
    }

    std::mutex m_mutex;
    std::vector<REPORTSTRUCT> m_posted;
    Reaction m_reaction;
};

} // namespace testsupport
