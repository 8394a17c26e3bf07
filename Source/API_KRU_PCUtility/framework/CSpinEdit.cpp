/*
 * Links the edit to its spin arrows and to the keystroke check. Each arrow step goes through the
 * virtual OnSpinDelta, which here only emits SpinDelta. Typed text is checked through the virtual
 * IsValidText, so subclass rules apply.
 */
#include "framework/CSpinEdit.h"

#include "framework/CBuddySpinCtrl.h"
#include "framework/CIntEdit.h"
#include "framework/CKeystrokeValidator.h"

CSpinEdit::CSpinEdit(QWidget* parent) : QLineEdit(parent), m_pSpin(new CBuddySpinCtrl(this)) {
    CKeystrokeValidator::Attach(this, [this](const QString& strText) { return IsValidText(strText); });
    connect(m_pSpin, &CBuddySpinCtrl::DeltaPos, this, [this](int nDelta) { OnSpinDelta(nDelta); });
}

bool CSpinEdit::IsValidText(const QString& strText) const {
    // With numbers only off, any text passes.
    return !m_bNumbersOnly || CIntEdit::IsIntegerText(strText);
}

void CSpinEdit::OnSpinDelta(int nDelta) {
    emit SpinDelta(nDelta);
}
