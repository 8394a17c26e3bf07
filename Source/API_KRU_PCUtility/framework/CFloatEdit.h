#pragma once

// Edit field for a decimal number. Keystrokes that would make the text something other than a
// plain decimal number in the making are refused with a beep. Only '.' is a decimal point,
// whatever the user's locale.

#include <QLineEdit>
#include <QString>

class CFloatEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CFloatEdit(QWidget* parent = nullptr);

    // The rule every edit of the text must keep; subclasses narrow it.
    virtual bool IsValidText(const QString& strText) const;

    // Empty, or digits with at most one '.', and a '-' only as the first character ("-" alone is
    // fine while typing). A text whose value is 0 begins with "0", ".", "-0" or "-.".
    static bool IsFloatText(const QString& strText);
};
