#pragma once

// What the main window's own parts (the connection, the disconnect steps, the end of a run) need
// from the window beyond what the workflows need: its controls, the other controllers, the
// periodic check's timer and worker, and the few steps only the window itself can take. The window
// implements it; the parts never see its members.

#include <functional>

#include "window/CWorkflowHost.h"

class CLoggerDataController;
class CModemController;
class CPageWorkerController;
class CWorkflowController;
struct MAINDLGCONTROLSSTRUCT;

class CMainWindowHost : public CWorkflowHost {
public:
    virtual const MAINDLGCONTROLSSTRUCT& Controls() const = 0;
    virtual CWorkflowController& Workflow() = 0;
    virtual CModemController& Modem() = 0;
    virtual CPageWorkerController& PageWorkers() = 0;
    virtual CLoggerDataController& LoggerData() = 0;

    // Writes what the log queue holds to the log file.
    virtual void LogFlush() = 0;
    // The user looks at the window (or nobody can: headless), so a question may be asked now.
    virtual bool IsForeground() const = 0;
    // Timer 1, which drives the periodic check.
    virtual void SetPeriodicTimer(bool bRunning) = 0;
    virtual bool WorkerRunning() const = 0;
    // A thread is there, running or ended and not yet joined.
    virtual bool WorkerHasThread() const = 0;
    // The job FollowJob follows ends now, without waiting for its worker.
    virtual void EndRunningJob() = 0;

    // Shows the connection (connected or not) in the window's controls.
    virtual void PresentConnection(bool bConnected) = 0;
    // Starts a connect with what the controls say.
    virtual void Connect() = 0;
    // The window is on its way out: no question is asked any more.
    virtual bool IsExiting() const = 0;
    // The last step out: the log closes, the placement is kept and the dialog ends.
    virtual void CloseWindow() = 0;
};
