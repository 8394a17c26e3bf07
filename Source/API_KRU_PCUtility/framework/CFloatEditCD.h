#pragma once

// Tracked decimal field with a number of decimals.
// For now it is a plain line edit: refusing invalid keystrokes (digits, one point, a leading minus,
// at most the configured decimals) arrives with the numeric edit controls, from which this class
// will then derive.

#include <QLineEdit>

#include "framework/CCheckDirtyBase.h"

class CFloatEditCD : public QLineEdit, public CCheckDirtyBase {
    Q_OBJECT
public:
    explicit CFloatEditCD(QWidget* parent = nullptr);

    // Maximum digits after the point; 0 allows no point.
    void SetDecimals(int nDecimals) { m_nDecimals = nDecimals; }
    int Decimals() const { return m_nDecimals; }

    // Printed with the decimals, trailing zeros trimmed (one digit kept after the point); with
    // bTakeBaseline the value becomes the baseline.
    void SetValue(double dValue, bool bTakeBaseline);

private:
    int m_nDecimals = 0;
};
