#include "framework/CIntEdit.h"

#include "util/CNumberText.h"

CIntEdit::CIntEdit(QWidget* parent) : CFloatEdit(parent) {}

bool CIntEdit::IsValidText(const QString& strText) const {
    return IsIntegerText(strText, m_llMax);
}

bool CIntEdit::IsIntegerText(const QString& strText, std::optional<long long> llMax) {
    for (const QChar c : strText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    if (!llMax || strText.isEmpty())
        return true;
    // A run of digits too long for long long saturates, which is above any maximum.
    long long llValue = 0;
    CNumberText::ScanInteger(strText.toStdString(), llValue);
    return llValue <= *llMax;
}
