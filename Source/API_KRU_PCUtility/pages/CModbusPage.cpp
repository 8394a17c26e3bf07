#include "pages/CModbusPage.h"

#include <QLabel>
#include <QVBoxLayout>

CModbusPage::CModbusPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Modbus"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("The probe's Modbus port."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
