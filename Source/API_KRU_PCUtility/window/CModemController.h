#pragma once

// The Modem page's probe traffic on the window's side. It runs the page's workers (the modem
// session's polling and sends, its close, the upload server's upload, test and cancel) one at a
// time on the window's worker, hands their reports to the page, and carries an APN session's
// result into the network page's command strings: the strings follow the APN, the user confirms,
// and a worker writes them to the probe and reads them back. The page reaches it only through the
// window's CPageOwner side; the controller sees the window only through CWorkflowHost.

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/CProbeListener.h"
#include "framework/CPageOwner.h"
#include "telemetry/CCommandStringApn.h"

class CModemPage;
class CWorkflowHost;

class CModemController : public CProbeListener {
public:
    // Longest wait for the probe to hear that a session or a server command ends at exit.
    static constexpr int kShutDownWaitMs = 5000;

    CModemController(CWorkflowHost& host, CPageOwner& pageOwner);
    ~CModemController();
    CModemController(const CModemController&) = delete;
    CModemController& operator=(const CModemController&) = delete;

    // What the page asks of its owner.
    bool StartWork(CPageOwner::EModemWork eWork, const std::string& strCommand);
    void StopWork();
    void SetProbeCommandsEnabled(bool bEnabled);
    CPageOwner::MODEMCONTEXTSTRUCT Context() const;
    bool ValidateDestinationUrl();
    bool CommandStringApn(APNSETTINGSSTRUCT& values) const;
    bool WouldApnChange(const APNSETTINGSSTRUCT& values) const;
    void UpdateCommandStringsApn(const APNSETTINGSSTRUCT& values, bool bApnNotRead);

    // The current worker is one of the modem page's (its time-outs are not the periodic check's).
    bool OwnsWorker() const { return m_bOwnsWorker; }
    // Another worker replaced the page's.
    void OnWorkerReplaced() { m_bOwnsWorker = false; }

    // Before a disconnect or the exit: whatever the page runs ends, and the probe hears it. fnThen
    // follows the end of the page's closing worker (bounded; at once when nothing runs); the
    // window keeps handling its events meanwhile.
    void ShutDown(std::function<void()> fnThen);
    bool ShuttingDown() const { return m_bShuttingDown; }
    // The wait of ShutDown is over (the closing worker ended or is not waited for): what followed
    // it runs now.
    void EndShutDown();
    // The connection ended: nothing of the page's work is left running.
    void OnDisconnected();
    // "Show Page" of an APN confirmation: a session of the page in front holds that page, so the
    // user is asked whether to end it; false when the session stays (and so does the page).
    bool CloseSessionForShowPage();

    // The page's workers' reports and the end of the APN write.
    void OnModemResponseText(const std::string& strText) override;
    void OnModemReceivedText(const std::string& strText) override;
    void OnModemSessionFailed() override;
    void OnUploadFinished(bool bTimedOut) override;
    void OnServerTestFinished(int nResult) override;
    void OnModemWorkerEnded(int nRun) override;
    void OnApnWritten(bool bRead, const PROBECONFIGSTRUCT::NETWORKSTRUCT& network) override;

private:
    CModemPage* Page() const;
    void ApplyApnAndConfirm(const APNSETTINGSSTRUCT& values, bool bApnNotRead);
    void StartApnWrite();

    CWorkflowHost& m_host;
    CPageOwner& m_pageOwner;
    bool m_bOwnsWorker = false;
    int m_nRun = 0;                  // the service's number of the latest job started here
    int m_nSessionRun = 0;           // that job's number when it runs a modem session
    bool m_bConfirmOpen = false;     // an APN confirmation is on screen
    bool m_bApnWriteRunning = false; // the command strings are on their way to the probe
    bool m_bShuttingDown = false;    // ShutDown waits for the closing worker's end
    int m_nShutDown = 0;             // number of the latest such wait
    std::vector<std::function<void()>> m_afnAfterShutDown;
};
