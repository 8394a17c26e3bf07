#include "pages/CConfigurationPage.h"

#include <QLabel>
#include <QVBoxLayout>

CConfigurationPage::CConfigurationPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Configuration"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("Connect to a probe to see its sensors."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
