#include "window/CDisconnectSteps.h"

#include <utility>

#include "controller/CControllerFlags.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "window/CBackupRestoreController.h"
#include "window/CMainWindowHost.h"
#include "window/CModemController.h"
#include "window/CPageSet.h"
#include "window/CWorkflowController.h"

void CDisconnectSteps::OnDisconnectCommand() {
    m_host.Log(QStringLiteral("[Disconnect]"));
    if (m_host.Workflow().AskUnsavedChanges(CWorkflowController::REASON_DISCONNECT))
        Disconnect();
}

void CDisconnectSteps::SendDisconnectCommand(std::function<void()> fnThen) {
    // The probe hears that we leave; the worker waits at most its own short time-out.
    m_bSayingGoodbye = true;
    m_host.FollowJob(m_host.Service().StartGoodbye(), kDisconnectWaitLimitMs,
                     [this, fnThen = std::move(fnThen)] {
                         m_bSayingGoodbye = false;
                         m_host.Service().Abort();
                         m_host.JoinWorker();
                         fnThen();
                     });
}

void CDisconnectSteps::GiveUpGoodbye() {
    if (m_bSayingGoodbye)
        m_host.EndRunningJob();
}

void CDisconnectSteps::Disconnect(std::function<void()> fnThen) {
    if (fnThen)
        m_afnAfterDisconnect.push_back(std::move(fnThen));
    if (m_bDisconnecting)
        return; // already on its way (a session end while the goodbye is being sent)
    m_bDisconnecting = true;
    CSessionState& state = m_host.State();
    const bool bWasConnected = state.IsConnected();
    // Nothing new starts while the steps below run; the buttons say so.
    if (bWasConnected) {
        state.SetClosing(true);
        m_host.SetCommandButtons(false);
    }
    // A production probe is backed up (and given its group ID) before it goes.
    if (bWasConnected && !state.IsWorkflowRunning())
        m_host.Workflow().BackupRestore().BeforeDisconnect(
            m_host.Flags().m_bAbort, [this, bWasConnected] { DisconnectAfterProduction(bWasConnected); });
    else
        DisconnectAfterProduction(bWasConnected);
}

void CDisconnectSteps::DisconnectAfterProduction(bool bWasConnected) {
    m_host.Flags().m_bSuppressTimeoutPrompt = true;
    m_host.SetPeriodicTimer(false);
    // A modem session or a server command ends first, so the probe switches its modem off.
    if (bWasConnected)
        m_host.Modem().ShutDown([this, bWasConnected] { DisconnectAfterModem(bWasConnected); });
    else
        DisconnectAfterModem(bWasConnected);
}

void CDisconnectSteps::DisconnectAfterModem(bool bWasConnected) {
    CSessionState& state = m_host.State();
    CControllerFlags& flags = m_host.Flags();
    CProbeService& service = m_host.Service();
    const bool bWasAborting = flags.m_bAbort;
    // Abort first: a worker stopped below must not sit out its transaction's time-out.
    service.Abort();
    if (bWasConnected || state.IsConnecting())
        state.Request(ESessionState::Disconnecting);
    m_host.StopWorker(false);
    m_host.SetPeriodicTimer(false);
    m_host.SetCommandButtons(false);
    // The disconnect command is a ZELP2 command.
    if (bWasConnected && service.Driver().SpeaksZelp2() && service.IsOpen() && !flags.m_bPortLost) {
        SendDisconnectCommand(
            [this, bWasConnected, bWasAborting] { FinishDisconnect(bWasConnected, bWasAborting); });
        return;
    }
    FinishDisconnect(bWasConnected, bWasAborting);
}

void CDisconnectSteps::FinishDisconnect(bool bWasConnected, bool bWasAborting) {
    CSessionState& state = m_host.State();
    CControllerFlags& flags = m_host.Flags();
    m_host.PageSet().RemoveOptional();
    m_host.Workflow().OnDisconnected();
    m_host.Modem().OnDisconnected();
    state.SetProbeClass(PROBECLASSSTRUCT{});
    state.SetPlan(PAGESETPLANSTRUCT{});
    m_host.Service().Close();
    state.Request(ESessionState::NotConnected);
    state.SetClosing(false);
    if (bWasConnected)
        m_host.Log(QStringLiteral("Disconnected"));
    m_host.LogFlush();
    flags.m_bAbort = bWasAborting;
    flags.m_bSuppressTimeoutPrompt = false;
    m_host.PresentConnection(false);
    m_bDisconnecting = false;
    // Whoever waited for the end goes on now, in the order they asked.
    for (const std::function<void()>& fnAfter : std::exchange(m_afnAfterDisconnect, {}))
        fnAfter();
}
