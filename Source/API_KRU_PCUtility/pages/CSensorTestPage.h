#pragma once

#include "framework/CPropertyPageBase.h"

// The "Sensor Test" page of the settings sheet.
class CSensorTestPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    explicit CSensorTestPage(QWidget* parent = nullptr);
};
