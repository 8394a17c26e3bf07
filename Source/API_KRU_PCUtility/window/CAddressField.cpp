/*
 * Keeps one line edit in step with the connected probe's address. SetProbe records the address and
 * how it is written. ShowProbeAddress and Clear reset the field, and each keystroke is checked by
 * Parse against the probe's rule. SetChanged is the one place where the label's marker and colour
 * change, and it signals only when the changed state flips. Leaving an emptied field puts the
 * probe's own address back.
 */
#include "window/CAddressField.h"

#include <QLabel>
#include <QLineEdit>

#include "controller/CProbeDriver.h"
#include "controller/PROBEIDENTITYSTRUCT.h"
#include "model/PROBECLASSSTRUCT.h"
#include "model/PROBESETTINGSSTRUCT.h"
#include "shell/CMessageBox.h"

namespace {
const QString kCaption = QStringLiteral("Address:");
// Modbus addresses stop at 247, below the maximum that applies to the other classes.
constexpr int kModbusAddressMax = 247;
} // namespace

CAddressField::CAddressField(QLineEdit* pEdit, QLabel* pLabel, QWidget* pMessageParent)
    : m_pEdit(pEdit), m_pLabel(pLabel), m_pMessageParent(pMessageParent) {
    // textEdited fires only for user edits, not for setText, so ShowProbeAddress and a restore's
    // setText do not start validation or warnings.
    connect(m_pEdit, &QLineEdit::textEdited, this, &CAddressField::OnEdited);
    connect(m_pEdit, &QLineEdit::editingFinished, this, &CAddressField::OnEditingFinished);
}

void CAddressField::SetProbe(std::uint16_t wAddress, const CProbeDriver& driver, int nInterfaceClass) {
    m_wProbeAddress = wAddress;
    m_bCharacterAddress = driver.CharacterAddress();
    m_nInterfaceClass = nInterfaceClass;
}

bool CAddressField::OneCharacterAddress() const {
    // SDI-12 always takes one-character addresses, even when the driver does not report character
    // addressing.
    return m_bCharacterAddress || m_nInterfaceClass == INTERFACE_SDI12;
}

QString CAddressField::Text(std::uint16_t wAddress) const {
    return QString::fromStdString(
        PROBEIDENTITYSTRUCT::AddressText(wAddress, m_bCharacterAddress, m_nInterfaceClass));
}

void CAddressField::ShowProbeAddress() {
    const QString text = Text(m_wProbeAddress);
    // The length limit is for typing; the probe's own address is shown whole even when longer.
    if (text.size() > m_pEdit->maxLength())
        m_pEdit->setMaxLength(static_cast<int>(text.size()));
    m_pEdit->setText(text);
    SetChanged(false);
}

void CAddressField::Clear() {
    m_pEdit->clear();
    SetChanged(false);
}

void CAddressField::SetChanged(bool bChanged) {
    const bool bWas = m_bChanged;
    m_bChanged = bChanged;
    m_pLabel->setText(bChanged ? kCaption + QStringLiteral(" *") : kCaption);
    m_pLabel->setStyleSheet(bChanged ? QStringLiteral("color: rgb(255, 0, 0);") : QString());
    // The signal fires only on a flip, so repeated SetChanged(false) calls stay silent.
    if (bWas != bChanged)
        emit changedStateChanged(bChanged);
}

bool CAddressField::Parse(const QString& text, std::uint16_t& wAddress) const {
    const QString trimmed = text.trimmed();
    if (OneCharacterAddress()) {
        if (trimmed.size() != 1)
            return false;
        const QChar c = trimmed.at(0);
        // Only ASCII digits and letters pass. The check against 'z' refuses every code above it,
        // and the check below 128 refuses non-ASCII letters. For example, 'a' gives address 97 and
        // '@' is refused.
        if (c.unicode() > 'z' || !(c.isDigit() || (c.isLetter() && c.unicode() < 128)))
            return false;
        wAddress = c.unicode();
        return true;
    }
    bool bOk = false;
    // toUInt fails on empty text, signs and non-digits. For example, "248" on Modbus reads as a
    // number but exceeds 247, so it is refused.
    const uint nValue = trimmed.toUInt(&bOk);
    const uint nMax = m_nInterfaceClass == INTERFACE_MODBUS ? kModbusAddressMax : PROBE_ADDRESS_MAX;
    if (!bOk || nValue < static_cast<uint>(PROBE_ADDRESS_MIN) || nValue > nMax)
        return false;
    wAddress = static_cast<std::uint16_t>(nValue);
    return true;
}

QString CAddressField::RuleText() const {
    if (OneCharacterAddress())
        return QStringLiteral("An SDI-12 probe address must be in the range '0'-'9', 'a'-'z', or 'A'-'Z'");
    if (m_nInterfaceClass == INTERFACE_MODBUS)
        return QStringLiteral("A Modbus address must be in the range of 1 to 247 inclusive.");
    return QStringLiteral("The probe address must be between 1 and 65534");
}

void CAddressField::OnEdited(const QString& text) {
    if (!m_pEdit->isEnabled())
        return;
    std::uint16_t wAddress = 0;
    // An emptied field is marked changed without a warning; OnEditingFinished refills it when the
    // user leaves the field.
    if (text.trimmed().isEmpty()) {
        SetChanged(true);
        return;
    }
    if (!Parse(text, wAddress)) {
        SetChanged(true);
        // The warning comes on the very keystroke that breaks the rule, and focus is put back on
        // the field.
        CMessageBox::Show(m_pMessageParent, RuleText(), QStringLiteral("Vendrix"), QMessageBox::Ok,
                          QMessageBox::Ok, QMessageBox::Warning);
        m_pEdit->setFocus();
        return;
    }
    // A valid value equal to the probe's address clears the mark, e.g. when the original digits
    // are typed again.
    SetChanged(wAddress != m_wProbeAddress);
}

void CAddressField::OnEditingFinished() {
    // An empty field means "the probe's own address".
    if (m_pEdit->isEnabled() && m_pEdit->text().trimmed().isEmpty())
        ShowProbeAddress();
}
