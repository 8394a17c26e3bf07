#include "framework/CSpinFloatEdit.h"

#include <algorithm>
#include <cmath>

#include "framework/CBuddySpinCtrl.h"
#include "util/CNumberText.h"

CSpinFloatEdit::CSpinFloatEdit(QWidget* parent) : CFloatEdit(parent), m_pSpin(new CBuddySpinCtrl(this)) {
    connect(m_pSpin, &CBuddySpinCtrl::DeltaPos, this, [this](int nDelta) { OnSpinDelta(nDelta); });
}

void CSpinFloatEdit::SetParameters(double dMin, double dMax, double dBase, double dStep, double dGrid,
                                   int nDecimals) {
    m_dMin = std::min(dMin, dMax);
    m_dMax = std::max(dMin, dMax);
    m_dBase = dBase;
    m_dStep = dStep;
    m_dGrid = dGrid;
    m_nDecimals = std::max(nDecimals, 0);
}

double CSpinFloatEdit::Snap(double dValue) const {
    // Not a number counts as the lowest value; infinities end at the limits like any other value.
    const double dClamped = std::isnan(dValue) ? m_dMin : std::clamp(dValue, m_dMin, m_dMax);
    if (!(m_dGrid > 0.0) || !std::isfinite(m_dGrid))
        return dClamped;
    const double dSnapped = m_dBase + std::round((dClamped - m_dBase) / m_dGrid) * m_dGrid;
    // A range whose ends are not on the grid would let the nearest grid point fall outside it; the
    // next point inwards is then taken, when there is one. Rounding noise of a decimal grid (0.1 is
    // not exact) does not count as outside.
    const double dNoise = m_dGrid * 1e-6;
    if (dSnapped > m_dMax + dNoise && dSnapped - m_dGrid >= m_dMin - dNoise)
        return dSnapped - m_dGrid;
    if (dSnapped < m_dMin - dNoise && dSnapped + m_dGrid <= m_dMax + dNoise)
        return dSnapped + m_dGrid;
    return dSnapped;
}

QString CSpinFloatEdit::Format(double dValue) const {
    return QString::fromStdString(CNumberText::FormatTrimmed(Snap(dValue), m_nDecimals, false));
}

double CSpinFloatEdit::SetValue(double dValue) {
    const double dSnapped = Snap(dValue);
    setText(QString::fromStdString(CNumberText::FormatTrimmed(dSnapped, m_nDecimals, false)));
    return dSnapped;
}

double CSpinFloatEdit::GetValue() {
    double dValue = 0.0;
    CNumberText::ScanDouble(text().toStdString(), dValue);
    return SetValue(dValue);
}

void CSpinFloatEdit::OnSpinDelta(int nDelta) {
    double dValue = 0.0;
    CNumberText::ScanDouble(text().toStdString(), dValue);
    SetValue(dValue + nDelta * m_dStep);
}
