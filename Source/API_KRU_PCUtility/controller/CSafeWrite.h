#pragma once

// The rules of a safe write, for every front end: the probe's configuration is saved before
// anything is written (no backup, no write), and the read after the write is compared with what the
// write should have left. What the probe answered OK to but does not hold is "not kept"; an item it
// refused was reported as refused and is not listed again, and a field the write did not send is
// the probe's own value.

#include "controller/CBackupRestore.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "model/CConfigDiff.h"
#include "model/CONFIGFILESTRUCT.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CBackupStore;

// The automatic backup before a write.
struct SAFEBACKUPSTRUCT {
    bool bSaved = false;
    std::string strPath;        // the backup, once saved
    std::string strError;       // why it was not saved; then nothing may be written
    bool bRevertMarked = false; // a revert's own backup, marked so that the next revert passes over it
    std::string strMarkError;   // why the mark could not be made (the backup itself is fine)
};

// What the probe refused during the write (or the write never reached after a refusal).
struct WRITEREFUSEDSTRUCT {
    std::vector<std::uint8_t> abySensors; // sensor addresses
    bool bOutputs = false;                // the analog outputs were not all taken
};

// The read after the write against what the write should have left.
struct WRITECHECKSTRUCT {
    std::vector<CONFIGDIFFSTRUCT> notKept; // "wrote" is the written value, "kept" the probe's
    std::vector<std::string> astrLines;    // one line per field not kept, as the log shows it
};

class CSafeWrite {
public:
    // Saves current (the probe as last read) as a new automatic backup of strSerial. strRevertTo:
    // the backup a revert writes back (empty for any other write); its own backup says so.
    static SAFEBACKUPSTRUCT BackUp(CBackupStore& store, const std::string& strSerial,
                                   const CONFIGFILESTRUCT& current, const std::string& strRevertTo,
                                   std::time_t tNow);

    // What the probe should hold after a write of dwGroups: the written values for those groups,
    // the read after the write for the rest. The address is the read's: whether a new address took
    // is the probe's own answer to it, reported with the write, not something to compare.
    static CONFIGFILESTRUCT Expected(const BACKUPSOURCESTRUCT& readBack, const BACKUPSOURCESTRUCT& written,
                                     std::uint32_t dwGroups);

    // The fields the write sent that the read back does not hold, refused items left out.
    static WRITECHECKSTRUCT Check(const CONFIGFILESTRUCT& expected, const CONFIGFILESTRUCT& readBack,
                                  const WRITEREQUESTSTRUCT& request, const WRITEREFUSEDSTRUCT& refused,
                                  bool bCharacterAddress);

    // Of the planned changes, those that went out and stayed: sent, not refused, not lost.
    static std::vector<CONFIGDIFFSTRUCT> Kept(const std::vector<CONFIGDIFFSTRUCT>& changes,
                                              const WRITEREQUESTSTRUCT& request,
                                              const WRITEREFUSEDSTRUCT& refused,
                                              const WRITECHECKSTRUCT& check);

    // A difference of an item the probe refused.
    static bool Refused(const CONFIGDIFFSTRUCT& diff, const WRITEREFUSEDSTRUCT& refused);
};
