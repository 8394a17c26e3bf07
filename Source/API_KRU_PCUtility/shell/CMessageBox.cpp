/*
 * Routes message boxes through a shared log sink, keeps warning and error texts as the last
 * problem, and answers boxes automatically when there is no display. The log and flush functions,
 * the headless override and the last problem live in function-local statics, built on first use
 * and shared by every caller. Show logs the text first. It then either prints the text and the
 * chosen answer to standard error, or flushes the log and runs a modal dialog. Last, it logs the
 * answer text.
 */
#include "shell/CMessageBox.h"

#include <QGuiApplication>
#include <cstdio>

namespace {
CMessageBox::LogFunction& LogSink() {
    static CMessageBox::LogFunction log;
    return log;
}
std::function<void()>& FlushSink() {
    static std::function<void()> flush;
    return flush;
}
// -1 defers to the platform name; SetHeadlessForTesting pins it to 0 or 1 from then on.
int& HeadlessOverride() {
    static int nOverride = -1; // -1: decide by platform
    return nOverride;
}

// Picks the automatic answer when no default is given: Yes|No gives Yes, No|Cancel gives No, and a
// set with none of the listed buttons falls back to Ok.
QMessageBox::StandardButton FirstButton(QMessageBox::StandardButtons buttons) {
    // Same preference a dialog would give its default: the affirmative choices first.
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Retry, QMessageBox::Abort,
                   QMessageBox::Ignore, QMessageBox::No, QMessageBox::Cancel}) {
        if (buttons.testFlag(b))
            return b;
    }
    return QMessageBox::Ok;
}
} // namespace

void CMessageBox::SetLogFunction(LogFunction log, std::function<void()> flush) {
    LogSink() = std::move(log);
    FlushSink() = std::move(flush);
}

bool CMessageBox::IsHeadless() {
    if (HeadlessOverride() >= 0)
        return HeadlessOverride() == 1;
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void CMessageBox::SetHeadlessForTesting(bool bHeadless) {
    HeadlessOverride() = bHeadless ? 1 : 0;
}

QString CMessageBox::AnswerText(QMessageBox::StandardButton answer) {
    switch (answer) {
    case QMessageBox::Ok:
        return QStringLiteral("[OK]");
    case QMessageBox::Cancel:
        return QStringLiteral("[Cancel]");
    case QMessageBox::Abort:
        return QStringLiteral("[Abort]");
    case QMessageBox::Retry:
        return QStringLiteral("[Retry]");
    case QMessageBox::Ignore:
        return QStringLiteral("[Ignore]");
    case QMessageBox::Yes:
        return QStringLiteral("[Yes]");
    case QMessageBox::No:
        return QStringLiteral("[No]");
    default:
        return {};
    }
}

QString& CMessageBox::LastProblemText() {
    static QString text;
    return text;
}

QString CMessageBox::LastProblem() {
    return LastProblemText();
}

void CMessageBox::NoteProblem(const QString& text) {
    if (LogSink())
        LogSink()(text);
    LastProblemText() = text;
}

QMessageBox::StandardButton CMessageBox::Show(QWidget* parent, const QString& text, const QString& caption,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton,
                                              QMessageBox::Icon icon) {
    if (LogSink())
        LogSink()(text);
    if (icon == QMessageBox::Warning || icon == QMessageBox::Critical)
        LastProblemText() = text;

    QMessageBox::StandardButton answer;
    if (IsHeadless()) {
        // An explicit default wins over the preference order, so a Yes/No box with a No default is
        // answered No.
        answer = defaultButton != QMessageBox::NoButton ? defaultButton : FirstButton(buttons);
        std::fprintf(stderr, "%s: %s %s\n", qUtf8Printable(caption), qUtf8Printable(text),
                     qUtf8Printable(AnswerText(answer)));
        std::fflush(stderr);
    } else {
        if (FlushSink())
            FlushSink()();
        QMessageBox box(icon, caption, text, buttons, parent);
        if (defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(defaultButton);
        answer = static_cast<QMessageBox::StandardButton>(box.exec());
    }

    const QString answerText = AnswerText(answer);
    // Buttons outside the seven known ones give an empty text, so no answer line is logged for
    // them.
    if (LogSink() && !answerText.isEmpty())
        LogSink()(answerText);
    return answer;
}
