#include "framework/CPropertyPageBase.h"

CPropertyPageBase::CPropertyPageBase(QString caption, int nTemplateId, QWidget* parent)
    : QWidget(parent), m_strCaption(std::move(caption)), m_nTemplateId(nTemplateId) {
    setObjectName(QStringLiteral("page%1").arg(nTemplateId));
}
