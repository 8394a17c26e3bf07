#pragma once

#include <array>

#include "controller/LIVEVALUESSTRUCT.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CGroupPage.h"
#include "pages/CRecordPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class CFloatEdit;
struct WRITEREQUESTSTRUCT;

// The "Power" page of the settings sheet: the supply-voltage thresholds with their permitted
// ranges, the lower-threshold option, the measured supply, battery and solar values (live while
// the page is visible) and which of them the logger records.
class CPowerPage : public CRecordPage<PROBECONFIGSTRUCT::POWERSTRUCT>, public CGroupPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 205;
    static constexpr int kThresholdChars = 4;
    // Recommended operating thresholds.
    static constexpr float kRecommendedDisableProbe = 8.0f;
    static constexpr float kRecommendedEnableProbe = 8.5f;
    static constexpr float kRecommendedTelemetryLower = 9.0f; // with the lower threshold enabled
    static constexpr float kRecommendedTelemetry = 11.0f;     // without it
    static constexpr float kTelemetryLowerCeiling = 10.9f;
    // Above this supply the lower threshold only shortens the probe's working time.
    static constexpr float kLowerThresholdSupplyLimit = 12.8f;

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

    // Values read from the probe. The lower-threshold recommendation follows once the read's
    // message has been handled, so its question never interrupts the read.
    void LoadRecord(const RECORD& record);

    // The settings group the page holds.
    EProbeConfigGroup Group() const override { return PROBECONFIG_POWER; }
    CPropertyPageBase& Page() override { return *this; }
    const CPropertyPageBase& Page() const override { return *this; }
    void Configure(const PAGECONNECTIONSTRUCT& connection) override;
    void OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) override;
    void PutValues(PROBECONFIGSTRUCT& values) const override;
    void TakeFile(const CONFIGFILESTRUCT& file) override;
    void Snapshot(WRITEREQUESTSTRUCT& request) const override;

    // Checks the thresholds against each other, the supply voltage and their permitted ranges; on a
    // problem the page comes forward and says what is wrong. Nothing is checked with
    // "/nobatterywarning".
    bool CheckValues();
    // Whether the thresholds differ from the recommended operating thresholds; fTelemetry receives
    // the recommended telemetry threshold.
    bool RecommendationNeeded(float& fTelemetry) const;
    // Takes the recommended thresholds.
    void ApplyRecommendation(float fTelemetry);
    // With the lower threshold checked on a supply above 12.8 V the user is offered to clear it;
    // only an explicit "No" keeps it.
    void RecommendLowerThreshold();

    bool Validate() override;
    // The live values the periodic check read.
    void OnPowerValues(const POWERLIVESTRUCT& values);

    // Texts of the read-only values.
    static QString ChargeText(float fValue); // "%.0f mA" or "Unavail"
    static QString RangeText(const PROBECONFIGSTRUCT::VOLTAGESTRUCT& range);

protected:
    // The thresholds and the logged flags. The measured voltages and the permitted ranges are
    // readings: a new reading leaves nothing to write.
    bool SameSettings(const RECORD& a, const RECORD& b) const override {
        return a.supply == b.supply && a.logFlags == b.logFlags;
    }
    void ShowRecord() override;

private:
    // One threshold row: caption, edit and the permitted range; index as the probe's voltage index.
    struct THRESHOLDROWSTRUCT {
        QLabel* pCaption = nullptr;
        CFloatEdit* pEdit = nullptr;
        QLabel* pRange = nullptr;
    };
    // One measured value with its "Logged" box.
    struct READINGROWSTRUCT {
        QLabel* pCaption = nullptr;
        QLineEdit* pValue = nullptr;
        QCheckBox* pLogged = nullptr;
    };

    void BuildControls();
    void OnThresholdEdited(std::size_t nIndex);
    void OnBoxToggled();
    void ApplyEnabledStates();
    // Whether the probe can log the reading (supply, battery, solar voltage, solar charge).
    bool LoggedSupported(std::size_t nReading) const;
    bool LogFlagsChanged() const;
    bool CheckRange(float fValue, const PROBECONFIGSTRUCT::VOLTAGESTRUCT& range, const QString& name);
    void Refuse(const QString& text);
    void LogLowerThreshold(const char* pszWhen);

    OPTIONSSTRUCT m_options;
    std::array<THRESHOLDROWSTRUCT, 4> m_thresholds{}; // index 0 unused: the supply is a reading
    std::array<READINGROWSTRUCT, 4> m_readings{};     // supply, battery, solar voltage, solar charge
    QLabel* m_pLowerCaption = nullptr;
    QCheckBox* m_pLowerThreshold = nullptr;
};
