#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPage.h"

struct WRITEREQUESTSTRUCT;

// The "Logger" page of the settings sheet: the data logger's identity, upload schedule and
// destination.
class CLoggerPage : public CRecordPage<PROBECONFIGSTRUCT::LOGGERSTRUCT> {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 154;
    explicit CLoggerPage(QWidget* parent = nullptr);

    // What the probe supports (capabilities and family found at connect).
    void SetSupport(bool bSampleOriginSupported, bool bUptimeSupported);
    bool SampleOriginSupported() const { return m_bSampleOriginSupported; }

    void Snapshot(WRITEREQUESTSTRUCT& request) const;

protected:
    // The upload settings and the sample origin as the user sets it. The server's last response and
    // whether the origin was read (and valid) come from the probe; they are not settings.
    bool SameSettings(const RECORD& a, const RECORD& b) const override;
    void ShowRecord() override;

private:
    bool SampleOriginChanged() const;
    bool PortParamsChanged() const;

    bool m_bSampleOriginSupported = false;
    bool m_bUptimeSupported = false;
};
