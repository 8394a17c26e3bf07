#pragma once

// Draws the cells of an editable list by their kind: the row's background, the grid line at the
// cell's left edge, texts, the fillers, marker and highlight cells, and the total check mark, red
// when the list says the cell changed. A list with kinds of its own draws them with a subclass that
// overrides DrawOwnKind and may use the pieces here (texts, symbols, the live button).

#include <QColor>
#include <QRect>
#include <QString>

#include "framework/CListGlyphs.h"
#include "framework/ECellType.h"

class CListBase;
class QPainter;

class CListCellPainter {
public:
    static constexpr QRgb RGB_CHANGED = qRgb(255, 0, 0);          // changed text
    static constexpr QRgb RGB_LIGHT_YELLOW = qRgb(255, 255, 95);  // first flag, highlight
    static constexpr QRgb RGB_ORANGE = qRgb(220, 160, 60);        // second flag
    static constexpr QRgb RGB_LIGHT_VIOLET = qRgb(215, 166, 248); // third flag
    static constexpr QRgb RGB_LIVE = qRgb(0, 255, 255);           // live reading

    explicit CListCellPainter(const CListBase& list);
    virtual ~CListCellPainter() = default;
    CListCellPainter(const CListCellPainter&) = delete;
    CListCellPainter& operator=(const CListCellPainter&) = delete;

    void Draw(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected) const;

protected:
    static constexpr int TEXT_RIGHT = 2;

    struct CELLCOLOURSSTRUCT {
        QColor background;
        QColor text;       // the row's text colour (selection text on selected rows)
        QColor windowText; // the plain text colour, also on selected rows
    };

    // Draws a cell of a kind the list does not know over its background and grid line; plain text
    // here. textRect is the cell less the text margin.
    virtual void DrawOwnKind(QPainter& painter, const QRect& rect, const QRect& textRect, int nRow,
                             int nColumn, ECellType eType, bool bSelected,
                             const CELLCOLOURSSTRUCT& colours) const;

    void DrawText(QPainter& painter, const QRect& textRect, const QString& text, const QColor& colour) const;
    // A 16-pixel symbol at the cell's left, then the text.
    void DrawSymbolAndText(QPainter& painter, const QRect& rect, CListGlyphs::ESymbol eSymbol,
                           const QString& text, const QColor& colour) const;
    void DrawLiveButton(QPainter& painter, const QRect& button, bool bSunken) const;
    const CListBase& List() const { return m_list; }

private:
    CELLCOLOURSSTRUCT RowColours(bool bSelected) const;
    void DrawTotal(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected,
                   const CELLCOLOURSSTRUCT& colours) const;

    const CListBase& m_list;
};
