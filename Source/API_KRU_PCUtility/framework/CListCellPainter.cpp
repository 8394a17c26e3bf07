/*
 * Draws the cells of a CListBase on behalf of the list: Draw fills the row's background, draws the
 * left grid line and then picks a drawing by the cell's type. Unknown kinds go to DrawOwnKind,
 * which here only draws the text. The list is read for its palette, font, texts, items and loaded
 * states but never changed. Colours come from RowColours, which chooses the palette group from the
 * list's enabled and active state.
 */
#include "framework/CListCellPainter.h"

#include <QPainter>
#include <qdrawutil.h>

#include "framework/CListBase.h"

namespace {
constexpr int SYMBOL_LEFT = 2; // the symbol keeps clear of the grid line
constexpr int SYMBOL_GAP = 4;  // between the symbol and the text
} // namespace

CListCellPainter::CListCellPainter(const CListBase& list) : m_list(list) {}

CListCellPainter::CELLCOLOURSSTRUCT CListCellPainter::RowColours(bool bSelected) const {
    const QPalette& palette = m_list.palette();
    // Disabled wins over active or inactive, so a disabled list in the active window still uses
    // the Disabled group.
    const QPalette::ColorGroup eGroup = !m_list.isEnabled()       ? QPalette::Disabled
                                        : m_list.isActiveWindow() ? QPalette::Active
                                                                  : QPalette::Inactive;
    CELLCOLOURSSTRUCT colours;
    // Kept apart from text so highlight cells can draw the normal text colour on their yellow fill
    // even when the row is selected.
    colours.windowText = palette.color(eGroup, QPalette::Text);
    if (bSelected) {
        colours.background = palette.color(eGroup, QPalette::Highlight);
        colours.text = palette.color(eGroup, QPalette::HighlightedText);
    } else if (!m_list.isEnabled()) {
        colours.background = palette.color(eGroup, QPalette::Button);
        colours.text = palette.color(eGroup, QPalette::Text);
    } else {
        colours.background = palette.color(eGroup, QPalette::Base);
        colours.text = colours.windowText;
    }
    return colours;
}

void CListCellPainter::Draw(QPainter& painter, const QRect& rect, int nRow, int nColumn,
                            bool bSelected) const {
    const ECellType eType = m_list.CellType(nRow, nColumn);
    const CELLCOLOURSSTRUCT colours = RowColours(bSelected);
    painter.fillRect(rect, colours.background);

    // Marker cells are drawn without the left grid line.
    if (eType != CELL_MARKER) {
        painter.setPen(m_list.palette().color(QPalette::Text));
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }

    const QString text = m_list.ItemText(nRow, nColumn);
    const QRect textRect = rect.adjusted(m_list.TextMargin(), 0, -TEXT_RIGHT, 0);
    switch (eType) {
    case CELL_EMPTY:
        // Inset by one pixel to keep the grid line; a selected empty cell keeps the selection
        // colour.
        if (!bSelected)
            painter.fillRect(rect.adjusted(1, 1, -1, -1), m_list.palette().color(QPalette::Button));
        break;
    case CELL_TOTAL:
    case CELL_TOTAL_FIXED:
        DrawTotal(painter, rect, nRow, nColumn, bSelected, colours);
        break;
    case CELL_MARKER:
        CListGlyphs::DrawMarker(painter, rect, colours.text);
        break;
    case CELL_TEXT_HIGHLIGHT_1:
    case CELL_TEXT_HIGHLIGHT_2: {
        const CListItemBase* pItem = m_list.Item(nRow);
        const std::size_t nIndex = eType == CELL_TEXT_HIGHLIGHT_1 ? 0 : 1;
        // Index 0 belongs to the first highlight kind and index 1 to the second; a null item or a
        // zero flag draws the cell as plain text.
        if (pItem && pItem->m_abyHighlight[nIndex] != 0) {
            painter.fillRect(rect.adjusted(1, 0, 0, 0), QColor(RGB_LIGHT_YELLOW));
            DrawText(painter, textRect, text, colours.windowText);
        } else {
            DrawText(painter, textRect, text, colours.text);
        }
        break;
    }
    case CELL_TEXT:
        DrawText(painter, textRect, text, colours.text);
        break;
    default:
        // Any type not listed above, including subclass kinds, lands here.
        DrawOwnKind(painter, rect, textRect, nRow, nColumn, eType, bSelected, colours);
        break;
    }
}

void CListCellPainter::DrawOwnKind(QPainter& painter, const QRect& rect, const QRect& textRect, int nRow,
                                   int nColumn, ECellType eType, bool bSelected,
                                   const CELLCOLOURSSTRUCT& colours) const {
    // Every parameter but the text rectangle and the row and column is unused in this default.
    static_cast<void>(rect);
    static_cast<void>(eType);
    static_cast<void>(bSelected);
    DrawText(painter, textRect, m_list.ItemText(nRow, nColumn), colours.text);
}

void CListCellPainter::DrawSymbolAndText(QPainter& painter, const QRect& rect, CListGlyphs::ESymbol eSymbol,
                                         const QString& text, const QColor& colour) const {
    const int nSize = CListGlyphs::SYMBOL_SIZE;
    // The square is centred vertically and starts SYMBOL_LEFT in; the text then starts after the
    // square and SYMBOL_GAP.
    const QRect square(rect.left() + SYMBOL_LEFT, rect.top() + (rect.height() - nSize) / 2, nSize, nSize);
    CListGlyphs::DrawSymbol(painter, square, eSymbol);
    DrawText(painter, rect.adjusted(SYMBOL_LEFT + nSize + SYMBOL_GAP, 0, -TEXT_RIGHT, 0), text, colour);
}

void CListCellPainter::DrawText(QPainter& painter, const QRect& textRect, const QString& text,
                                const QColor& colour) const {
    if (text.isEmpty() || textRect.width() <= 0)
        return;
    painter.setPen(colour);
    painter.setFont(m_list.font());
    // A text that does not fit ends in an ellipsis, so a cut number never passes for a whole one.
    const QString shown = m_list.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void CListCellPainter::DrawLiveButton(QPainter& painter, const QRect& button, bool bSunken) const {
    const QPalette& palette = m_list.palette();
    const QBrush face = palette.brush(QPalette::Button);
    qDrawWinPanel(&painter, button, palette, bSunken, &face);
    // A sunken button moves its glyph one pixel right and down, so it reads as pressed.
    const int nShift = bSunken ? 1 : 0;
    const QPoint glyph(button.left() + (button.width() - CListGlyphs::LIVE_GLYPH_WIDTH) / 2 + nShift,
                       button.top() + (button.height() - CListGlyphs::LIVE_GLYPH_HEIGHT) / 2 + nShift);
    CListGlyphs::DrawLiveGlyph(painter, glyph, palette.color(QPalette::ButtonText));
}

void CListCellPainter::DrawTotal(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected,
                                 const CELLCOLOURSSTRUCT& colours) const {
    const QString text = m_list.ItemText(nRow, nColumn);
    const bool bBaseline = m_list.CellLoadedChecked(nRow, nColumn);
    // Selected rows keep the selection text colour, so the changed colour only shows on unselected
    // rows.
    const QColor colour =
        !bSelected && m_list.CellTextChanged(nRow, nColumn) ? QColor(RGB_CHANGED) : colours.text;
    const QPoint centre = rect.center();
    // Text "1" draws a check mark; any other text draws a cross only when the cell was checked
    // when loaded, marking a removed check; otherwise the cell stays blank.
    if (text == QLatin1String("1"))
        CListGlyphs::DrawCheckMark(painter, centre, colour);
    else if (bBaseline)
        CListGlyphs::DrawCross(painter, centre, colour);
}
