/*
 * Keeps the sensor test list in a fixed shape. Sensor rows come first, each holding a
 * CSensorListItem. Below them sit a filler row with a plain item and a total row with no item at
 * all. EnsureTrailer rebuilds that trailer whenever the shape is off, and every sensor operation
 * inserts, deletes or swaps only above it, so SensorRowCount and TotalRow stay simple differences
 * of RowCount. Readings go into the raw and calibrated columns, and the item's first and second
 * highlight bytes serve as their out-of-range marks, which ClearReadings resets. A selection
 * handler keeps the trailer rows unselected.
 */
#include "pages/CSensorTestList.h"

#include <QItemSelectionModel>
#include <algorithm>
#include <memory>

#include "controller/CProbeDriver.h"
#include "framework/CListModel.h"
#include "model/SensorOrder.h"
#include "pages/CSensorListItem.h"
#include "util/CNumberText.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

CSensorTestList::CSensorTestList(QWidget* parent) : CSensorListBase(parent) {
    setObjectName(QStringLiteral("sensorTestList"));
    InsertColumn(COLUMN_ADDRESS, QStringLiteral("Address"), 76);
    InsertColumn(COLUMN_DEPTH, QStringLiteral("Depth"), 44);
    InsertColumn(COLUMN_RAW, QStringLiteral("Raw Count"), 80);
    InsertColumn(COLUMN_CALIBRATED, QStringLiteral("Calibrated Value"), 100);
    InsertColumn(COLUMN_TOTAL, QStringLiteral("Total"), 40);
    EnsureTrailer();
    // Every selection change, whether made by mouse or by code, passes through
    // DropTrailerSelection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CSensorTestList::DropTrailerSelection);
}

bool CSensorTestList::EditorFor(int, int, LISTEDITORSTRUCT&) const {
    return false;
}

void CSensorTestList::EnsureTrailer() {
    // The trailer counts as intact when the last row has no item and the row above it has an item
    // that is not a sensor item; any other shape, such as the empty list the constructor starts
    // with, falls through to a rebuild.
    if (RowCount() >= TRAILER_ROWS && !Item(RowCount() - 1) && Item(RowCount() - 2) &&
        !SensorItem(RowCount() - 2))
        return;
    // Rebuilding drops every row, sensor rows included; RemoveSensors calls this before deleting
    // sensors, so either way the list ends with just the trailer.
    DeleteAllRows();
    // The empty row separates the sensors from the total; it is drawn as filler.
    InsertRow(0, std::make_unique<CListItemBase>(std::vector<ECellType>(5, CELL_EMPTY)));
    // The total row gets a null item, which is how the intact check above recognises it.
    const int nTotal = InsertRow(1, nullptr);
    SetItemText(nTotal, COLUMN_ADDRESS, QStringLiteral("Total Moisture"));
    // The label is wider than the address column: it takes the columns up to the value.
    clearSpans();
    // With COLUMN_CALIBRATED 3 and COLUMN_ADDRESS 0, the span is three columns wide and covers
    // address, depth and raw count, so the total's value lands in the calibrated column.
    setSpan(nTotal, COLUMN_ADDRESS, 1, COLUMN_CALIBRATED - COLUMN_ADDRESS);
}

std::vector<ECellType> CSensorTestList::CellTypes(const SENSORINFOSTRUCT& sensor) const {
    // The depth cell keeps the default CELL_TEXT. The raw cell's kind depends on the driver, which
    // is why SetDriver recomputes these kinds.
    std::vector<ECellType> aTypes(5, CELL_TEXT);
    aTypes[COLUMN_ADDRESS] = AddressCellType(sensor.bySensorType);
    aTypes[COLUMN_RAW] = Driver().ReadsRawCounts() ? CELL_TEXT_HIGHLIGHT_1 : CELL_EMPTY;
    aTypes[COLUMN_CALIBRATED] = CELL_TEXT_HIGHLIGHT_2;
    aTypes[COLUMN_TOTAL] = SensorKindAllowsTotal(sensor.bySensorType) ? CELL_TOTAL_FIXED : CELL_EMPTY;
    return aTypes;
}

void CSensorTestList::ShowSensor(int nRow, const SENSORINFOSTRUCT& sensor) {
    SetItemText(nRow, COLUMN_ADDRESS, QString::number(sensor.byAddress));
    SetItemText(nRow, COLUMN_DEPTH, Q(CNumberText::FormatTrimmed(sensor.fDepth, 3)));
    SetItemText(nRow, COLUMN_TOTAL,
                SensorKindAllowsTotal(sensor.bySensorType) && sensor.bTotal ? QStringLiteral("1")
                                                                            : QString());
}

void CSensorTestList::InsertSensorRow(int nRow, const SENSORINFOSTRUCT& sensor) {
    // InsertRow returns the row it actually used, and that index, not the requested one, receives
    // the texts.
    nRow = InsertRow(nRow, std::make_unique<CSensorListItem>(sensor, CellTypes(sensor)));
    ShowSensor(nRow, sensor);
    // Spans do not follow inserted rows everywhere: the total row's label is spanned again.
    clearSpans();
    setSpan(TotalRow(), COLUMN_ADDRESS, 1, COLUMN_CALIBRATED - COLUMN_ADDRESS);
}

void CSensorTestList::SetSensors(const std::vector<SENSORINFOSTRUCT>& sensors) {
    // RemoveSensors also blanks the total, so no old reading survives; the sensors then go in the
    // order given, without sorting.
    RemoveSensors();
    for (std::size_t i = 0; i < sensors.size(); ++i)
        InsertSensorRow(static_cast<int>(i), sensors[i]);
}

void CSensorTestList::AddSensor(const SENSORINFOSTRUCT& sensor) {
    int nRow = 0;
    // A linear search finds the first row the new sensor sorts before; a sensor equal in order to
    // existing ones lands after them.
    while (nRow < SensorRowCount() && !SensorBefore(sensor, *Sensor(nRow)))
        ++nRow;
    InsertSensorRow(nRow, sensor);
}

void CSensorTestList::UpdateSensor(const SENSORINFOSTRUCT& sensor) {
    // Address and kind must both match; only the first matching row changes, and a sensor without
    // a matching row is ignored.
    for (int nRow = 0; nRow < SensorRowCount(); ++nRow) {
        CSensorListItem* pItem = SensorItem(nRow);
        if (pItem && pItem->m_sensor.byAddress == sensor.byAddress &&
            pItem->m_sensor.bySensorType == sensor.bySensorType) {
            pItem->m_sensor = sensor;
            ShowSensor(nRow, sensor);
            RedrawRow(nRow);
            return;
        }
    }
}

void CSensorTestList::SwapSensorRows(int nRowA, int nRowB) {
    // Both rows must be sensor rows, so the filler and total rows never leave the trailer.
    if (nRowA < 0 || nRowB < 0 || nRowA >= SensorRowCount() || nRowB >= SensorRowCount())
        return;
    SwapRows(nRowA, nRowB);
}

void CSensorTestList::RemoveSensors() {
    EnsureTrailer();
    while (SensorRowCount() > 0)
        DeleteRow(0);
    SetItemText(TotalRow(), COLUMN_CALIBRATED, QString());
}

int CSensorTestList::RowOfAddress(std::uint8_t byAddress) const {
    // Kind is not compared here, so the first row with the address wins.
    for (int nRow = 0; nRow < SensorRowCount(); ++nRow)
        if (const SENSORINFOSTRUCT* pSensor = Sensor(nRow); pSensor && pSensor->byAddress == byAddress)
            return nRow;
    return -1;
}

const SENSORINFOSTRUCT* CSensorTestList::Sensor(int nRow) const {
    // Rows at or past SensorRowCount belong to the trailer and give null without asking
    // SensorItem.
    const CSensorListItem* pItem = nRow < SensorRowCount() ? SensorItem(nRow) : nullptr;
    return pItem ? &pItem->m_sensor : nullptr;
}

std::vector<std::uint8_t> CSensorTestList::AllAddresses() const {
    std::vector<std::uint8_t> abyAddresses;
    for (int nRow = 0; nRow < SensorRowCount(); ++nRow)
        if (const SENSORINFOSTRUCT* pSensor = Sensor(nRow))
            abyAddresses.push_back(pSensor->byAddress);
    return abyAddresses;
}

std::vector<std::uint8_t> CSensorTestList::SelectedAddresses() const {
    // selectedRows need not come in row order; sorting makes the addresses follow the list from
    // top to bottom.
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::uint8_t> abyAddresses;
    for (const QModelIndex& index : rows)
        if (const SENSORINFOSTRUCT* pSensor = Sensor(index.row()))
            abyAddresses.push_back(pSensor->byAddress);
    return abyAddresses;
}

void CSensorTestList::DropTrailerSelection() {
    QItemSelectionModel* pSelection = selectionModel();
    // std::max covers a list with fewer than TRAILER_ROWS rows, where SensorRowCount is negative;
    // in that case the loop checks every row from 0.
    for (int nRow = std::max(0, SensorRowCount()); nRow < RowCount(); ++nRow)
        if (pSelection->isRowSelected(nRow, QModelIndex()))
            pSelection->select(ListModel()->index(nRow, 0),
                               QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void CSensorTestList::SetHighlight(int nRow, std::size_t nIndex, bool bOn) {
    // Index 0 is the raw count mark and index 1 the calibrated mark; the total row's null item
    // makes this a no-op there.
    if (CListItemBase* pItem = Item(nRow))
        pItem->m_abyHighlight[nIndex] = bOn ? 1 : 0;
}

void CSensorTestList::SetRawCount(int nRow, const QString& text, bool bOutOfRange) {
    // Readings addressed to the filler or total row are dropped here; the total goes through
    // SetTotalValue.
    if (!Sensor(nRow))
        return;
    SetHighlight(nRow, 0, bOutOfRange);
    SetItemText(nRow, COLUMN_RAW, text);
    RedrawRow(nRow);
}

void CSensorTestList::SetCalibratedValue(int nRow, const QString& text, bool bOutOfRange) {
    if (!Sensor(nRow))
        return;
    SetHighlight(nRow, 1, bOutOfRange);
    SetItemText(nRow, COLUMN_CALIBRATED, text);
    RedrawRow(nRow);
}

void CSensorTestList::SetTotalValue(const QString& text) {
    SetItemText(TotalRow(), COLUMN_CALIBRATED, text);
    RedrawRow(TotalRow());
}

bool CSensorTestList::RawOutOfRange(int nRow) const {
    const CListItemBase* pItem = Sensor(nRow) ? Item(nRow) : nullptr;
    return pItem && pItem->m_abyHighlight[0] != 0;
}

bool CSensorTestList::CalibratedOutOfRange(int nRow) const {
    const CListItemBase* pItem = Sensor(nRow) ? Item(nRow) : nullptr;
    return pItem && pItem->m_abyHighlight[1] != 0;
}

void CSensorTestList::ClearReadings() {
    for (int nRow = 0; nRow < SensorRowCount(); ++nRow) {
        SetHighlight(nRow, 0, false);
        SetHighlight(nRow, 1, false);
        SetItemText(nRow, COLUMN_RAW, QString());
        SetItemText(nRow, COLUMN_CALIBRATED, QString());
    }
    SetItemText(TotalRow(), COLUMN_CALIBRATED, QString());
    // One viewport update repaints every row at once instead of a RedrawRow per row.
    viewport()->update();
}

void CSensorTestList::SetDriver(const CProbeDriver& driver) {
    CSensorListBase::SetDriver(driver);
    // Cell kinds are rebuilt from each row's stored sensor, because the raw column becomes
    // CELL_EMPTY or CELL_TEXT_HIGHLIGHT_1 depending on the new driver's ReadsRawCounts.
    for (int nRow = 0; nRow < SensorRowCount(); ++nRow)
        if (CSensorListItem* pItem = SensorItem(nRow))
            pItem->SetCellTypes(CellTypes(pItem->m_sensor));
    viewport()->update();
}
