#include "framework/CSpinEditEx.h"

#include <QKeyEvent>
#include <algorithm>
#include <climits>

#include "framework/CInPlaceEditKeys.h"
#include "util/CNumberText.h"

CSpinEditEx::CSpinEditEx(QWidget* parent) : CSpinEdit(parent) {}

void CSpinEditEx::SetRange(int nMin, int nMax) {
    m_nMin = nMin;
    m_nMax = nMax;
}

QObject* CSpinEditEx::NotifyTarget() const {
    return m_pTarget ? m_pTarget.data() : parentWidget();
}

bool CSpinEditEx::event(QEvent* pEvent) {
    // Tab must be caught before the widget moves the focus on.
    if (pEvent->type() == QEvent::KeyPress &&
        CInPlaceEditKeys::Forward(NotifyTarget(), static_cast<QKeyEvent*>(pEvent), false))
        return true;
    return CSpinEdit::event(pEvent);
}

void CSpinEditEx::OnSpinDelta(int nDelta) {
    long long llValue = 0;
    CNumberText::ScanInteger(text().toStdString(), llValue);
    // The reading saturates; bringing it into int's range first keeps the sum from overflowing.
    llValue = std::clamp<long long>(llValue, INT_MIN, INT_MAX) + nDelta;
    llValue = std::clamp<long long>(llValue, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
    setText(QString::fromStdString(CNumberText::FormatInt(llValue)));
}
