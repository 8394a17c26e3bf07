#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPage.h"

struct WRITEREQUESTSTRUCT;

// The "Clock" page of the settings sheet: the probe's clock as last read and its sampling interval.
class CClockPage : public CRecordPage<PROBECONFIGSTRUCT::CLOCKSTRUCT> {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    explicit CClockPage(QWidget* parent = nullptr);

    // What the probe supports (capabilities found at connect).
    void SetSupport(bool bClockSupported, bool bIntervalSupported);
    bool ClockSupported() const { return m_bClockSupported; }
    bool IntervalSupported() const { return m_bIntervalSupported; }

    bool ClockChanged() const;
    bool IntervalChanged() const;
    // The page's part of a write: its values and which of them changed.
    void Snapshot(WRITEREQUESTSTRUCT& request) const;

protected:
    // Every field but bPresent: the clock and the interval, each with whether it was read.
    bool SameSettings(const RECORD& a, const RECORD& b) const override;
    void ShowRecord() override;

private:
    static bool SameClock(const RECORD& a, const RECORD& b);
    static bool SameInterval(const RECORD& a, const RECORD& b);

    bool m_bClockSupported = false;
    bool m_bIntervalSupported = false;
};
