#include "window/CCommandButtons.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/CStartupOptions.h"
#include "controller/CProbeDriver.h"
#include "controller/CSessionState.h"
#include "window/CMainDlgLayout.h"
#include "window/CMainWindowHost.h"
#include "window/CWorkflowController.h"

void CCommandButtons::SetEnabled(bool bEnabled) {
    const CSessionState& state = m_host.State();
    const MAINDLGCONTROLSSTRUCT& c = m_host.Controls();
    const CProbeDriver& driver = CProbeDriver::For(state.Identity());
    m_bCommandsEnabled = bEnabled;
    const bool bIdle = bEnabled && state.IsConnected() && !state.IsBaudChanging() && !state.IsClosing();
    c.pRead->setEnabled(bIdle);
    // Auto-detect is a ZELP2 command.
    c.pAutoDetect->setEnabled(bIdle && driver.SpeaksZelp2());
    c.pBackup->setEnabled(bIdle);
    c.pRestore->setEnabled(bIdle);
    c.pRevert->setEnabled(bIdle);
    // A probe that takes no settings has no address to change either.
    c.pAddress->setEnabled(bIdle && driver.TakesSettings());
    // A baud change would end the worker of a running workflow.
    c.pBaud->setEnabled(!m_host.Options().m_bBaudLocked && (bIdle || !state.IsConnected()));
    // Connect stays available whenever nothing is connected, so a failed connect can be retried.
    c.pConnect->setEnabled(bEnabled || state.IsConnected() || state.State() == ESessionState::NotConnected);
    RefreshWriteButton();
}

void CCommandButtons::RefreshWriteButton() {
    const CSessionState& state = m_host.State();
    m_host.Controls().pWrite->setEnabled(
        m_bCommandsEnabled && state.IsConnected() && !state.IsBaudChanging() && !state.IsWorkflowRunning() &&
        CProbeDriver::For(state.Identity()).TakesSettings() && m_host.Workflow().AnyUnsaved());
}
