#pragma once

#include "framework/CPropertyPageBase.h"

// The "Power" page of the settings sheet.
class CPowerPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 205;
    explicit CPowerPage(QWidget* parent = nullptr);
};
