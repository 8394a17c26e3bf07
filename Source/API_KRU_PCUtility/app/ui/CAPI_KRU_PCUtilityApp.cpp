/*
 * Runs the program's session: it takes the single-instance claim, hands the arguments to the main
 * window and to the command-line parser, may ask for production folders, and then runs the window
 * modally. The window's exit code becomes the process's. SIGTERM, SIGINT and SIGHUP are routed
 * through a socket pair: the handler writes one byte, and a Qt socket notifier on the other end
 * calls OnSignal on the window's thread. The signal socket ends are a file-level global shared by
 * the handler, OnSignal and the destructor.
 */
#include "app/ui/CAPI_KRU_PCUtilityApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/CCommandLineParser.h"
#include "shell/CMessageBox.h"
#include "shell/CSingleInstance.h"
#include "window/CMainDlg.h"

namespace {
// Index 0 is written by the signal handler and index 1 is read by the notifier; -1 means no pair
// exists.
int g_signalFds[2] = {-1, -1};

// Several signals may queue several bytes; OnSignal drains them in one read.
void SignalHandler(int) {
    const char c = 1;
    // Only async-signal-safe work here; the window's thread does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &c, 1);
}

QString ChooseFolder(const QString& title, const std::string& start) {
    QString folder = QString::fromStdString(start);
    // "/data/" becomes "/data", and "/" stays as it is.
    if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    if (CMessageBox::IsHeadless())
        return folder; // nobody to ask: keep the folder given on the command line
    // A folder that does not exist opens the dialog at its default place. A cancelled dialog
    // returns an empty string, which the caller stores as the new folder.
    const QString startDir = QFileInfo(folder).isDir() ? folder : QString();
    return QFileDialog::getExistingDirectory(nullptr, title, startDir, QFileDialog::ShowDirsOnly);
}
} // namespace

CAPI_KRU_PCUtilityApp::CAPI_KRU_PCUtilityApp(std::vector<std::string> args) : m_args(std::move(args)) {}

CAPI_KRU_PCUtilityApp::~CAPI_KRU_PCUtilityApp() {
    delete m_pMainWnd;
    // The ends are closed before being reset to -1, so a later object does not reuse stale
    // descriptors.
    if (g_signalFds[0] >= 0) {
        ::close(g_signalFds[0]);
        ::close(g_signalFds[1]);
        g_signalFds[0] = g_signalFds[1] = -1;
    }
}

bool CAPI_KRU_PCUtilityApp::WantsHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "/?")
            return true;
    return false;
}

void CAPI_KRU_PCUtilityApp::InstallSignalHandlers() {
    // If the pair cannot be made, no handler is installed and the three signals keep whatever
    // disposition they already had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
        return;
    m_pSignalNotifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_pSignalNotifier, &QSocketNotifier::activated, this, &CAPI_KRU_PCUtilityApp::OnSignal);
    struct sigaction action {};
    action.sa_handler = SignalHandler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupts, so blocking reads elsewhere do
    // not fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void CAPI_KRU_PCUtilityApp::OnSignal() {
    char buffer[16];
    [[maybe_unused]] const ssize_t n = ::read(g_signalFds[1], buffer, sizeof buffer);
    // The session ends: the same path as the operating system closing the user session.
    if (m_pMainWnd)
        m_pMainWnd->OnEndSession();
}

void CAPI_KRU_PCUtilityApp::AskProductionFolders() {
    CStartupOptions& options = m_pMainWnd->Options();
    // Folders are asked only in production mode, and only for the folders the command line named.
    if (!options.m_bProductionMode)
        return;
    if (!options.m_strBackupDir.empty())
        options.m_strBackupDir =
            ChooseFolder(QStringLiteral("Production: Choose Backup folder"), options.m_strBackupDir)
                .toStdString();
    if (!options.m_strRestoreDir.empty())
        options.m_strRestoreDir =
            ChooseFolder(QStringLiteral("Production: Choose Restore folder"), options.m_strRestoreDir)
                .toStdString();
}

bool CAPI_KRU_PCUtilityApp::InitInstance() {
    m_pInstance = std::make_unique<CSingleInstance>();
    // A second copy ends before any window exists, with exit code -2; the held instance object
    // also forwards raise requests to the window.
    if (!m_pInstance->Acquire()) {
        // Said on standard error too: a script that started a second copy sees why it ended.
        std::fputs("Vendrix is already running; this copy ends.\n", stderr);
        m_nExitCode = -2;
        return false;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Torvak"));
    QCoreApplication::setApplicationName(QStringLiteral("Vendrix"));

    m_pMainWnd = new CMainDlg;
    QStringList args;
    for (const std::string& arg : m_args)
        args << QString::fromStdString(arg);
    m_pMainWnd->SetCommandLine(args);
    // Raise requests from another copy go to the window while it runs, because m_pInstance stays
    // held for the whole session.
    connect(m_pInstance.get(), &CSingleInstance::raiseRequested, m_pMainWnd, &CMainDlg::BringToFront);

    // A parse error does not stop the run: the window still opens, with exit code -1 preset, and
    // it may change that code.
    if (!CCommandLineParser::Parse(m_args, m_pMainWnd->Options()))
        m_nExitCode = -1;
    m_pMainWnd->SetExitCode(m_nExitCode);

    AskProductionFolders();
    // Handlers go in just before exec, so a signal during the folder dialogs still takes the
    // earlier disposition.
    InstallSignalHandlers();
    m_pMainWnd->exec();
    m_nExitCode = m_pMainWnd->ExitCode();
    // Deleting the window here and setting the pointer to null makes the destructor's delete a
    // no-op.
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    return false;
}

int CAPI_KRU_PCUtilityApp::Run() {
    // InitInstance always returns false, so the code comes only from m_nExitCode.
    InitInstance();
    return ExitInstance();
}
