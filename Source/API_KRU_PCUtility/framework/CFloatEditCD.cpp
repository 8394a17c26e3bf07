/*
 * Adds change reporting and a decimals limit to CFloatEdit: each text change is reported, and the
 * overridden IsValidText makes the keystroke rule count digits after the point.
 */
#include "framework/CFloatEditCD.h"

#include "util/CNumberText.h"

CFloatEditCD::CFloatEditCD(QWidget* parent) : CFloatEdit(parent), CCheckDirtyBase(this) {
    connect(this, &QLineEdit::textChanged, this, [this] { NotifyChanged(); });
}

void CFloatEditCD::SetValue(double dValue, bool bTakeBaseline) {
    setText(QString::fromStdString(CNumberText::FormatTrimmed(dValue, m_nDecimals, true)));
    if (bTakeBaseline)
        SaveBaseline();
}

bool CFloatEditCD::IsValidText(const QString& strText) const {
    return IsDecimalText(strText, m_nDecimals);
}

bool CFloatEditCD::IsDecimalText(const QString& strText, int nDecimals) {
    if (!IsFloatText(strText))
        return false;
    const qsizetype nPoint = strText.indexOf(QLatin1Char('.'));
    if (nPoint < 0)
        return true;
    // With 2 decimals "1.25" passes and "1.256" fails; with 0 decimals even "1." fails.
    return nDecimals > 0 && strText.size() - nPoint - 1 <= nDecimals;
}
