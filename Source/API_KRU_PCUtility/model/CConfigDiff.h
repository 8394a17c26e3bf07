#pragma once

// Where two whole configurations differ, field by field, in words a user reads: which page, which
// field or sensor ("Sensor 2 depth", "Logger ID"), and both values as text. One list serves the
// restore preview (the probe's values against a file's), the verified write (what was written
// against what the probe gave back) and the command line's diff.
//
// Sections: only sections both sides hold are compared, so a file without a section says nothing
// about its page, and a page the probe lacks is no difference. Sensors are matched
// by address and outputs by their number, since that is how the probe names them; one that only
// one side has is listed once, as a whole.

#include "model/CONFIGFILESTRUCT.h"
#include "model/ConfigFileLayout.h"

#include <cstdint>
#include <string>
#include <vector>

struct CONFIGDIFFSTRUCT {
    ESection eSection = SECTION_SENSORS; // the file section the field lives in
    std::string strPage;                 // "Configuration", "Logger"...
    int nItem = 0;                       // sensor address or output number; 0 for other fields
    std::string strField;                // "Sensor 2 depth", "Logger ID"
    std::string strCurrent;              // the first configuration's value, as shown
    std::string strFile;                 // the second's
    // For scripts, where the field is a number: each side's bare number as shown ("1800", "45.0"),
    // empty for a side that holds none ("none", "no dial-in"), and the unit of both ("s", "ms",
    // "V", "baud"; empty for counts, coefficients, addresses and depths).
    std::string strCurrentNumber;
    std::string strFileNumber;
    std::string strUnit;

    bool operator==(const CONFIGDIFFSTRUCT&) const = default;
};

class CConfigDiff {
public:
    // Every difference between current and file, in page order, sensors and outputs in the
    // order the first side lists them.
    // bCharacterAddress: the probe's address is one character (an SDI-12 address), shown as that
    // character rather than its code.
    static std::vector<CONFIGDIFFSTRUCT>
    Compare(const CONFIGFILESTRUCT& current, const CONFIGFILESTRUCT& file, bool bCharacterAddress = false);

    // A probe address as the user knows it: a one-character address as its character when it is a
    // printable one, any other value as its number.
    static std::string AddressText(int nAddress, bool bCharacterAddress);

    // "Configuration, Sensor 2 depth: probe 40.0, file 45.0" (a preview line and a log line).
    static std::string PreviewLine(const CONFIGDIFFSTRUCT& diff);

    // "Sensor 2 depth: wrote 45.0, the probe kept 40.0", for a difference found by comparing what
    // was written (current) with what the probe gave back (file).
    static std::string NotKeptLine(const CONFIGDIFFSTRUCT& diff);

    // What a preview says when there is nothing to change.
    static constexpr const char* NO_DIFFERENCES_TEXT = "No differences: the file holds what the probe holds.";

    // A page's name for a file section.
    static const char* PageName(ESection eSection);
};
