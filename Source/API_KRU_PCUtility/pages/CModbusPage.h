#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPage.h"

struct WRITEREQUESTSTRUCT;

// The "Modbus" page of the settings sheet: the probe's Modbus port.
class CModbusPage : public CRecordPage<PROBECONFIGSTRUCT::MODBUSSTRUCT> {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 150;
    explicit CModbusPage(QWidget* parent = nullptr);

    void Snapshot(WRITEREQUESTSTRUCT& request) const;

protected:
    // Which optional fields the probe's answer carried is not a setting.
    bool SameSettings(const RECORD& a, const RECORD& b) const override { return a.settings == b.settings; }
    void ShowRecord() override;
};
