#pragma once

// Every message box of the utility goes through here: the text is logged before it is shown and
// the answer after ("[OK]", "[Yes]", ...). Without a display (Qt's offscreen platform) nobody can
// answer, so the text is also printed on standard error and the default button is taken at once.

#include <QMessageBox>
#include <QString>
#include <functional>

class CMessageBox {
public:
    using LogFunction = std::function<void(const QString&)>;

    // The log writer; set by the main window while its log file is open. The flush, when given,
    // runs before a box waits for its answer, so the log shows what the user is looking at.
    static void SetLogFunction(LogFunction log, std::function<void()> flush = {});

    // True when message boxes are answered automatically (offscreen platform or forced).
    static bool IsHeadless();
    static void SetHeadlessForTesting(bool bHeadless);

    static QMessageBox::StandardButton Show(QWidget* parent, const QString& text, const QString& caption,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                            QMessageBox::Icon icon = QMessageBox::NoIcon);

    // The text of the last warning or error box shown (the reason an unattended run gives when it
    // fails); empty when there was none.
    static QString LastProblem();
    // A problem an unattended run reports without a box (nobody would close it, even with a
    // display): logged like a box's text and kept as the last problem.
    static void NoteProblem(const QString& text);

    // "[OK]", "[Cancel]", "[Abort]", "[Retry]", "[Ignore]", "[Yes]", "[No]" or empty for others.
    static QString AnswerText(QMessageBox::StandardButton answer);

private:
    static QString& LastProblemText();
};
