#pragma once

// Read From Probe, Write To Probe and Auto-detect Sensors on the window's side: which pages take
// part and the confirmation the user is asked for, the request each worker gets (taken from the
// pages before the worker starts), the pages' values as the worker reports them, and what follows
// when a workflow ends, including the unattended start-up steps. The main window delegates to it.

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controller/CLastReadConfig.h"
#include "controller/CProbeListener.h"
#include "controller/QUERYREQUESTSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"
#include "window/CQueryController.h"
#include "window/CWorkflowHost.h"

class CBackupRestoreController;
class CClockController;
class CPageOwner;
class CWorkflowHost;
class CPropertyPageBase;

class CWorkflowController : public CProbeListener {
public:
    enum EReadMode {
        READ_ASK,   // the user's command: confirm first
        READ_ALL,   // after a connection: every available page and the address
        READ_AGAIN, // after a write or a detection: the pages still included
    };
    enum EQuestionReason { REASON_EXIT, REASON_DISCONNECT, REASON_END_SESSION, REASON_OTHER };
    enum EWorkflow { WORKFLOW_NONE, WORKFLOW_READ, WORKFLOW_WRITE, WORKFLOW_AUTODETECT };

    // pageOwner: what the confirmation dialog reports to (the window's log, the APN page hooks).
    CWorkflowController(CWorkflowHost& host, CPageOwner& pageOwner);
    ~CWorkflowController();
    CWorkflowController(const CWorkflowController&) = delete;
    CWorkflowController& operator=(const CWorkflowController&) = delete;

    // Commands.
    void OnReadButton();
    void OnWriteButton();
    void OnAutoDetectButton();
    void Read(EReadMode eMode);

    // Asks about unsaved changes before they would be lost; false when the user declined.
    bool AskUnsavedChanges(EQuestionReason eReason);
    // Lists what the operation of the confirmation mode touches and sets the include flags; true
    // when the operation may go on.
    bool Confirm(int nMode);

    // Connection: the first read (or the detection) after connecting, and the state a new
    // connection starts from.
    void OnConnected();
    void OnConnectFailed();
    void OnDisconnected();

    // Sensor queries (CQueryController): the sensor test page's live readings and the configuration
    // page's raw counts.
    CQueryController& Queries() { return *m_pQueries; }
    // The clock page's running clock.
    CClockController& Clock() { return *m_pClock; }
    bool MayStartQuery() const { return m_pQueries->MayStartQuery(); }
    void StartQuery(const QUERYREQUESTSTRUCT& request, CPropertyPageBase* pTarget) {
        m_pQueries->StartQuery(request, pTarget);
    }
    void StopQuery() { m_pQueries->StopQuery(); }
    void StartRawReading(std::uint8_t byAddress, CPropertyPageBase* pTarget) {
        m_pQueries->StartRawReading(byAddress, pTarget);
    }
    bool QueryRunning() const { return m_pQueries->QueryRunning(); }
    void AbortQueryOperation(int nOperation) { m_pQueries->AbortQueryOperation(nOperation); }
    void EndQuery() { m_pQueries->EndQuery(); }

    // The workflows' reports, on the window's thread (the queries' and the clock's go to Queries()
    // and Clock()).
    void OnReadingSensor(int nItem, int nCount) override;
    void OnWritingSensor(int nItem, int nCount) override;
    void OnReadingOutput(int nItem, int nCount) override;
    void OnWritingOutput(int nItem, int nCount) override;
    void OnSensorRecord(const SENSORINFOSTRUCT& sensor) override;
    void OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) override;
    void OnOutputRecord(const SENSOROPINFOSTRUCT& output) override;
    void OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) override;
    void OnReadFinished(bool bSucceeded, bool bSensorsNotRead, const REJECTEDITEMSSTRUCT& rejected) override;
    // The sensor test page mirrors what the probe took of a write.
    void OnSensorWritten(int nAddress) override;
    void OnTotalWritten(bool bWritten) override;
    void OnOutputWritten(int nOutput, int nAddress) override;
    void OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) override;
    void OnWriteFinished(bool bSensorsOk, bool bAddressOk, const REJECTEDITEMSSTRUCT& rejected) override;
    void OnAutoDetectFinished(bool bDetected) override;

    // A serial-number question that belongs to a running read or write waits for its end.
    bool DeferSerialQuestion(int nMode, const std::string& strSerial);
    // "Yes" to the serial-number question: the read or the write runs again.
    void RepeatAfterSerialQuestion(int nMode);

    // The running workflow, as the session state says.
    EWorkflow Running() const;
    // Connected, and nothing but perhaps a sensor query runs.
    bool MayStartWorkflow() const;
    // Some page or the address holds changes the probe has not received.
    bool AnyUnsaved() const;
    // How many values the pages and the address hold that the probe has not received (0 when
    // none; at least 1 when any page is marked changed).
    int UnsavedChangeCount() const;
    bool AddressIncluded() const { return m_bAddressIncluded; }
    int SensorCount() const { return m_nSensorCount; }
    const QString& IdText() const { return m_strIdText; }
    // The probe's configuration as last read (what an automatic backup saves).
    const CLastReadConfig& LastRead() const { return m_lastRead; }
    // The automatic backup of that, before a write that is not Write To Probe's.
    bool BackUpBeforeWrite();
    // Pages read outside Read From Probe: their values become the last read ones.
    void TookRead(std::uint32_t dwGroups);
    // Backup Configuration, Restore Configuration and the production steps.
    CBackupRestoreController& BackupRestore() { return *m_pBackupRestore; }

private:
    void TotalWritten();
    void ShowProgressCount(unsigned nStringId, int nItem, int nCount);

    void StartReadWorker();
    void StartAutoDetect();
    // Validates every page, takes the write request from the included pages and starts the
    // worker; false when a page refused or nothing takes part.
    bool StartWrite();
    void StartWriteWorker(WRITEREQUESTSTRUCT request);
    bool PowerRecommendation();
    bool ApplyEquationD();
    void RunStartupSteps();
    void FinishRun(bool bSucceeded, const QString& strFailedStep = QString());
    bool TakeDeferredSerialQuestion();
    // The unattended restore: the restored values are written without a confirmation; false when
    // nothing could be started.
    bool WriteRestored();

public:
    // An unattended run: "/exit" with a start-up job (detect, backup, restore).
    bool UnattendedRun() const;

private:
    void ReportRejected(const REJECTEDITEMSSTRUCT* pRejected, bool bSensors, bool bOutputs, bool bAfterWrite);
    // The read after a write: what the probe gave back against what was written. Every value it did
    // not keep is logged and loaded into its page again as an unsaved edit; returns the lines.
    QStringList VerifyWrite(std::uint32_t dwGroupsRead);
    void RememberId();
    void ShowMessage(const QString& text, int nIcon);
    std::vector<CPropertyPageBase*> PageList() const;

    CWorkflowHost& m_host;
    CPageOwner& m_pageOwner;
    std::unique_ptr<CQueryController> m_pQueries;
    std::unique_ptr<CClockController> m_pClock;
    std::unique_ptr<CBackupRestoreController> m_pBackupRestore;
    bool m_bConnectRestorePending = false; // "/connectrestorecfg:" after the connection's first read
    bool m_bOutputsRejected = false;       // the last write's outputs were not all taken

    bool m_bAddressIncluded = false;
    std::uint16_t m_wNewAddress = 0;
    int m_nSensorCount = 0;
    QString m_strIdText;
    QString m_strBatteryWarning;
    bool m_bEquationDApplied = false;
    bool m_bRecommendationOpen = false;

    // The last write: repeated after a serial-number question; the sensors it sent and those the
    // probe took, so that edits the probe did not take survive the read that follows.
    WRITEREQUESTSTRUCT m_lastWrite;
    std::vector<std::uint8_t> m_abyWrittenSensors;
    std::vector<SENSORINFOSTRUCT> m_aKeptSensorEdits;

    // The verified write: what the probe should hold after the last write, the groups it wrote, and
    // whether an unattended restore ends once the read after it is through.
    CLastReadConfig m_lastRead;
    BACKUPSOURCESTRUCT m_expected;
    std::uint32_t m_dwVerifyGroups = PROBECONFIG_NONE;
    bool m_bFinishAfterVerify = false;
    bool m_bWriteSucceeded = false;

    // What the read that runs now follows, for the status line's word when it ends.
    enum EAfterRead { AFTER_NOTHING, AFTER_WRITE, AFTER_DETECT };
    EAfterRead m_eAfterRead = AFTER_NOTHING;
    bool m_bLastWriteWent = false; // the last write: every step went through

    int m_nDeferredSerialMode = -1;
    std::string m_strDeferredSerial;
};
