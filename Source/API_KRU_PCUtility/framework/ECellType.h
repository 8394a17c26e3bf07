#pragma once

// Kind of a cell of the editable sensor lists. The kind decides how the cell is drawn (symbol,
// colours, check mark) and which in-place editor, if any, it opens. The numbers are kept because
// rows are built from tables of kinds per sensor kind and column.

#include <cstdint>

enum ECellType : std::uint8_t {
    CELL_EMPTY = 0,                 // button-face filler, no text, never edited
    CELL_ADDRESS_MOISTURE = 1,      // drop symbol, then the address
    CELL_ADDRESS_TEMPERATURE_2 = 2, // thermometer symbol (second temperature kind)
    CELL_ADDRESS_SALINITY = 3,      // hourglass symbol
    CELL_ADDRESS_TEMPERATURE = 4,   // thermometer symbol
    CELL_ADDRESS_HUMIDITY = 5,      // rain-drops symbol
    CELL_ADDRESS_SIXTH = 6,         // two-arrowheads symbol
    CELL_ADDRESS_UNKNOWN = 7,       // question-mark symbol
    CELL_DEPTH = 8,                 // spin float editor; red when it differs from the loaded depth
    CELL_AIR_COUNT = 9,             // spin integer editor and live raw-count button
    CELL_WATER_COUNT = 10,          // spin integer editor and live raw-count button
    CELL_EQUATION = 11,             // "A; B; C[; D]" in a text editor
    CELL_TOTAL = 12,                // check mark; a click toggles "1"/"0"
    CELL_TOTAL_FIXED = 13,          // drawn like CELL_TOTAL, never changes
    CELL_MARKER = 14,               // small line glyph, no grid line at its left edge
    CELL_TEXT = 15,                 // plain text
    CELL_TEXT_HIGHLIGHT_1 = 16,     // plain text, light yellow while the row's first highlight is set
    CELL_TEXT_HIGHLIGHT_2 = 17,     // plain text, light yellow while the row's second highlight is set
    CELL_EQUATION_TWO_NUMBER = 18,  // "A; C" in a text editor
};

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

constexpr bool CellTypeIsTotal(ECellType eType) {
    return eType == CELL_TOTAL || eType == CELL_TOTAL_FIXED;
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
