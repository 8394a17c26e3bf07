#include "pages/CPowerPage.h"

#include <QLabel>
#include <QVBoxLayout>

CPowerPage::CPowerPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Power"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("Power thresholds and supply logging."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
