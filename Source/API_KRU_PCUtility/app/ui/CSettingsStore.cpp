/*
 * Reads and writes per-user settings. Each call opens a fresh QSettings under the same
 * organisation and application names that the app object sets. Reads fall back to defaults, and
 * two values are clamped: the baud index to 0..5 and the logger ID history to kMaxLoggerIdHistory
 * entries.
 */
#include "app/ui/CSettingsStore.h"

#include <QSettings>

namespace {
// A new store per call means no object is kept between calls, and each setValue goes through Qt's
// own sync.
QSettings Store() { return QSettings(QStringLiteral("Torvak"), QStringLiteral("Vendrix")); }

int ReadInt(const char* key, int nDefault) {
    bool bOk = false;
    // A missing or non-numeric value gives bOk false, so the default is returned instead of 0.
    const int nValue = Store().value(QLatin1String(key), nDefault).toInt(&bOk);
    return bOk ? nValue : nDefault;
}
} // namespace

int CSettingsStore::BaudRateIndex() {
    const int nIndex = ReadInt("Settings/BaudRate", kDefaultBaudIndex);
    // An out-of-range stored index such as 6 or -1 reads back as kDefaultBaudIndex (5).
    return nIndex >= 0 && nIndex <= 5 ? nIndex : kDefaultBaudIndex;
}
void CSettingsStore::SetBaudRateIndex(int nIndex) {
    if (nIndex >= 0 && nIndex <= 5)  // "115200" (index 6) is never stored
        Store().setValue(QStringLiteral("Settings/BaudRate"), nIndex);
}
// The port index is returned without a range check; the caller must check it against its own port
// list.
int CSettingsStore::ComPortIndex() { return ReadInt("Settings/ComPort", 0); }
void CSettingsStore::SetComPortIndex(int nIndex) { Store().setValue(QStringLiteral("Settings/ComPort"), nIndex); }
QByteArray CSettingsStore::Placement() { return Store().value(QStringLiteral("Settings/Placement")).toByteArray(); }
void CSettingsStore::SetPlacement(const QByteArray& placement) {
    Store().setValue(QStringLiteral("Settings/Placement"), placement);
}
QString CSettingsStore::BackupPath() { return Store().value(QStringLiteral("Settings/BackupPath")).toString(); }
void CSettingsStore::SetBackupPath(const QString& path) { Store().setValue(QStringLiteral("Settings/BackupPath"), path); }
QString CSettingsStore::RestorePath() { return Store().value(QStringLiteral("Settings/RestorePath")).toString(); }
void CSettingsStore::SetRestorePath(const QString& path) {
    Store().setValue(QStringLiteral("Settings/RestorePath"), path);
}
QStringList CSettingsStore::LoggerIdHistory() {
    QStringList history = Store().value(QStringLiteral("History/LoggerID")).toStringList();
    // A longer stored list, for example 14 entries, is cut to its first 10 on read as well as on
    // write.
    if (history.size() > kMaxLoggerIdHistory)
        history = history.mid(0, kMaxLoggerIdHistory);
    return history;
}
void CSettingsStore::SetLoggerIdHistory(const QStringList& history) {
    Store().setValue(QStringLiteral("History/LoggerID"), history.mid(0, kMaxLoggerIdHistory));
}
