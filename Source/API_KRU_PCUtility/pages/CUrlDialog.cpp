/*
 * A modal dialog that edits a destination URL as separate fields. SetUrl splits the text with
 * CUrlParts and fills the five line edits; GetUrl reads the edits back through Parts and joins
 * them into an FTP URL. OK runs accept, which checks the port and the server before the dialog
 * closes. The constructor fills the fields from a default URLPARTSSTRUCT, so they can be edited
 * before any SetUrl call.
 */
#include "pages/CUrlDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "shell/CMessageBox.h"

namespace {
// The object name is "idc" plus the control number, e.g. IDC_PORT gives "idc1181". The maximum
// length limits both typed text and text set by ShowParts.
QLineEdit* Field(int nId, int nMaxLength) {
    auto* pEdit = new QLineEdit;
    pEdit->setObjectName(QStringLiteral("idc%1").arg(nId));
    pEdit->setMaxLength(nMaxLength);
    return pEdit;
}
} // namespace

CUrlDialog::CUrlDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateId));
    setWindowTitle(QStringLiteral("Edit Destination URL Components"));
    m_pServer = Field(IDC_SERVER, kMaxServer);
    m_pPath = Field(IDC_PATH, kMaxPath);
    // Five characters fit 65535, but the validator also lets 99999 through. accept catches values
    // out of range.
    m_pPort = Field(IDC_PORT, 5);
    // Digits only; the range is checked when the values are taken.
    m_pPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_pPort));
    m_pUser = Field(IDC_USER, kMaxUser);
    m_pPassword = Field(IDC_PASSWORD, kMaxPassword);
    // Makes room for about 48 average characters, so a long host name is readable without
    // scrolling.
    m_pServer->setMinimumWidth(fontMetrics().averageCharWidth() * 48);

    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("Server Address:"), m_pServer);
    pForm->addRow(QStringLiteral("Path:"), m_pPath);
    pForm->addRow(QStringLiteral("Port:"), m_pPort);
    pForm->addRow(QStringLiteral("User Name:"), m_pUser);
    pForm->addRow(QStringLiteral("Password:"), m_pPassword);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CUrlDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CUrlDialog::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);

    // With the default parts the port field starts as "21" and every other field starts empty.
    ShowParts(URLPARTSSTRUCT{});
}

bool CUrlDialog::SetUrl(const QString& url) {
    URLPARTSSTRUCT parts;
    // When the split fails, the fields keep whatever they showed before.
    if (!CUrlParts::Split(url, parts))
        return false;
    ShowParts(parts);
    return true;
}

QString CUrlDialog::GetUrl() const {
    return CUrlParts::Join(Parts());
}

URLPARTSSTRUCT CUrlDialog::Parts() const {
    URLPARTSSTRUCT parts;
    parts.strServer = m_pServer->text();
    parts.strPath = m_pPath->text();
    bool bOk = false;
    const int nPort = m_pPort->text().toInt(&bOk);
    // An empty or non-numeric port becomes -1, and Join refuses any port below 0. GetUrl then
    // returns an empty string.
    parts.nPort = bOk ? nPort : -1;
    parts.strUser = m_pUser->text();
    parts.strPassword = m_pPassword->text();
    return parts;
}

void CUrlDialog::ShowParts(const URLPARTSSTRUCT& parts) {
    // A part longer than its field (a URL typed elsewhere) is cut, as the field would cut it.
    m_pServer->setText(parts.strServer);
    m_pPath->setText(parts.strPath);
    m_pPort->setText(QString::number(parts.nPort));
    m_pUser->setText(parts.strUser);
    m_pPassword->setText(parts.strPassword);
}

void CUrlDialog::Refuse(const QString& text, QLineEdit* pField) {
    CMessageBox::Show(this, text, windowTitle(), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
    // Focusing the field and selecting its text lets the user type over the refused value at once.
    pField->setFocus();
    pField->selectAll();
}

void CUrlDialog::accept() {
    bool bOk = false;
    const int nPort = m_pPort->text().toInt(&bOk);
    // toInt fails on an empty field, so an empty port is refused here. The port is checked before
    // the server, so when both are wrong the user sees the port message first.
    if (!bOk || nPort < 0 || nPort > 65535) {
        Refuse(QStringLiteral("Enter an integer between 0 and 65535."), m_pPort);
        return;
    }
    if (m_pServer->text().isEmpty()) {
        Refuse(QStringLiteral("Please enter the domain name or IP address of your FTP server"), m_pServer);
        return;
    }
    // Only here does the dialog close with the Accepted result.
    QDialog::accept();
}
