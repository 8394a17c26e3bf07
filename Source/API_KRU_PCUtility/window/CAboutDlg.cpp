/*
 * Builds the About box as a plain vertical stack: a bold 18-point title, a centred version line,
 * and an OK button that closes the dialog as accepted.
 */
#include "window/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "VendrixVersion.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Vendrix"));
    auto* pTitle = new QLabel(QStringLiteral("Vendrix"));
    QFont font = pTitle->font();
    font.setPointSize(18);
    font.setBold(true);
    pTitle->setFont(font);
    pTitle->setAlignment(Qt::AlignCenter);
    auto* pVersion = new QLabel(VersionText());
    // The version label gets an object name, so it can be looked up by that name among the
    // dialog's children.
    pVersion->setObjectName(QStringLiteral("aboutVersion"));
    pVersion->setAlignment(Qt::AlignCenter);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pTitle);
    pLayout->addWidget(pVersion);
    pLayout->addWidget(pButtons);
}

QString CAboutDlg::VersionText() {
    return QString::asprintf("Version %u.%u.%u.%u", vendrix::kVersionMajor, vendrix::kVersionMinor,
                             vendrix::kVersionBuild, vendrix::kVersionRevision);
}
