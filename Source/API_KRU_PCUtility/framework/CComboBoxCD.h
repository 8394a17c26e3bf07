#pragma once

// Tracked combo box: the shown text (selected item or typed text) is the value.

#include <QComboBox>

#include "framework/CCheckDirtyBase.h"

class CComboBoxCD : public QComboBox, public CCheckDirtyBase {
    Q_OBJECT
public:
    explicit CComboBoxCD(QWidget* parent = nullptr);

    // Selects the item; with bTakeBaseline the selection becomes the baseline.
    void SetCurSel(int nIndex, bool bTakeBaseline);
};
