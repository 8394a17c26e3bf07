/*
 * Shared helpers for record pages that manage their own controls. One pair marks a caption as
 * changed, and another pair sets edit or label text only when the shown text or value differs.
 * This leaves typing and live values alone.
 */
#include "pages/CPageFields.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cmath>

#include "framework/CCheckDirtyBase.h"
#include "framework/CPrintfText.h"
#include "model/RecordCompare.h"

namespace {
// Red text for a changed caption. An empty style sheet restores the default look.
const char* kChangedStyle = "color: rgb(255, 0, 0);";
} // namespace

namespace PageFields {

void MarkLabel(QLabel* pLabel, const QString& caption, bool bChanged) {
    ShowText(pLabel, bChanged ? caption + QLatin1String(CCheckDirtyBase::kMarker) : caption);
    pLabel->setStyleSheet(bChanged ? QString::fromLatin1(kChangedStyle) : QString());
}

// The text is set only when it differs, but the style sheet is set on every call.
void MarkButton(QAbstractButton* pButton, const QString& caption, bool bChanged) {
    const QString text = bChanged ? caption + QLatin1String(CCheckDirtyBase::kMarker) : caption;
    if (pButton->text() != text)
        pButton->setText(text);
    pButton->setStyleSheet(bChanged ? QString::fromLatin1(kChangedStyle) : QString());
}

// Any text that toFloat rejects, such as "" or "-", gives NaN instead of 0.
float EditValue(const QLineEdit* pEdit) {
    bool bOk = false;
    const float fValue = pEdit->text().trimmed().toFloat(&bOk);
    return bOk ? fValue : std::nanf("");
}

void ShowValue(QLineEdit* pEdit, float fValue, const char* pszFormat) {
    // An edit whose value FloatsMatch already finds equal keeps its text and cursor.
    if (FloatsMatch(EditValue(pEdit), fValue))
        return;
    // Signals are blocked so the rewrite is not reported as a change.
    const QSignalBlocker block(pEdit);
    pEdit->setText(std::isnan(fValue) ? QString() : PrintfText(pszFormat, static_cast<double>(fValue)));
}

void ShowText(QLineEdit* pField, const QString& text) {
    if (pField->text() != text)
        pField->setText(text);
}

void ShowText(QLabel* pField, const QString& text) {
    if (pField->text() != text)
        pField->setText(text);
}

} // namespace PageFields
