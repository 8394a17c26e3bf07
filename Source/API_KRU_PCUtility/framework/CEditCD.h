#pragma once

// Tracked edit field. With a range set, a text whose integer value lies outside it is replaced by
// the baseline text when the field is checked, so an out-of-range value never reaches the probe.

#include <QLineEdit>

#include "framework/CCheckDirtyBase.h"

class CEditCD : public QLineEdit, public CCheckDirtyBase {
    Q_OBJECT
public:
    explicit CEditCD(QWidget* parent = nullptr);

    void SetRange(int nMin, int nMax, bool bEnabled = true);
    bool IsRangeEnabled() const { return m_bRangeEnabled; }
    int RangeMin() const { return m_nMin; }
    int RangeMax() const { return m_nMax; }

    // "%d" of the value; with bTakeBaseline the value becomes the baseline.
    void SetInt(int nValue, bool bTakeBaseline);

    bool CheckDirty(bool bValidate, int& nErrorCode) override;

private:
    int m_nMin = 0;
    int m_nMax = 0;
    bool m_bRangeEnabled = false;
};
