#pragma once

#include "framework/CPropertyPageBase.h"

// The "Modem" page of the settings sheet.
class CModemPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 157;
    explicit CModemPage(QWidget* parent = nullptr);
};
