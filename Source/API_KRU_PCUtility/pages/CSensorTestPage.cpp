#include "pages/CSensorTestPage.h"

#include <QLabel>
#include <QVBoxLayout>

CSensorTestPage::CSensorTestPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Sensor Test"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("Raw and calibrated readings of the probe's sensors."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
