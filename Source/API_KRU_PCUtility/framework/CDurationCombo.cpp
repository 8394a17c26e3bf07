/*
 * Keeps a duration in seconds behind an editable combo box. SetValue stores it in m_dwValue and
 * shows it formatted, and typing is trimmed by CDurationText::FixTyped. Commit, run when the focus
 * leaves, reads the text back through Parse and rewrites it only when its value differs from
 * m_dwValue.
 */
#include "framework/CDurationCombo.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <algorithm>
#include <string>

CDurationCombo::CDurationCombo(QWidget* parent) : QComboBox(parent), CCheckDirtyBase(this) {
    setEditable(true);
    // Enter must not add the typed text to the list, and inline completion would put text the user
    // did not type into the field.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // textEdited comes only from the user's own typing, so the setText in OnTextEdited does not
    // run the fix again.
    connect(lineEdit(), &QLineEdit::textEdited, this, &CDurationCombo::OnTextEdited);
    connect(this, &QComboBox::editTextChanged, this, [this] { NotifyChanged(); });
    connect(this, &QComboBox::activated, this, [this] {
        int nErrorCode = 0;
        CheckDirty(false, nErrorCode);
        NotifyChanged();
    });
}

void CDurationCombo::SetRange(std::uint32_t dwMin, std::uint32_t dwMax, std::uint32_t dwStep) {
    m_dwMin = std::min(dwMin, dwMax);
    m_dwMax = std::max(dwMin, dwMax);
    m_dwStep = dwStep;
}

void CDurationCombo::SetValue(std::uint32_t dwSeconds, bool bTakeBaseline) {
    setCurrentIndex(-1);
    m_dwValue = dwSeconds;
    // The word "seconds" fixes the unit, so the default unit plays no part here. The text is
    // rounded down to the step while m_dwValue keeps the value as given: 125 with step 60 shows "2
    // minutes".
    const std::string strSeconds = std::to_string(dwSeconds) + " seconds";
    const double dSeconds = CDurationText::Seconds(strSeconds, m_eDefaultUnit);
    setEditText(QString::fromStdString(CDurationText::Format(CDurationText::ToSteps(dSeconds, m_dwStep))));
    if (bTakeBaseline)
        SaveBaseline();
}

std::uint32_t CDurationCombo::GetValue() const {
    int nItem = -1;
    const QString strText = currentText();
    // A text that still means the stored value returns it unclamped: after SetValue(10) with range
    // 60...600 this gives 10, not 60.
    if (Parse(strText, false, nItem) == m_dwValue)
        return m_dwValue;
    return Parse(strText, true, nItem);
}

int CDurationCombo::ItemOfBareNumber(const QString& strText) const {
    const std::string strUtf8 = strText.toStdString();
    double dNumber = 0.0;
    std::size_t nWordStart = 0;
    std::size_t nWordEnd = 0;
    if (!CDurationText::Scan(strUtf8, dNumber, nWordStart, nWordEnd) || nWordEnd > nWordStart)
        return -1;
    for (int i = 0; i < count(); ++i) {
        double dItem = 0.0;
        // The first item whose leading number equals the text wins, whatever its unit, so "30"
        // picks "30 minutes" even when the default unit is seconds.
        if (CDurationText::Scan(itemText(i).toStdString(), dItem, nWordStart, nWordEnd) && dItem == dNumber)
            return i;
    }
    return -1;
}

std::uint32_t CDurationCombo::Parse(const QString& strText, bool bClamp, int& nItem) const {
    nItem = findText(strText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nItem < 0)
        nItem = ItemOfBareNumber(strText);
    const bool bFree = nItem < 0;
    const std::string strUtf8 = (bFree ? strText : itemText(nItem)).toStdString();
    const double dSeconds = CDurationText::Seconds(strUtf8, m_eDefaultUnit);
    if (bClamp && bFree)
        return CDurationText::ToSteps(dSeconds, m_dwStep, m_dwMin, m_dwMax);
    return CDurationText::ToSteps(dSeconds, m_dwStep);
}

void CDurationCombo::OnTextEdited(const QString& strText) {
    std::string strFixed = strText.toStdString();
    // A typed "15 mx" comes back as "15 m"; a text needing no change returns here and keeps the
    // cursor where it is.
    if (!CDurationText::FixTyped(strFixed))
        return;
    lineEdit()->setText(QString::fromStdString(strFixed));
    lineEdit()->setCursorPosition(static_cast<int>(lineEdit()->text().size()));
}

void CDurationCombo::Commit() {
    const QString strText = currentText();
    int nItem = -1;
    std::uint32_t dwValue = Parse(strText, false, nItem);
    if (nItem >= 0 && itemText(nItem) != strText)
        setCurrentIndex(nItem); // a bare number picks the item it begins
    // Text that still means m_dwValue stays as typed: "60 s" with 60 stored is not rewritten as "1
    // minute".
    if (dwValue != m_dwValue) {
        dwValue = Parse(strText, true, nItem);
        // Free text is written out clamped, in the largest fitting unit: with default unit
        // minutes, range 0...3600 and no item beginning with 90, "90" becomes "1 hour".
        if (nItem < 0)
            setEditText(QString::fromStdString(CDurationText::Format(dwValue)));
        m_dwValue = dwValue;
    }
}

void CDurationCombo::focusOutEvent(QFocusEvent* pEvent) {
    QComboBox::focusOutEvent(pEvent);
    // Opening the drop-down list takes the focus only for a moment.
    if (pEvent->reason() == Qt::PopupFocusReason)
        return;
    Commit();
    emit KillFocus();
}
