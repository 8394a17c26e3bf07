#include "pages/CClockPage.h"

#include <QLabel>
#include <QVBoxLayout>

CClockPage::CClockPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Clock"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("The probe's clock and sampling interval."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
