#pragma once

// Tracked decimal field: a CFloatEdit that also refuses more digits after the point than its
// decimals allow (with 0 decimals, no point at all), and reports changes to its page.

#include "framework/CCheckDirtyBase.h"
#include "framework/CFloatEdit.h"

class CFloatEditCD : public CFloatEdit, public CCheckDirtyBase {
    Q_OBJECT
public:
    explicit CFloatEditCD(QWidget* parent = nullptr);

    // Maximum digits after the point; 0 allows no point. Applies to what is typed from now on.
    void SetDecimals(int nDecimals) { m_nDecimals = nDecimals < 0 ? 0 : nDecimals; }
    int Decimals() const { return m_nDecimals; }

    // Printed with the decimals, trailing zeros trimmed (one digit kept after the point); with
    // bTakeBaseline the value becomes the baseline.
    void SetValue(double dValue, bool bTakeBaseline);

    bool IsValidText(const QString& strText) const override;

    // The CFloatEdit rule with at most nDecimals digits after the point.
    static bool IsDecimalText(const QString& strText, int nDecimals);

private:
    int m_nDecimals = 0;
};
