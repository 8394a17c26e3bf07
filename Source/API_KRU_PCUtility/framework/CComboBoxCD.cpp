/*
 * Tracked combo box that asks its page for a new check on every change of shown text; SetCurSel
 * selects and can retake the baseline in one call.
 */
#include "framework/CComboBoxCD.h"

CComboBoxCD::CComboBoxCD(QWidget* parent) : QComboBox(parent), CCheckDirtyBase(this) {
    connect(this, &QComboBox::currentTextChanged, this, [this] { NotifyChanged(); });
}

void CComboBoxCD::SetCurSel(int nIndex, bool bTakeBaseline) {
    setCurrentIndex(nIndex);
    if (bTakeBaseline)
        SaveBaseline();
}
