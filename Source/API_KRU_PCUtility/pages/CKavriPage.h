#pragma once

#include "framework/CPropertyPageBase.h"

// The "Inputs" page of the settings sheet.
class CKavriPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 209;
    explicit CKavriPage(QWidget* parent = nullptr);
};
