#pragma once

// The sensor test page's list: the editable list used read-only. One row per configured sensor
// (address with its kind's symbol, depth, raw count, calibrated value, total-moisture mark), then an
// empty row and the "Total Moisture" row that carries the probe's total. Readings out of their
// acceptance range are marked through the row's highlight bytes (raw count: first, calibrated
// value: second), which the list draws on light yellow.

#include <cstdint>
#include <vector>

#include "model/SENSORINFOSTRUCT.h"
#include "pages/CSensorListBase.h"

class CSensorTestList : public CSensorListBase {
    Q_OBJECT
public:
    enum EColumn {
        COLUMN_ADDRESS = 0,
        COLUMN_DEPTH = 1,
        COLUMN_RAW = 2,
        COLUMN_CALIBRATED = 3,
        COLUMN_TOTAL = 4,
    };
    // The empty row and the total row below the sensors.
    static constexpr int TRAILER_ROWS = 2;

    explicit CSensorTestList(QWidget* parent = nullptr);

    // Replaces the sensor rows; the readings go with them.
    void SetSensors(const std::vector<SENSORINFOSTRUCT>& sensors);
    // Inserts one sensor in sensor order (kind, depth, address), as the configuration list does.
    void AddSensor(const SENSORINFOSTRUCT& sensor);
    // Shows new values of the sensor row with the same address and kind (after it was written).
    void UpdateSensor(const SENSORINFOSTRUCT& sensor);
    // Exchanges two sensor rows with their readings (the configuration list sorted).
    void SwapSensorRows(int nRowA, int nRowB);
    void RemoveSensors();

    int SensorRowCount() const { return RowCount() - TRAILER_ROWS; }
    int TotalRow() const { return RowCount() - 1; }
    // The row of a sensor address, or -1.
    int RowOfAddress(std::uint8_t byAddress) const;
    // The sensor of a sensor row, or null for the empty and the total row.
    const SENSORINFOSTRUCT* Sensor(int nRow) const;
    std::vector<std::uint8_t> AllAddresses() const;
    // Addresses of the selected sensor rows in row order; the empty and the total row never count.
    std::vector<std::uint8_t> SelectedAddresses() const;

    // Readings. bOutOfRange marks the cell.
    void SetRawCount(int nRow, const QString& text, bool bOutOfRange);
    void SetCalibratedValue(int nRow, const QString& text, bool bOutOfRange);
    void SetTotalValue(const QString& text);
    void ClearReadings();
    bool RawOutOfRange(int nRow) const;
    bool CalibratedOutOfRange(int nRow) const;

    // Probes that report calibrated values only leave the raw count cells empty.
    void SetDriver(const CProbeDriver& driver) override;

protected:
    // Read-only: no cell opens an editor.
    bool EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const override;

private:
    void InsertSensorRow(int nRow, const SENSORINFOSTRUCT& sensor);
    std::vector<ECellType> CellTypes(const SENSORINFOSTRUCT& sensor) const;
    void ShowSensor(int nRow, const SENSORINFOSTRUCT& sensor);
    void SetHighlight(int nRow, std::size_t nIndex, bool bOn);
    void EnsureTrailer();
    // The empty and the total row cannot be selected.
    void DropTrailerSelection();
};
