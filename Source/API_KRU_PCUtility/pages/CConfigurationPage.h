#pragma once

#include "framework/CPropertyPageBase.h"

// The "Configuration" page of the settings sheet.
class CConfigurationPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    explicit CConfigurationPage(QWidget* parent = nullptr);
};
