#pragma once

// The cell kinds of the sensor lists, beside the list's own kinds. The numbers are kept because
// rows are built from tables of kinds per sensor kind and column.

#include <cstdint>

#include "framework/ECellType.h"

// Address cells: a sensor-kind symbol, then the address.
inline constexpr ECellType CELL_ADDRESS_MOISTURE = static_cast<ECellType>(1);      // drop
inline constexpr ECellType CELL_ADDRESS_TEMPERATURE_2 = static_cast<ECellType>(2); // thermometer
inline constexpr ECellType CELL_ADDRESS_SALINITY = static_cast<ECellType>(3);      // hourglass
inline constexpr ECellType CELL_ADDRESS_TEMPERATURE = static_cast<ECellType>(4);   // thermometer
inline constexpr ECellType CELL_ADDRESS_HUMIDITY = static_cast<ECellType>(5);      // rain drops
inline constexpr ECellType CELL_ADDRESS_SIXTH = static_cast<ECellType>(6);         // two arrowheads
inline constexpr ECellType CELL_ADDRESS_UNKNOWN = static_cast<ECellType>(7);       // question mark
// Spin float editor; red when it differs from the loaded depth.
inline constexpr ECellType CELL_DEPTH = static_cast<ECellType>(8);
// Spin integer editor and live raw-count button.
inline constexpr ECellType CELL_AIR_COUNT = static_cast<ECellType>(9);
inline constexpr ECellType CELL_WATER_COUNT = static_cast<ECellType>(10);
// "A; B; C[; D]" in a text editor.
inline constexpr ECellType CELL_EQUATION = static_cast<ECellType>(11);
// "A; C" in a text editor.
inline constexpr ECellType CELL_EQUATION_TWO_NUMBER = static_cast<ECellType>(18);

// Address cells carry a 16-pixel sensor-kind symbol before their text.
constexpr bool CellTypeIsAddress(ECellType eType) {
    return eType >= CELL_ADDRESS_MOISTURE && eType <= CELL_ADDRESS_UNKNOWN;
}

// Count cells carry the live raw-count button in their right 16 pixels.
constexpr bool CellTypeIsCount(ECellType eType) {
    return eType == CELL_AIR_COUNT || eType == CELL_WATER_COUNT;
}

constexpr bool CellTypeIsEquation(ECellType eType) {
    return eType == CELL_EQUATION || eType == CELL_EQUATION_TWO_NUMBER;
}

// The address cell kind that shows a sensor kind's symbol.
constexpr ECellType AddressCellType(std::uint8_t bySensorType) {
    switch (bySensorType) {
    case 1:
        return CELL_ADDRESS_MOISTURE;
    case 2:
        return CELL_ADDRESS_SALINITY;
    case 3:
        return CELL_ADDRESS_TEMPERATURE_2;
    case 4:
        return CELL_ADDRESS_TEMPERATURE;
    case 5:
        return CELL_ADDRESS_HUMIDITY;
    case 6:
        return CELL_ADDRESS_SIXTH;
    default:
        return CELL_ADDRESS_UNKNOWN;
    }
}
