/*
 * Draws a pair of auto-repeating arrow buttons over the right edge of a QLineEdit and turns arrow
 * clicks, the Up and Down keys in the edit, and wheel turns over the arrows into DeltaPos steps of
 * +1 or -1. The constructor widens the edit's right text margin by kWidth and installs an event
 * filter on the edit, so the edit's own resize and key events reach this control. Place keeps the
 * strip kWidth wide and as tall as the edit. Wheel deltas are summed in a remainder across events.
 */
#include "framework/CBuddySpinCtrl.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
QToolButton* MakeArrow(Qt::ArrowType eArrow, QWidget* parent) {
    auto* pButton = new QToolButton(parent);
    pButton->setArrowType(eArrow);
    pButton->setAutoRepeat(true);
    pButton->setAutoRaise(false);
    // The arrows never take the focus: an in-place editor would take that as the end of its edit.
    pButton->setFocusPolicy(Qt::NoFocus);
    pButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return pButton;
}
} // namespace

// The buddy is the parent widget, so the arrows are its child and move and hide with it.
CBuddySpinCtrl::CBuddySpinCtrl(QLineEdit* pBuddy) : QWidget(pBuddy), m_pBuddy(pBuddy) {
    m_pUp = MakeArrow(Qt::UpArrow, this);
    m_pDown = MakeArrow(Qt::DownArrow, this);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pUp);
    pLayout->addWidget(m_pDown);
    connect(m_pUp, &QToolButton::clicked, this, [this] { emit DeltaPos(1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { emit DeltaPos(-1); });

    // The edit gives up the strip at its right to the arrows.
    QMargins margins = pBuddy->textMargins();
    margins.setRight(margins.right() + kWidth);
    pBuddy->setTextMargins(margins);
    pBuddy->installEventFilter(this);
    Place();
}

void CBuddySpinCtrl::Place() {
    // For a buddy of 120 by 24 the strip sits at x 104, y 0, sized 16 by 24.
    setGeometry(m_pBuddy->width() - kWidth, 0, kWidth, m_pBuddy->height());
}

bool CBuddySpinCtrl::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pBuddy) {
        if (pEvent->type() == QEvent::Resize) {
            Place();
        } else if (pEvent->type() == QEvent::KeyPress && isEnabled()) {
            const auto* pKey = static_cast<QKeyEvent*>(pEvent);
            if (pKey->key() == Qt::Key_Up || pKey->key() == Qt::Key_Down) {
                emit DeltaPos(pKey->key() == Qt::Key_Up ? 1 : -1);
                // Returning true consumes the key, so the edit never sees it.
                return true;
            }
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CBuddySpinCtrl::wheelEvent(QWheelEvent* pEvent) {
    if (!m_bWheelEnabled) {
        // An ignored wheel event goes on to the parent widget.
        pEvent->ignore();
        return;
    }
    // One step per notch (120 units); finer wheels add up to a notch first.
    m_nWheelRemainder += pEvent->angleDelta().y();
    // Three events of 40 give totals of 40, 80 and 120, so only the third emits a step and leaves
    // 0; a single 240 emits two steps.
    while (m_nWheelRemainder >= 120) {
        m_nWheelRemainder -= 120;
        emit DeltaPos(1);
    }
    while (m_nWheelRemainder <= -120) {
        m_nWheelRemainder += 120;
        emit DeltaPos(-1);
    }
    pEvent->accept();
}
