#pragma once

// A connected probe described without a window: what the name map says it is, which settings pages
// it would get, what a read of those pages asks for and what a backup of their values holds. The
// window keeps this knowledge in its page set; headless runs (the command-line tool) take it from
// here, so both read, back up and restore the same groups.

#include "controller/CBackupRestore.h"
#include "controller/CPageSetPlan.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "controller/READREQUESTSTRUCT.h"
#include "model/CONFIGFILESTRUCT.h"
#include "model/PROBECLASSSTRUCT.h"

#include <cstdint>
#include <string>

class CMapParser;

struct PROBEPROFILESTRUCT {
    PROBEIDENTITYSTRUCT identity;
    std::string strDisplayName; // the name map's name for the probe, or its type text
    PROBECLASSSTRUCT probeClass;
    PAGESETPLANSTRUCT plan;

    bool HasGroup(EProbeConfigGroup eGroup) const;
    // The probe's address is one character (an SDI-12 link or an SDI-12 interface probe).
    bool CharacterAddress() const;
};

class CProbeConfigPlan {
public:
    // Classifies the probe through the loaded name map (null: unclassified) and decides its pages.
    static PROBEPROFILESTRUCT Describe(const PROBEIDENTITYSTRUCT& identity, CMapParser* pNameMap);

    // EProbeConfigGroup bits of the pages the probe has (the address always).
    static std::uint32_t Groups(const PROBEPROFILESTRUCT& profile);

    // A read of every page the probe has.
    static READREQUESTSTRUCT ReadRequest(const PROBEPROFILESTRUCT& profile);

    // What a backup of the values read takes, as the window's backup would take it from the pages.
    static BACKUPSOURCESTRUCT BackupSource(const PROBEPROFILESTRUCT& profile,
                                           const PROBECONFIGSTRUCT& values);
    static CONFIGFILESTRUCT Backup(const PROBEPROFILESTRUCT& profile, const PROBECONFIGSTRUCT& values) {
        return CBackupRestore::Collect(BackupSource(profile, values));
    }

    // The logger ID the probe holds now, empty without a logger page.
    static std::string LoggerId(const PROBECONFIGSTRUCT& values) {
        return values.logger.bPresent ? values.logger.settings.strLoggerId : std::string();
    }
};
