#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CControlsRecordPage.h"
#include "pages/CGroupPage.h"

class CComboBoxCD;
class CDurationCombo;
class CEditCD;
class QLabel;
struct WRITEREQUESTSTRUCT;

// The "Modbus" page of the settings sheet: mode, baud rate and parity of the probe's Modbus port,
// its turn-around time and sample delay, and the character format they make. Older probes answer
// without the last two settings; their controls then stay disabled.
class CModbusPage : public CControlsRecordPage<PROBECONFIGSTRUCT::MODBUSSTRUCT>, public CGroupPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 150;
    static constexpr int kTurnaroundChars = 4;

    explicit CModbusPage(QWidget* parent = nullptr);

    // The settings group the page holds.
    EProbeConfigGroup Group() const override { return PROBECONFIG_MODBUS; }
    CPropertyPageBase& Page() override { return *this; }
    const CPropertyPageBase& Page() const override { return *this; }
    void Configure(const PAGECONNECTIONSTRUCT& connection) override;
    void OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) override;
    void PutValues(PROBECONFIGSTRUCT& values) const override;
    void TakeFile(const CONFIGFILESTRUCT& file) override;
    void Snapshot(WRITEREQUESTSTRUCT& request) const override;

    // Takes the controls into the record.
    bool Validate() override;
    void UpdateControls(bool bTakeBaseline) override;

    // Settings from a configuration file: a value this probe did not report stays 0, because the
    // probe has nowhere to keep it.
    static void TakeFileSettings(RECORD& record, const MODBUSSETTINGSSTRUCT& settings);

    // "Data format:" line for a mode (0 ASCII, 1 RTU) and a parity index (0 none).
    static QString DataFormatText(int nMode, int nParity);

    CComboBoxCD* ModeBox() const { return m_pMode; }
    CComboBoxCD* BaudBox() const { return m_pBaud; }
    CComboBoxCD* ParityBox() const { return m_pParity; }
    CEditCD* TurnaroundEdit() const { return m_pTurnaround; }
    CDurationCombo* SampleDelayBox() const { return m_pDelay; }
    QLabel* FormatLabel() const { return m_pFormat; }

protected:
    // Which optional fields the probe's answer carried is not a setting.
    bool SameSettings(const RECORD& a, const RECORD& b) const override { return a.settings == b.settings; }

private:
    bool ControlsBuilt() const override;
    void ShowInControls() override;
    void UpdateDataFormat();

    CComboBoxCD* m_pMode = nullptr;
    CComboBoxCD* m_pBaud = nullptr;
    CComboBoxCD* m_pParity = nullptr;
    CEditCD* m_pTurnaround = nullptr;
    CDurationCombo* m_pDelay = nullptr;
    QLabel* m_pTurnaroundLabel = nullptr;
    QLabel* m_pDelayLabel = nullptr;
    QLabel* m_pFormat = nullptr;
};
