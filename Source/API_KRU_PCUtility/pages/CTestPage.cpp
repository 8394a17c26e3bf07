#include "pages/CTestPage.h"

#include <QLabel>
#include <QVBoxLayout>

CTestPage::CTestPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Test"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("Raw test messages to the probe."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
