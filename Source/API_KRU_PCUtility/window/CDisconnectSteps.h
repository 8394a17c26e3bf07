#pragma once

// The steps of a disconnect, each one after the job of the one before has ended: a production
// probe's last step, the modem's shut-down, the disconnect command, then the window shows that
// nothing is connected. It sees the window only through CMainWindowHost.

#include <functional>
#include <vector>

class CMainWindowHost;

class CDisconnectSteps {
public:
    // Longest wait for the disconnect command's worker (it bounds itself well below this).
    static constexpr int kDisconnectWaitLimitMs = 5000;

    explicit CDisconnectSteps(CMainWindowHost& host) : m_host(host) {}

    // The Disconnect command: unsaved changes are asked about first.
    void OnDisconnectCommand();
    // Ends the connection; fnThen runs once it has ended (at once when nothing had to wait).
    void Disconnect(std::function<void()> fnThen = {});
    // A disconnect's steps are under way (its jobs have not all ended yet).
    bool IsDisconnecting() const { return m_bDisconnecting; }
    // Nobody waits for the probe's goodbye any more (the session ends).
    void GiveUpGoodbye();

private:
    void DisconnectAfterProduction(bool bWasConnected);
    void DisconnectAfterModem(bool bWasConnected);
    void FinishDisconnect(bool bWasConnected, bool bWasAborting);
    // Sends the disconnect command as a job; fnThen follows its end, so the window repaints and
    // the log keeps flowing while a probe is slow to answer.
    void SendDisconnectCommand(std::function<void()> fnThen);

    CMainWindowHost& m_host;
    bool m_bDisconnecting = false; // a disconnect's steps are under way
    bool m_bSayingGoodbye = false; // its last job, the disconnect command, runs
    std::vector<std::function<void()>> m_afnAfterDisconnect;
};
