#pragma once

// The main window: communication settings, probe information, command buttons, status line and
// the settings sheet. It delegates: start-up options, logging, ports and (later) the connection
// and workflows live in their own classes.

#include <QDialog>
#include <QSize>
#include <QStringList>
#include <memory>

#include "app/CStartupOptions.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QMenuBar;
class CWindowLogTarget;
class CConfigurationPage;

class CMainDlg : public QDialog {
    Q_OBJECT
public:
    // Dialog item numbers kept as object names, so tests and help can find the controls.
    enum EControlId {
        IDC_BAUD = 1001,
        IDC_ADDRESS = 1003,
        IDC_HELP = 1004,
        IDC_RESTORE = 1005,
        IDC_PORT = 1007,
        IDC_READ = 1008,
        IDC_WRITE = 1009,
        IDC_PROGRESS = 1011,
        IDC_CONNECT = 1012,
        IDC_EXIT = 1013,
        IDC_AUTODETECT = 1014,
        IDC_BACKUP = 1015,
        IDC_STATUS = 1018,
        IDC_TYPE = 1020,
        IDC_SERIAL = 1021,
        IDC_STATUS2 = 1023,
        IDC_ADDRESS_LABEL = 1033,
        IDC_VERSION = 1049,
        IDC_SHEET = 1175,
        IDC_ID = 1239,
    };
    static constexpr int kMainHelpTopic = 129;

    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    CStartupOptions& Options() { return m_options; }
    // The program arguments after the program name, for the log header.
    void SetCommandLine(const QStringList& args) { m_args = args; }
    const CStartupOptions& Options() const { return m_options; }

    // Writes a line to the log file (through the window's queue, so lines keep their order).
    void Log(const QString& text);
    void LogFlush();
    // Writes every log line still queued and closes the log file.
    void CloseLog();

    // The operating system (here: SIGTERM/SIGINT) ends the session.
    void OnEndSession();
    // Brings the window to the front (a second copy asked for it).
    void BringToFront();

    // Exit code chosen by the window's run: 0, or -1 after command-line errors or an ended session.
    int ExitCode() const { return m_nExitCode; }
    void SetExitCode(int nCode) { m_nExitCode = nCode; }

    void ShowAbout();
    void ShowHelp();

protected:
    bool event(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void reject() override;

private:
    void BuildControls();
    void FillPortList();
    void OnPostInit();
    void OnLogLine(const class CLogLineEvent& event);
    void OnConnect();
    void OnExit();
    void FinishExit();
    void ApplyLocks();
    QString CommandLineText() const;

    CStartupOptions m_options;
    QStringList m_args;
    std::shared_ptr<CWindowLogTarget> m_pLogTarget;
    int m_nExitCode = 0;
    bool m_bFirstShow = true;
    bool m_bExiting = false;
    QSize m_initialSize;

    QMenuBar* m_pMenuBar = nullptr;
    QComboBox* m_pPort = nullptr;
    QComboBox* m_pBaud = nullptr;
    QComboBox* m_pId = nullptr;
    QPushButton* m_pConnect = nullptr;
    QLineEdit* m_pType = nullptr;
    QLineEdit* m_pSerial = nullptr;
    QLineEdit* m_pAddress = nullptr;
    QLabel* m_pAddressLabel = nullptr;
    QLineEdit* m_pVersion = nullptr;
    QPushButton* m_pAutoDetect = nullptr;
    QPushButton* m_pBackup = nullptr;
    QPushButton* m_pRestore = nullptr;
    QPushButton* m_pRead = nullptr;
    QPushButton* m_pWrite = nullptr;
    QPushButton* m_pHelp = nullptr;
    QPushButton* m_pExit = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pProgress = nullptr;
    QLabel* m_pStatus2 = nullptr;
    QTabWidget* m_pSheet = nullptr;
    CConfigurationPage* m_pConfigurationPage = nullptr;
};
