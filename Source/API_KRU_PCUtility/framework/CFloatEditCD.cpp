#include "framework/CFloatEditCD.h"

#include "model/CNumberText.h"

CFloatEditCD::CFloatEditCD(QWidget* parent) : QLineEdit(parent), CCheckDirtyBase(this) {
    connect(this, &QLineEdit::textChanged, this, [this] { NotifyChanged(); });
}

void CFloatEditCD::SetValue(double dValue, bool bTakeBaseline) {
    setText(QString::fromStdString(CNumberText::FormatTrimmed(dValue, m_nDecimals, true)));
    if (bTakeBaseline)
        SaveBaseline();
}
