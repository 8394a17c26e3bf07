/*
 * Keeps timestamped configuration backups for each probe serial in an owner-only folder tree under
 * the user's data folder. Save makes the root and probe folders private, clears stale temporaries,
 * picks the first free "yyyyMMdd-HHmmss[-N].cfg" name for the given second, writes through
 * CConfigurationWriter and then prunes. List, which Newest and Prune build on, accepts only
 * well-formed names of regular files the user owns, in folders the user owns, sorted newest first
 * by stamp and then sequence. Prune removes each backup past MAX_PER_PROBE together with its
 * revert note.
 */
#include "model/CBackupStore.h"

#include "model/CAtomicFile.h"
#include "model/CBackupHistory.h"
#include "model/CConfigurationWriter.h"
#include "model/CUserFolders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t STAMP_LENGTH = 15; // "yyyyMMdd-HHmmss"

// The sort key of a backup name: its time stamp and its sequence; nullopt for any other name.
std::optional<std::pair<std::string, long>> KeyOf(const std::string& strName) {
    // Accepts "yyyyMMdd-HHmmss.cfg", or the same with "-N" of one to five digits before ".cfg".
    // For example, "20261213-114500-2.cfg" gives ("20261213-114500", 2). Without a suffix the
    // sequence is 1, which matches FileName omitting "-1".
    const std::string strExtension = ".cfg";
    if (strName.size() < STAMP_LENGTH + strExtension.size() ||
        strName.compare(strName.size() - strExtension.size(), strExtension.size(), strExtension) != 0)
        return std::nullopt;
    const std::string strStem = strName.substr(0, strName.size() - strExtension.size());
    for (std::size_t i = 0; i < STAMP_LENGTH; ++i) {
        const bool bDash = i == 8;
        const char ch = strStem[i];
        if (bDash ? ch != '-' : std::isdigit(static_cast<unsigned char>(ch)) == 0)
            return std::nullopt;
    }
    long nSequence = 1;
    if (strStem.size() > STAMP_LENGTH) {
        const std::string strSequence = strStem.substr(STAMP_LENGTH);
        if (strSequence.size() < 2 || strSequence.size() > 6 || strSequence[0] != '-')
            return std::nullopt;
        for (std::size_t i = 1; i < strSequence.size(); ++i)
            if (std::isdigit(static_cast<unsigned char>(strSequence[i])) == 0)
                return std::nullopt;
        // The sequence is compared as a number, so "-10" sorts after "-9". The stamp is
        // fixed-width digits, so plain string order is time order.
        nSequence = std::strtol(strSequence.c_str() + 1, nullptr, 10);
    }
    return std::make_pair(strStem.substr(0, STAMP_LENGTH), nSequence);
}

bool IsDirectory(const std::string& strPath) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a folder does not count as a directory
    // here.
    return ::lstat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsOwnFolder(const std::string& strPath) {
    struct stat info {};
    return ::lstat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool Exists(const std::string& strPath) {
    struct stat info {};
    return ::lstat(strPath.c_str(), &info) == 0;
}

} // namespace

std::string CBackupStore::DefaultRoot() {
    const std::string strData = CUserFolders::DataHome();
    return strData.empty() ? std::string() : strData + "/Torvak/Vendrix/backups";
}

std::string CBackupStore::FolderName(const std::string& strSerial) {
    std::string strName;
    for (const char ch : strSerial) {
        const unsigned char by = static_cast<unsigned char>(ch);
        // Every byte outside ASCII letters, digits, '-', '_' and '.' becomes '_', so the name
        // never holds a slash. A two-byte UTF-8 character becomes "__".
        const bool bSafe = (by < 0x80 && std::isalnum(by) != 0) || ch == '-' || ch == '_' || ch == '.';
        strName += bSafe ? ch : '_';
    }
    // An empty serial, or one made only of dots such as "..", would give the root itself or its
    // parent, so it maps to "unknown". find_first_not_of on an empty string also returns npos.
    if (strName.find_first_not_of('.') == std::string::npos)
        return "unknown";
    return strName;
}

std::string CBackupStore::FolderOf(const std::string& strSerial) const {
    return m_strRoot + "/" + FolderName(strSerial);
}

std::string CBackupStore::FileName(const std::tm& localTime, int nSequence) {
    char achStamp[32] = {};
    // The 32-byte buffer holds the 15-character stamp, formatted from the caller's local time.
    std::strftime(achStamp, sizeof achStamp, "%Y%m%d-%H%M%S", &localTime);
    std::string strName = achStamp;
    if (nSequence > 1)
        strName += "-" + std::to_string(nSequence);
    return strName + ".cfg";
}

bool CBackupStore::MakeFolder(const std::string& strPath, std::string& strError) {
    // Each missing part from the top down; the parts that exist must be directories.
    std::size_t nPos = 0;
    while (nPos != std::string::npos) {
        // The search starts one past the previous slash, so a leading '/' never yields an empty
        // part. For "/a/b" the parts are "/a" and then "/a/b"; the last comes from npos, which
        // also ends the loop.
        nPos = strPath.find('/', nPos + 1);
        const std::string strPart = strPath.substr(0, nPos);
        if (strPart.empty())
            continue;
        // New parts are created owner-only. An existing part is accepted if stat, which follows
        // links, shows a directory.
        if (::mkdir(strPart.c_str(), 0700) == 0)
            continue;
        if (errno != EEXIST) {
            strError = "Unable to create the backup folder " + strPart + ": " +
                       std::generic_category().message(errno);
            return false;
        }
        struct stat info {};
        if (::stat(strPart.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            strError = "Unable to create the backup folder " + strPath + ": " + strPart + " is not a folder.";
            return false;
        }
    }
    // The probe's own folder must not lead elsewhere, and holds credentials: the owner's alone.
    if (!IsDirectory(strPath)) {
        strError = "The backup folder " + strPath + " is not a folder.";
        return false;
    }
    // One made by another user (in a shared home or data folder) is theirs to read and to fill
    // with files we would later restore: it is never used, even where chmod would let us.
    if (!IsOwnFolder(strPath)) {
        strError = "The backup folder " + strPath +
                   " belongs to another user; backups go only into a folder of "
                   "your own.";
        return false;
    }
    // chmod also tightens a folder that already existed with wider permission bits.
    if (::chmod(strPath.c_str(), 0700) != 0) {
        strError =
            "Unable to protect the backup folder " + strPath + ": " + std::generic_category().message(errno);
        return false;
    }
    return true;
}

bool CBackupStore::Save(const std::string& strSerial, const CONFIGFILESTRUCT& config, std::time_t tNow,
                        std::string& strPath, std::string& strError) {
    strPath.clear();
    strError.clear();
    if (m_strRoot.empty()) {
        strError = "There is no folder for backups: neither XDG_DATA_HOME nor HOME is set.";
        return false;
    }
    // The root's parents are the user's own data folders; only the backups folder is made private.
    const std::string strFolder = FolderOf(strSerial);
    // The root is made first, so the probe folder is created inside a folder already checked to be
    // the user's own and owner-only.
    if (!MakeFolder(m_strRoot, strError) || !MakeFolder(strFolder, strError))
        return false;

    // What a killed run left half-written; nobody else writes here.
    CAtomicFile::ClearStale(
        strFolder, [](std::string_view svTarget) { return KeyOf(std::string(svTarget)).has_value(); });

    std::tm localTime{};
    // localtime_r fills the caller's own struct, so the stamp does not depend on shared static
    // state.
    localtime_r(&tNow, &localTime);
    std::string strTarget;
    // Up to 999 backups fit in one second: first the plain stamp, then "-2" and upward. Exists
    // uses lstat, so even a dangling link occupies a name.
    for (int nSequence = 1; nSequence < 1000; ++nSequence) {
        strTarget = strFolder + "/" + FileName(localTime, nSequence);
        if (!Exists(strTarget))
            break;
        strTarget.clear();
    }
    if (strTarget.empty()) {
        strError = "Unable to name a backup in " + strFolder + ": too many in one second.";
        return false;
    }
    CConfigurationWriter writer;
    if (!writer.Save(strTarget, config)) {
        strError = writer.ErrorText();
        return false;
    }
    strPath = strTarget;
    // Prune runs only after a successful write, so a failed save never removes older backups.
    Prune(strSerial);
    return true;
}

std::vector<std::string> CBackupStore::List(const std::string& strSerial) const {
    const std::string strFolder = FolderOf(strSerial);
    std::vector<std::pair<std::pair<std::string, long>, std::string>> entries;
    // Backups are taken only from folders of our own and only files of our own: anything another
    // user could have put there would otherwise be restored as "the newest backup".
    if (!IsOwnFolder(m_strRoot) || !IsOwnFolder(strFolder))
        return {};
    DIR* pDir = ::opendir(strFolder.c_str());
    if (pDir == nullptr)
        return {};
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        const auto key = KeyOf(strName);
        if (!key)
            continue;
        struct stat info {};
        const std::string strPath = strFolder + "/" + strName;
        // lstat keeps links out whatever they point to, and the owner check drops files of other
        // users.
        if (::lstat(strPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        entries.emplace_back(*key, strPath);
    }
    ::closedir(pDir);
    // Pairs compare the stamp first and then the sequence, and greater-than puts the newest at the
    // front.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> astrPaths;
    astrPaths.reserve(entries.size());
    for (auto& entry : entries)
        astrPaths.push_back(std::move(entry.second));
    return astrPaths;
}

std::optional<std::string> CBackupStore::Newest(const std::string& strSerial) const {
    const std::vector<std::string> astrPaths = List(strSerial);
    if (astrPaths.empty())
        return std::nullopt;
    return astrPaths.front();
}

void CBackupStore::Prune(const std::string& strSerial) const {
    const std::vector<std::string> astrPaths = List(strSerial);
    // List is newest first, so indices from MAX_PER_PROBE upward are the oldest. Failures to
    // unlink are ignored.
    for (std::size_t i = MAX_PER_PROBE; i < astrPaths.size(); ++i) {
        ::unlink(astrPaths[i].c_str());
        ::unlink(CBackupHistory::NotePath(astrPaths[i]).c_str()); // a revert's note goes with its backup
    }
}
