#pragma once

// Per-user settings under "Torvak"/"Vendrix": section "Settings" (BaudRate, ComPort, Placement,
// BackupPath, RestorePath) and section "History" (LoggerID, ATCommands).

#include <QByteArray>
#include <QString>
#include <QStringList>

class CSettingsStore {
public:
    static constexpr int kDefaultBaudIndex = 5;  // "Auto"
    static constexpr int kMaxLoggerIdHistory = 10;

    static int BaudRateIndex();
    static void SetBaudRateIndex(int nIndex);
    static int ComPortIndex();
    static void SetComPortIndex(int nIndex);
    // Window geometry in Qt's own byte form (saveGeometry / restoreGeometry).
    static QByteArray Placement();
    static void SetPlacement(const QByteArray& placement);
    static QString BackupPath();
    static void SetBackupPath(const QString& path);
    static QString RestorePath();
    static void SetRestorePath(const QString& path);
    static QStringList LoggerIdHistory();
    static void SetLoggerIdHistory(const QStringList& history);
};
