#pragma once

// Edit field for a whole number that cannot be negative: only digits may be typed. With a maximum
// set, a keystroke that would take the value above it is refused as well.

#include <optional>

#include "framework/CFloatEdit.h"

class CIntEdit : public CFloatEdit {
    Q_OBJECT
public:
    explicit CIntEdit(QWidget* parent = nullptr);

    void SetMaximum(long long llMax) { m_llMax = llMax; }
    void ClearMaximum() { m_llMax.reset(); }
    std::optional<long long> Maximum() const { return m_llMax; }

    bool IsValidText(const QString& strText) const override;

    // Digits only (empty too), and not above llMax when given. Usable by other edits that take
    // whole numbers.
    static bool IsIntegerText(const QString& strText, std::optional<long long> llMax = std::nullopt);

private:
    std::optional<long long> m_llMax;
};
