#include "framework/CListCellPainter.h"

#include <QPainter>
#include <qdrawutil.h>

#include "framework/CListBase.h"
#include "framework/CListGlyphs.h"
#include "framework/CSensorListItem.h"

namespace {
constexpr int SYMBOL_LEFT = 2; // the symbol keeps clear of the grid line
constexpr int SYMBOL_GAP = 4;  // between the symbol and the text
constexpr int TEXT_RIGHT = 2;
} // namespace

CListCellPainter::CListCellPainter(const CListBase& list) : m_list(list) {}

CListCellPainter::CELLCOLOURSSTRUCT CListCellPainter::RowColours(bool bSelected) const {
    const QPalette& palette = m_list.palette();
    const QPalette::ColorGroup eGroup = !m_list.isEnabled()       ? QPalette::Disabled
                                        : m_list.isActiveWindow() ? QPalette::Active
                                                                  : QPalette::Inactive;
    CELLCOLOURSSTRUCT colours;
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
    const QColor changed(RGB_CHANGED);
    painter.fillRect(rect, colours.background);

    if (eType != CELL_MARKER) {
        painter.setPen(m_list.palette().color(QPalette::Text));
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }

    const QString text = m_list.ItemText(nRow, nColumn);
    const QRect textRect = rect.adjusted(m_list.TextMargin(), 0, -TEXT_RIGHT, 0);
    switch (eType) {
    case CELL_EMPTY:
        if (!bSelected)
            painter.fillRect(rect.adjusted(1, 1, -1, -1), m_list.palette().color(QPalette::Button));
        break;
    case CELL_ADDRESS_MOISTURE:
    case CELL_ADDRESS_TEMPERATURE_2:
    case CELL_ADDRESS_SALINITY:
    case CELL_ADDRESS_TEMPERATURE:
    case CELL_ADDRESS_HUMIDITY:
    case CELL_ADDRESS_SIXTH:
    case CELL_ADDRESS_UNKNOWN: {
        const int nSize = CListGlyphs::SYMBOL_SIZE;
        const QRect square(rect.left() + SYMBOL_LEFT, rect.top() + (rect.height() - nSize) / 2, nSize, nSize);
        CListGlyphs::DrawSensorSymbol(painter, square, eType);
        DrawText(painter, rect.adjusted(SYMBOL_LEFT + nSize + SYMBOL_GAP, 0, -TEXT_RIGHT, 0), text,
                 colours.text);
        break;
    }
    case CELL_DEPTH:
        DrawText(painter, textRect, text,
                 !bSelected && m_list.DepthTextChanged(nRow, nColumn) ? changed : colours.text);
        break;
    case CELL_AIR_COUNT:
    case CELL_WATER_COUNT:
        DrawCount(painter, rect, nRow, nColumn, eType, bSelected, colours);
        break;
    case CELL_EQUATION:
    case CELL_EQUATION_TWO_NUMBER:
        DrawText(painter, textRect, text,
                 !bSelected && m_list.EquationTextChanged(nRow, nColumn) ? changed : colours.text);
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
        if (pItem && pItem->m_abyHighlight[nIndex] != 0) {
            painter.fillRect(rect.adjusted(1, 0, 0, 0), QColor(RGB_LIGHT_YELLOW));
            DrawText(painter, textRect, text, colours.windowText);
        } else {
            DrawText(painter, textRect, text, colours.text);
        }
        break;
    }
    case CELL_TEXT:
    default:
        DrawText(painter, textRect, text, colours.text);
        break;
    }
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

QColor CListCellPainter::CountFill(const CSensorListItem& item, ECellType eType) {
    if (item.CountRangeFlag(eType))
        return QColor(RGB_LIGHT_YELLOW);
    if (item.m_rangeFlags.bySpanError != 0)
        return QColor(RGB_ORANGE);
    if (item.m_rangeFlags.bySFError != 0)
        return QColor(RGB_LIGHT_VIOLET);
    return {};
}

void CListCellPainter::DrawCount(QPainter& painter, const QRect& rect, int nRow, int nColumn, ECellType eType,
                                 bool bSelected, const CELLCOLOURSSTRUCT& colours) const {
    const CSensorListItem* pItem = m_list.SensorItem(nRow);
    const bool bButton = pItem && !m_list.IsSdi12Probe();
    const QRect textRect = rect.adjusted(
        m_list.TextMargin(), 0, -(bButton ? CListBase::LIVE_BUTTON_WIDTH + TEXT_RIGHT : TEXT_RIGHT), 0);
    const QString text = m_list.ItemText(nRow, nColumn);
    if (!pItem) {
        DrawText(painter, textRect, text, colours.text);
        return;
    }

    const bool bLive = pItem->IsLive(eType);
    const bool bChanged = m_list.CountTextChanged(nRow, nColumn);
    QColor textColour = colours.text;
    if (bLive) {
        painter.fillRect(rect.adjusted(1, 0, 0, 0), QColor(RGB_LIVE));
        textColour = colours.windowText;
    } else if (const QColor fill = CountFill(*pItem, eType); fill.isValid()) {
        // A flagged count stays readable on a selected row: its tint and its red win over the
        // selection colours.
        painter.fillRect(rect.adjusted(1, 0, 0, 0), fill);
        textColour = bChanged ? QColor(RGB_CHANGED) : colours.windowText;
    } else if (bChanged && !bSelected) {
        textColour = QColor(RGB_CHANGED);
    }
    DrawText(painter, textRect, text, textColour);
    if (bButton)
        DrawLiveButton(painter, m_list.LiveButtonRect(rect), bLive);
}

void CListCellPainter::DrawLiveButton(QPainter& painter, const QRect& button, bool bSunken) const {
    const QPalette& palette = m_list.palette();
    const QBrush face = palette.brush(QPalette::Button);
    qDrawWinPanel(&painter, button, palette, bSunken, &face);
    const int nShift = bSunken ? 1 : 0;
    const QPoint glyph(button.left() + (button.width() - CListGlyphs::LIVE_GLYPH_WIDTH) / 2 + nShift,
                       button.top() + (button.height() - CListGlyphs::LIVE_GLYPH_HEIGHT) / 2 + nShift);
    CListGlyphs::DrawLiveGlyph(painter, glyph, palette.color(QPalette::ButtonText));
}

void CListCellPainter::DrawTotal(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected,
                                 const CELLCOLOURSSTRUCT& colours) const {
    const QString text = m_list.ItemText(nRow, nColumn);
    const CSensorListItem* pItem = m_list.SensorItem(nRow);
    const bool bBaseline = pItem && pItem->m_sensor.bTotal != 0;
    const QColor colour =
        !bSelected && m_list.TotalTextChanged(nRow, nColumn) ? QColor(RGB_CHANGED) : colours.text;
    const QPoint centre = rect.center();
    if (text == QLatin1String("1"))
        CListGlyphs::DrawCheckMark(painter, centre, colour);
    else if (bBaseline)
        CListGlyphs::DrawCross(painter, centre, colour);
}
