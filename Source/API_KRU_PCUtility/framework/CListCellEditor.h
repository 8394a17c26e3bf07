#pragma once

// In-place editor of the editable lists: a line edit that refuses keystrokes its kind does not
// allow (with a beep) and, for the spin kinds, steps its value with the arrow keys or its two small
// buttons. The list handles Enter, Tab and Escape; the mouse wheel is left to the list, which
// cancels the edit on it.

#include <QLineEdit>

#include "framework/LISTEDITORSTRUCT.h"

class QToolButton;

class CListCellEditor : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int SPIN_WIDTH = 16;

    explicit CListCellEditor(const LISTEDITORSTRUCT& setup, QWidget* parent = nullptr);

    const LISTEDITORSTRUCT& Setup() const { return m_setup; }

    // Moves the value by nDelta steps: counts by 1 within the range; numbers by the step, then
    // clamped and snapped to the grid.
    void Step(int nDelta);

    // Shows x clamped to the range and snapped to base + n * grid, printed with the decimals and
    // stripped of trailing zeros and of a bare point.
    void SetValue(double dValue);

    // Whether a whole text is allowed in an editor of this kind.
    static bool IsAcceptable(EListEditor eKind, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void PlaceSpinButtons();

    LISTEDITORSTRUCT m_setup;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pDown = nullptr;
};
