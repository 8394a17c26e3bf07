#pragma once

#include "framework/CPropertyPageBase.h"

// The "Clock" page of the settings sheet.
class CClockPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    explicit CClockPage(QWidget* parent = nullptr);
};
