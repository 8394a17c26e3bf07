/*
 * Draws the cells of a sensor list whose kinds belong to sensors and hands every other kind to the
 * general list painter. DrawOwnKind picks by cell type: address cells get a symbol from SymbolOf
 * before their text, depth and equation cells turn red when the list reports their text changed,
 * and count cells go to DrawCount. DrawCount reads the row's sensor item for the live tint, the
 * range-flag fill from CountFill and the live button, all read from the list the painter was built
 * on.
 */
#include "pages/CSensorCellPainter.h"

#include <QPainter>

#include "controller/CProbeDriver.h"
#include "pages/CSensorListBase.h"
#include "pages/CSensorListItem.h"
#include "pages/ESensorCellType.h"

namespace {
// Each address cell type maps to its sensor symbol; any other type gets the question mark.
CListGlyphs::ESymbol SymbolOf(ECellType eType) {
    if (eType == CELL_ADDRESS_MOISTURE)
        return CListGlyphs::SYMBOL_DROP;
    if (eType == CELL_ADDRESS_TEMPERATURE_2 || eType == CELL_ADDRESS_TEMPERATURE)
        return CListGlyphs::SYMBOL_THERMOMETER;
    if (eType == CELL_ADDRESS_SALINITY)
        return CListGlyphs::SYMBOL_HOURGLASS;
    if (eType == CELL_ADDRESS_HUMIDITY)
        return CListGlyphs::SYMBOL_RAIN_DROPS;
    if (eType == CELL_ADDRESS_SIXTH)
        return CListGlyphs::SYMBOL_ARROWHEADS;
    return CListGlyphs::SYMBOL_QUESTION_MARK;
}
} // namespace

// The list is held by reference, so a painter is only usable while its list lives; the list builds
// one per cell it draws.
CSensorCellPainter::CSensorCellPainter(const CSensorListBase& list) : CListCellPainter(list), m_list(list) {}

void CSensorCellPainter::DrawOwnKind(QPainter& painter, const QRect& rect, const QRect& textRect, int nRow,
                                     int nColumn, ECellType eType, bool bSelected,
                                     const CELLCOLOURSSTRUCT& colours) const {
    const QString text = m_list.ItemText(nRow, nColumn);
    if (CellTypeIsAddress(eType)) {
        DrawSymbolAndText(painter, rect, SymbolOf(eType), text, colours.text);
    } else if (eType == CELL_DEPTH || CellTypeIsEquation(eType)) {
        // The changed red is skipped on a selected row, so the selection colours stay.
        DrawText(painter, textRect, text,
                 !bSelected && m_list.CellTextChanged(nRow, nColumn) ? QColor(RGB_CHANGED) : colours.text);
    } else if (CellTypeIsCount(eType)) {
        DrawCount(painter, rect, nRow, nColumn, eType, bSelected, colours);
    } else {
        CListCellPainter::DrawOwnKind(painter, rect, textRect, nRow, nColumn, eType, bSelected, colours);
    }
}

// Precedence is the cell's own range flag, then a span error, then an SF error; a row with span
// and SF errors but no flag for this cell gets orange. The default QColor is invalid, which
// DrawCount tests.
QColor CSensorCellPainter::CountFill(const CSensorListItem& item, ECellType eType) {
    if (item.CountRangeFlag(eType))
        return QColor(RGB_LIGHT_YELLOW);
    if (item.m_rangeFlags.bySpanError != 0)
        return QColor(RGB_ORANGE);
    if (item.m_rangeFlags.bySFError != 0)
        return QColor(RGB_LIGHT_VIOLET);
    return {};
}

void CSensorCellPainter::DrawCount(QPainter& painter, const QRect& rect, int nRow, int nColumn,
                                   ECellType eType, bool bSelected, const CELLCOLOURSSTRUCT& colours) const {
    const CSensorListItem* pItem = m_list.SensorItem(nRow);
    // The button appears only on rows with a sensor item while the driver reads raw counts; its
    // width is taken off the text's right side so the text never runs under it.
    const bool bButton = pItem && m_list.Driver().ReadsRawCounts();
    const QRect textRect = rect.adjusted(
        m_list.TextMargin(), 0, -(bButton ? CListBase::LIVE_BUTTON_WIDTH + TEXT_RIGHT : TEXT_RIGHT), 0);
    const QString text = m_list.ItemText(nRow, nColumn);
    // Rows without a sensor item get plain text, with no tint and no button.
    if (!pItem) {
        DrawText(painter, textRect, text, colours.text);
        return;
    }

    const bool bLive = pItem->IsLive(eType);
    const bool bChanged = m_list.CountTextChanged(nRow, nColumn);
    QColor textColour = colours.text;
    // Live wins over every range flag: a live cell shows the live colour even when flagged.
    if (bLive) {
        // The fill leaves the cell's leftmost pixel column unpainted.
        painter.fillRect(rect.adjusted(1, 0, 0, 0), QColor(RGB_LIVE));
        textColour = colours.windowText;
    } else if (const QColor fill = CountFill(*pItem, eType); fill.isValid()) {
        // A flagged count stays readable on a selected row: its tint and its red win over the
        // selection colours.
        painter.fillRect(rect.adjusted(1, 0, 0, 0), fill);
        textColour = bChanged ? QColor(RGB_CHANGED) : colours.windowText;
    } else if (bChanged && !bSelected) {
        // Unflagged changed counts turn red only on an unselected row.
        textColour = QColor(RGB_CHANGED);
    }
    DrawText(painter, textRect, text, textColour);
    // The button is drawn after the text and fill, so it sits over them; bLive is passed so it can
    // show the cell's live state.
    if (bButton)
        DrawLiveButton(painter, m_list.LiveButtonRect(rect), bLive);
}
