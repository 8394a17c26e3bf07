#pragma once

// Draws the cells of an editable list by their kind: the row's background, the grid line at the
// cell's left edge, symbols, texts marked red when they differ from the row's loaded values, the
// tinted count cells with their live raw-count button, and the total check mark.

#include <QColor>
#include <QRect>
#include <QString>

#include "framework/ECellType.h"

class CListBase;
class CSensorListItem;
class QPainter;

class CListCellPainter {
public:
    static constexpr QRgb RGB_CHANGED = qRgb(255, 0, 0);          // changed text
    static constexpr QRgb RGB_LIGHT_YELLOW = qRgb(255, 255, 95);  // out of range, highlight
    static constexpr QRgb RGB_ORANGE = qRgb(220, 160, 60);        // span error
    static constexpr QRgb RGB_LIGHT_VIOLET = qRgb(215, 166, 248); // scaled-frequency error
    static constexpr QRgb RGB_LIVE = qRgb(0, 255, 255);           // live raw reading

    explicit CListCellPainter(const CListBase& list);

    void Draw(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected) const;

    // The fill of a count cell that is not live, or an invalid colour when it has no flag set.
    static QColor CountFill(const CSensorListItem& item, ECellType eType);

private:
    struct CELLCOLOURSSTRUCT {
        QColor background;
        QColor text;       // the row's text colour (selection text on selected rows)
        QColor windowText; // the plain text colour, also on selected rows
    };

    CELLCOLOURSSTRUCT RowColours(bool bSelected) const;
    void DrawText(QPainter& painter, const QRect& textRect, const QString& text, const QColor& colour) const;
    void DrawCount(QPainter& painter, const QRect& rect, int nRow, int nColumn, ECellType eType,
                   bool bSelected, const CELLCOLOURSSTRUCT& colours) const;
    void DrawLiveButton(QPainter& painter, const QRect& button, bool bSunken) const;
    void DrawTotal(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected,
                   const CELLCOLOURSSTRUCT& colours) const;

    const CListBase& m_list;
};
