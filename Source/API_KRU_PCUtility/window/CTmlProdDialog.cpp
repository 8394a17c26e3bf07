/*
 * Builds the serial-number field and the Moisture/Halomet choice, starting with the radio button
 * that the constructor argument picks. Every edit of the serial re-runs UpdateOk, which enables OK
 * by length. accept() checks the characters before it closes. Run() takes a test hook's answer if
 * one is set, Cancel without a display, or else the modal result.
 */
#include "window/CTmlProdDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controller/CBackupRestore.h"
#include "shell/CMessageBox.h"

namespace {
// A function-local static shared by every dialog, empty until SetAnswerHook sets it.
std::function<bool(CTmlProdDialog&)>& AnswerHook() {
    static std::function<bool(CTmlProdDialog&)> hook;
    return hook;
}
} // namespace

CTmlProdDialog::CTmlProdDialog(bool bHalomet, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tamlet Configuration"));
    setObjectName(QStringLiteral("CTmlProdDialog"));
    m_pSerial = new QLineEdit(this);
    // Each control's object name is its numeric id; the serial edit, for example, is named "1243".
    m_pSerial->setObjectName(QString::number(IDC_SERIAL));
    m_pSerial->setMaxLength(kSerialMaxLength);
    m_pMoisture = new QRadioButton(QStringLiteral("Moisture"), this);
    m_pMoisture->setObjectName(QString::number(IDC_MOISTURE));
    m_pHalomet = new QRadioButton(QStringLiteral("Halomet"), this);
    m_pHalomet->setObjectName(QString::number(IDC_HALOMET));
    (bHalomet ? m_pHalomet : m_pMoisture)->setChecked(true);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    // Connected to this class's accept() override, so OK passes through the character check.
    connect(pButtons, &QDialogButtonBox::accepted, this, &CTmlProdDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pSerial, &QLineEdit::textChanged, this, &CTmlProdDialog::UpdateOk);

    auto* pSensors = new QHBoxLayout;
    pSensors->addWidget(m_pMoisture);
    pSensors->addWidget(m_pHalomet);
    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("Serial number:"), m_pSerial);
    pForm->addRow(QStringLiteral("Sensors:"), pSensors);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);
    // Sets OK's starting state from the empty field.
    UpdateOk();
}

void CTmlProdDialog::SetAnswerHook(std::function<bool(CTmlProdDialog&)> hook) {
    AnswerHook() = std::move(hook);
}

bool CTmlProdDialog::Run() {
    // A set hook answers even when there is a display. Its return value is the result, and
    // accept() runs only if the hook calls it.
    if (AnswerHook())
        return AnswerHook()(*this);
    if (CMessageBox::IsHeadless())
        return false;
    return exec() == QDialog::Accepted;
}

QString CTmlProdDialog::Serial() const {
    return m_pSerial->text().trimmed();
}

bool CTmlProdDialog::Halomet() const {
    return m_pHalomet->isChecked();
}

void CTmlProdDialog::UpdateOk() {
    // Length is judged on the untrimmed text, while Serial() and the character check use the
    // trimmed text.
    m_pOk->setEnabled(CBackupRestore::SerialLongEnough(m_pSerial->text().toStdString()));
}

void CTmlProdDialog::accept() {
    // Any path to accept while OK is disabled leaves the dialog open.
    if (!m_pOk->isEnabled())
        return;
    if (!CBackupRestore::SerialAlphanumeric(Serial().toStdString())) {
        CMessageBox::Show(this, QString::fromLatin1(PRODUCTION_SERIAL_CHARACTERS_TEXT), windowTitle(),
                          QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Reached only with a long-enough, all-alphanumeric serial.
    QDialog::accept();
}
