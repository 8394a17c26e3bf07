/*
 * Carries out the safe-write rules. BackUp saves the probe's current configuration before a write
 * and, for a revert, marks that backup. Expected builds what the probe should hold: the read-back
 * with the written groups laid over it. Check compares that with the read-back, keeps only the
 * fields that were sent and drops refused items. Kept needs Check's result, so it runs after Check
 * and narrows the planned changes to those that were sent, were not refused and were not lost.
 */
#include "controller/CSafeWrite.h"

#include "controller/CLastReadConfig.h"
#include "controller/CWrittenFields.h"
#include "model/CBackupHistory.h"
#include "model/CBackupStore.h"

#include <algorithm>

SAFEBACKUPSTRUCT CSafeWrite::BackUp(CBackupStore& store, const std::string& strSerial,
                                    const CONFIGFILESTRUCT& current, const std::string& strRevertTo,
                                    std::time_t tNow) {
    SAFEBACKUPSTRUCT out;
    out.bSaved = store.Save(strSerial, current, tNow, out.strPath, out.strError);
    // The mark is tried only after a successful save, so bRevertMarked stays false when there is
    // no backup or no revert target. A failed mark leaves the saved backup in place.
    if (out.bSaved && !strRevertTo.empty())
        out.bRevertMarked = CBackupHistory::MarkRevert(out.strPath, strRevertTo, out.strMarkError);
    return out;
}

CONFIGFILESTRUCT CSafeWrite::Expected(const BACKUPSOURCESTRUCT& readBack, const BACKUPSOURCESTRUCT& written,
                                      std::uint32_t dwGroups) {
    BACKUPSOURCESTRUCT expected = readBack;
    CLastReadConfig::CopyGroups(expected, written, dwGroups);
    // Copying the groups could carry the written identity across. Putting readBack.probe back
    // keeps the address the probe actually answered with, so the address is never compared.
    expected.probe = readBack.probe;
    return CBackupRestore::Collect(expected);
}

bool CSafeWrite::Refused(const CONFIGDIFFSTRUCT& diff, const WRITEREFUSEDSTRUCT& refused) {
    // Analog outputs are refused as a whole. A sensor difference is matched by its item number
    // against the refused addresses. No other section counts as refused.
    if (diff.eSection == SECTION_ANALOG_OUTPUTS)
        return refused.bOutputs;
    return diff.eSection == SECTION_SENSORS && std::find(refused.abySensors.begin(), refused.abySensors.end(),
                                                         diff.nItem) != refused.abySensors.end();
}

WRITECHECKSTRUCT CSafeWrite::Check(const CONFIGFILESTRUCT& expected, const CONFIGFILESTRUCT& readBack,
                                   const WRITEREQUESTSTRUCT& request, const WRITEREFUSEDSTRUCT& refused,
                                   bool bCharacterAddress) {
    WRITECHECKSTRUCT out;
    // Only what was sent counts: a probe may change others on its own (a Tamlet level's depth is
    // every sensor's of that level), and an Ovin's modem settings are never sent at all.
    out.notKept =
        CWrittenFields::OnlySent(request, CConfigDiff::Compare(expected, readBack, bCharacterAddress));
    std::erase_if(out.notKept, [&refused](const CONFIGDIFFSTRUCT& diff) { return Refused(diff, refused); });
    for (const CONFIGDIFFSTRUCT& diff : out.notKept)
        out.astrLines.push_back(CConfigDiff::NotKeptLine(diff));
    return out;
}

std::vector<CONFIGDIFFSTRUCT> CSafeWrite::Kept(const std::vector<CONFIGDIFFSTRUCT>& changes,
                                               const WRITEREQUESTSTRUCT& request,
                                               const WRITEREFUSEDSTRUCT& refused,
                                               const WRITECHECKSTRUCT& check) {
    std::vector<CONFIGDIFFSTRUCT> kept = CWrittenFields::OnlySent(request, changes);
    // A planned change is dropped when it was refused or when any not-kept difference has the same
    // strField. The match is by field name alone.
    std::erase_if(kept, [&](const CONFIGDIFFSTRUCT& diff) {
        return Refused(diff, refused) ||
               std::any_of(check.notKept.begin(), check.notKept.end(),
                           [&diff](const CONFIGDIFFSTRUCT& lost) { return lost.strField == diff.strField; });
    });
    return kept;
}
