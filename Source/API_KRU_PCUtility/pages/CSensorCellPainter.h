#pragma once

// Draws the sensor kinds of a sensor list's cells: the address with its sensor-kind symbol, depths
// and equations red when they differ from the loaded sensor, and the count cells tinted by their
// range flags with their live raw-count button. The list's own kinds are drawn as in every list.

#include "framework/CListCellPainter.h"

class CSensorListBase;
class CSensorListItem;

class CSensorCellPainter : public CListCellPainter {
public:
    explicit CSensorCellPainter(const CSensorListBase& list);

    // The fill of a count cell that is not live, or an invalid colour when it has no flag set.
    static QColor CountFill(const CSensorListItem& item, ECellType eType);

protected:
    void DrawOwnKind(QPainter& painter, const QRect& rect, const QRect& textRect, int nRow, int nColumn,
                     ECellType eType, bool bSelected, const CELLCOLOURSSTRUCT& colours) const override;

private:
    void DrawCount(QPainter& painter, const QRect& rect, int nRow, int nColumn, ECellType eType,
                   bool bSelected, const CELLCOLOURSSTRUCT& colours) const;

    const CSensorListBase& m_list;
};
