#pragma once

// Decimal edit with spin arrows. Its value always lies on a grid: base + n x grid within min...max,
// shown with at most the given decimals (trailing zeros and a bare point dropped). A step adds
// step to the number in the text and then snaps. Typing follows the CFloatEdit rule.

#include "framework/CFloatEdit.h"

class CBuddySpinCtrl;

class CSpinFloatEdit : public CFloatEdit {
    Q_OBJECT
public:
    explicit CSpinFloatEdit(QWidget* parent = nullptr);

    void SetParameters(double dMin, double dMax, double dBase, double dStep, double dGrid, int nDecimals);
    double Min() const { return m_dMin; }
    double Max() const { return m_dMax; }
    double Base() const { return m_dBase; }
    double Step() const { return m_dStep; }
    double Grid() const { return m_dGrid; }
    int Decimals() const { return m_nDecimals; }

    // Clamps to min...max, snaps to the grid, shows the result and returns it.
    double SetValue(double dValue);
    // The number in the text, snapped (the text is rewritten to match).
    double GetValue();
    // The value SetValue would show for dValue, without showing it.
    double Snap(double dValue) const;
    // The text SetValue would show for dValue.
    QString Format(double dValue) const;

    CBuddySpinCtrl* Spin() const { return m_pSpin; }

protected:
    virtual void OnSpinDelta(int nDelta);

private:
    CBuddySpinCtrl* m_pSpin;
    double m_dMin = 0.0;
    double m_dMax = 100.0;
    double m_dBase = 0.0;
    double m_dStep = 1.0;
    double m_dGrid = 1.0;
    int m_nDecimals = 0;
};
