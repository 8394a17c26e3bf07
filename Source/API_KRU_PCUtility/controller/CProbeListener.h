#pragma once

// What the probe conversation tells whoever shows it: one typed call per report, grouped by topic.
// Workers call these on their own thread, in the order things happened; a front end that needs
// them on another thread queues them there (the window does). Every call has an empty default, so
// a listener implements only what it shows.

#include "controller/LIVEVALUESSTRUCT.h"
#include "controller/PORTOPENFAILURESTRUCT.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "controller/REJECTEDITEMSSTRUCT.h"
#include "controller/SDI12SENSORRECORDSTRUCT.h"
#include "link/ZELP2DATETIMESTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"
#include "model/SENSOROPINFOSTRUCT.h"

#include <cstdint>
#include <string>

class CProbeListener {
public:
    virtual ~CProbeListener() = default;

    // --- progress ---

    // A string identifier for the progress line; 0 empties it.
    virtual void OnProgressText(unsigned nStringId) { static_cast<void>(nStringId); }
    // "Attempting ... baud" while a connection tries a rate.
    virtual void OnProgressBaud(std::uint32_t dwBaud) { static_cast<void>(dwBaud); }
    // Item nItem of nCount (both as the workflow counts them) is being read or written.
    virtual void OnReadingSensor(int nItem, int nCount) { Ignore(nItem, nCount); }
    virtual void OnWritingSensor(int nItem, int nCount) { Ignore(nItem, nCount); }
    virtual void OnReadingOutput(int nItem, int nCount) { Ignore(nItem, nCount); }
    virtual void OnWritingOutput(int nItem, int nCount) { Ignore(nItem, nCount); }

    // --- connection and identity ---

    // The end of a connect. dwCapabilities is the probe's optional features (0 after a failure).
    virtual void OnConnectFinished(bool bSucceeded, std::uint32_t dwCapabilities,
                                   const PROBEIDENTITYSTRUCT& identity) {
        Ignore(bSucceeded, dwCapabilities, identity);
    }
    // No rate found an answering probe within the connection's time.
    virtual void OnConnectTimedOut() {}
    virtual void OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) { static_cast<void>(failure); }
    // The probe's type text changed under an identification.
    virtual void OnTypeChanged(const PROBEIDENTITYSTRUCT& identity) { static_cast<void>(identity); }
    // Another serial number answered (nMode: the EIdentifyMode of the identification).
    virtual void OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) { Ignore(nMode, identity); }
    // nResult: 1 the address was set, 0 it was not, 2 an identification found the same probe.
    virtual void OnAddressResult(int nResult, int nAddress) { Ignore(nResult, nAddress); }
    // The rate the link runs at after a baud change.
    virtual void OnBaudChanged(std::uint32_t dwBaud) { static_cast<void>(dwBaud); }
    // The port went away while connected or connecting (reported once).
    virtual void OnPortLost() {}

    // --- notices ---

    virtual void OnProbeBusy() {}
    // An unanswered operation: retry or give up is the listener's question (it clears the time-out
    // latch to retry, or the run flag to give up).
    virtual void OnTimeoutQuestion(int nOperation) { static_cast<void>(nOperation); }
    virtual void OnRejected(int nOperation) { static_cast<void>(nOperation); }
    virtual void OnUnsupported(int nOperation) { static_cast<void>(nOperation); }
    virtual void OnCorruptData(int nOperation) { static_cast<void>(nOperation); }
    // nDriverResult: what building or sending the request returned.
    virtual void OnDriverError(int nDriverResult, int nOperation) { Ignore(nDriverResult, nOperation); }
    // The probe does not answer to the logger ID the user typed.
    virtual void OnBlankIdRequired() {}
    // A text of the string table for the user (a failure that ended a step, or a hint).
    virtual void OnMessage(unsigned nStringId) { static_cast<void>(nStringId); }
    // A text of its own for the user.
    virtual void OnMessageText(const std::string& strText) { static_cast<void>(strText); }

    // --- read and write ---

    // One record for the configuration page, in reading order.
    virtual void OnSensorRecord(const SENSORINFOSTRUCT& sensor) { static_cast<void>(sensor); }
    virtual void OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) { static_cast<void>(record); }
    // One accepted output, in reading order.
    virtual void OnOutputRecord(const SENSOROPINFOSTRUCT& output) { static_cast<void>(output); }
    // One group of page values read completely (eGroup is one bit; values holds that group).
    virtual void OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) {
        Ignore(eGroup, values);
    }
    // bSensorsNotRead: an SDI-12 probe of neither family, whose sensors were not read.
    virtual void OnReadFinished(bool bSucceeded, bool bSensorsNotRead, const REJECTEDITEMSSTRUCT& rejected) {
        Ignore(bSucceeded, bSensorsNotRead, rejected);
    }
    virtual void OnSensorWritten(int nAddress) { static_cast<void>(nAddress); }
    virtual void OnTotalWritten(bool bWritten) { static_cast<void>(bWritten); }
    virtual void OnOutputWritten(int nOutput, int nAddress) { Ignore(nOutput, nAddress); }
    virtual void OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) {
        Ignore(bAllAccepted, rejected);
    }
    virtual void OnClockSet(bool bSet) { static_cast<void>(bSet); }
    virtual void OnIntervalSet(bool bSet) { static_cast<void>(bSet); }
    // A step with nothing to do counts as succeeded.
    virtual void OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) {
        Ignore(bSensorsOk, bAddressOk, rejected);
    }
    virtual void OnAutoDetectFinished(bool bDetected) { static_cast<void>(bDetected); }
    // The network values after an APN session's write, when they could be read back.
    virtual void OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) {
        Ignore(bRead, network);
    }
    // bDeleted: the logger's stored data files were deleted (false: given up).
    virtual void OnDataDeleteFinished(bool bDeleted) { static_cast<void>(bDeleted); }

    // --- queries and live values ---

    // A raw count (nAddress: sensor address, or a level with the salinity offset over SDI-12).
    virtual void OnRawReading(int nAddress, int nCount) { Ignore(nAddress, nCount); }
    virtual void OnSensorTestReading(int nAddress, float fValue) { Ignore(nAddress, fValue); }
    virtual void OnSensorTestTotal(float fTotal) { static_cast<void>(fTotal); }
    // The sensor test page's query ended.
    virtual void OnSensorTestEnded() {}
    // The configuration page's reading request ended.
    virtual void OnRawReadingEnded() {}
    virtual void OnPowerValues(const POWERLIVESTRUCT& values) { static_cast<void>(values); }
    virtual void OnInputValues(const INPUTLIVESTRUCT& values) { static_cast<void>(values); }
    // The test page's request ended (also when the probe did not answer).
    virtual void OnTestDataSent(const TESTRESULTSTRUCT& result) { static_cast<void>(result); }

    // --- clock ---

    virtual void OnClockRead(const ZELP2DATETIMESTRUCT& dateTime) { static_cast<void>(dateTime); }
    // The running clock stopped by itself (nRun: the number its start was given).
    virtual void OnClockRefreshEnded(int nRun) { static_cast<void>(nRun); }

    // --- modem and server ---

    // A progress line for the Modem page.
    virtual void OnModemResponseText(const std::string& strText) { static_cast<void>(strText); }
    // What the modem said, for the modem session.
    virtual void OnModemReceivedText(const std::string& strText) { static_cast<void>(strText); }
    // An unanswered operation ended the modem session.
    virtual void OnModemSessionFailed() {}
    virtual void OnUploadFinished(bool bTimedOut) { static_cast<void>(bTimedOut); }
    // nResult: 0 failed, 1 passed, 2 the probe was reset or swapped meanwhile.
    virtual void OnServerTestFinished(int nResult) { static_cast<void>(nResult); }
    // The probe's last server response, for the logger page.
    virtual void OnServerResponse(const std::string& strText) { static_cast<void>(strText); }

    // --- workers ---

    // A job's routine returned (nJob: the number the window gave the job's start).
    virtual void OnWorkerEnded(int nJob) { static_cast<void>(nJob); }
    // A Modem page worker returned (nRun: the number its start was given).
    virtual void OnModemWorkerEnded(int nRun) { static_cast<void>(nRun); }

private:
    template <typename... T> static void Ignore(const T&...) {}
};
