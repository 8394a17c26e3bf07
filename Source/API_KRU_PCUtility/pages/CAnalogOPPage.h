#pragma once

#include "framework/CPropertyPageBase.h"

// The "Analog Outputs" page of the settings sheet.
class CAnalogOPPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 145;
    explicit CAnalogOPPage(QWidget* parent = nullptr);
};
