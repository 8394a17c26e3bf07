#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPageBase.h"

struct WRITEREQUESTSTRUCT;

// The "Inputs" page of the settings sheet: the auxiliary temperature and pulse inputs.
class CKavriPage : public CRecordPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 209;
    explicit CKavriPage(QWidget* parent = nullptr);

    // Values read from the probe: record and baseline at once.
    void LoadRecord(const PROBECONFIGSTRUCT::INPUTSSTRUCT& record);
    // An edit: the record changes, the baseline stays.
    void SetRecord(const PROBECONFIGSTRUCT::INPUTSSTRUCT& record);
    const PROBECONFIGSTRUCT::INPUTSSTRUCT& Record() const { return m_record; }
    void Snapshot(WRITEREQUESTSTRUCT& request) const;

    bool RecordDiffers() const override;

protected:
    void TakeBaseline() override { m_baseline = m_record; }
    void ShowRecord() override;

private:
    PROBECONFIGSTRUCT::INPUTSSTRUCT m_record;
    PROBECONFIGSTRUCT::INPUTSSTRUCT m_baseline;
};
