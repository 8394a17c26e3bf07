/*
 * Refuses keystrokes through CKeystrokeValidator, whose callback calls the virtual IsValidText on
 * every edit; here that is IsFloatText. IsFloatText checks the characters first. A text that does
 * not read as zero then passes at once, and one that reads as zero must start as a zero does.
 */
#include "framework/CFloatEdit.h"

#include "framework/CKeystrokeValidator.h"
#include "util/CNumberText.h"

CFloatEdit::CFloatEdit(QWidget* parent) : QLineEdit(parent) {
    // The rule is looked up at every keystroke, so a subclass's narrower rule applies once it exists.
    CKeystrokeValidator::Attach(this, [this](const QString& strText) { return IsValidText(strText); });
}

bool CFloatEdit::IsValidText(const QString& strText) const {
    return IsFloatText(strText);
}

bool CFloatEdit::IsFloatText(const QString& strText) {
    if (strText.isEmpty() || strText == QLatin1String("-"))
        return true;
    bool bPoint = false;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar c = strText.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        // A second '.' is refused, so "1.2.3" fails.
        if (c == QLatin1Char('.') && !bPoint) {
            bPoint = true;
            continue;
        }
        if (c == QLatin1Char('-') && i == 0)
            continue;
        return false;
    }
    double dValue = 0.0;
    CNumberText::ScanDouble(strText.toStdString(), dValue);
    if (dValue != 0.0)
        return true;
    for (const char* pszStart : {"0", ".", "-0", "-."}) {
        if (strText.startsWith(QLatin1String(pszStart)))
            return true;
    }
    return false;
}
