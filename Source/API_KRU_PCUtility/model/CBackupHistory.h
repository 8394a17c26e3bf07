#pragma once

// The automatic backups of one probe as a person chooses among them: newest first, each with its
// date, what the write that followed it changed (against the next newer backup, or against the
// probe now for the newest), and whether a revert made it. A revert's own backup is marked, so that
// reverting twice does not quietly put back the change just undone: the default choice passes over
// such backups. The window's revert dialog and `vendrix-cli revert` both list through here.

#include "model/CConfigDiff.h"
#include "model/CONFIGFILESTRUCT.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CBackupStore;

struct BACKUPENTRYSTRUCT {
    std::string strPath;
    std::string strName; // the file name, "20261213-114500.cfg"
    std::string strWhen; // "2026-12-13 11:45:00", from the name
    bool bReadable = false;
    std::string strError;    // why it could not be read
    std::string strRevertOf; // made by the revert to this backup (its file name); empty otherwise
    // What the write after this backup changed: this backup's values against the next newer one's
    // (or the probe's now). Empty when that could not be told (a file that cannot be read).
    std::vector<CONFIGDIFFSTRUCT> changes;
    bool bChangesKnown = false;
};

class CBackupHistory {
public:
    // The probe's backups, newest first. pProbeNow: the probe's configuration now (what the newest
    // backup is compared with); null leaves the newest one's changes unknown.
    static std::vector<BACKUPENTRYSTRUCT> List(const CBackupStore& store, const std::string& strSerial,
                                               const CONFIGFILESTRUCT* pProbeNow);

    // The backup a revert offers first: the newest one a revert did not make. nullopt when there is none.
    static std::optional<std::size_t> DefaultChoice(const std::vector<BACKUPENTRYSTRUCT>& entries);

    // Notes that strBackupPath was taken by the revert to strRevertedTo (a path or file name).
    static bool MarkRevert(const std::string& strBackupPath, const std::string& strRevertedTo,
                           std::string& strError);
    // The file name a backup's revert went to; empty for a backup a revert did not make.
    static std::string RevertOf(const std::string& strBackupPath);
    // The note's file beside a backup (removed with it).
    static std::string NotePath(const std::string& strBackupPath);

    // "Sensor 2 depth 20.0 -> 45.0" for a change after a backup.
    static std::string ChangeText(const CONFIGDIFFSTRUCT& diff);
    // One line for a list: date, then what followed, then the revert note.
    static std::string Summary(const BACKUPENTRYSTRUCT& entry, std::size_t nMaxFields = 3);
    // "Made by the revert to the backup of 2026-12-13 11:45:00." for the note "20261213-114500.cfg".
    static std::string RevertText(const std::string& strRevertOf);
};
