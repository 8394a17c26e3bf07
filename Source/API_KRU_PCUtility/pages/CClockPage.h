#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPageBase.h"

struct WRITEREQUESTSTRUCT;

// The "Clock" page of the settings sheet: the probe's clock as last read and its sampling interval.
class CClockPage : public CRecordPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    explicit CClockPage(QWidget* parent = nullptr);

    // What the probe supports (capabilities found at connect).
    void SetSupport(bool bClockSupported, bool bIntervalSupported);
    bool ClockSupported() const { return m_bClockSupported; }
    bool IntervalSupported() const { return m_bIntervalSupported; }

    // Values read from the probe: record and baseline at once.
    void LoadRecord(const PROBECONFIGSTRUCT::CLOCKSTRUCT& record);
    // An edit: the record changes, the baseline stays.
    void SetRecord(const PROBECONFIGSTRUCT::CLOCKSTRUCT& record);
    const PROBECONFIGSTRUCT::CLOCKSTRUCT& Record() const { return m_record; }

    bool ClockChanged() const;
    bool IntervalChanged() const;
    // The page's part of a write: its values and which of them changed.
    void Snapshot(WRITEREQUESTSTRUCT& request) const;

    bool RecordDiffers() const override;

protected:
    void TakeBaseline() override { m_baseline = m_record; }
    void ShowRecord() override;

private:
    PROBECONFIGSTRUCT::CLOCKSTRUCT m_record;
    PROBECONFIGSTRUCT::CLOCKSTRUCT m_baseline;
    bool m_bClockSupported = false;
    bool m_bIntervalSupported = false;
};
