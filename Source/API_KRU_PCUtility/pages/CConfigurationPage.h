#pragma once

#include <cstdint>
#include <vector>

#include "model/SENSORINFOSTRUCT.h"
#include "pages/CRecordPageBase.h"

class QTableWidget;

// The "Configuration" page of the settings sheet: the probe's sensors, one row per sensor, in
// sensor order (kind, depth, address). A row is changed when it differs from the row of the same
// kind and address that was last read or written; Validate turns the changed rows into the sensor
// records to write.
class CConfigurationPage : public CRecordPageBase {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    static constexpr int kErrorDepthsNotUnique = 1;
    static constexpr int kErrorWaterNotBelowAir = 3;

    explicit CConfigurationPage(QWidget* parent = nullptr);

    // Rows from the probe: a read clears the rows first and then adds each sensor as it arrives;
    // they are clean as they come.
    void PrepareForNewRows();
    void AddSensor(const SENSORINFOSTRUCT& sensor);

    const std::vector<SENSORINFOSTRUCT>& Rows() const { return m_aRows; }
    const std::vector<SENSORINFOSTRUCT>& BaselineRows() const { return m_aBaseline; }
    // Replaces the rows (they are put in sensor order); rows that differ from the baseline show as
    // changed.
    void SetRows(std::vector<SENSORINFOSTRUCT> rows);
    // Puts edited rows back over the rows of the same kind and address, e.g. the edits a probe
    // refused to take, after the rows were read again.
    void ReapplyRows(const std::vector<SENSORINFOSTRUCT>& rows);
    // Sets the fourth coefficient of every moisture row, and of every salinity row when fSalinityD
    // is a number. Returns how many rows changed.
    int ApplyEquationD(float fMoistureD, float fSalinityD);

    // Tamlet probes show temperature equations in the two-number form.
    void SetTamlet(bool bTamlet);

    // The write lists that Validate prepared: the changed rows and the addresses of the moisture
    // sensors summed into total moisture, in row order.
    const std::vector<SENSORINFOSTRUCT>& SensorsToWrite() const { return m_aSensorsToWrite; }
    const std::vector<std::uint8_t>& TotalAddresses() const { return m_abyTotalAddresses; }
    void ClearWriteLists();

    // Workflow reports.
    void OnTotalNotWritten();

    bool Validate() override;
    bool RecordDiffers() const override;

    // True when sensor a is listed before sensor b.
    static bool SensorOrder(const SENSORINFOSTRUCT& a, const SENSORINFOSTRUCT& b);
    static bool SameSensor(const SENSORINFOSTRUCT& a, const SENSORINFOSTRUCT& b);

protected:
    void TakeBaseline() override;
    void ShowRecord() override;

private:
    const SENSORINFOSTRUCT* BaselineRow(const SENSORINFOSTRUCT& row) const;
    bool RowChanged(const SENSORINFOSTRUCT& row) const;
    // The check of the rows before a write: 0, or the error code of the first problem.
    int CheckRows() const;

    std::vector<SENSORINFOSTRUCT> m_aRows;
    std::vector<SENSORINFOSTRUCT> m_aBaseline;
    std::vector<SENSORINFOSTRUCT> m_aSensorsToWrite;
    std::vector<std::uint8_t> m_abyTotalAddresses;
    bool m_bTamlet = false;
    QTableWidget* m_pTable = nullptr;
};
