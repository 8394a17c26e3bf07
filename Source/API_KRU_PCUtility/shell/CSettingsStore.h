#pragma once

// Per-user settings under "Torvak"/"Vendrix": section "Settings" (BaudRate, ComPort, Placement,
// BackupPath, RestorePath) and section "History" (LoggerID, ATCommands and the histories of other
// history boxes).

#include <QByteArray>
#include <QString>
#include <QStringList>

class CSettingsStore {
public:
    static constexpr int kDefaultBaudIndex = 5; // "Auto"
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

    // Any text value of the profile, by section and value name; strDefault when it is absent. A value
    // kept as a list (as the logger ID history is) reads as its entries, one per line.
    static QString ProfileString(const QString& strSection, const QString& strEntry,
                                 const QString& strDefault = QString());
    static void WriteProfileString(const QString& strSection, const QString& strEntry,
                                   const QString& strValue);
    // A list kept as one text, an entry per line (empty lines skipped). An entry's own line breaks are
    // written as blanks, so it cannot come back as two entries.
    static QStringList ProfileLines(const QString& strSection, const QString& strEntry);
    static void WriteProfileLines(const QString& strSection, const QString& strEntry,
                                  const QStringList& lines);
    // A history in section "History", as lines ("TestText", "ATCommands"...).
    static QStringList History(const QString& strValueName);
    static void SetHistory(const QString& strValueName, const QStringList& entries);
};
