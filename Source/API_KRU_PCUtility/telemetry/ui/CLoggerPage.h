#pragma once

#include "framework/CPropertyPageBase.h"

// The "Logger" page of the settings sheet.
class CLoggerPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 154;
    explicit CLoggerPage(QWidget* parent = nullptr);
};
