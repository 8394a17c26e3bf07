#pragma once

// Which of the window's commands the user may start now: Read, Auto-detect, Backup, Restore,
// Revert, the address, the baud rate, Connect and Write To Probe follow the session state, what the
// connected probe offers, the locked options and the pages' unsaved changes. It sees the window only
// through CMainWindowHost.

class CMainWindowHost;

class CCommandButtons {
public:
    explicit CCommandButtons(CMainWindowHost& host) : m_host(host) {}

    void SetEnabled(bool bEnabled);
    // Write To Probe is enabled while the commands are and something is unsaved.
    void RefreshWriteButton();

private:
    CMainWindowHost& m_host;
    bool m_bCommandsEnabled = false;
};
