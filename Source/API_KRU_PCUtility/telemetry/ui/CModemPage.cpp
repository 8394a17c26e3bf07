/*
 * Shows the "Modem" page as a single greyed-out, centred hint describing the modem functions it
 * covers.
 */
#include "telemetry/ui/CModemPage.h"

#include <QLabel>
#include <QVBoxLayout>

CModemPage::CModemPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Modem"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("The logger's modem: SIM check, APN and AT commands."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
