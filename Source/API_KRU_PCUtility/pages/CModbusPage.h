#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPageBase.h"

struct WRITEREQUESTSTRUCT;

// The "Modbus" page of the settings sheet: the probe's Modbus port.
class CModbusPage : public CRecordPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 150;
    explicit CModbusPage(QWidget* parent = nullptr);

    // Values read from the probe: record and baseline at once.
    void LoadRecord(const PROBECONFIGSTRUCT::MODBUSSTRUCT& record);
    // An edit: the record changes, the baseline stays.
    void SetRecord(const PROBECONFIGSTRUCT::MODBUSSTRUCT& record);
    const PROBECONFIGSTRUCT::MODBUSSTRUCT& Record() const { return m_record; }
    void Snapshot(WRITEREQUESTSTRUCT& request) const;

    bool RecordDiffers() const override;

protected:
    void TakeBaseline() override { m_baseline = m_record; }
    void ShowRecord() override;

private:
    PROBECONFIGSTRUCT::MODBUSSTRUCT m_record;
    PROBECONFIGSTRUCT::MODBUSSTRUCT m_baseline;
};
