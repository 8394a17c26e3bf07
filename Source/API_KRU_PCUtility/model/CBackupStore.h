#pragma once

// The automatic backups taken before every write: one folder per probe serial number under the
// per-user data folder, one configuration file per write named after its local time
// ("<root>/<serial>/<yyyyMMdd-HHmmss>.cfg"), the newest MAX_PER_PROBE kept. Folders are the owner's
// alone (0700) and files too (0600): a backup holds the modem credentials. Files are written
// atomically and read back before they count (CConfigurationWriter), so a crash mid-write never
// leaves a half backup as the newest one.

#include "model/CONFIGFILESTRUCT.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

class CBackupStore {
public:
    static constexpr std::size_t MAX_PER_PROBE = 50;

    // The folder Qt's AppDataLocation gives for "Torvak"/"Vendrix", plus "backups":
    // $XDG_DATA_HOME/Torvak/Vendrix/backups when XDG_DATA_HOME is an absolute path, otherwise
    // $HOME/.local/share/Torvak/Vendrix/backups. Empty when neither can be found.
    static std::string DefaultRoot();

    explicit CBackupStore(std::string strRoot = DefaultRoot()) : m_strRoot(std::move(strRoot)) {}

    const std::string& Root() const { return m_strRoot; }

    // The probe's folder. A serial number becomes one safe path component: characters other than
    // letters, digits, '-', '_' and '.' become '_', and an empty or dot-only name becomes "unknown".
    std::string FolderOf(const std::string& strSerial) const;
    static std::string FolderName(const std::string& strSerial);

    // Saves a backup taken at tNow (local time names it; a second backup within the same second
    // gets "-2", "-3"... after the time) and then drops the oldest beyond MAX_PER_PROBE. True with
    // the new file's path in strPath; false with the reason in strError, nothing else changed.
    bool Save(const std::string& strSerial, const CONFIGFILESTRUCT& config, std::time_t tNow,
              std::string& strPath, std::string& strError);

    // The probe's backups, newest first (only files this store names and this user owns, in
    // folders this user owns; anything else in the folder is neither listed nor ever removed).
    std::vector<std::string> List(const std::string& strSerial) const;
    std::optional<std::string> Newest(const std::string& strSerial) const;

    // "20261213-114500.cfg" for a local time.
    static std::string FileName(const std::tm& localTime, int nSequence = 1);

private:
    // Creates the folder and any missing parents, each new one 0700; the folder itself is made
    // 0700 even when it existed. False when a part is not a directory (a symlink included) or the
    // folder belongs to another user.
    static bool MakeFolder(const std::string& strPath, std::string& strError);
    void Prune(const std::string& strSerial) const;

    std::string m_strRoot;
};
