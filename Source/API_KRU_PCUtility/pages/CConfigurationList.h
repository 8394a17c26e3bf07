#pragma once

// The sensor list of the configuration page: one row per sensor in sensor order (kind, depth,
// address), six columns (address, depth, air count, water count, equation, total) whose cell kinds
// follow the sensor's kind and the probe (an SDI-12 probe shows fewer editable cells). The row item
// keeps the sensor as last loaded or written; the cell texts are what the user sees and edits, and
// the record a write sends is read back from them.

#include <QColor>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/EQUATIONSTRUCT.h"
#include "model/SENSORINFOSTRUCT.h"
#include "pages/CSensorListBase.h"

class CNormalisationCheck;
class QContextMenuEvent;
class QResizeEvent;

class CConfigurationList : public CSensorListBase {
    Q_OBJECT
public:
    enum EColumn { COL_ADDRESS, COL_DEPTH, COL_AIR, COL_WATER, COL_EQUATION, COL_TOTAL, COL_COUNT };
    // Widths at 96 dots per inch.
    static constexpr int COLUMN_WIDTHS[COL_COUNT] = {54, 49, 68, 68, 157, 39};

    explicit CConfigurationList(QWidget* parent = nullptr);

    // The probe decides which cells edit; rows already listed take the new kinds.
    void SetDriver(const CProbeDriver& driver) override;

    // The cell kinds of a sensor of this kind on the connected probe.
    std::vector<ECellType> CellTypesFor(std::uint8_t bySensorType) const;
    // Whether a row's equation is shown in the two-number form (temperature on a Tamlet probe).
    bool IsTwoNumberRow(int nRow) const;
    std::uint8_t SensorType(int nRow) const;

    // Whether row a orders before row b by their kinds and their depth and address texts.
    bool RowBefore(int nRowA, int nRowB) const;

    // Inserts a sensor at its place in sensor order; its values are the row's baseline and texts.
    int InsertSensor(const SENSORINFOSTRUCT& sensor, bool bDepthEditable = true);
    // Shows values in a row's cells (the baseline stays).
    void SetRowTexts(int nRow, const SENSORINFOSTRUCT& values);
    // Puts the rows in sensor order by their texts; returns the swaps made, in order, so that a page
    // listing the same sensors can follow.
    std::vector<std::pair<int, int>> Sort();

    // A row as its cells show it: kind, record length and opaque byte from the item, the rest from
    // the texts. A cell whose text still shows the loaded value gives the loaded value itself, so
    // that digits the text cannot show are not lost when another cell of the row is written.
    SENSORINFOSTRUCT RowRecord(int nRow) const;
    std::vector<SENSORINFOSTRUCT> Records() const;
    std::vector<SENSORINFOSTRUCT> Baselines() const;
    // The first row of a sensor with counts at this address, or -1.
    int FindCountRow(std::uint8_t byAddress) const;
    // The first row of this kind and address, or -1.
    int FindRow(std::uint8_t bySensorType, std::uint8_t byAddress) const;

    // Equations in the row's form.
    EQUATIONSTRUCT RowEquation(int nRow) const;
    void SetRowEquation(int nRow, const EQUATIONSTRUCT& equation);
    QString EquationText(int nRow, const EQUATIONSTRUCT& equation) const;
    // Reports a cell the program changed for the user (a preset, a copy, a reading) as a user change.
    void ReportChange(int nRow, int nColumn);

    // Range flags of the counts from the row's texts. True when they changed; the header and the
    // row are then repainted.
    bool UpdateRangeFlags(int nRow, const CNormalisationCheck& check);
    void UpdateAllRangeFlags(const CNormalisationCheck& check);

    QColor HeaderColour(int nColumn) const override;

    // The equation column takes the width the others leave, so long equations are not cut.
    void FitEquationColumn();

signals:
    // A right click on a row (after any open edit ended).
    void RowMenuRequested(int nRow, const QPoint& globalPos);

protected:
    int AutoSizeExtra(int nColumn) const override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    void UpdateMinimumWidth();
    double DepthOf(int nRow) const;
    int AddressOf(int nRow) const;
};
