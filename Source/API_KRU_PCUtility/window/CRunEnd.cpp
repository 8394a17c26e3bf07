#include "window/CRunEnd.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <cstdio>

#include "app/CStartupOptions.h"
#include "controller/CControllerFlags.h"
#include "controller/CSessionState.h"
#include "pages/CConfigurationPage.h"
#include "shell/CMessageBox.h"
#include "window/CDisconnectSteps.h"
#include "window/CMainWindowHost.h"
#include "window/CModemController.h"
#include "window/CPageSet.h"
#include "window/CWorkflowController.h"

void CRunEnd::OnExit() {
    m_host.Log(QStringLiteral("[Exit]"));
    if (m_bExiting || !m_host.Workflow().AskUnsavedChanges(CWorkflowController::REASON_EXIT))
        return;
    FinishExit();
}

void CRunEnd::FinishRun(bool bSucceeded, const QString& strFailedStep) {
    // -1 (command-line errors) keeps its meaning.
    if (!bSucceeded && m_nExitCode == 0)
        m_nExitCode = 1;
    if (!bSucceeded)
        m_strFailedStep = strFailedStep;
    OnExit();
}

QString CRunEnd::RunResultLine() const {
    const CSessionState& state = m_host.State();
    QString probe;
    if (state.IsConnected()) {
        const PROBEIDENTITYSTRUCT& identity = state.Identity();
        probe = QStringLiteral("%1 %2").arg(QString::fromStdString(identity.strIdentification),
                                            QString::fromStdString(identity.strSerialNumber));
        const CConfigurationPage* pConfiguration = m_host.PageSet().Get<CConfigurationPage>();
        const std::size_t nRows = pConfiguration ? pConfiguration->Rows().size() : 0;
        if (nRows > 0)
            probe += QStringLiteral(", %1 sensors").arg(nRows);
    }
    QStringList parts;
    if (!probe.isEmpty())
        parts << probe;
    if (m_nExitCode == 0) {
        if (!m_strRunResult.isEmpty())
            parts << m_strRunResult;
        return QStringLiteral("Vendrix: done: ") + parts.join(QStringLiteral("; "));
    }
    // The reason stands on the line itself: without "/log:" there is nowhere else to look. A
    // question the box asked ("Do you want to retry?") was answered already and is no reason.
    QStringList reasonLines;
    for (const QString& line : CMessageBox::LastProblem().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.trimmed().endsWith(QLatin1Char('?')))
            reasonLines << line;
    QString problem = reasonLines.join(QLatin1Char(' ')).simplified();
    if (problem.isEmpty())
        problem = m_strFailedStep;
    if (problem.isEmpty())
        problem = QStringLiteral("the run ended before its job was done");
    parts << problem;
    return QStringLiteral("Vendrix: failed (exit %1): ").arg(m_nExitCode) + parts.join(QStringLiteral("; "));
}

void CRunEnd::FinishExit() {
    if (m_bFinishing)
        return;
    m_bFinishing = true;
    m_bExiting = true;
    if (m_host.Options().m_bExitAfterRun) {
        const QString line = RunResultLine();
        m_host.Log(line);
        std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    }
    const auto leave = [this] {
        m_host.Flags().m_bAbort = true;
        m_host.Disconnect([this] {
            m_host.Flags().m_bAbort = true;
            m_host.CloseWindow();
        });
    };
    // Before the abort: the probe still hears that the modem page's session or upload ends (and
    // nobody is asked about its time-outs).
    if (m_host.State().IsConnected()) {
        m_host.Flags().m_bSuppressTimeoutPrompt = true;
        m_host.State().SetClosing(true); // nothing new starts on the way out
        m_host.SetPeriodicTimer(false);
        m_host.Modem().ShutDown(leave);
    } else {
        leave();
    }
}

void CRunEnd::CloseOpenDialogs() {
    // Nobody waits for the probe's goodbye when the session ends.
    m_disconnect.GiveUpGoodbye();
    QWidget* pWindow = m_host.Window();
    // Innermost first: each closed dialog's exec() returns once control gets back to it.
    for (int nGuard = 0; nGuard < 16; ++nGuard) {
        QWidget* pModal = QApplication::activeModalWidget();
        auto* pDialog = qobject_cast<QDialog*>(pModal);
        if (!pDialog || pDialog == pWindow)
            break;
        pDialog->done(QDialog::Rejected);
        pDialog->hide();
    }
    for (QWidget* pTop : QApplication::topLevelWidgets())
        if (auto* pDialog = qobject_cast<QDialog*>(pTop);
            pDialog && pDialog != pWindow && pDialog->isVisible())
            pDialog->done(QDialog::Rejected);
}

void CRunEnd::OnEndSession() {
    if (m_bExiting) {
        CloseOpenDialogs();
        return;
    }
    m_host.Log(QStringLiteral("Session ended"));
    // An ended session is not a finished run: scripts must not read it as success. A run that
    // already failed keeps its code.
    if (m_nExitCode == 0)
        m_nExitCode = -1;
    CloseOpenDialogs();
    FinishExit();
}
