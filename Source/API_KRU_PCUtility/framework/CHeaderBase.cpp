/*
 * Draws and handles the header of a CListBase, asking the list for fill colours, row count, group
 * bands and whether it takes a press. Sections keep fixed widths. A left press the list takes, or
 * one near a divider, is swallowed together with its release through m_bSwallowRelease. A
 * double-click near a divider asks the list to size that column. With bands the header is two rows
 * tall: the upper half of each section draws its slice of the group caption, the lower half the
 * column caption.
 */
#include "framework/CHeaderBase.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

#include "framework/CListBase.h"

CHeaderBase::CHeaderBase(CListBase* pList) : QHeaderView(Qt::Horizontal, pList), m_pList(pList) {
    // Dragging a divider is refused: the columns keep the widths the page gave them.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsMovable(false);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QSize CHeaderBase::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // One row is the font height plus the caption's top margin and 5 pixels.
    const int nRow = fontMetrics().height() + CAPTION_TOP + 5;
    // Group captions take a row of their own above the column captions.
    size.setHeight(m_pList->HasHeaderBands() ? 2 * nRow : nRow);
    return size;
}

int CHeaderBase::DividerAt(int nX) const {
    // Sections are walked in visual order, with hidden ones skipped. The first whose right edge
    // lies within DIVIDER_GRIP pixels of x, in viewport coordinates, gives its logical index.
    for (int nVisual = 0; nVisual < count(); ++nVisual) {
        const int nSection = logicalIndex(nVisual);
        if (isSectionHidden(nSection))
            continue;
        const int nRight = sectionViewportPosition(nSection) + sectionSize(nSection);
        if (std::abs(nX - nRight) <= DIVIDER_GRIP)
            return nSection;
    }
    return -1;
}

int CHeaderBase::CaptionWidth(int nSection) const {
    const QString caption = model() ? model()->headerData(nSection, Qt::Horizontal).toString() : QString();
    // The caption text plus the left margin on both sides and one pixel; without a model only the
    // margins and the pixel remain.
    return fontMetrics().horizontalAdvance(caption) + 2 * CAPTION_LEFT + 1;
}

void CHeaderBase::paintSection(QPainter* pPainter, const QRect& rect, int nLogicalIndex) const {
    if (!rect.isValid())
        return;
    pPainter->save();
    pPainter->fillRect(rect, m_pList->HeaderColour(nLogicalIndex));

    pPainter->setPen(palette().color(QPalette::Mid));
    pPainter->drawLine(rect.topRight(), rect.bottomRight());
    if (m_pList->RowCount() > 0)
        pPainter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const QString caption = model()->headerData(nLogicalIndex, Qt::Horizontal).toString();
    const auto eAlignment =
        model()->headerData(nLogicalIndex, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    QRect textRect = rect.adjusted(CAPTION_LEFT, CAPTION_TOP, -CAPTION_LEFT, 0);
    if (m_pList->HasHeaderBands()) {
        int nFirst = nLogicalIndex;
        int nLast = nLogicalIndex;
        const QString band = m_pList->HeaderBand(nLogicalIndex, nFirst, nLast);
        const int nHalf = rect.height() / 2;
        if (band.isEmpty()) {
            // A column outside every group has its caption halfway down.
            textRect.translate(0, nHalf / 2);
        } else {
            // The group caption spans its columns; each column draws its own part of it.
            const int nLeft = sectionViewportPosition(nFirst);
            const int nRight = sectionViewportPosition(nLast) + sectionSize(nLast);
            // The band rectangle spans all of the group's columns in viewport coordinates, so its
            // centred caption lands at the same place whichever section draws it.
            const QRect bandRect(nLeft, rect.top(), nRight - nLeft, nHalf);
            pPainter->setPen(palette().color(QPalette::Mid));
            pPainter->drawLine(rect.left(), rect.top() + nHalf, rect.right(), rect.top() + nHalf);
            pPainter->setPen(palette().color(QPalette::Text));
            // Clipping to this section lets each column paint only its own slice, and the slices
            // together show the whole caption once.
            pPainter->setClipRect(rect);
            pPainter->drawText(bandRect.adjusted(0, CAPTION_TOP, 0, 0),
                               int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine), band);
            pPainter->setClipping(false);
            // This paints over the upper half of the divider drawn above, so it must come after
            // it; the group's last column keeps its full divider as the group's edge.
            if (nLogicalIndex != nLast) {
                // Inside a group only the lower half carries a divider.
                pPainter->fillRect(QRect(rect.right(), rect.top(), 1, nHalf),
                                   m_pList->HeaderColour(nLogicalIndex));
            }
            textRect.setTop(rect.top() + nHalf + CAPTION_TOP);
        }
    }
    // A caption with no horizontal alignment from the model is left-aligned.
    const Qt::Alignment eHorizontal = (eAlignment & Qt::AlignHorizontal_Mask)
                                          ? (eAlignment & Qt::AlignHorizontal_Mask)
                                          : Qt::Alignment(Qt::AlignLeft);
    // The tints are light, so the caption stays in the text colour on every fill.
    pPainter->setPen(palette().color(QPalette::Text));
    // Too long a caption is cut at the right with an ellipsis to fit.
    pPainter->drawText(textRect, int(eHorizontal | Qt::AlignTop | Qt::TextSingleLine),
                       fontMetrics().elidedText(caption, Qt::ElideRight, textRect.width()));
    pPainter->restore();
}

void CHeaderBase::mousePressEvent(QMouseEvent* pEvent) {
    // Reset on each press, so only a press swallowed here makes its release be swallowed too.
    m_bSwallowRelease = false;
    if (pEvent->button() == Qt::LeftButton) {
        if (m_pList->OnHeaderPress()) {
            m_bSwallowRelease = true;
            pEvent->accept();
            return;
        }
        // A press near a divider is neither a resize nor a section click; only the double-click
        // there acts.
        if (DividerAt(pEvent->position().toPoint().x()) >= 0) {
            m_bSwallowRelease = true;
            pEvent->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(pEvent);
}

void CHeaderBase::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (m_bSwallowRelease) {
        m_bSwallowRelease = false;
        pEvent->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(pEvent);
}

void CHeaderBase::mouseDoubleClickEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton) {
        const int nSection = DividerAt(pEvent->position().toPoint().x());
        if (nSection >= 0) {
            m_pList->AutoSizeColumn(nSection);
            pEvent->accept();
            return;
        }
    }
    QHeaderView::mouseDoubleClickEvent(pEvent);
}
