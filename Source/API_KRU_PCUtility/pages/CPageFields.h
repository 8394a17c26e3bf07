#pragma once

// Small helpers the record pages with controls of their own share: a caption that carries the
// changed marker, a number edit that is rewritten only when its value changed (so typing is never
// disturbed), and a read-only value field that is rewritten only when its text changed (so live
// values do not flicker).

#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace PageFields {

// The caption with " *" and in red while bChanged.
void MarkLabel(QLabel* pLabel, const QString& caption, bool bChanged);
void MarkButton(QAbstractButton* pButton, const QString& caption, bool bChanged);

// The number in an edit; NaN for an empty or unfinished text ("", "-", ".").
float EditValue(const QLineEdit* pEdit);
// Shows fValue with pszFormat unless the edit already holds that value.
void ShowValue(QLineEdit* pEdit, float fValue, const char* pszFormat);

// Sets a text only when it differs from what the field shows.
void ShowText(QLineEdit* pField, const QString& text);
void ShowText(QLabel* pField, const QString& text);

} // namespace PageFields
