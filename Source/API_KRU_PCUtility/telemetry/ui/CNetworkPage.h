#pragma once

#include "framework/CPropertyPageBase.h"

// The "Network" page of the settings sheet.
class CNetworkPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 204;
    explicit CNetworkPage(QWidget* parent = nullptr);
};
