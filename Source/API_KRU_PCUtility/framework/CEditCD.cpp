#include "framework/CEditCD.h"

#include "util/CNumberText.h"

CEditCD::CEditCD(QWidget* parent) : QLineEdit(parent), CCheckDirtyBase(this) {
    // While the user types into a ranged field the text passes through values outside the range
    // ("" or "3" on the way to "30"); it is checked once the edit is finished.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_bRangeEnabled || !hasFocus())
            NotifyChanged();
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { NotifyChanged(); });
}

void CEditCD::SetRange(int nMin, int nMax, bool bEnabled) {
    m_nMin = nMin;
    m_nMax = nMax;
    m_bRangeEnabled = bEnabled;
}

void CEditCD::SetInt(int nValue, bool bTakeBaseline) {
    setText(QString::number(nValue));
    if (bTakeBaseline)
        SaveBaseline();
}

bool CEditCD::CheckDirty(bool bValidate, int& nErrorCode) {
    if (m_bRangeEnabled) {
        long long llValue = 0;
        // Read like atoi: no number counts as 0.
        CNumberText::ScanInteger(WindowText(m_pControl).toStdString(), llValue);
        if (llValue > m_nMax || llValue < m_nMin)
            SetWindowText(m_pControl, m_strSavedText);
    }
    return CCheckDirtyBase::CheckDirty(bValidate, nErrorCode);
}
