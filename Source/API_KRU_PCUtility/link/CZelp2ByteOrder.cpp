#include "link/CZelp2ByteOrder.h"

#include "link/Zelp2Bytes.h"
#include "link/Zelp2Commands.h"

#include <cstddef>

namespace {

using namespace zelp2bytes;

void FixField(std::span<std::uint8_t> payload, std::size_t nOffset, std::size_t nWidth) {
    if (!Fits(payload, nOffset, nWidth))
        return;
    if (nWidth == 2)
        FixBe16(payload, nOffset);
    else
        FixBe32(payload, nOffset);
}

void ApplyLayouts(const ZELP2COMMANDSTRUCT& command, std::span<std::uint8_t> payload) {
    for (std::size_t n = 0; n < command.byLayouts; ++n) {
        const ZELP2LAYOUTSTRUCT& layout = command.aLayouts[n];
        const bool bMatches =
            layout.bAtLeast ? payload.size() >= layout.wLength : payload.size() == layout.wLength;
        if (!bMatches)
            continue;
        for (std::size_t i = 0; i < layout.byFields; ++i)
            FixField(payload, layout.aFields[i].byOffset, layout.aFields[i].byWidth);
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
    FixUp(Zelp2Command(nOperation), payload);
}

void CZelp2ByteOrder::FixUp(const ZELP2COMMANDSTRUCT& command, std::span<std::uint8_t> payload) {
    switch (command.eByteOrder) {
    case EZelp2ByteOrder::None:
        return;
    case EZelp2ByteOrder::Layouts:
        ApplyLayouts(command, payload);
        return;
    case EZelp2ByteOrder::Identification:
        FixIdentification(payload);
        return;
    case EZelp2ByteOrder::SensorRecord:
        FixSensorRecord(payload);
        return;
    case EZelp2ByteOrder::RawReadings:
        FixReadings(payload, 2);
        return;
    case EZelp2ByteOrder::CalibratedReadings:
        FixReadings(payload, 4);
        return;
    case EZelp2ByteOrder::TotalMoisture:
        FixTotalMoisture(payload);
        return;
    }
}
