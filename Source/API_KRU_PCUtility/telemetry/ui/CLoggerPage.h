#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPageBase.h"

struct WRITEREQUESTSTRUCT;

// The "Logger" page of the settings sheet: the data logger's identity, upload schedule and
// destination.
class CLoggerPage : public CRecordPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 154;
    explicit CLoggerPage(QWidget* parent = nullptr);

    // What the probe supports (capabilities and family found at connect).
    void SetSupport(bool bSampleOriginSupported, bool bUptimeSupported);
    bool SampleOriginSupported() const { return m_bSampleOriginSupported; }

    // Values read from the probe: record and baseline at once.
    void LoadRecord(const PROBECONFIGSTRUCT::LOGGERSTRUCT& record);
    // An edit: the record changes, the baseline stays.
    void SetRecord(const PROBECONFIGSTRUCT::LOGGERSTRUCT& record);
    const PROBECONFIGSTRUCT::LOGGERSTRUCT& Record() const { return m_record; }
    void Snapshot(WRITEREQUESTSTRUCT& request) const;

    bool RecordDiffers() const override;

protected:
    void TakeBaseline() override { m_baseline = m_record; }
    void ShowRecord() override;

private:
    bool SampleOriginChanged() const;
    bool PortParamsChanged() const;

    PROBECONFIGSTRUCT::LOGGERSTRUCT m_record;
    PROBECONFIGSTRUCT::LOGGERSTRUCT m_baseline;
    bool m_bSampleOriginSupported = false;
    bool m_bUptimeSupported = false;
};
