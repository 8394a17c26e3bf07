#pragma once

// The probe address field of the main window and its label. It knows the connected probe's address
// and the address rule of the probe's class, marks the label (" *", red) while the field differs
// from the probe's address, and tells the user the rule when a typed value breaks it.

#include <QObject>
#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
class CProbeDriver;

class CAddressField : public QObject {
    Q_OBJECT
public:
    CAddressField(QLineEdit* pEdit, QLabel* pLabel, QWidget* pMessageParent);

    // The connected probe: its address and how addresses are written for it.
    void SetProbe(std::uint16_t wAddress, const CProbeDriver& driver, int nInterfaceClass);
    std::uint16_t ProbeAddress() const { return m_wProbeAddress; }

    // Shows the probe's address; the field is unchanged afterwards.
    void ShowProbeAddress();
    // Empties the field (not connected).
    void Clear();

    bool Changed() const { return m_bChanged; }
    void SetChanged(bool bChanged);

    // Reads an address text by the probe's rule: one letter or digit for SDI-12 (its character
    // code), 1..247 for Modbus, 1..65534 otherwise. False when the text breaks the rule.
    bool Parse(const QString& text, std::uint16_t& wAddress) const;
    // The rule, as told to the user.
    QString RuleText() const;
    // The address shown for a value (empty when it cannot be shown).
    QString Text(std::uint16_t wAddress) const;

    QLineEdit* Edit() const { return m_pEdit; }

signals:
    void changedStateChanged(bool bChanged);

private:
    bool OneCharacterAddress() const;
    void OnEdited(const QString& text);
    void OnEditingFinished();

    QLineEdit* m_pEdit;
    QLabel* m_pLabel;
    QWidget* m_pMessageParent;
    std::uint16_t m_wProbeAddress = 0;
    bool m_bCharacterAddress = false; // the driver's word: the probe's address is one character
    int m_nInterfaceClass = 0;
    bool m_bChanged = false;
};
