/*
 * Runs the window's start-up steps through CMainWindowHost. WriteLogHeader logs a blank line, then
 * the program's path, its four-part version and the quoted command line. ApplyOptions puts the
 * port, baud and ID options into their controls, setting a Locked flag for each one given.
 * ApplyLocks then disables the locked controls. The command-line errors come last: an unattended
 * run notes them, prints them to stderr and ends, and other runs show them in a box; a connect at
 * start happens only when there were no errors.
 */
#include "window/CWindowStart.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <cstdio>

#include "VendrixVersion.h"
#include "app/CStartupOptions.h"
#include "model/CNormalisationCheck.h"
#include "pages/CConfigurationPage.h"
#include "shell/CMessageBox.h"
#include "window/CMainDlgLayout.h"
#include "window/CMainWindowHost.h"
#include "window/CPageSet.h"
#include "window/CPortComboBox.h"
#include "window/CRunEnd.h"

namespace {
// Put into both the port and baud boxes when m_hInheritedPort is non-zero; it is added to the baud
// list if the list lacks it.
const QString kInherited = QStringLiteral("Inherited");

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// Quotes are added only around arguments that contain a space, and quotes already inside an
// argument are left as they are; for example, args {"a", "b c"} give: a "b c".
QString CWindowStart::CommandLineText(const QStringList& args) {
    QStringList parts;
    for (const QString& arg : args)
        parts << (arg.contains(QLatin1Char(' ')) ? QLatin1Char('"') + arg + QLatin1Char('"') : arg);
    return parts.join(QLatin1Char(' '));
}

void CWindowStart::WriteLogHeader(const QStringList& args) {
    m_host.Log(QString());
    // /proc/self/exe leads to the running executable on Linux; canonicalFilePath gives an empty
    // string if the path cannot be resolved.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString version = QString::asprintf("%u.%u.%u.%u", vendrix::kVersionMajor, vendrix::kVersionMinor,
                                              vendrix::kVersionBuild, vendrix::kVersionRevision);
    m_host.Log(program + QStringLiteral(" (") + version + QStringLiteral(") ") + CommandLineText(args));
}

void CWindowStart::ApplyOptions() {
    CStartupOptions& options = m_host.Options();
    const MAINDLGCONTROLSSTRUCT& c = m_host.Controls();
    QWidget* pWindow = m_host.Window();
    if (!options.m_strPortName.empty()) {
        c.pPort->setEditText(Q(options.m_strPortName));
        options.m_bPortLocked = true;
    }
    if (!options.m_strBaud.empty()) {
        const QString baud = Q(options.m_strBaud);
        // 115200 is added to the list only when an option asks for it, so it then has an index.
        // Any other value missing from the list leaves the current choice, but the box is still
        // locked.
        if (baud == QLatin1String("115200") && c.pBaud->findText(baud) < 0)
            c.pBaud->addItem(baud);
        const int nIndex = c.pBaud->findText(baud);
        if (nIndex >= 0)
            c.pBaud->setCurrentIndex(nIndex);
        options.m_bBaudLocked = true;
    }
    if (!options.m_strProbeId.empty()) {
        c.pId->setEditText(Q(options.m_strProbeId));
        options.m_bIdLocked = true;
    }
    // Checked after the port, baud and ID options, so an inherited port overrides any port or baud
    // given with it and locks both.
    if (options.m_hInheritedPort != 0) {
        c.pPort->setEditText(kInherited);
        if (c.pBaud->findText(kInherited) < 0)
            c.pBaud->addItem(kInherited);
        c.pBaud->setCurrentIndex(c.pBaud->findText(kInherited));
        options.m_bPortLocked = true;
        options.m_bBaudLocked = true;
    }
    ApplyLocks();
    // The options are known only now: production mode shows in the status from the start.
    if (options.m_bProductionMode)
        c.pStatus->setText(QStringLiteral("Not Connected TMLPROD"));
    m_host.PageSet().Get<CConfigurationPage>()->SetNormalisationCheck(
        CNormalisationCheck(options.m_normalRanges, options.m_normalSpans, options.m_sfRanges));

    if (!options.m_strCommandLineErrors.empty()) {
        if (options.m_bExitAfterRun && !CMessageBox::IsHeadless()) {
            // Nobody closes a box in an unattended run, even with a display: say it and end.
            CMessageBox::NoteProblem(Q(options.m_strCommandLineErrors));
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(pWindow->windowTitle()),
                         options.m_strCommandLineErrors.c_str());
            std::fflush(stderr);
        } else {
            CMessageBox::Show(pWindow, Q(options.m_strCommandLineErrors), pWindow->windowTitle(),
                              QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
        }
        // An unattended run cannot go on with options it did not understand: it ends with -1.
        if (options.m_bExitAfterRun) {
            // An exit code set earlier is kept; only a zero code becomes -1.
            if (m_runEnd.ExitCode() == 0)
                m_runEnd.SetExitCode(-1);
            m_runEnd.FinishExit();
        }
    } else if (options.m_bConnectAtStart) {
        m_host.Connect();
    }
}

void CWindowStart::ApplyLocks() {
    const CStartupOptions& options = m_host.Options();
    const MAINDLGCONTROLSSTRUCT& c = m_host.Controls();
    c.pPort->setEnabled(!options.m_bPortLocked);
    c.pBaud->setEnabled(!options.m_bBaudLocked);
    c.pId->setEnabled(!options.m_bIdLocked);
}
