/*
 * Paints each valid cell by handing its row, column and selected state to the list's DrawCell.
 */
#include "framework/CListDelegate.h"

#include <QPainter>

#include "framework/CListBase.h"

CListDelegate::CListDelegate(CListBase* pList) : QStyledItemDelegate(pList), m_pList(pList) {}

void CListDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    if (!index.isValid())
        return;
    pPainter->save();
    // The clip keeps whatever DrawCell paints inside option.rect, so nothing spills into the next
    // cell.
    pPainter->setClipRect(option.rect);
    m_pList->DrawCell(*pPainter, option.rect, index.row(), index.column(),
                      option.state.testFlag(QStyle::State_Selected));
    pPainter->restore();
}
