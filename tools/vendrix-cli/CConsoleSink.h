#pragma once

// Where the workflows report when there is no window: the page values a read brings back are
// gathered, every failure notice becomes a line of text (shown on standard error and kept for the
// report), nobody is asked anything (a time-out ends the operation, as "Cancel" would), and the
// progress goes to one rewritten line, only when standard output is a terminal.

#include "controller/CProbeListener.h"
#include "controller/CProbeService.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/REJECTEDITEMSSTRUCT.h"

#include <mutex>
#include <string>
#include <vector>

class CCliLog;

class CConsoleSink : public CProbeListener {
public:
    // strLabel prefixes the progress line (the port, when several probes are served in turn).
    CConsoleSink(CCliLog& log, std::string strLabel, bool bQuiet);
    // The service whose questions this console answers (with nobody to ask, by giving up).
    void Serve(CProbeService& service) { m_pService = &service; }

    // CProbeListener
    void OnProgressText(unsigned nStringId) override;
    void OnProgressBaud(std::uint32_t dwBaud) override;
    void OnReadingSensor(int nItem, int nCount) override;
    void OnWritingSensor(int nItem, int nCount) override;
    void OnReadingOutput(int nItem, int nCount) override;
    void OnWritingOutput(int nItem, int nCount) override;
    void OnConnectTimedOut() override;
    void OnPortOpenFailed(const PORTOPENFAILURESTRUCT& failure) override;
    void OnSerialChanged(int nMode, const PROBEIDENTITYSTRUCT& identity) override;
    void OnPortLost() override;
    void OnTimeoutQuestion(int nOperation) override;
    void OnRejected(int nOperation) override;
    void OnUnsupported(int nOperation) override;
    void OnCorruptData(int nOperation) override;
    void OnDriverError(int nDriverResult, int nOperation) override;
    void OnBlankIdRequired() override;
    void OnMessage(unsigned nStringId) override;
    void OnMessageText(const std::string& strText) override;
    void OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) override;
    void OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) override;
    void OnReadFinished(bool bSucceeded, bool bSensorsNotRead, const REJECTEDITEMSSTRUCT& rejected) override;
    void OnTotalWritten(bool bWritten) override;
    void OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) override;
    void OnIntervalSet(bool bSet) override;
    void OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) override;

    // The values read since the last Clear(), one group per page.
    const PROBECONFIGSTRUCT& Values() const { return m_values; }
    const REJECTEDITEMSSTRUCT& Rejected() const { return m_rejected; }
    // Over SDI-12: the moisture sensors whose depth the probe reported.
    const std::vector<std::uint8_t>& DepthEditable() const { return m_abyDepthEditable; }
    void ClearValues();

    // Failure notices since the start, in order.
    const std::vector<std::string>& Failures() const { return m_astrFailures; }
    void AddFailure(const std::string& strText);

    // Empties the progress line, so that results start on a clean line.
    void EndProgress();

    // Whether standard output is a terminal (and so gets the progress line).
    static bool ProgressWanted();

private:
    void Progress(const std::string& strText);
    void KeepRejected(const REJECTEDITEMSSTRUCT& rejected);
    // A text for the user that is no failure of its own (the failure, if any, was counted apart).
    void Say(const std::string& strText);

    CProbeService* m_pService = nullptr;
    CCliLog& m_log;
    std::string m_strLabel;
    bool m_bQuiet;
    bool m_bProgress;
    bool m_bProgressShown = false;

    std::mutex m_mutex;
    PROBECONFIGSTRUCT m_values;
    REJECTEDITEMSSTRUCT m_rejected;
    std::vector<std::uint8_t> m_abyDepthEditable;
    std::vector<std::string> m_astrFailures;
};
