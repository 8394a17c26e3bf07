#pragma once

// One entry of the confirmation dialog: the name shown, the include flag the dialog reads and
// writes, and the page "Show Page" brings forward (null when there is none).

#include <QString>

class CPropertyPageBase;

class CConfirmInfo {
public:
    QString strName;
    bool* pbInclude = nullptr;
    CPropertyPageBase* pPage = nullptr;
};
