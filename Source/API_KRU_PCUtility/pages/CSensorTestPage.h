#pragma once

#include "framework/CPropertyPageBase.h"

class QLabel;

// The "Sensor Test" page of the settings sheet.
class CSensorTestPage : public CPropertyPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    explicit CSensorTestPage(QWidget* parent = nullptr);

    // The number of sensors read from the probe: "%d sensor%s".
    void SetSensorCount(int nCount);
    QString SensorCountText() const;

private:
    QLabel* m_pCount = nullptr;
};
