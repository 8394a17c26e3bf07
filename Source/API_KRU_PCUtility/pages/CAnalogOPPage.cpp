#include "pages/CAnalogOPPage.h"

#include <QLabel>
#include <QVBoxLayout>

CAnalogOPPage::CAnalogOPPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Analog Outputs"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("The probe's analog output channels."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
