#pragma once

// Checks of a sensor's air and water normalisation counts against the acceptance ranges given at
// start-up ("/normal:", "/span:", "/SFRANGE:"), and the count rules of the configuration page.
//
// A range comes from the entry for the sensor's address, else from the default of its kind
// (moisture or salinity). Only moisture and salinity sensors carry counts, so other kinds have no
// range even when their address has an entry: a temperature sensor sharing an address with a
// moisture sensor must not be judged by the moisture sensor's limits. A bound of 0 means the range
// is not configured: lenient checks then pass, strict checks (the production check) fail.

#include "model/CAcceptanceRanges.h"
#include "model/SENSORINFOSTRUCT.h"
#include "model/SENSORRANGEFLAGSSTRUCT.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What applying the configuration page asks about its range flags.
enum ERangeQuestion {
    RANGE_QUESTION_NONE = 0,
    RANGE_QUESTION_COUNTS, // a row has its air, span or water flag set
    RANGE_QUESTION_SF,     // a row has only its scaled-frequency flag set
};

class CNormalisationCheck {
public:
    static constexpr int COUNT_MAX = 65535;

    // No ranges configured.
    CNormalisationCheck() = default;
    CNormalisationCheck(const CAddressRangeMap<CNormalRanges>& normalRanges,
                        const CAddressRangeMap<CNormalSpan>& normalSpans,
                        const CAddressRangeMap<CSFRange>& sfRanges);

    // The ranges that apply to a sensor, or null when it has none.
    const CNormalRanges* NormalRanges(std::uint8_t byAddress, std::uint8_t bySensorType) const;
    const CNormalSpan* NormalSpan(std::uint8_t byAddress, std::uint8_t bySensorType) const;
    const CSFRange* SFRange(std::uint8_t byAddress, std::uint8_t bySensorType) const;

    // The four checks; true = pass. The configuration page checks leniently (bStrict = false).
    bool AirCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir, int nWater,
                  bool bStrict) const;
    bool WaterCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir, int nWater,
                    bool bStrict) const;
    bool SpanCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir, int nWater,
                   bool bStrict) const;
    // Scaled frequency air / (air - water), in single precision. Water at or above air fails
    // whenever a range is configured.
    bool ScaledFrequencyCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir, int nWater,
                              bool bStrict) const;

    // Flags of a configuration-list row (lenient checks); all 0 for kinds without counts.
    SENSORRANGEFLAGSSTRUCT RowFlags(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir,
                                    int nWater) const;
    SENSORRANGEFLAGSSTRUCT RowFlags(const SENSORINFOSTRUCT& sensor) const;

    // Production completeness: air, water and span must lie inside configured ranges (a missing
    // range fails); the scaled frequency is checked leniently (a missing range passes).
    bool PassesProductionCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir, int nWater) const;

    // Count cell rule: the text read as an integer, clamped to 0..65535.
    static std::uint16_t ClampCount(long long llValue);
    static std::uint16_t CountFromText(std::string_view strText);
    // The count cell text rewritten after an edit ("%i" of the clamped value).
    static std::string CountText(std::string_view strText);

    // Applying the page: a row fails when its water count is not below its air count, unless both
    // are 0 (a sensor that has not been normalised yet).
    static bool IsWaterNotBelowAirOnApply(int nAir, int nWater);

    // After a read or a restore: a moisture or salinity sensor with water at or above air (0 and 0
    // included) means the probe is not normalised.
    static bool IsWaterNotBelowAirAfterRead(std::uint8_t bySensorType, int nAir, int nWater);

    // The question the first flagged row asks when the page is applied; NONE when no row is flagged.
    static ERangeQuestion FirstRangeQuestion(std::span<const SENSORRANGEFLAGSSTRUCT> rowFlags);
    // The question's text, or null for NONE.
    static const char* RangeQuestionText(ERangeQuestion eQuestion);

private:
    CAddressRangeMap<CNormalRanges> m_normalRanges;
    CAddressRangeMap<CNormalSpan> m_normalSpans;
    CAddressRangeMap<CSFRange> m_sfRanges;
};
