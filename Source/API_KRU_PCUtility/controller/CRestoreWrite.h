#pragma once

// A configuration file turned into a write to the connected probe, without pages: the file's values
// laid over what was last read from the probe under the rules the window's restore follows (sensors
// matched by kind and address, a file without D keeps the probe's D, outputs only of the probe's
// output kind, the lower threshold only for families that have one, the probe's identity kept when
// the file is another probe's, a Tamlet's or XKRD's address taken from the file), then a write
// request of exactly the fields that change. Over SDI-12 only what a Tamlet's level commands carry
// can change.
//
// It also says what the probe should hold afterwards, so the read that follows the write can be
// compared with it (the verified write), and lists the changes for the preview.

#include "controller/CProbeConfigPlan.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "model/CConfigDiff.h"
#include "model/CONFIGFILESTRUCT.h"

#include <cstdint>
#include <string>
#include <vector>

struct RESTOREWRITESTRUCT {
    WRITEREQUESTSTRUCT request;            // the changed fields only; dwGroups empty: nothing to write
    PROBECONFIGSTRUCT applied;             // the probe's values with the file laid over them
    CONFIGFILESTRUCT current;              // the probe's configuration now, as a backup holds it
    CONFIGFILESTRUCT expected;             // and once the write is through
    std::vector<CONFIGDIFFSTRUCT> changes; // current against expected: the preview
    bool bIdentityKept = false;            // the file's logger ID or address was replaced by the probe's
    bool bOutputsSkipped = false;          // the file's outputs are of another output kind
    int nFileSensorsSkipped = 0;           // file sensors with no sensor of their kind and address
    std::vector<std::string> astrNotes;    // what the restore left out, for the log

    bool HasWrite() const { return request.dwGroups != PROBECONFIG_NONE || request.HasNewAddress(); }
};

class CRestoreWrite {
public:
    static constexpr const char* IDENTITY_KEPT_TEXT =
        "The file belongs to probe %s; this probe (%s) keeps its own logger ID and probe address.";
    static constexpr const char* OUTPUTS_SKIPPED_TEXT =
        "The file's analog outputs are of another output type; the probe's outputs stay as they are.";

    // The identity rule: a file of another probe (or of an unknown one) keeps this probe's logger ID
    // (as the values hold it) and probe address, unless the user takes the file's identity too.
    // True when the file changed.
    static bool KeepIdentity(const PROBEPROFILESTRUCT& profile, const PROBECONFIGSTRUCT& values,
                             CONFIGFILESTRUCT& file, bool bIncludeIdentity);
    // What says so: empty for a file of this probe.
    static std::string IdentityNote(const PROBEIDENTITYSTRUCT& identity, const CONFIGFILESTRUCT& file);

    // values: the probe's pages as last read (a group not present is a page the probe lacks or
    // that was not read: the file leaves it alone). bTakeOtherOutputType: load outputs of another
    // kind anyway (the window's "Yes" to its question). abyDepthEditable: over SDI-12, the moisture
    // sensors whose depth the probe reported (only those depths can be written).
    static RESTOREWRITESTRUCT Prepare(const PROBEPROFILESTRUCT& profile, const PROBECONFIGSTRUCT& values,
                                      CONFIGFILESTRUCT file, bool bIncludeIdentity,
                                      bool bTakeOtherOutputType = false,
                                      const std::vector<std::uint8_t>& abyDepthEditable = {});
};
