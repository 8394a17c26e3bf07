#include "link/CZelp2ByteOrder.h"

#include "link/EZelp2Operation.h"
#include "link/Zelp2Bytes.h"

#include <array>
#include <cstddef>

namespace {

using namespace zelp2bytes;
using enum EZelp2Operation;

enum class ELengthRule : std::uint8_t {
    Exactly, // convert only answers of exactly this length
    AtLeast, // convert answers of this length or longer
};

struct FIELDSTRUCT {
    std::uint8_t byOffset;
    std::uint8_t byWidth; // 2 or 4
};

struct FIXEDRULESTRUCT {
    EZelp2Operation eOperation;
    ELengthRule eRule;
    std::size_t nLength;
    std::array<FIELDSTRUCT, 5> aFields;
    std::size_t nFields;
};

// Answers with fixed layouts. Operation 67 appears twice: its two input groups answer with 12 and
// 10 bytes and carry their 32-bit values at different offsets.
constexpr std::array<FIXEDRULESTRUCT, 15> FIXED_RULES = {{
    {GetRawReading, ELengthRule::Exactly, 2, {{{0, 2}}}, 1},
    {GetCalibratedReading, ELengthRule::Exactly, 4, {{{0, 4}}}, 1},
    {GetClock, ELengthRule::AtLeast, 7, {{{0, 2}}}, 1},
    {GetSamplingInterval, ELengthRule::Exactly, 4, {{{0, 4}}}, 1},
    {GetOutputConfig, ELengthRule::AtLeast, 24, {{{4, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 4}}}, 5},
    {GetModbusSettings, ELengthRule::AtLeast, 9, {{{5, 4}}}, 1}, // the turn-around word stays big-endian
    {GetServerResponse, ELengthRule::AtLeast, 2, {{{0, 2}}}, 1},
    {GetConnectionTimeout, ELengthRule::Exactly, 4, {{{0, 4}}}, 1},
    {GetResponseTimeout, ELengthRule::Exactly, 4, {{{0, 4}}}, 1},
    {GetSampleCount, ELengthRule::Exactly, 2, {{{0, 2}}}, 1},
    {GetSampleOrigin, ELengthRule::AtLeast, 7, {{{0, 2}}}, 1},
    {GetVoltageSettings, ELengthRule::Exactly, 12, {{{0, 4}, {4, 4}, {8, 4}}}, 3},
    {GetDialInUptime, ELengthRule::Exactly, 4, {{{0, 4}}}, 1},
    {GetExtSensorSettings, ELengthRule::Exactly, 12, {{{2, 4}, {8, 4}}}, 2},
    {GetExtSensorSettings, ELengthRule::Exactly, 10, {{{1, 4}, {6, 4}}}, 2},
}};

void FixField(std::span<std::uint8_t> payload, std::size_t nOffset, std::size_t nWidth) {
    if (!Fits(payload, nOffset, nWidth))
        return;
    if (nWidth == 2)
        FixBe16(payload, nOffset);
    else
        FixBe32(payload, nOffset);
}

void ApplyFixedRules(int nOperation, std::span<std::uint8_t> payload) {
    for (const FIXEDRULESTRUCT& rule : FIXED_RULES) {
        if (Zelp2OperationNumber(rule.eOperation) != nOperation)
            continue;
        const bool bMatches = rule.eRule == ELengthRule::Exactly ? payload.size() == rule.nLength
                                                                 : payload.size() >= rule.nLength;
        if (!bMatches)
            continue;
        for (std::size_t i = 0; i < rule.nFields; ++i)
            FixField(payload, rule.aFields[i].byOffset, rule.aFields[i].byWidth);
        return;
    }
}

// Identification: the probe address follows the closing quote of the type text.
void FixIdentification(std::span<std::uint8_t> payload) {
    for (std::size_t i = 2; i < payload.size(); ++i) {
        if (payload[i] == '"') {
            FixField(payload, i + 1, 2);
            return;
        }
    }
}

// Sensor record: depth, the two counts of moisture and salinity sensors, and the coefficients.
void FixSensorRecord(std::span<std::uint8_t> payload) {
    constexpr std::size_t KIND = 2;
    constexpr std::size_t RECORD_LENGTH = 1;
    constexpr std::size_t DEPTH = 5;
    if (payload.size() < 21)
        return;
    const std::uint8_t byKind = payload[KIND];
    if (byKind == 1 || byKind == 2) {
        if (payload.size() != 25 && payload.size() != 29)
            return;
        FixField(payload, DEPTH, 4);
        FixField(payload, 9, 2);
        FixField(payload, 11, 2);
        for (std::size_t nOffset = 13; nOffset + 4 <= payload.size(); nOffset += 4)
            FixField(payload, nOffset, 4);
        // The probe announces a record with D as 24 bytes; callers know it as 28.
        if (payload.size() == 29)
            payload[RECORD_LENGTH] = static_cast<std::uint8_t>(payload[RECORD_LENGTH] + 4);
        return;
    }
    // Other kinds: depth and A, B, C. A fourth float is not part of their record.
    FixField(payload, DEPTH, 4);
    for (std::size_t nOffset = 9; nOffset < 21; nOffset += 4)
        FixField(payload, nOffset, 4);
}

// Readings: measurement number, count n, n indexes, then one value per listed sensor, or as many as
// fill the answer when none are listed. An answer too short for its listed values is left alone.
void FixReadings(std::span<std::uint8_t> payload, std::size_t nWidth) {
    if (payload.size() < 2)
        return;
    const std::size_t nListed = payload[1];
    std::size_t nValues = 0;
    std::size_t nFirst = 2;
    if (nListed == 0) {
        nValues = (payload.size() - 2) / nWidth;
    } else {
        nFirst = 2 + nListed;
        nValues = nListed;
        if (nFirst + nValues * nWidth > payload.size())
            return;
    }
    for (std::size_t i = 0; i < nValues; ++i)
        FixField(payload, nFirst + i * nWidth, nWidth);
}

// Total moisture value: measurement number, count n, n indexes, one float.
void FixTotalMoisture(std::span<std::uint8_t> payload) {
    if (payload.size() < 2)
        return;
    FixField(payload, 2 + static_cast<std::size_t>(payload[1]), 4);
}

} // namespace

void CZelp2ByteOrder::FixUp(int nOperation, std::span<std::uint8_t> payload) {
    switch (static_cast<EZelp2Operation>(nOperation)) {
    case GetProbeType:
        FixIdentification(payload);
        return;
    case GetSensorConfig:
        FixSensorRecord(payload);
        return;
    case GetRawReadings:
        FixReadings(payload, 2);
        return;
    case GetCalibratedReadings:
        FixReadings(payload, 4);
        return;
    case GetTotalMoisture:
        FixTotalMoisture(payload);
        return;
    default:
        ApplyFixedRules(nOperation, payload);
        return;
    }
}
