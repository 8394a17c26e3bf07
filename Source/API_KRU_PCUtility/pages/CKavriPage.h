#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPage.h"

struct WRITEREQUESTSTRUCT;

// The "Inputs" page of the settings sheet: the auxiliary temperature and pulse inputs.
class CKavriPage : public CRecordPage<PROBECONFIGSTRUCT::INPUTSSTRUCT> {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 209;
    explicit CKavriPage(QWidget* parent = nullptr);

    void Snapshot(WRITEREQUESTSTRUCT& request) const;

protected:
    // Which of the two queries filled the record is not a setting.
    bool SameSettings(const RECORD& a, const RECORD& b) const override { return a.settings == b.settings; }
    void ShowRecord() override;
};
