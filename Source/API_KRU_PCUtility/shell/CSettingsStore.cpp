/*
 * Reads and writes per-user settings through short-lived QSettings objects opened on the same
 * names, so each read sees what the last write synced. Integer reads fall back to their default
 * when the stored value is missing or not a number, and an out-of-range baud index reads as the
 * default. Every write goes through one helper that sets the folder and file permissions around
 * the sync. Histories are stored as one newline-joined text and split back into lines on reading.
 */
#include "shell/CSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
QSettings Store() {
    return QSettings(QStringLiteral("Torvak"), QStringLiteral("Vendrix"));
}

// Every write goes through here. The store remembers folders, probe IDs and modem command strings
// with their credentials: its folder and file are the user's alone, whatever the umask says. The
// folder is closed before the first write, so the file is never readable by others, not even for
// the moment before its own mode is set.
void Write(const QString& key, const QVariant& value) {
    QSettings settings = Store();
    const QString folder = QFileInfo(settings.fileName()).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    settings.setValue(key, value);
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int ReadInt(const char* key, int nDefault) {
    bool bOk = false;
    const int nValue = Store().value(QLatin1String(key), nDefault).toInt(&bOk);
    // toInt fails on text such as abc, so a corrupt entry reads as nDefault rather than 0.
    return bOk ? nValue : nDefault;
}
} // namespace

int CSettingsStore::BaudRateIndex() {
    const int nIndex = ReadInt("Settings/BaudRate", kDefaultBaudIndex);
    // A stored 6, or a negative value from an edited file, reads as the default index 5.
    return nIndex >= 0 && nIndex <= 5 ? nIndex : kDefaultBaudIndex;
}
void CSettingsStore::SetBaudRateIndex(int nIndex) {
    if (nIndex >= 0 && nIndex <= 5) // "115200" (index 6) is never stored
        Write(QStringLiteral("Settings/BaudRate"), nIndex);
}
int CSettingsStore::ComPortIndex() {
    return ReadInt("Settings/ComPort", 0);
}
void CSettingsStore::SetComPortIndex(int nIndex) {
    Write(QStringLiteral("Settings/ComPort"), nIndex);
}
QByteArray CSettingsStore::Placement() {
    return Store().value(QStringLiteral("Settings/Placement")).toByteArray();
}
void CSettingsStore::SetPlacement(const QByteArray& placement) {
    Write(QStringLiteral("Settings/Placement"), placement);
}
QString CSettingsStore::BackupPath() {
    return Store().value(QStringLiteral("Settings/BackupPath")).toString();
}
void CSettingsStore::SetBackupPath(const QString& path) {
    Write(QStringLiteral("Settings/BackupPath"), path);
}
QString CSettingsStore::RestorePath() {
    return Store().value(QStringLiteral("Settings/RestorePath")).toString();
}
void CSettingsStore::SetRestorePath(const QString& path) {
    Write(QStringLiteral("Settings/RestorePath"), path);
}
QStringList CSettingsStore::LoggerIdHistory() {
    QStringList history = Store().value(QStringLiteral("History/LoggerID")).toStringList();
    // A stored list of 12 entries reads back as its first 10.
    if (history.size() > kMaxLoggerIdHistory)
        history = history.mid(0, kMaxLoggerIdHistory);
    return history;
}
void CSettingsStore::SetLoggerIdHistory(const QStringList& history) {
    Write(QStringLiteral("History/LoggerID"), history.mid(0, kMaxLoggerIdHistory));
}

QString CSettingsStore::ProfileString(const QString& strSection, const QString& strEntry,
                                      const QString& strDefault) {
    const QVariant value = Store().value(strSection + QLatin1Char('/') + strEntry);
    if (!value.isValid())
        return strDefault;
    // A stored list of a and b comes back as the text a, newline, b, which ProfileLines splits
    // into the two entries again.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char('\n'));
    return value.toString();
}
void CSettingsStore::WriteProfileString(const QString& strSection, const QString& strEntry,
                                        const QString& strValue) {
    Write(strSection + QLatin1Char('/') + strEntry, strValue);
}
QStringList CSettingsStore::ProfileLines(const QString& strSection, const QString& strEntry) {
    QStringList lines;
    for (QString line : ProfileString(strSection, strEntry).split(QLatin1Char('\n'))) {
        // A trailing CR is dropped, so a line ATZ followed by CR comes back as ATZ; empty lines,
        // including a lone CR, are skipped.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}
void CSettingsStore::WriteProfileLines(const QString& strSection, const QString& strEntry,
                                       const QStringList& lines) {
    QStringList flat;
    for (QString line : lines) {
        // Line breaks inside an entry become blanks before the join, so AT, newline, Z is stored
        // as AT Z and stays one entry.
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        flat << line;
    }
    WriteProfileString(strSection, strEntry, flat.join(QLatin1Char('\n')));
}
QStringList CSettingsStore::History(const QString& strValueName) {
    return ProfileLines(QStringLiteral("History"), strValueName);
}
void CSettingsStore::SetHistory(const QString& strValueName, const QStringList& entries) {
    WriteProfileLines(QStringLiteral("History"), strValueName, entries);
}
