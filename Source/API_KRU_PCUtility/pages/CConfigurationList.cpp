/*
 * Shows a probe's sensors as table rows with columns for address, depth, air and water counts,
 * equation and total. Each row's CSensorListItem holds the sensor as loaded, its baseline, and
 * per-column cell kinds chosen from the sensor type and the driver's abilities; the cell texts
 * hold the user's edits. RowRecord merges the baseline with the texts that changed into a sensor
 * record. InsertSensor and Sort keep rows in SensorBefore order, judged from the texts. SetDriver
 * re-derives cell kinds and reformats untouched equations, range flags from a CNormalisationCheck
 * mark the count cells, and the geometry handlers keep the equation column filling the spare
 * width.
 */
#include "pages/CConfigurationList.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <memory>

#include "controller/CProbeDriver.h"
#include "model/CEquationText.h"
#include "model/CNormalisationCheck.h"
#include "model/SensorOrder.h"
#include "pages/CSensorListItem.h"
#include "util/CNumberText.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Indexed by the column constants, in the same order as COLUMN_WIDTHS.
const char* const COLUMN_TITLES[CConfigurationList::COL_COUNT] = {
    "Address", "Depth", "High/Air", "Low/Water", "Equation  A;B;C;D", "Total"};

// Decimals used when a depth is written into its cell.
constexpr int DEPTH_DECIMALS = 3;

// A coefficient that prints as the loaded one did was not changed by the user: it keeps the loaded
// value to the last digit, which the six decimals of the text cannot carry.
void KeepLoaded(float& fTyped, float fLoaded, int nDecimals) {
    // A NaN on either side keeps the typed value as it is.
    if (std::isnan(fTyped) || std::isnan(fLoaded))
        return;
    // Example, assuming six decimals: loaded 0.12345678 prints "0.123457". Typed text "0.123457"
    // parses to a float that differs from the loaded one but prints the same, so the loaded value
    // is restored.
    if (CNumberText::FormatTrimmed(fTyped, nDecimals) == CNumberText::FormatTrimmed(fLoaded, nDecimals))
        fTyped = fLoaded;
}
// Count texts are cut to this many characters.
constexpr int COUNT_TEXT_MAX = 6;
} // namespace

CConfigurationList::CConfigurationList(QWidget* parent) : CSensorListBase(parent) {
    setObjectName(QStringLiteral("idc1006"));
    for (int nColumn = 0; nColumn < COL_COUNT; ++nColumn)
        InsertColumn(nColumn, QString::fromLatin1(COLUMN_TITLES[nColumn]), COLUMN_WIDTHS[nColumn]);
    SetSensorColumns(COL_DEPTH, COL_AIR, COL_WATER, COL_EQUATION, COL_TOTAL);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    UpdateMinimumWidth();
}

// ---- Probe and cell kinds -----------------------------------------------------------------------

void CConfigurationList::SetDriver(const CProbeDriver& driver) {
    // Passing the current driver changes nothing and keeps any edit in progress.
    if (&driver == &Driver())
        return;
    CancelEditing();
    ClearLiveFlags();
    // The equation form may change with the probe: rows show their loaded equation in the new one.
    std::vector<bool> abUnchanged;
    // Untouched equations are found before the base switches driver, because the comparison uses
    // the old driver's equation form.
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        abUnchanged.push_back(!EquationTextChanged(nRow, COL_EQUATION));
    CSensorListBase::SetDriver(driver);
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        CSensorListItem* pItem = SensorItem(nRow);
        if (!pItem)
            continue;
        pItem->SetCellTypes(CellTypesFor(pItem->m_sensor.bySensorType));
        // Rows whose equation the user edited keep their typed text; only untouched rows are
        // reformatted in the new form.
        if (abUnchanged[static_cast<std::size_t>(nRow)])
            SetItemText(nRow, COL_EQUATION, BaselineEquationText(nRow, COL_EQUATION));
        RedrawRow(nRow);
    }
}

// Each case gives six kinds in column order. bE adds the air and water cells, and, for
// temperature, humidity and the second temperature type, the depth cell. bWhole adds the equation
// to the other kinds and the total to moisture. Example: salinity with neither flag gives address,
// depth and four empty cells.
std::vector<ECellType> CConfigurationList::CellTypesFor(std::uint8_t bySensorType) const {
    const bool bE = Driver().EditsSensorValues();
    const bool bWhole = Driver().KeepsWholeSensorRecords();
    const ECellType eEquation = bWhole ? CELL_EQUATION : CELL_EMPTY;
    const ECellType eTemperatureEquation =
        bWhole ? CELL_EQUATION
               : (Driver().TwoNumberTemperatureEquation() ? CELL_EQUATION_TWO_NUMBER : CELL_EMPTY);
    switch (bySensorType) {
    case SENSOR_TYPE_MOISTURE:
        return {CELL_ADDRESS_MOISTURE,
                CELL_DEPTH,
                bE ? CELL_AIR_COUNT : CELL_EMPTY,
                bE ? CELL_WATER_COUNT : CELL_EMPTY,
                CELL_EQUATION,
                bWhole ? CELL_TOTAL : CELL_EMPTY};
    case SENSOR_TYPE_SALINITY:
        return {CELL_ADDRESS_SALINITY,
                CELL_DEPTH,
                bE ? CELL_AIR_COUNT : CELL_EMPTY,
                bE ? CELL_WATER_COUNT : CELL_EMPTY,
                eEquation,
                CELL_EMPTY};
    case SENSOR_TYPE_TEMPERATURE:
        return {CELL_ADDRESS_TEMPERATURE,
                bE ? CELL_DEPTH : CELL_EMPTY,
                CELL_EMPTY,
                CELL_EMPTY,
                eTemperatureEquation,
                CELL_EMPTY};
    case SENSOR_TYPE_TEMPERATURE_2:
    case SENSOR_TYPE_HUMIDITY:
        return {AddressCellType(bySensorType),
                bE ? CELL_DEPTH : CELL_EMPTY,
                CELL_EMPTY,
                CELL_EMPTY,
                eEquation,
                CELL_EMPTY};
    case SENSOR_TYPE_SIXTH:
        return {CELL_ADDRESS_SIXTH, bWhole ? CELL_DEPTH : CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, eEquation,
                CELL_EMPTY};
    default:
        // An unknown type keeps its depth as plain text and offers nothing else to edit.
        return {CELL_ADDRESS_UNKNOWN, CELL_TEXT, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY};
    }
}

bool CConfigurationList::IsTwoNumberRow(int nRow) const {
    // A row is two-number either by its cell kind or by CEquationText's rule for its sensor type
    // under the driver.
    return CellType(nRow, COL_EQUATION) == CELL_EQUATION_TWO_NUMBER ||
           CEquationText::UsesTwoNumberForm(SensorType(nRow), Driver().TwoNumberTemperatureEquation());
}

std::uint8_t CConfigurationList::SensorType(int nRow) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    // A row without a sensor item reads as type 0.
    return pItem ? pItem->m_sensor.bySensorType : 0;
}

// ---- Sensor order -------------------------------------------------------------------------------

// The rule is the one backups are saved in (model/SensorOrder.h); rows compare by their texts.

double CConfigurationList::DepthOf(int nRow) const {
    // Text that does not scan leaves the starting 0.0 unless ScanDouble sets it.
    double dDepth = 0.0;
    CNumberText::ScanDouble(ItemText(nRow, COL_DEPTH).toStdString(), dDepth);
    return dDepth;
}

int CConfigurationList::AddressOf(int nRow) const {
    long long llAddress = 0;
    CNumberText::ScanInteger(ItemText(nRow, COL_ADDRESS).toStdString(), llAddress);
    // Clamped to a byte: "300" reads as 255 and "-4" as 0.
    return static_cast<int>(std::clamp<long long>(llAddress, 0, 255));
}

bool CConfigurationList::RowBefore(int nRowA, int nRowB) const {
    // Edited depth or address texts therefore change where a row sorts.
    return SensorBefore(SensorType(nRowA), DepthOf(nRowA), AddressOf(nRowA), SensorType(nRowB),
                        DepthOf(nRowB), AddressOf(nRowB));
}

// ---- Rows ---------------------------------------------------------------------------------------

int CConfigurationList::InsertSensor(const SENSORINFOSTRUCT& sensor, bool bDepthEditable) {
    int nRow = 0;
    // The new sensor goes ahead of the first row it sorts before, or at the end when there is
    // none.
    while (nRow < RowCount() && !SensorBefore(sensor.bySensorType, sensor.fDepth, sensor.byAddress,
                                              SensorType(nRow), DepthOf(nRow), AddressOf(nRow)))
        ++nRow;
    auto pItem = std::make_unique<CSensorListItem>(sensor, CellTypesFor(sensor.bySensorType));
    pItem->m_byDepthEditable = bDepthEditable ? 1 : 0;
    // InsertRow's returned row is used from here on.
    nRow = InsertRow(nRow, std::move(pItem));
    // The texts are set after insertion, because EquationText reads the row's cell kind to pick
    // the equation form.
    SetRowTexts(nRow, sensor);
    return nRow;
}

void CConfigurationList::SetRowTexts(int nRow, const SENSORINFOSTRUCT& values) {
    SetItemText(nRow, COL_ADDRESS, Q(CNumberText::FormatInt(values.byAddress)));
    SetItemText(nRow, COL_DEPTH, Q(CNumberText::FormatTrimmed(values.fDepth, DEPTH_DECIMALS)));
    SetItemText(nRow, COL_AIR, Q(CNumberText::FormatInt(values.wAirCount)).left(COUNT_TEXT_MAX));
    SetItemText(nRow, COL_WATER, Q(CNumberText::FormatInt(values.wWaterCount)).left(COUNT_TEXT_MAX));
    SetItemText(nRow, COL_EQUATION, EquationText(nRow, CEquationText::FromSensor(values)));
    SetItemText(nRow, COL_TOTAL, values.bTotal != 0 ? QStringLiteral("1") : QStringLiteral("0"));
}

// Example with rows [B, A], where A sorts before B. For i=0, j=1 there is no swap. For i=1, j=0,
// RowBefore(1,0) holds, so the rows swap and the pair (1,0) is recorded, giving [A, B].
std::vector<std::pair<int, int>> CConfigurationList::Sort() {
    // Exchange sort over all pairs: few rows, and the swaps can be replayed on a twin list.
    std::vector<std::pair<int, int>> aSwaps;
    for (int i = 0; i < RowCount(); ++i) {
        for (int j = 0; j < RowCount(); ++j) {
            if (i != j && RowBefore(i, j)) {
                SwapRows(i, j);
                aSwaps.emplace_back(i, j);
            }
        }
    }
    return aSwaps;
}

SENSORINFOSTRUCT CConfigurationList::RowRecord(int nRow) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    // A row without a sensor item gives a default record.
    if (!pItem)
        return {};
    const SENSORINFOSTRUCT& baseline = pItem->m_sensor;
    SENSORINFOSTRUCT record = baseline;
    // The address is always taken from its text. Depth is taken only when its text changed, so an
    // untouched depth keeps more than its three printed decimals; a changed one is clamped.
    record.byAddress = static_cast<std::uint8_t>(AddressOf(nRow));
    if (DepthTextChanged(nRow, COL_DEPTH))
        record.fDepth = ClampSensorDepth(static_cast<float>(DepthOf(nRow)));

    const bool bCounts = SensorKindHasCounts(baseline.bySensorType);
    // Kinds without counts get 0. Counts are parsed only from texts that changed, otherwise the
    // loaded counts are kept.
    record.wAirCount = !bCounts ? 0
                       : CountTextChanged(nRow, COL_AIR)
                           ? CNormalisationCheck::CountFromText(ItemText(nRow, COL_AIR).toStdString())
                           : baseline.wAirCount;
    record.wWaterCount = !bCounts ? 0
                         : CountTextChanged(nRow, COL_WATER)
                             ? CNormalisationCheck::CountFromText(ItemText(nRow, COL_WATER).toStdString())
                             : baseline.wWaterCount;

    const bool bTwoNumber = IsTwoNumberRow(nRow);
    // An untouched equation keeps the loaded coefficients exactly. For a changed one, each
    // coefficient that still prints as loaded is restored, with D compared at its own decimals.
    if (EquationTextChanged(nRow, COL_EQUATION)) {
        EQUATIONSTRUCT typed = RowEquation(nRow);
        KeepLoaded(typed.fA, baseline.fA, CEquationText::COEFFICIENT_DECIMALS);
        KeepLoaded(typed.fB, baseline.fB, CEquationText::COEFFICIENT_DECIMALS);
        KeepLoaded(typed.fC, baseline.fC, CEquationText::COEFFICIENT_DECIMALS);
        KeepLoaded(typed.fD, baseline.fD, CEquationText::D_DECIMALS);
        CEquationText::ToSensor(typed, bTwoNumber, record);
    }

    // Only the exact text "1" sets the total.
    record.bTotal = ItemText(nRow, COL_TOTAL) == QLatin1String("1") ? 1 : 0;
    ApplySensorKindRules(record);
    // The record length is computed after the kind rules, because it depends on whether the final
    // record has a D.
    if (bCounts)
        record.byRecordLength = SensorRecordLength(record.bySensorType, SensorHasD(record));
    return record;
}

std::vector<SENSORINFOSTRUCT> CConfigurationList::Records() const {
    std::vector<SENSORINFOSTRUCT> aRecords;
    // Rows without a sensor item are skipped, so a vector index can differ from the row number.
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        if (SensorItem(nRow))
            aRecords.push_back(RowRecord(nRow));
    return aRecords;
}

std::vector<SENSORINFOSTRUCT> CConfigurationList::Baselines() const {
    std::vector<SENSORINFOSTRUCT> aBaselines;
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        if (const CSensorListItem* pItem = SensorItem(nRow))
            aBaselines.push_back(pItem->m_sensor);
    return aBaselines;
}

int CConfigurationList::FindCountRow(std::uint8_t byAddress) const {
    // The address is read from the row's text, so an edited address finds the row under its new
    // value; -1 when nothing matches.
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        if (SensorKindHasCounts(SensorType(nRow)) && AddressOf(nRow) == byAddress)
            return nRow;
    return -1;
}

int CConfigurationList::FindRow(std::uint8_t bySensorType, std::uint8_t byAddress) const {
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        if (SensorItem(nRow) && SensorType(nRow) == bySensorType && AddressOf(nRow) == byAddress)
            return nRow;
    return -1;
}

// ---- Equations ----------------------------------------------------------------------------------

EQUATIONSTRUCT CConfigurationList::RowEquation(int nRow) const {
    // The text is read in the row's equation form, one or two numbers.
    return CEquationText::Coefficients(ItemText(nRow, COL_EQUATION).toStdString(), IsTwoNumberRow(nRow));
}

QString CConfigurationList::EquationText(int nRow, const EQUATIONSTRUCT& equation) const {
    // The formatted text is cut to EQUATION_MAX_LENGTH characters.
    return Q(CEquationText::Format(equation, IsTwoNumberRow(nRow))).left(EQUATION_MAX_LENGTH);
}

void CConfigurationList::SetRowEquation(int nRow, const EQUATIONSTRUCT& equation) {
    SetItemText(nRow, COL_EQUATION, EquationText(nRow, equation));
}

void CConfigurationList::ReportChange(int nRow, int nColumn) {
    // The cell signal goes out before the general change notice.
    emit CellChanged(nRow, nColumn);
    NotifyChanged();
}

// ---- Range flags and header ---------------------------------------------------------------------

bool CConfigurationList::UpdateRangeFlags(int nRow, const CNormalisationCheck& check) {
    CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return false;
    const std::uint8_t byType = pItem->m_sensor.bySensorType;
    SENSORRANGEFLAGSSTRUCT flags;
    // Rows without counts get default flags, which clears any flags they had.
    if (SensorKindHasCounts(byType))
        flags = check.RowFlags(static_cast<std::uint8_t>(AddressOf(nRow)), byType,
                               CNormalisationCheck::CountFromText(ItemText(nRow, COL_AIR).toStdString()),
                               CNormalisationCheck::CountFromText(ItemText(nRow, COL_WATER).toStdString()));
    // Unchanged flags return false and repaint nothing; the header is repainted only on a change.
    if (flags == pItem->m_rangeFlags)
        return false;
    pItem->m_rangeFlags = flags;
    RepaintHeader();
    RedrawRow(nRow);
    return true;
}

void CConfigurationList::UpdateAllRangeFlags(const CNormalisationCheck& check) {
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        UpdateRangeFlags(nRow, check);
}

QColor CConfigurationList::HeaderColour(int nColumn) const {
    return CountHeaderColour(nColumn);
}

// ---- Geometry and mouse -------------------------------------------------------------------------

int CConfigurationList::AutoSizeExtra(int nColumn) const {
    // The address symbol and the live button of the counts.
    return nColumn == COL_ADDRESS || nColumn == COL_AIR || nColumn == COL_WATER ? LIVE_BUTTON_WIDTH : 0;
}

void CConfigurationList::FitEquationColumn() {
    int nOthers = 0;
    for (int nColumn = 0; nColumn < COL_COUNT; ++nColumn)
        if (nColumn != COL_EQUATION)
            nOthers += horizontalHeader()->sectionSize(nColumn);
    // The equation column takes the viewport width the other columns leave, but never less than
    // its own width. Example: viewport 800, others 500, own width 250 gives 300.
    const int nWidth =
        std::max(ColumnWidth(COL_EQUATION, COLUMN_WIDTHS[COL_EQUATION]), viewport()->width() - nOthers);
    if (horizontalHeader()->sectionSize(COL_EQUATION) != nWidth)
        horizontalHeader()->resizeSection(COL_EQUATION, nWidth);
}

void CConfigurationList::UpdateMinimumWidth() {
    // Every column at its given width, and room for the scroll bar: nothing is cut on the right.
    int nWidth = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int nColumn = 0; nColumn < COL_COUNT; ++nColumn)
        nWidth += ColumnWidth(nColumn, COLUMN_WIDTHS[nColumn]);
    setMinimumWidth(nWidth);
}

void CConfigurationList::changeEvent(QEvent* pEvent) {
    CSensorListBase::changeEvent(pEvent);
    // A font change can alter the column widths, so both the minimum width and the equation column
    // are recomputed.
    if (pEvent->type() == QEvent::FontChange) {
        UpdateMinimumWidth();
        FitEquationColumn();
    }
}

void CConfigurationList::resizeEvent(QResizeEvent* pEvent) {
    CSensorListBase::resizeEvent(pEvent);
    FitEquationColumn();
}

void CConfigurationList::contextMenuEvent(QContextMenuEvent* pEvent) {
    const QPoint pos = viewport()->mapFromGlobal(pEvent->globalPos());
    const int nRow = rowAt(pos.y());
    // A click below the rows or on a row without a sensor item opens no menu, and the event is
    // left unaccepted.
    if (nRow < 0 || !SensorItem(nRow))
        return;
    // The row is selected first, so the selection matches the row the menu is for.
    selectRow(nRow);
    emit RowMenuRequested(nRow, pEvent->globalPos());
    pEvent->accept();
}
