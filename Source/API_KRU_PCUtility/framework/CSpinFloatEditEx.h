#pragma once

// Spin decimal edit used as an in-place cell editor: Enter and Tab post the commit message to the
// notify target, Escape the cancel message (CInPlaceEditKeys), and the mouse wheel is left to the
// list underneath (which ends the edit).

#include <QPointer>

#include "framework/CSpinFloatEdit.h"

class CSpinFloatEditEx : public CSpinFloatEdit {
    Q_OBJECT
public:
    explicit CSpinFloatEditEx(QWidget* parent = nullptr);

    // Receiver of the commit and cancel messages; the parent widget unless set.
    void SetNotifyTarget(QObject* pTarget) { m_pTarget = pTarget; }
    QObject* NotifyTarget() const;

protected:
    bool event(QEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    QPointer<QObject> m_pTarget;
};
