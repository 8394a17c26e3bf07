#include "telemetry/ui/CNetworkPage.h"

#include <QLabel>
#include <QVBoxLayout>

CNetworkPage::CNetworkPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Network"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("Network credentials and modem command strings."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
