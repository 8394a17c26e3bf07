#pragma once

// Hands the drawing of every cell of an editable list to the list itself, which draws by cell kind.
// Editing never goes through the delegate: the list opens and closes its own editors.

#include <QStyledItemDelegate>

class CListBase;

class CListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CListDelegate(CListBase* pList);

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    CListBase* m_pList;
};
