#pragma once

#include <QString>
#include <array>

#include "controller/LIVEVALUESSTRUCT.h"
#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CGroupPage.h"
#include "pages/CRecordPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class CFloatEdit;
class CSpinFloatEdit;
struct WRITEREQUESTSTRUCT;

// The "Inputs" page of the settings sheet: which auxiliary temperature and pulse inputs the logger
// records, the temperature depths, the pulse sensor types and amounts per pulse, and, while the page
// is visible, the live temperatures, pulse counts and pulse input status.
class CKavriPage : public CRecordPage<PROBECONFIGSTRUCT::INPUTSSTRUCT>, public CGroupPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 209;
    static constexpr int kDepthChars = 6;
    static constexpr int kPulseChars = 8;
    static constexpr double kDepthMax = 999.99;

    explicit CKavriPage(QWidget* parent = nullptr);

    // The settings group the page holds.
    EProbeConfigGroup Group() const override { return PROBECONFIG_INPUTS; }
    CPropertyPageBase& Page() override { return *this; }
    const CPropertyPageBase& Page() const override { return *this; }
    void Configure(const PAGECONNECTIONSTRUCT& connection) override;
    void OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) override;
    void PutValues(PROBECONFIGSTRUCT& values) const override;
    void TakeFile(const CONFIGFILESTRUCT& file) override;
    void Snapshot(WRITEREQUESTSTRUCT& request) const override;

    bool OnSetActive() override;
    // The live values the periodic check read.
    void OnInputValues(const INPUTLIVESTRUCT& values);

    // The live texts: "%.1f C", "Error" for a temperature the sensor could not measure, "Unavail"
    // when the probe gave no temperatures; a count with "%d"; a status "Stuck", "Error" or empty.
    static QString TemperatureText(const INPUTLIVESTRUCT& values, std::size_t nInput);
    static QString CountText(const INPUTLIVESTRUCT& values, std::size_t nInput);
    static QString StatusText(const INPUTLIVESTRUCT& values, std::size_t nInput);
    // "L" for flow, "mm" for rainfall and irrigation.
    static QString UnitText(std::uint8_t byType);

protected:
    // Which of the two queries filled the record is not a setting.
    bool SameSettings(const RECORD& a, const RECORD& b) const override { return a.settings == b.settings; }
    void ShowRecord() override;

private:
    struct TEMPERATUREROWSTRUCT {
        QCheckBox* pLogged = nullptr;
        QLabel* pDepthCaption = nullptr;
        CSpinFloatEdit* pDepth = nullptr;
        QLineEdit* pValue = nullptr;
    };
    struct PULSEROWSTRUCT {
        QCheckBox* pLogged = nullptr;
        QLabel* pTypeCaption = nullptr;
        QComboBox* pType = nullptr;
        QLabel* pAmountCaption = nullptr;
        CFloatEdit* pAmount = nullptr;
        QLabel* pUnit = nullptr;
        QLineEdit* pCount = nullptr;
        QLineEdit* pStatus = nullptr;
    };

    void BuildControls();
    void TakeControls();
    void ShowLiveValues(const INPUTLIVESTRUCT& values);
    void ClearLiveValues();

    std::array<TEMPERATUREROWSTRUCT, 2> m_temperatures{};
    std::array<PULSEROWSTRUCT, 2> m_pulses{};
    bool m_bBuilt = false;
};
