#pragma once

// The application object: one copy per session, start-up options, then the main window run
// modally; the process ends with the exit code chosen here.

#include <QObject>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class CMainDlg;
class CSingleInstance;
class QSocketNotifier;

class CAPI_KRU_PCUtilityApp : public QObject {
    Q_OBJECT
public:
    // args: the program arguments after the program name, as given.
    explicit CAPI_KRU_PCUtilityApp(std::vector<std::string> args);
    ~CAPI_KRU_PCUtilityApp() override;

    // Start-up and the window's run. Returns the exit code: 0, -1 or -2.
    int Run();

    bool InitInstance();
    int ExitInstance() const { return m_nExitCode; }

    // True for "--help" or "/?" anywhere on the command line.
    static bool WantsHelp(const std::vector<std::string>& args);

private:
    void InstallSignalHandlers();
    void OnSignal();
    void AskProductionFolders();

    std::vector<std::string> m_args;
    int m_nExitCode = 0;
    std::unique_ptr<CSingleInstance> m_pInstance;
    CMainDlg* m_pMainWnd = nullptr;
    QSocketNotifier* m_pSignalNotifier = nullptr;
};
