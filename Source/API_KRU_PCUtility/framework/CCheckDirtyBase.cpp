/*
 * Keeps a control's baseline text and dirty flag and mirrors the flag on its caption label.
 * WindowText and SetWindowText read and write the shown text of whichever widget kind is given,
 * falling back to the window title. CheckDirty and SaveBaseline compare against, or retake, the
 * baseline through WindowText, then UpdateLabel adds or strips the marker and recolours the label.
 * NotifyChanged and the destructor reach the registered page, if there is one, to schedule a check
 * or to drop this control.
 */
#include "framework/CCheckDirtyBase.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "framework/CPropertyPageBase.h"

CCheckDirtyBase::CCheckDirtyBase(QWidget* pControl, QWidget* pLabel)
    : m_pControl(pControl), m_pLabel(pLabel) {}

// Unregistering keeps the page from holding a pointer to a destroyed control.
CCheckDirtyBase::~CCheckDirtyBase() {
    if (m_pPage)
        m_pPage->ForgetControl(this);
}

QString CCheckDirtyBase::WindowText(const QWidget* pWindow) {
    if (!pWindow)
        return {};
    // Each cast is tried in turn and the first match wins; a widget of none of these kinds yields
    // its window title.
    if (auto* pEdit = qobject_cast<const QLineEdit*>(pWindow))
        return pEdit->text();
    if (auto* pCombo = qobject_cast<const QComboBox*>(pWindow))
        return pCombo->currentText();
    if (auto* pSpin = qobject_cast<const QAbstractSpinBox*>(pWindow))
        return pSpin->text();
    if (auto* pLabel = qobject_cast<const QLabel*>(pWindow))
        return pLabel->text();
    if (auto* pButton = qobject_cast<const QAbstractButton*>(pWindow))
        return pButton->text();
    if (auto* pGroup = qobject_cast<const QGroupBox*>(pWindow))
        return pGroup->title();
    if (auto* pPlain = qobject_cast<const QPlainTextEdit*>(pWindow))
        return pPlain->toPlainText();
    if (auto* pRich = qobject_cast<const QTextEdit*>(pWindow))
        return pRich->toPlainText();
    return pWindow->windowTitle();
}

void CCheckDirtyBase::SetWindowText(QWidget* pWindow, const QString& text) {
    if (!pWindow)
        return;
    if (auto* pEdit = qobject_cast<QLineEdit*>(pWindow))
        pEdit->setText(text);
    else if (auto* pCombo = qobject_cast<QComboBox*>(pWindow)) {
        if (pCombo->isEditable())
            pCombo->setEditText(text);
        else
            pCombo->setCurrentIndex(pCombo->findText(text));
    } else if (auto* pSpin = qobject_cast<QAbstractSpinBox*>(pWindow)) {
        // A spin box or picker takes typed text only through its line edit.
        if (auto* pLine = pSpin->findChild<QLineEdit*>()) {
            pLine->setText(text);
            // interpretText makes the spin box take the new line text as its value at once.
            pSpin->interpretText();
        }
    } else if (auto* pLabel = qobject_cast<QLabel*>(pWindow))
        pLabel->setText(text);
    else if (auto* pButton = qobject_cast<QAbstractButton*>(pWindow))
        pButton->setText(text);
    else if (auto* pGroup = qobject_cast<QGroupBox*>(pWindow))
        pGroup->setTitle(text);
    else if (auto* pPlain = qobject_cast<QPlainTextEdit*>(pWindow))
        pPlain->setPlainText(text);
    else if (auto* pRich = qobject_cast<QTextEdit*>(pWindow))
        pRich->setPlainText(text);
    else
        pWindow->setWindowTitle(text);
}

bool CCheckDirtyBase::CheckDirty(bool bValidate, int& nErrorCode) {
    // Plain controls have nothing to validate, so the flag is ignored.
    static_cast<void>(bValidate);
    nErrorCode = 0;
    // A baseline of "5" with "6" now shown makes the control dirty; typing "5" back makes it clean
    // again.
    m_bDirty = WindowText(m_pControl) != m_strSavedText;
    UpdateLabel();
    return m_bDirty;
}

bool CCheckDirtyBase::IsDirty() {
    return m_bDirty;
}

void CCheckDirtyBase::SaveBaseline() {
    m_bDirty = false;
    m_strSavedText = WindowText(m_pControl);
    // A retaken baseline makes the control clean, so its label must not go on claiming a change,
    // and its page looks again at its tab even when no text changed on the way.
    UpdateLabel();
    NotifyChanged();
}

void CCheckDirtyBase::UpdateLabel() {
    if (!m_pLabel)
        return;
    const QString marker = QString::fromLatin1(kMarker);
    const QString caption = WindowText(m_pLabel);
    // Checking the end of the caption first means repeated checks never stack a second marker.
    if (m_bDirty && !caption.endsWith(marker))
        SetWindowText(m_pLabel, caption + marker);
    else if (!m_bDirty && caption.endsWith(marker))
        SetWindowText(m_pLabel, caption.left(caption.size() - 2));

    // Only the text colour of an enabled label changes: a disabled label stays grey, and the rest of
    // the palette stays as the page set it.
    QPalette palette = m_pLabel->palette();
    const QPalette normal = QApplication::palette(m_pLabel);
    bool bChanged = false;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        for (auto role : {QPalette::WindowText, QPalette::ButtonText}) {
            // Red marks a dirty label; a clean one goes back to the application's colour for that
            // label's kind.
            const QColor colour = m_bDirty ? QColor(255, 0, 0) : normal.color(group, role);
            if (palette.color(group, role) != colour) {
                palette.setColor(group, role, colour);
                bChanged = true;
            }
        }
    }
    // setPalette is called only when a colour differs, so checking an unchanged control leaves the
    // label alone.
    if (bChanged)
        m_pLabel->setPalette(palette);
}

void CCheckDirtyBase::NotifyChanged() {
    // A control registered with no page only updates its own label.
    if (m_pPage)
        m_pPage->ScheduleDirtyCheck();
}
