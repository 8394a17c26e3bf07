#include "telemetry/ui/CLoggerPage.h"

#include <QLabel>
#include <QVBoxLayout>

CLoggerPage::CLoggerPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Logger"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("The data logger's identity, schedule and upload destination."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
