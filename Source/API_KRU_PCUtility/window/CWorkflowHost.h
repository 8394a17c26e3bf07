#pragma once

// What the workflow and query controllers need from the window that hosts them: the shared
// session state and options, the pages, the probe service that runs their jobs, and a few things
// only the window's own controls can do. The main window implements it; the controllers never see the
// window's members.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

class CAddressField;
class CPageSet;
class CProbeListener;
class CProbeService;
class CPropertyPageBase;
class CPropertySheetBase;
class CSessionState;
class QWidget;
struct CControllerFlags;
struct CStartupOptions;

class CWorkflowHost {
public:
    // Controls the workflows may give the keyboard focus to.
    enum EControl { CONTROL_READ = 1008, CONTROL_AUTODETECT = 1014 };

    virtual ~CWorkflowHost() = default;

    virtual CSessionState& State() = 0;
    virtual CStartupOptions& Options() = 0;
    virtual CControllerFlags& Flags() = 0;
    // Runs every job on the probe; its reports reach the window through Listener().
    virtual CProbeService& Service() = 0;
    // Where workers report; the reports reach the window on its own thread.
    virtual CProbeListener& Listener() = 0;
    // The sensor queries' reports still on their way to the window are dropped (their query's
    // worker has ended).
    virtual void DropQueuedQueryReports() = 0;
    virtual CPageSet& PageSet() = 0;
    virtual CPropertySheetBase& Sheet() = 0;
    virtual CAddressField& AddressField() = 0;
    virtual QList<CPropertyPageBase*> Pages() const = 0;
    // Parent of message boxes and dialogs.
    virtual QWidget* Window() = 0;

    virtual void Log(const QString& text) = 0;
    virtual void SetProgress(const QString& text) = 0;
    // The status line's word on what finished and how it went; it stays until the next one.
    virtual void ShowOutcome(const QString& text) = 0;

    // The window's side of starting a job on the service: the periodic check pauses meanwhile and,
    // for a job that holds the probe, the wait cursor shows. Call it just before the job's start.
    virtual void BeforeJob(bool bWaitCursor = true) = 0;
    // Stops the worker and restores the cursor, the progress line and the periodic check.
    virtual void StopWorker(bool bGently) = 0;
    // Only the thread: waits for a stopped worker without touching the window's controls.
    virtual void JoinWorker() = 0;
    virtual void SetCommandButtons(bool bEnabled) = 0;
    // Every write of the probe's configuration goes after the automatic backup of what the probe
    // held; false when the write must not go on.
    virtual bool BackUpBeforeWrite() = 0;
    // The pages of the EProbeConfigGroup bits dwGroups were read outside Read From Probe and now show
    // what the probe holds.
    virtual void TookRead(std::uint32_t dwGroups) = 0;
    // Write To Probe follows the pages' unsaved changes.
    virtual void RefreshWriteButton() = 0;

    // The ID box: its text, and with a history its list too.
    virtual void ShowLoggerId(const QString& strId, const QStringList* pHistory = nullptr) = 0;
    // Gives the keyboard focus to one of the window's controls (EControl: its dialog item number).
    virtual void FocusControl(int nControlId) = 0;

    // Ends the connection. What has to wait for the probe (a production probe's last write, the
    // modem's shut-down, the goodbye) runs as jobs on the worker; fnThen runs on the window's
    // thread once the connection has ended (at once when nothing had to wait).
    virtual void Disconnect(std::function<void()> fnThen = {}) = 0;
    // The service just started job nJob: its end calls fnEnd on the window's thread, or nLimitMs
    // does when it is above zero and the job overstays. The window keeps handling its events
    // meanwhile.
    virtual void FollowJob(int nJob, int nLimitMs, std::function<void()> fnEnd) = 0;
    // The serial-number question for a probe that changed under a read or a write.
    virtual void AskAboutNewSerial(int nMode, const std::string& strNewSerial) = 0;
    // An unattended run ends here: the exit code says whether it did its job. strFailedStep says
    // what was not done ("the probe could not be read"); the result line gives it when no message
    // said why.
    virtual void FinishRun(bool bSucceeded, const QString& strFailedStep = QString()) = 0;
    // What an unattended run did, for the line it prints when it ends ("backup written to ...").
    virtual void SetRunResult(const QString& text) = 0;
};
