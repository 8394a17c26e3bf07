#pragma once

// How the window's run ends: the Exit command, the exit code, the one line an unattended run
// prints, an unattended run that finished, and the end of the session (SIGTERM/SIGINT), which
// closes whatever dialog is open. It sees the window only through CMainWindowHost.

#include <QString>

class CDisconnectSteps;
class CMainWindowHost;

class CRunEnd {
public:
    CRunEnd(CMainWindowHost& host, CDisconnectSteps& disconnect) : m_host(host), m_disconnect(disconnect) {}

    // The Exit command: unsaved changes are asked about first.
    void OnExit();
    // Leaves: the probe is let go, the log closed and the dialog ended (once).
    void FinishExit();
    // An unattended run ends here (see CWorkflowHost::FinishRun).
    void FinishRun(bool bSucceeded, const QString& strFailedStep);
    void OnEndSession();
    bool IsExiting() const { return m_bExiting; }

    // 0; -1 after command-line errors or an ended session; 1 when an unattended run failed.
    int ExitCode() const { return m_nExitCode; }
    void SetExitCode(int nCode) { m_nExitCode = nCode; }
    void SetRunResult(const QString& text) { m_strRunResult = text; }
    QString RunResultLine() const;

private:
    // Closes whatever message box or dialog is open above the window (a session end cannot wait
    // for a person to click it).
    void CloseOpenDialogs();

    CMainWindowHost& m_host;
    CDisconnectSteps& m_disconnect;
    int m_nExitCode = 0;
    QString m_strRunResult;
    QString m_strFailedStep; // what an unattended run that failed did not do
    bool m_bExiting = false;
    bool m_bFinishing = false; // the dialog is being ended
};
