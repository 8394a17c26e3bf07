#pragma once

// Kind of a cell of an editable list. The kind decides how the cell is drawn and which in-place
// editor, if any, it opens. The list draws the kinds below itself; a list may give the other values
// kinds of its own, which it draws, edits and compares through its hooks. The numbers are kept
// because rows are built from tables of kinds per column.

#include <cstdint>

enum ECellType : std::uint8_t {
    CELL_EMPTY = 0,             // button-face filler, no text, never edited
    CELL_TOTAL = 12,            // check mark; a click toggles "1"/"0"
    CELL_TOTAL_FIXED = 13,      // drawn like CELL_TOTAL, never changes
    CELL_MARKER = 14,           // small line glyph, no grid line at its left edge
    CELL_TEXT = 15,             // plain text
    CELL_TEXT_HIGHLIGHT_1 = 16, // plain text, light yellow while the row's first highlight is set
    CELL_TEXT_HIGHLIGHT_2 = 17, // plain text, light yellow while the row's second highlight is set
};

constexpr bool CellTypeIsTotal(ECellType eType) {
    return eType == CELL_TOTAL || eType == CELL_TOTAL_FIXED;
}
