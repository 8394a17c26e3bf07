#pragma once

// Item data of one row of an editable list: the kind of every cell and the two highlight bytes that
// kinds 16 and 17 look at. The lists keep one item per row and delete it with the row; rows without
// an item (spacer and total rows) draw their cells as plain text and never edit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/ECellType.h"

class CListItemBase {
public:
    CListItemBase() = default;
    explicit CListItemBase(std::vector<ECellType> aCellTypes) : m_aCellTypes(std::move(aCellTypes)) {}
    virtual ~CListItemBase() = default;

    CListItemBase(const CListItemBase&) = default;
    CListItemBase& operator=(const CListItemBase&) = default;

    // Columns past the end of the kind array are plain text.
    ECellType CellType(int nColumn) const {
        if (nColumn < 0 || static_cast<std::size_t>(nColumn) >= m_aCellTypes.size())
            return CELL_TEXT;
        return m_aCellTypes[static_cast<std::size_t>(nColumn)];
    }
    void SetCellType(int nColumn, ECellType eType) {
        if (nColumn < 0)
            return;
        if (static_cast<std::size_t>(nColumn) >= m_aCellTypes.size())
            m_aCellTypes.resize(static_cast<std::size_t>(nColumn) + 1, CELL_TEXT);
        m_aCellTypes[static_cast<std::size_t>(nColumn)] = eType;
    }
    const std::vector<ECellType>& CellTypes() const { return m_aCellTypes; }
    void SetCellTypes(std::vector<ECellType> aCellTypes) { m_aCellTypes = std::move(aCellTypes); }

    // Highlight bytes of kinds 16 (index 0) and 17 (index 1).
    std::array<std::uint8_t, 2> m_abyHighlight{0, 0};

protected:
    std::vector<ECellType> m_aCellTypes;
};
