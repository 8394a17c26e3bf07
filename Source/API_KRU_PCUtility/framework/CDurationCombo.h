#pragma once

// Tracked combo box for a duration in seconds. The list offers common durations; the edit field
// takes a number with a unit ("90 s", "1.5 h", "2 days") or a bare number in the default unit. While
// typing, anything that cannot become such a text is cut back; when the field loses the focus a
// changed entry is rounded down to the step, brought into the range and written out in the largest
// fitting unit ("5400" with the default unit seconds becomes "1.5 hours").

#include <QComboBox>
#include <cstdint>

#include "framework/CCheckDirtyBase.h"
#include "framework/CDurationText.h"

class CDurationCombo : public QComboBox, public CCheckDirtyBase {
    Q_OBJECT
public:
    using EUnit = CDurationText::EUnit;

    explicit CDurationCombo(QWidget* parent = nullptr);

    void SetRange(std::uint32_t dwMin, std::uint32_t dwMax, std::uint32_t dwStep = 1);
    std::uint32_t Min() const { return m_dwMin; }
    std::uint32_t Max() const { return m_dwMax; }
    std::uint32_t Step() const { return m_dwStep; }
    void SetDefaultUnit(EUnit eUnit) { m_eDefaultUnit = eUnit; }
    EUnit DefaultUnit() const { return m_eDefaultUnit; }

    // Shows the value in its largest fitting unit; with bTakeBaseline that text becomes the
    // baseline. The value is taken as it is, even outside the range.
    void SetValue(std::uint32_t dwSeconds, bool bTakeBaseline);
    // The value the text stands for: the stored value while the text still means it, otherwise the
    // text read, rounded to the step and brought into the range.
    std::uint32_t GetValue() const;

    // Finishes an entry as losing the focus does (without the KillFocus signal).
    void Commit();

signals:
    // The field lost the focus; the entry has been finished.
    void KillFocus();

protected:
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    // The seconds a text stands for. A list item's text, or a bare number equal to the leading
    // number of an item, stands for that item (nItem receives it, else -1) and is never clamped.
    std::uint32_t Parse(const QString& strText, bool bClamp, int& nItem) const;
    int ItemOfBareNumber(const QString& strText) const;
    void OnTextEdited(const QString& strText);

    std::uint32_t m_dwMin = 0;
    std::uint32_t m_dwMax = CDurationText::kMaxSeconds;
    std::uint32_t m_dwStep = 1;
    EUnit m_eDefaultUnit = CDurationText::UNIT_MINUTES;
    std::uint32_t m_dwValue = 0;
};
