#include "pages/CSensorTestPage.h"

#include <QLabel>
#include <QVBoxLayout>

CSensorTestPage::CSensorTestPage(QWidget* parent)
    : CPropertyPageBase(QStringLiteral("Sensor Test"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    m_pCount = new QLabel;
    m_pCount->setObjectName(QStringLiteral("sensorCount"));
    pLayout->addWidget(m_pCount);
    auto* pHint = new QLabel(QStringLiteral("Raw and calibrated readings of the probe's sensors."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint, 1);
}

void CSensorTestPage::SetSensorCount(int nCount) {
    m_pCount->setText(
        QStringLiteral("%1 sensor%2").arg(nCount).arg(nCount == 1 ? QString() : QStringLiteral("s")));
}

QString CSensorTestPage::SensorCountText() const {
    return m_pCount->text();
}
