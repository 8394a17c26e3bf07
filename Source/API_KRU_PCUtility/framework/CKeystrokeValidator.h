#pragma once

// Keystroke filter of the numeric edits. An edit that would leave the text breaking the control's
// rule is taken back at once, the caret returns to where it was, and the user hears a beep; the
// text on screen is therefore always the last valid one. Text set by the program is not filtered.
// Typing past the edit's length limit beeps the same way.

#include <QString>
#include <QValidator>
#include <functional>

class QLineEdit;

class CKeystrokeValidator : public QValidator {
public:
    using FRule = std::function<bool(const QString&)>;

    // Installs the rule on the edit (the validator is the edit's child) and makes refused input beep.
    static CKeystrokeValidator* Attach(QLineEdit* pEdit, FRule rule);

    State validate(QString& strText, int& nPos) const override;

    // The beep for refused input. The default is the application's beep; a test puts a counter here.
    // Returns the handler that was set before.
    static std::function<void()> SetBeepHandler(std::function<void()> handler);
    static void Beep();

private:
    CKeystrokeValidator(QLineEdit* pEdit, FRule rule);

    FRule m_rule;
};
