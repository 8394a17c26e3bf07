/*
 * Turns the spin decimal edit into an in-place cell editor. Every key press is offered to
 * CInPlaceEditKeys first. The wheel is turned off on the arrows and ignored by the edit, so it
 * reaches the widget underneath.
 */
#include "framework/CSpinFloatEditEx.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include "framework/CBuddySpinCtrl.h"
#include "framework/CInPlaceEditKeys.h"

CSpinFloatEditEx::CSpinFloatEditEx(QWidget* parent) : CSpinFloatEdit(parent) {
    Spin()->SetWheelEnabled(false);
}

QObject* CSpinFloatEditEx::NotifyTarget() const {
    // Falls back to the parent when no target was set or the target has been destroyed, which
    // turns the QPointer null.
    return m_pTarget ? m_pTarget.data() : parentWidget();
}

bool CSpinFloatEditEx::event(QEvent* pEvent) {
    // Tab must be caught before the widget moves the focus on.
    if (pEvent->type() == QEvent::KeyPress &&
        CInPlaceEditKeys::Forward(NotifyTarget(), static_cast<QKeyEvent*>(pEvent), true))
        return true;
    return CSpinFloatEdit::event(pEvent);
}

void CSpinFloatEditEx::wheelEvent(QWheelEvent* pEvent) {
    // Ignoring the event passes it on to the parent widget.
    pEvent->ignore();
}
