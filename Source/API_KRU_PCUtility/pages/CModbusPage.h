#pragma once

#include "framework/CPropertyPageBase.h"

// The "Modbus" page of the settings sheet.
class CModbusPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 150;
    explicit CModbusPage(QWidget* parent = nullptr);
};
