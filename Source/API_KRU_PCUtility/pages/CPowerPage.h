#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPage.h"

struct WRITEREQUESTSTRUCT;

// The "Power" page of the settings sheet: the supply-voltage thresholds with their permitted
// ranges, the lower-threshold option, the measured supply, battery and solar values and which of
// them the logger records.
class CPowerPage : public CRecordPage<PROBECONFIGSTRUCT::POWERSTRUCT> {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 205;
    // Recommended operating thresholds.
    static constexpr float kRecommendedDisableProbe = 8.0f;
    static constexpr float kRecommendedEnableProbe = 8.5f;
    static constexpr float kRecommendedTelemetryLower = 9.0f; // with the lower threshold enabled
    static constexpr float kRecommendedTelemetry = 11.0f;     // without it
    static constexpr float kTelemetryLowerCeiling = 10.9f;

    // What the connected probe offers.
    struct OPTIONSSTRUCT {
        bool bThresholds = false;       // disable and enable probe (capability 0x040)
        bool bTelemetry = false;        // disable telemetry (capability 0x100)
        bool bBatterySolar = false;     // battery and solar measurement (Kavri)
        bool bSupplyLogging = false;    // the supply voltage can be logged (Duon, Ovin, VOR, Kavri)
        bool bLowerThreshold = false;   // "Enable Lower Threshold" (Duon, Kavri)
        bool bNoBatteryWarning = false; // "/nobatterywarning": no checks, no warnings
    };

    explicit CPowerPage(QWidget* parent = nullptr);

    void SetOptions(const OPTIONSSTRUCT& options);
    const OPTIONSSTRUCT& Options() const { return m_options; }

    void Snapshot(WRITEREQUESTSTRUCT& request) const;

    // Checks the thresholds against each other, the supply voltage and their permitted ranges; on a
    // problem the page comes forward and says what is wrong. Nothing is checked with
    // "/nobatterywarning".
    bool CheckValues();
    // Whether the thresholds differ from the recommended operating thresholds; fTelemetry receives
    // the recommended telemetry threshold.
    bool RecommendationNeeded(float& fTelemetry) const;
    // Takes the recommended thresholds.
    void ApplyRecommendation(float fTelemetry);

    bool Validate() override;

protected:
    // The thresholds and the logged flags. The measured voltages and the permitted ranges are
    // readings: a new reading leaves nothing to write.
    bool SameSettings(const RECORD& a, const RECORD& b) const override {
        return a.supply == b.supply && a.logFlags == b.logFlags;
    }
    void ShowRecord() override;

private:
    bool LogFlagsChanged() const;
    bool CheckRange(float fValue, const PROBECONFIGSTRUCT::VOLTAGESTRUCT& range, const QString& name);
    void Refuse(const QString& text);

    OPTIONSSTRUCT m_options;
};
