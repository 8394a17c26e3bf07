#pragma once

// Spin edit for a whole number within a range, usable as an in-place cell editor: a step adds to the
// number in the text and keeps it within the range; Enter and Tab send the commit message to the
// notify target, Escape the cancel message (CInPlaceEditKeys). The messages are sent, so the
// target handles them before the key press returns.

#include <QPointer>

#include "framework/CSpinEdit.h"

class CSpinEditEx : public CSpinEdit {
    Q_OBJECT
public:
    explicit CSpinEditEx(QWidget* parent = nullptr);

    void SetRange(int nMin, int nMax);
    int Min() const { return m_nMin; }
    int Max() const { return m_nMax; }

    // Receiver of the commit and cancel messages; the parent widget unless set.
    void SetNotifyTarget(QObject* pTarget) { m_pTarget = pTarget; }
    QObject* NotifyTarget() const;

protected:
    bool event(QEvent* pEvent) override;
    void OnSpinDelta(int nDelta) override;

private:
    int m_nMin = 0;
    int m_nMax = 100;
    QPointer<QObject> m_pTarget;
};
