#pragma once

#include <vector>

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPageBase.h"

class QTableWidget;
struct WRITEREQUESTSTRUCT;

// The "Analog Outputs" page of the settings sheet: one row per analog output channel.
class CAnalogOPPage : public CRecordPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 145;
    explicit CAnalogOPPage(QWidget* parent = nullptr);

    // Rows from the probe: a read clears the rows first and then adds each output as it arrives.
    void PrepareForNewRows();
    void AddOutput(const SENSOROPINFOSTRUCT& output);
    void SetOutputCount(std::uint8_t byCount);

    const PROBECONFIGSTRUCT::OUTPUTSSTRUCT& Record() const { return m_record; }
    // An edit of the rows.
    void SetOutputs(std::vector<SENSOROPINFOSTRUCT> outputs);

    // The output records Validate prepared for a write: every row.
    const std::vector<SENSOROPINFOSTRUCT>& OutputsToWrite() const { return m_aOutputsToWrite; }
    void ClearWriteList() { m_aOutputsToWrite.clear(); }
    void Snapshot(WRITEREQUESTSTRUCT& request) const;

    bool Validate() override;
    bool RecordDiffers() const override;
    static bool SameOutput(const SENSOROPINFOSTRUCT& a, const SENSOROPINFOSTRUCT& b);

protected:
    void TakeBaseline() override { m_baseline = m_record; }
    void ShowRecord() override;

private:
    PROBECONFIGSTRUCT::OUTPUTSSTRUCT m_record;
    PROBECONFIGSTRUCT::OUTPUTSSTRUCT m_baseline;
    std::vector<SENSOROPINFOSTRUCT> m_aOutputsToWrite;
    QTableWidget* m_pTable = nullptr;
};
