#pragma once

// The rules a configuration file must pass before any of it goes to a probe, the same for the
// window's restore and the command line's: what the pages would refuse from a user (a logger ID
// other than letters, digits and underscore, a modem string that is too long or not printable
// ASCII, a command without its response, an interval outside 10 to 601200 seconds) and what this
// probe cannot take at all (a section for a page it does not have, a depth the probe sets itself). The file
// has been read by the strict reader already, so its values fit their records; these are the probe's own
// limits.
//
// Each problem names the line and the column; one problem refuses the whole file.

#include "controller/CProbeConfigPlan.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "model/CONFIGFILESTRUCT.h"
#include "model/ConfigFileLayout.h"

#include <array>
#include <string>
#include <vector>

inline constexpr const char* RESTORE_SECTION_NOT_TAKEN_TEXT =
    "Line %i: this probe has no %s page, so the file's section %s cannot be restored.";
inline constexpr const char* RESTORE_INTERVAL_NOT_TAKEN_TEXT =
    "Line %i: this probe takes no sampling interval, so the file's section [Clock Settings] cannot be "
    "restored.";
inline constexpr const char* RESTORE_COLUMN_REFUSED_TEXT = "Line %i, column %s: %s";
inline constexpr const char* RESTORE_DEPTH_NOT_TAKEN_TEXT =
    "Sensor %s, column Depth: the probe sets this sensor's depth itself (%s), so the file's %s cannot be "
    "restored.";

class CRestoreFileCheck {
public:
    // anDataLines: the line of each section's values (CConfigurationReader::DataLine), for the
    // messages. values: the probe's pages (a group without bPresent is a page the probe lacks).
    // abyDepthEditable: over SDI-12, the moisture sensors whose depth the probe reported.
    static std::vector<std::string> Problems(const CONFIGFILESTRUCT& file,
                                             const std::array<int, SECTION_COUNT>& anDataLines,
                                             const PROBEPROFILESTRUCT& profile,
                                             const PROBECONFIGSTRUCT& values,
                                             const std::vector<std::uint8_t>& abyDepthEditable = {});
};
