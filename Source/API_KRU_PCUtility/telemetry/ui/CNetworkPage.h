#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPageBase.h"

struct WRITEREQUESTSTRUCT;

// The "Network" page of the settings sheet: network credentials and the modem command strings with
// their expected responses.
class CNetworkPage : public CRecordPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 204;
    explicit CNetworkPage(QWidget* parent = nullptr);

    // Values read from the probe: record and baseline at once.
    void LoadRecord(const PROBECONFIGSTRUCT::NETWORKSTRUCT& record);
    // An edit: the record changes, the baseline stays.
    void SetRecord(const PROBECONFIGSTRUCT::NETWORKSTRUCT& record);
    const PROBECONFIGSTRUCT::NETWORKSTRUCT& Record() const { return m_record; }
    void Snapshot(WRITEREQUESTSTRUCT& request) const;

    bool RecordDiffers() const override;

protected:
    void TakeBaseline() override { m_baseline = m_record; }
    void ShowRecord() override;

private:
    PROBECONFIGSTRUCT::NETWORKSTRUCT m_record;
    PROBECONFIGSTRUCT::NETWORKSTRUCT m_baseline;
};
