#pragma once

// Item data of one sensor row: the sensor's values as last loaded or written (the baseline the
// row's cells are compared with), the kinds of its cells, the four range flags of its counts, and
// the row's editing state.

#include <cstdint>
#include <vector>

#include "framework/CListItemBase.h"
#include "model/SENSORINFOSTRUCT.h"
#include "model/SENSORRANGEFLAGSSTRUCT.h"
#include "pages/ESensorCellType.h"

class CSensorListItem : public CListItemBase {
public:
    CSensorListItem() = default;
    CSensorListItem(const SENSORINFOSTRUCT& sensor, std::vector<ECellType> aCellTypes)
        : CListItemBase(std::move(aCellTypes)), m_sensor(sensor) {}

    // The live flag that belongs to a count cell: air for kind 9, water for kind 10.
    bool IsLive(ECellType eType) const {
        if (eType == CELL_AIR_COUNT)
            return m_byAirLive != 0;
        if (eType == CELL_WATER_COUNT)
            return m_byWaterLive != 0;
        return false;
    }
    void SetLive(ECellType eType, bool bLive) {
        if (eType == CELL_AIR_COUNT)
            m_byAirLive = bLive ? 1 : 0;
        else if (eType == CELL_WATER_COUNT)
            m_byWaterLive = bLive ? 1 : 0;
    }
    bool AnyLive() const { return m_byAirLive != 0 || m_byWaterLive != 0; }

    // The baseline count a count cell is compared with.
    int BaselineCount(ECellType eType) const {
        return eType == CELL_WATER_COUNT ? static_cast<int>(m_sensor.wWaterCount)
                                         : static_cast<int>(m_sensor.wAirCount);
    }

    // The range flag of a count cell's own column: air out of range for kind 9, water for kind 10.
    bool CountRangeFlag(ECellType eType) const {
        if (eType == CELL_AIR_COUNT)
            return m_rangeFlags.byAirOutOfRange != 0;
        if (eType == CELL_WATER_COUNT)
            return m_rangeFlags.byWaterOutOfRange != 0;
        return false;
    }

    SENSORINFOSTRUCT m_sensor;
    SENSORRANGEFLAGSSTRUCT m_rangeFlags;
    std::uint8_t m_byDepthEditable = 1; // an SDI-12 probe that did not report its depth clears it
    std::uint8_t m_byRowChanged = 0;    // result of the last change check
    std::uint8_t m_byAirLive = 0;
    std::uint8_t m_byWaterLive = 0;
};
