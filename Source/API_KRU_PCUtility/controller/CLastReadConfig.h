#pragma once

// What the probe held when it was last read, page group by page group. The pages themselves hold
// the user's edits, so the probe's own values are kept here: the automatic backup before a write
// saves them, and the read that follows a write is compared with what the write should have left.

#include <cstdint>

#include "controller/CBackupRestore.h"
#include "model/CONFIGFILESTRUCT.h"

class CLastReadConfig {
public:
    void Clear() { *this = CLastReadConfig(); }
    bool HasRead() const { return m_bRead; }

    // A read of the EProbeConfigGroup bits dwGroups finished; pages: the pages' values right after
    // it, which for those groups are the probe's. The other groups keep what an earlier read gave.
    void TakeRead(const BACKUPSOURCESTRUCT& pages, std::uint32_t dwGroups);

    const BACKUPSOURCESTRUCT& Source() const { return m_source; }
    CONFIGFILESTRUCT Config() const { return CBackupRestore::Collect(m_source); }

    // Copies the groups' values (and what describes the probe) from one source to another.
    static void CopyGroups(BACKUPSOURCESTRUCT& to, const BACKUPSOURCESTRUCT& from, std::uint32_t dwGroups);

private:
    BACKUPSOURCESTRUCT m_source;
    bool m_bRead = false;
};
