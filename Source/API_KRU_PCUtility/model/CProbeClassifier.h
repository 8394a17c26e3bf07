#pragma once

// Classifies a probe by its type text through the name-mapping file: display name, interface class,
// output kind and range, VOR flag.

#include "model/CMapParser.h"
#include "model/CMapRecord.h"
#include "model/PROBECLASSSTRUCT.h"

#include <cstdint>
#include <string>

inline constexpr std::size_t IDENTIFICATION_MAX = 511;

class CProbeClassifier {
public:
    // Loads the file, finds the type text held in strIdentification and applies the record found.
    // nLoadResult receives the EMapLoad result. The identification is replaced by the display name
    // on a match and kept otherwise. True only for an analog-output probe, whose outputs page the
    // caller then creates.
    static bool Classify(const std::string& strMapPath, std::string& strIdentification,
                         PROBECLASSSTRUCT& probeClass, int& nLoadResult);

    // The same with a file already loaded.
    static bool Classify(CMapParser& parser, std::string& strIdentification, PROBECLASSSTRUCT& probeClass);

    // Applies a matched record: display name, interface code and, for analog probes, range and text.
    static void Apply(const CMapRecord& record, const std::string& strDisplayName,
                      std::string& strIdentification, PROBECLASSSTRUCT& probeClass);

    // Sets class, interface name, output kind and VOR flag from an interface code; an empty code or
    // one without a known letter leaves the probe unclassified.
    static void ApplyInterfaceCode(const std::string& strCode, PROBECLASSSTRUCT& probeClass);

    // Reads "low,high" with the record's tokens; false when the range is missing or unusable.
    static bool ParseOutputRange(const std::string& strRange, const CMapRecord& record,
                                 OUTPUTRANGESTRUCT& range);

    // Range used when the file gives none or an unusable one.
    static OUTPUTRANGESTRUCT DefaultOutputRange(std::uint32_t dwOutputType);
};
