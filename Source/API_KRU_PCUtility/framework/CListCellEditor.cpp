/*
 * An in-place cell editor built on a line edit: the constructor sizes it from the setup and, for
 * the two spin kinds only, adds the keystroke validator and two arrow buttons. Those buttons and
 * the Up and Down keys both go through Step, which reads the current text, moves it and writes it
 * back. Whole integers are clamped to the range directly, while numbers go through SetValue to be
 * clamped, snapped to the grid and printed. IsAcceptable is the one rule for allowed texts, shared
 * by the validator and open to callers through the class.
 */
#include "framework/CListCellEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QValidator>
#include <algorithm>
#include <cmath>

#include "model/CNumberText.h"

namespace {
// Refuses a keystroke that would leave a text the editor's kind does not allow, with a beep, so the
// text always stays the last valid one.
class CKeystrokeValidator : public QValidator {
public:
    CKeystrokeValidator(EListEditor eKind, QObject* parent) : QValidator(parent), m_eKind(eKind) {}

    // Never answers Intermediate: a text is either taken whole or the keystroke that made it is
    // refused.
    State validate(QString& text, int& nPos) const override {
        static_cast<void>(nPos);
        if (CListCellEditor::IsAcceptable(m_eKind, text))
            return Acceptable;
        QApplication::beep();
        return Invalid;
    }

private:
    EListEditor m_eKind;
};
} // namespace

CListCellEditor::CListCellEditor(const LISTEDITORSTRUCT& setup, QWidget* parent)
    : QLineEdit(parent), m_setup(setup) {
    // A zero or negative length from the setup still leaves room for one character.
    setMaxLength(std::max(1, setup.nMaxLength));
    setFrame(false);
    // Only these kinds get a validator and buttons, so m_pUp stays null for every other kind and
    // the arrow keys and PlaceSpinButtons skip them.
    if (setup.eKind == LIST_EDITOR_SPIN_INT || setup.eKind == LIST_EDITOR_SPIN_FLOAT) {
        setValidator(new CKeystrokeValidator(setup.eKind, this));
        m_pUp = new QToolButton(this);
        m_pDown = new QToolButton(this);
        m_pUp->setArrowType(Qt::UpArrow);
        m_pDown->setArrowType(Qt::DownArrow);
        for (QToolButton* pButton : {m_pUp, m_pDown}) {
            // The buttons must not take the focus: losing it commits the edit.
            pButton->setFocusPolicy(Qt::NoFocus);
            pButton->setAutoRepeat(true);
            pButton->setCursor(Qt::ArrowCursor);
        }
        connect(m_pUp, &QToolButton::clicked, this, [this] { Step(1); });
        connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
        // Keeps the typed text from running under the buttons drawn in the right SPIN_WIDTH
        // pixels.
        setTextMargins(0, 0, SPIN_WIDTH, 0);
        PlaceSpinButtons();
    }
}

bool CListCellEditor::IsAcceptable(EListEditor eKind, const QString& text) {
    if (eKind == LIST_EDITOR_SPIN_INT)
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (eKind == LIST_EDITOR_SPIN_FLOAT) {
        // Digits, at most one point, and a minus only in front ("-" alone is a start).
        int nPoints = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'.') {
                if (++nPoints > 1)
                    return false;
            } else if (c == u'-') {
                if (i != 0)
                    return false;
            } else if (c < u'0' || c > u'9') {
                return false;
            }
        }
        return true;
    }
    return true;
}

void CListCellEditor::Step(int nDelta) {
    const std::string strText = text().toStdString();
    if (m_setup.eKind == LIST_EDITOR_SPIN_INT) {
        long long llValue = 0;
        CNumberText::ScanInteger(strText, llValue);
        const auto llMin = static_cast<long long>(m_setup.dMin);
        const auto llMax = static_cast<long long>(m_setup.dMax);
        // std::clamp needs its upper bound not below the lower one, so a range given backwards
        // collapses onto the minimum.
        llValue = std::clamp(llValue + nDelta, llMin, std::max(llMin, llMax));
        setText(QString::fromStdString(CNumberText::FormatInt(llValue)));
    } else if (m_setup.eKind == LIST_EDITOR_SPIN_FLOAT) {
        double dValue = 0.0;
        CNumberText::ScanDouble(strText, dValue);
        // The step is added before SetValue, so the result is then clamped and snapped to the
        // grid.
        SetValue(dValue + nDelta * m_setup.dStep);
    } else {
        return;
    }
    selectAll();
}

void CListCellEditor::SetValue(double dValue) {
    if (std::isnan(dValue))
        dValue = m_setup.dMin;
    // NaN is replaced first because std::clamp would pass it through unchanged.
    dValue = std::clamp(dValue, m_setup.dMin, std::max(m_setup.dMin, m_setup.dMax));
    // Example: base 0.5, grid 0.25 and value 1.1 give (1.1 - 0.5) / 0.25 = 2.4, rounded to 2, so
    // the shown value is 1.0.
    if (m_setup.dGrid > 0.0) {
        // std::round rounds halves away from zero.
        const double dSteps = std::round((dValue - m_setup.dBase) / m_setup.dGrid);
        dValue = m_setup.dBase + dSteps * m_setup.dGrid;
    }
    setText(QString::fromStdString(CNumberText::FormatTrimmed(dValue, m_setup.nDecimals, false)));
}

void CListCellEditor::keyPressEvent(QKeyEvent* pEvent) {
    if (m_pUp && (pEvent->key() == Qt::Key_Up || pEvent->key() == Qt::Key_Down)) {
        Step(pEvent->key() == Qt::Key_Up ? 1 : -1);
        pEvent->accept();
        return;
    }
    QLineEdit::keyPressEvent(pEvent);
}

void CListCellEditor::wheelEvent(QWheelEvent* pEvent) {
    // Ignoring the event lets it propagate to the parent list instead of scrolling or changing the
    // value.
    pEvent->ignore();
}

void CListCellEditor::resizeEvent(QResizeEvent* pEvent) {
    QLineEdit::resizeEvent(pEvent);
    PlaceSpinButtons();
}

void CListCellEditor::PlaceSpinButtons() {
    if (!m_pUp)
        return;
    // Odd heights give the lower button the extra pixel, e.g. height 21 splits into 10 and 11.
    const int nUpper = height() / 2;
    m_pUp->setGeometry(width() - SPIN_WIDTH, 0, SPIN_WIDTH, nUpper);
    m_pDown->setGeometry(width() - SPIN_WIDTH, nUpper, SPIN_WIDTH, height() - nUpper);
}
