#pragma once

// The window's first step once its event loop runs: the log's header line, the start-up options
// that fix controls (port, baud rate, ID, an inherited port), the production status, the sensors'
// normalisation check, then either the command-line errors (an unattended run ends with -1) or the
// connect at start. It sees the window only through CMainWindowHost.

#include <QString>
#include <QStringList>

class CMainWindowHost;
class CRunEnd;

class CWindowStart {
public:
    CWindowStart(CMainWindowHost& host, CRunEnd& runEnd) : m_host(host), m_runEnd(runEnd) {}

    // args: the program arguments after the program name.
    void WriteLogHeader(const QStringList& args);
    void ApplyOptions();

    // The command line as the log shows it: arguments with a space in quotes.
    static QString CommandLineText(const QStringList& args);

private:
    void ApplyLocks();

    CMainWindowHost& m_host;
    CRunEnd& m_runEnd;
};
