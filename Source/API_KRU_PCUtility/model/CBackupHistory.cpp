/*
 * Turns a probe's backup files into entries a person chooses from, and keeps the revert notes
 * beside them. List takes paths newest first from CBackupStore, loads each with
 * CConfigurationReader, and compares each readable backup with the next newer one, or with
 * pProbeNow for the newest. A note file beside the backup, written by MarkRevert and read back by
 * RevertOf, marks backups that a revert produced. DefaultChoice skips those backups, and Summary
 * renders one line per entry.
 */
#include "model/CBackupHistory.h"

#include "model/CBackupStore.h"
#include "model/CConfigurationReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string BaseName(const std::string& strPath) {
    const std::size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

// "20261213-114500[-2].cfg" -> "2026-12-13 11:45:00"; the store only lists names of that form.
std::string WhenOf(const std::string& strName) {
    // Shorter names come back unchanged. For "20261213-114500-2.cfg" the fields come from
    // positions 0, 4, 6, 9, 11 and 13, skipping the dash at 8, so any sequence suffix is dropped.
    if (strName.size() < 15)
        return strName;
    return strName.substr(0, 4) + "-" + strName.substr(4, 2) + "-" + strName.substr(6, 2) + " " +
           strName.substr(9, 2) + ":" + strName.substr(11, 2) + ":" + strName.substr(13, 2);
}

// A note is one short line; anything longer or stranger is not one of ours.
constexpr std::size_t MAX_NOTE_BYTES = 256;

} // namespace

std::string CBackupHistory::NotePath(const std::string& strBackupPath) {
    return strBackupPath + ".revert";
}

bool CBackupHistory::MarkRevert(const std::string& strBackupPath, const std::string& strRevertedTo,
                                std::string& strError) {
    const std::string strNote = NotePath(strBackupPath);
    // O_TRUNC replaces an earlier note, and O_NOFOLLOW refuses to write through a symbolic link at
    // the note's name.
    const int fd = ::open(strNote.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        strError = "Unable to note the revert beside " + strBackupPath + ": " +
                   std::generic_category().message(errno);
        return false;
    }
    // Only the base name is stored, so RevertOf's filter, which accepts no slash, lets it through.
    const std::string strText = BaseName(strRevertedTo) + "\n";
    const bool bWritten = ::write(fd, strText.data(), strText.size()) == static_cast<ssize_t>(strText.size());
    // errno is saved before close, which could change it.
    const int nError = errno;
    ::close(fd);
    if (!bWritten) {
        strError = "Unable to note the revert beside " + strBackupPath + ": " +
                   std::generic_category().message(nError);
        ::unlink(strNote.c_str());
        return false;
    }
    return true;
}

std::string CBackupHistory::RevertOf(const std::string& strBackupPath) {
    const int fd = ::open(NotePath(strBackupPath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    char achText[MAX_NOTE_BYTES + 1] = {};
    // One read of up to 257 bytes: getting that extra byte is how a note over 256 bytes is
    // recognised and refused.
    const ssize_t nRead = ::read(fd, achText, sizeof achText);
    ::close(fd);
    if (nRead <= 0 || static_cast<std::size_t>(nRead) > MAX_NOTE_BYTES)
        return {};
    std::string strText(achText, static_cast<std::size_t>(nRead));
    // The note ends at its first CR or LF, so "a.cfg\n" gives "a.cfg".
    strText = strText.substr(0, strText.find_first_of("\r\n"));
    // Only a file name of this folder's kind: nothing with a path or odd characters reaches the list.
    const bool bName = !strText.empty() && std::all_of(strText.begin(), strText.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '-' || ch == '_' || ch == '.';
    });
    return bName && strText.find("..") == std::string::npos ? strText : std::string();
}

std::vector<BACKUPENTRYSTRUCT> CBackupHistory::List(const CBackupStore& store, const std::string& strSerial,
                                                    const CONFIGFILESTRUCT* pProbeNow) {
    std::vector<BACKUPENTRYSTRUCT> entries;
    // configs runs parallel to entries, with nullopt for a file that could not be read, so index i
    // names the same backup in both.
    std::vector<std::optional<CONFIGFILESTRUCT>> configs;
    for (const std::string& strPath : store.List(strSerial)) {
        BACKUPENTRYSTRUCT entry;
        entry.strPath = strPath;
        entry.strName = BaseName(strPath);
        entry.strWhen = WhenOf(entry.strName);
        entry.strRevertOf = RevertOf(strPath);
        CConfigurationReader reader;
        entry.bReadable = reader.Load(strPath);
        if (entry.bReadable)
            configs.emplace_back(reader.Configuration());
        else {
            entry.strError = reader.ErrorText();
            configs.emplace_back(std::nullopt);
        }
        entries.push_back(std::move(entry));
    }
    // What followed each backup: the next newer state, which for the newest is the probe now.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entry i-1 is the next newer backup. With backups B0 (newest), B1 and B2, B0 is compared
        // with pProbeNow, B1 with B0 and B2 with B1. If B1 cannot be read, the changes after B1
        // and after B2 both stay unknown.
        const CONFIGFILESTRUCT* pAfter = i == 0 ? pProbeNow : (configs[i - 1] ? &*configs[i - 1] : nullptr);
        if (!configs[i] || pAfter == nullptr)
            continue;
        entries[i].changes = CConfigDiff::Compare(*configs[i], *pAfter);
        entries[i].bChangesKnown = true;
    }
    return entries;
}

std::optional<std::size_t> CBackupHistory::DefaultChoice(const std::vector<BACKUPENTRYSTRUCT>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].strRevertOf.empty() && entries[i].bReadable)
            return i;
    return std::nullopt;
}

std::string CBackupHistory::ChangeText(const CONFIGDIFFSTRUCT& diff) {
    return diff.strField + " " + diff.strCurrent + " -> " + diff.strFile;
}

std::string CBackupHistory::RevertText(const std::string& strRevertOf) {
    return "Made by the revert to the backup of " + WhenOf(strRevertOf) + ".";
}

std::string CBackupHistory::Summary(const BACKUPENTRYSTRUCT& entry, std::size_t nMaxFields) {
    std::string strText = entry.strWhen + "  ";
    if (!entry.bReadable) {
        strText += "cannot be read: " + entry.strError;
    } else if (!entry.bChangesKnown) {
        strText += "changes after it unknown";
    } else if (entry.changes.empty()) {
        strText += "nothing changed after it";
    } else {
        strText += "then changed: ";
        // With the default of 3 and five changes, three are listed and " and 2 more" is added.
        for (std::size_t i = 0; i < entry.changes.size() && i < nMaxFields; ++i)
            strText += (i == 0 ? "" : ", ") + ChangeText(entry.changes[i]);
        if (entry.changes.size() > nMaxFields)
            strText += " and " + std::to_string(entry.changes.size() - nMaxFields) + " more";
    }
    if (!entry.strRevertOf.empty())
        strText += "  (" + RevertText(entry.strRevertOf) + ")";
    return strText;
}
