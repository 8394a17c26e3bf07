#pragma once

#include "framework/CPropertyPageBase.h"

// The "Test" page of the settings sheet.
class CTestPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 152;
    explicit CTestPage(QWidget* parent = nullptr);
};
