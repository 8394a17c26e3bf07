#pragma once

// Header of the editable lists. Each column is filled with the colour the list chooses for it, with
// a one-pixel border at its right edge and, while the list has rows, along its bottom; the caption
// sits 5 pixels from the left and 3 from the top. Dividers cannot be dragged; a double click on a
// divider fits the column to its visible texts. A press while an edit is open ends the edit.

#include <QHeaderView>

class CListBase;

class CHeaderBase : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int CAPTION_LEFT = 5;
    static constexpr int CAPTION_TOP = 3;
    // Distance from a divider within which a double click counts as a click on it.
    static constexpr int DIVIDER_GRIP = 4;

    explicit CHeaderBase(CListBase* pList);

    QSize sizeHint() const override;
    // The section whose right divider lies at x (viewport coordinates), or -1.
    int DividerAt(int nX) const;
    // Width a caption needs to show whole.
    int CaptionWidth(int nSection) const;

protected:
    void paintSection(QPainter* pPainter, const QRect& rect, int nLogicalIndex) const override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

private:
    CListBase* m_pList;
    // A press that ended an edit or hit a divider is no click on a column: its release is kept from
    // the header too.
    bool m_bSwallowRelease = false;
};
