#pragma once

#include <vector>

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CGroupPage.h"
#include "pages/CRecordPage.h"
#include "pages/OUTPUTKINDSTRUCT.h"

class COutputListCtrl;
struct WRITEREQUESTSTRUCT;

// The "Analog Outputs" page of the settings sheet: one row per analog output channel in an
// editable list. Every edit is checked against the probe's output range as it is made; before the
// page is left or written the whole list is checked once more, and the page stays in front with a
// message while a row breaks a rule.
class CAnalogOPPage : public CRecordPage<PROBECONFIGSTRUCT::OUTPUTSSTRUCT>, public CGroupPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 145;
    explicit CAnalogOPPage(QWidget* parent = nullptr);

    // What the probe's outputs are (its classification) and which sensors it has.
    void SetOutputKind(const OUTPUTKINDSTRUCT& kind);
    void SetSensors(std::vector<std::uint8_t> abyAddresses, bool bTotalConfigured);

    // Rows from the probe: a read clears the rows first and then adds each output as it arrives; an
    // output that is there already is replaced.
    void PrepareForNewRows();
    void AddOutput(const SENSOROPINFOSTRUCT& output);
    void SetOutputCount(std::uint8_t byCount);

    // An edit of the rows (a restored file).
    void SetOutputs(std::vector<SENSOROPINFOSTRUCT> outputs);
    // The probe took one output of a write: its row is clean.
    void OnOutputWritten(int nOutput);

    // The output records Validate prepared for a write: every row.
    const std::vector<SENSOROPINFOSTRUCT>& OutputsToWrite() const { return m_aOutputsToWrite; }
    // The write has ended: the outputs it did not get through are kept as edits, so the read that
    // follows does not silently take them back.
    void ClearWriteList();
    // After that read: the kept edits are shown again, as changes the probe has not taken.
    void ReapplyKeptEdits();
    // The settings group the page holds.
    EProbeConfigGroup Group() const override { return PROBECONFIG_OUTPUTS; }
    CPropertyPageBase& Page() override { return *this; }
    const CPropertyPageBase& Page() const override { return *this; }
    void Configure(const PAGECONNECTIONSTRUCT& connection) override;
    void OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) override;
    void PutValues(PROBECONFIGSTRUCT& values) const override;
    void Snapshot(WRITEREQUESTSTRUCT& request) const override;

    // The page check: false (after the message, with the page brought to the front) while a row
    // breaks a rule.
    bool Validate() override;
    bool OnKillActive() override;
    bool EndEditing() override;
    void SetDirty(bool bDirty) override;
    static bool SameOutput(const SENSOROPINFOSTRUCT& a, const SENSOROPINFOSTRUCT& b);

    COutputListCtrl* List() const { return m_pList; }
    // Opens the detail pop-up of a row.
    void ShowDetail(int nRow);

protected:
    // The rows are the settings; the output count comes with them from the probe.
    bool SameSettings(const RECORD& a, const RECORD& b) const override;
    // Rebuilds the list when the rows changed under it.
    void ShowRecord() override;

private:
    // The list's first broken rule as a message, or an empty text.
    QString CheckRows();
    void OnCellChanged(int nRow);

    RECORD m_shown; // the rows the list was last filled from
    bool m_bShown = false;
    std::vector<SENSOROPINFOSTRUCT> m_aOutputsToWrite;
    std::vector<int> m_anWritten;                 // outputs the probe took from the current write
    std::vector<SENSOROPINFOSTRUCT> m_aKeptEdits; // outputs the last write did not get through
    COutputListCtrl* m_pList = nullptr;
    QLabel* m_pNote = nullptr;
};
