/*
 * Judges a sensor's air and water counts against per-address acceptance ranges and turns the
 * results into row flags, a production verdict and the question asked when the configuration page
 * is applied. The three range maps are copied into the object at construction, and every lookup
 * goes through RangeFor, which gives kinds without counts no range. All four checks treat a bound
 * of 0 as unconfigured; RowFlags runs them leniently, while PassesProductionCheck runs three of
 * them strictly. The static helpers clamp and rewrite count text and apply the two water-below-air
 * rules.
 */
#include "model/CNormalisationCheck.h"

#include "model/NormalisationMessages.h"
#include "model/SensorKind.h"
#include "util/CNumberText.h"

namespace {

// Lenient checks pass an unconfigured range, strict ones fail it.
bool WithinBounds(int nLow, int nHigh, long long llValue, bool bStrict) {
    // Either bound at 0 counts as unconfigured, so a range 0..500 is too: a value of 9999 passes a
    // lenient check and fails a strict one.
    if (nLow == 0 || nHigh == 0)
        return !bStrict;
    return nLow <= llValue && llValue <= nHigh;
}

template <typename T>
const T* RangeFor(const CAddressRangeMap<T>& map, std::uint8_t byAddress, std::uint8_t bySensorType) {
    // Null here makes every check pass, strict or not, since each caller treats a missing range as
    // a pass.
    if (!SensorKindHasCounts(bySensorType))
        return nullptr;
    return map.Lookup(byAddress, bySensorType);
}

} // namespace

CNormalisationCheck::CNormalisationCheck(const CAddressRangeMap<CNormalRanges>& normalRanges,
                                         const CAddressRangeMap<CNormalSpan>& normalSpans,
                                         const CAddressRangeMap<CSFRange>& sfRanges)
    : m_normalRanges(normalRanges), m_normalSpans(normalSpans), m_sfRanges(sfRanges) {}

const CNormalRanges* CNormalisationCheck::NormalRanges(std::uint8_t byAddress,
                                                       std::uint8_t bySensorType) const {
    return RangeFor(m_normalRanges, byAddress, bySensorType);
}

const CNormalSpan* CNormalisationCheck::NormalSpan(std::uint8_t byAddress, std::uint8_t bySensorType) const {
    return RangeFor(m_normalSpans, byAddress, bySensorType);
}

const CSFRange* CNormalisationCheck::SFRange(std::uint8_t byAddress, std::uint8_t bySensorType) const {
    return RangeFor(m_sfRanges, byAddress, bySensorType);
}

// All four checks take the same arguments; this one reads only nAir.
bool CNormalisationCheck::AirCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir,
                                   int /*nWater*/, bool bStrict) const {
    const CNormalRanges* pRanges = NormalRanges(byAddress, bySensorType);
    // Strict mode fails only a range that exists with a 0 bound; no range at all still passes.
    return pRanges == nullptr || WithinBounds(pRanges->nAirLow, pRanges->nAirHigh, nAir, bStrict);
}

bool CNormalisationCheck::WaterCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int /*nAir*/,
                                     int nWater, bool bStrict) const {
    const CNormalRanges* pRanges = NormalRanges(byAddress, bySensorType);
    return pRanges == nullptr || WithinBounds(pRanges->nWaterLow, pRanges->nWaterHigh, nWater, bStrict);
}

bool CNormalisationCheck::SpanCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir, int nWater,
                                    bool bStrict) const {
    const CNormalSpan* pSpan = NormalSpan(byAddress, bySensorType);
    // Span is air minus water, worked in long long: air 30000 and water 12000 give 18000, checked
    // against the span bounds.
    return pSpan == nullptr ||
           WithinBounds(pSpan->nLow, pSpan->nHigh, static_cast<long long>(nAir) - nWater, bStrict);
}

bool CNormalisationCheck::ScaledFrequencyCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir,
                                               int nWater, bool bStrict) const {
    const CSFRange* pRange = SFRange(byAddress, bySensorType);
    if (pRange == nullptr)
        return true;
    // Bounds are compared exactly with 0.0f, the float form of the unconfigured rule.
    if (pRange->fLow == 0.0f || pRange->fHigh == 0.0f)
        return !bStrict;
    // Checked before dividing, so water equal to air never divides by zero; once a range is
    // configured this fails even in lenient mode.
    if (nWater >= nAir)
        return false;
    // Air 30000 and water 12000 give 30000 / 18000, about 1.667.
    const float fScaled =
        static_cast<float>(nAir) / static_cast<float>(static_cast<long long>(nAir) - nWater);
    return pRange->fLow <= fScaled && fScaled <= pRange->fHigh;
}

SENSORRANGEFLAGSSTRUCT CNormalisationCheck::RowFlags(std::uint8_t byAddress, std::uint8_t bySensorType,
                                                     int nAir, int nWater) const {
    SENSORRANGEFLAGSSTRUCT flags;
    if (!SensorKindHasCounts(bySensorType))
        return flags;
    // Each flag is 1 when its check fails, 0 when it passes.
    flags.byAirOutOfRange = AirCheck(byAddress, bySensorType, nAir, nWater, false) ? 0 : 1;
    flags.bySpanError = SpanCheck(byAddress, bySensorType, nAir, nWater, false) ? 0 : 1;
    flags.byWaterOutOfRange = WaterCheck(byAddress, bySensorType, nAir, nWater, false) ? 0 : 1;
    flags.bySFError = ScaledFrequencyCheck(byAddress, bySensorType, nAir, nWater, false) ? 0 : 1;
    return flags;
}

SENSORRANGEFLAGSSTRUCT CNormalisationCheck::RowFlags(const SENSORINFOSTRUCT& sensor) const {
    return RowFlags(sensor.byAddress, sensor.bySensorType, sensor.wAirCount, sensor.wWaterCount);
}

bool CNormalisationCheck::PassesProductionCheck(std::uint8_t byAddress, std::uint8_t bySensorType, int nAir,
                                                int nWater) const {
    // Stops at the first failure; the scaled-frequency check alone stays lenient.
    return AirCheck(byAddress, bySensorType, nAir, nWater, true) &&
           WaterCheck(byAddress, bySensorType, nAir, nWater, true) &&
           SpanCheck(byAddress, bySensorType, nAir, nWater, true) &&
           ScaledFrequencyCheck(byAddress, bySensorType, nAir, nWater, false);
}

std::uint16_t CNormalisationCheck::ClampCount(long long llValue) {
    // For example, -5 becomes 0 and 70000 becomes 65535.
    if (llValue < 0)
        return 0;
    if (llValue > COUNT_MAX)
        return COUNT_MAX;
    return static_cast<std::uint16_t>(llValue);
}

std::uint16_t CNormalisationCheck::CountFromText(std::string_view strText) {
    long long llValue = 0;
    CNumberText::ScanInteger(strText, llValue); // no number reads as 0
    return ClampCount(llValue);
}

std::string CNormalisationCheck::CountText(std::string_view strText) {
    return CNumberText::FormatInt(CountFromText(strText));
}

bool CNormalisationCheck::IsWaterNotBelowAirOnApply(int nAir, int nWater) {
    // Air 0 and water 0 pass here, yet IsWaterNotBelowAirAfterRead reports the same pair as not
    // normalised.
    return nWater >= nAir && !(nAir == 0 && nWater == 0);
}

bool CNormalisationCheck::IsWaterNotBelowAirAfterRead(std::uint8_t bySensorType, int nAir, int nWater) {
    return SensorKindHasCounts(bySensorType) && nWater >= nAir;
}

ERangeQuestion CNormalisationCheck::FirstRangeQuestion(std::span<const SENSORRANGEFLAGSSTRUCT> rowFlags) {
    for (const SENSORRANGEFLAGSSTRUCT& flags : rowFlags) {
        // The first flagged row decides and later rows are not looked at; a row with both a count
        // flag and the SF flag asks about counts. Rows [SF only, air] give RANGE_QUESTION_SF.
        if (flags.AnyCountFlag())
            return RANGE_QUESTION_COUNTS;
        if (flags.bySFError != 0)
            return RANGE_QUESTION_SF;
    }
    return RANGE_QUESTION_NONE;
}

const char* CNormalisationCheck::RangeQuestionText(ERangeQuestion eQuestion) {
    switch (eQuestion) {
    case RANGE_QUESTION_COUNTS:
        return MSG_COUNTS_OUT_OF_RANGE;
    case RANGE_QUESTION_SF:
        return MSG_SF_RANGE_ERROR;
    case RANGE_QUESTION_NONE:
        // NONE, and any value outside the enum, falls through to null.
        break;
    }
    return nullptr;
}
