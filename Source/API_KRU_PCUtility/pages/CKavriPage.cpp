#include "pages/CKavriPage.h"

#include <QLabel>
#include <QVBoxLayout>

CKavriPage::CKavriPage(QWidget* parent) : CPropertyPageBase(QStringLiteral("Inputs"), kTemplateId, parent) {
    auto* pLayout = new QVBoxLayout(this);
    auto* pHint = new QLabel(QStringLiteral("The auxiliary temperature and pulse inputs."));
    pHint->setAlignment(Qt::AlignCenter);
    pHint->setEnabled(false);
    pLayout->addWidget(pHint);
}
