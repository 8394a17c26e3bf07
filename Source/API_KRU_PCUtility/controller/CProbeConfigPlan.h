#pragma once

// A connected probe described once for every front end: what the name map says it is, which
// settings pages it gets, what a read of those pages asks for and what a backup of their values
// holds. The window creates its pages from the profile and gathers their values; the command-line
// tool takes the values the probe sent. Both read, back up and restore the same groups.

#include "controller/CBackupRestore.h"
#include "controller/CPageSetPlan.h"
#include "controller/CProbeDriver.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "controller/READREQUESTSTRUCT.h"
#include "model/CONFIGFILESTRUCT.h"
#include "model/PROBECLASSSTRUCT.h"

#include <cstdint>
#include <optional>
#include <string>

class CMapParser;

struct PROBEPROFILESTRUCT {
    PROBEIDENTITYSTRUCT identity;
    std::string strDisplayName; // the name map's name for the probe, or its type text
    PROBECLASSSTRUCT probeClass;
    PAGESETPLANSTRUCT plan;
    // Why the name map could not be used (the probe is then unclassified); empty when it loaded.
    std::string strNameMapError;

    bool HasGroup(EProbeConfigGroup eGroup) const;
    // What differs between the probe families, picked from the identity.
    const CProbeDriver& Driver() const { return CProbeDriver::For(identity); }
    // The probe's address is one character (an SDI-12 link or an SDI-12 interface probe).
    bool CharacterAddress() const;
    // A restore gives the probe the backup's own address and warns of another serial number
    // (Tamlet and XKRD probes).
    bool TakesBackupAddress() const { return Driver().IsTamlet() || identity.bXkrd; }
};

class CProbeConfigPlan {
public:
    // Classifies the probe through the loaded name map (null: unclassified) and decides its pages;
    // bTestPage adds the test page. The family (Ovin, Duon, VOR, Kavri) is read from the display
    // name the map gives the probe.
    static PROBEPROFILESTRUCT Describe(const PROBEIDENTITYSTRUCT& identity, CMapParser* pNameMap,
                                       bool bTestPage = false);
    // The same with the name map loaded from its file; a map that cannot be loaded leaves the probe
    // unclassified and its load error text in strNameMapError.
    static PROBEPROFILESTRUCT Describe(const PROBEIDENTITYSTRUCT& identity, const std::string& strNameMapFile,
                                       bool bTestPage = false);

    // The display name the name map gives a type text the probe reported later; none when the map
    // cannot be loaded (ignored then) or has no record for the text.
    static std::optional<std::string> DisplayNameOfType(const std::string& strTypeText,
                                                        const std::string& strNameMapFile);

    // EProbeConfigGroup bits of the pages the probe has (the address always).
    static std::uint32_t Groups(const PROBEPROFILESTRUCT& profile);

    // A read of the wanted groups (EProbeConfigGroup bits) among those the probe has, with the
    // options the probe's capabilities and family ask for; by default every page and the address.
    static READREQUESTSTRUCT ReadRequest(const PROBEPROFILESTRUCT& profile,
                                         std::uint32_t dwWanted = ~std::uint32_t{0});

    // What a backup of the values takes: the probe's sensor rows and the groups of the pages it has
    // that the values hold (read from the probe, or gathered from the window's pages).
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
