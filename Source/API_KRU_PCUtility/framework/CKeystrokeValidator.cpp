#include "framework/CKeystrokeValidator.h"

#include <QApplication>
#include <QLineEdit>
#include <utility>

namespace {
std::function<void()>& BeepHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

CKeystrokeValidator::CKeystrokeValidator(QLineEdit* pEdit, FRule rule)
    : QValidator(pEdit), m_rule(std::move(rule)) {}

CKeystrokeValidator* CKeystrokeValidator::Attach(QLineEdit* pEdit, FRule rule) {
    auto* pValidator = new CKeystrokeValidator(pEdit, std::move(rule));
    pEdit->setValidator(pValidator);
    // The line edit undoes a change its validator calls invalid and reports it here; the beep lives
    // here rather than in validate(), which the edit also calls merely to ask about the current text.
    QObject::connect(pEdit, &QLineEdit::inputRejected, pValidator, [] { Beep(); });
    return pValidator;
}

QValidator::State CKeystrokeValidator::validate(QString& strText, int& nPos) const {
    static_cast<void>(nPos);
    return !m_rule || m_rule(strText) ? Acceptable : Invalid;
}

std::function<void()> CKeystrokeValidator::SetBeepHandler(std::function<void()> handler) {
    return std::exchange(BeepHandler(), std::move(handler));
}

void CKeystrokeValidator::Beep() {
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}
