/*
 * Adapts the general editable list to sensor rows, each row possibly owning a CSensorListItem that
 * holds the sensor as loaded. The CListBase overrides answer three things for each cell: how to
 * draw it (through CSensorCellPainter), how to edit it (an editor setup by cell type, gated by the
 * driver) and whether its text differs from the loaded sensor. The change check runs in
 * CSensorListChangeCheck, with ConfirmZeroDepth as its question. Rows without a sensor item are
 * never changed, never live and give no loaded text. The driver pointer and the column indices
 * from SetSensorColumns are state read by all of these.
 */
#include "pages/CSensorListBase.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "controller/CProbeDriver.h"
#include "model/CEquationText.h"
#include "pages/CSensorCellPainter.h"
#include "pages/CSensorListChangeCheck.h"
#include "pages/CSensorListItem.h"
#include "shell/CMessageBox.h"
#include "util/CNumberText.h"

namespace {
// Converters between Qt strings and the std::string that CNumberText and CEquationText work with.
std::string Std(const QString& text) {
    return text.toStdString();
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// The driver is set at construction, so Driver() can dereference it before any SetDriver call.
CSensorListBase::CSensorListBase(QWidget* parent)
    : CListBase(parent), m_pDriver(&CProbeDriver::For(EProbeFamily::Zelp2)) {}

CSensorListItem* CSensorListBase::SensorItem(int nRow) const {
    // dynamic_cast gives null for rows without a sensor item or with another item type; every
    // caller tests for that.
    return dynamic_cast<CSensorListItem*>(Item(nRow));
}

void CSensorListBase::SetDriver(const CProbeDriver& driver) {
    m_pDriver = &driver;
    // The driver decides live buttons and colours, so the visible cells are repainted.
    viewport()->update();
}

void CSensorListBase::SetDepthDecimals(int nDecimals) {
    // Negative counts clamp to 0; -2 gives 0 decimals.
    m_nDepthDecimals = std::max(0, nDecimals);
}

void CSensorListBase::SetSensorColumns(int nDepth, int nAir, int nWater, int nEquation, int nTotal) {
    m_nDepthColumn = nDepth;
    m_nAirColumn = nAir;
    m_nWaterColumn = nWater;
    m_nEquationColumn = nEquation;
    m_nTotalColumn = nTotal;
}

int CSensorListBase::AutoSizeExtra(int nColumn) const {
    // A column holding any address or count cell is widened by the live button width when
    // auto-sized; the scan stops at the first such row.
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        const ECellType eType = CellType(nRow, nColumn);
        if (CellTypeIsAddress(eType) || CellTypeIsCount(eType))
            return LIVE_BUTTON_WIDTH;
    }
    return 0;
}

// ---- Drawing ------------------------------------------------------------------------------------

void CSensorListBase::DrawCell(QPainter& painter, const QRect& rect, int nRow, int nColumn,
                               bool bSelected) const {
    // A fresh painter per cell; it holds only a reference to this list.
    CSensorCellPainter(*this).Draw(painter, rect, nRow, nColumn, bSelected);
}

QColor CSensorListBase::CountHeaderColour(int nColumn) const {
    // Unset columns are -1, so the nColumn >= 0 test keeps a -1 column from matching them.
    const bool bAir = nColumn >= 0 && nColumn == m_nAirColumn;
    const bool bWater = nColumn >= 0 && nColumn == m_nWaterColumn;
    if (!bAir && !bWater)
        return palette().color(QPalette::Base);
    bool bRange = false;
    bool bSpan = false;
    bool bSF = false;
    // The flags gather over every sensor row, then the worst wins in the order range, span, SF;
    // one row out of air range and another with a span error give light yellow on the air column.
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        const CSensorListItem* pItem = SensorItem(nRow);
        if (!pItem)
            continue;
        // Only the out-of-range flag of this column's own kind counts, while span and SF flags
        // count for both columns.
        bRange |=
            bAir ? pItem->m_rangeFlags.byAirOutOfRange != 0 : pItem->m_rangeFlags.byWaterOutOfRange != 0;
        bSpan |= pItem->m_rangeFlags.bySpanError != 0;
        bSF |= pItem->m_rangeFlags.bySFError != 0;
    }
    if (bRange)
        return QColor(CListCellPainter::RGB_LIGHT_YELLOW);
    if (bSpan)
        return QColor(CListCellPainter::RGB_ORANGE);
    if (bSF)
        return QColor(CListCellPainter::RGB_LIGHT_VIOLET);
    return palette().color(QPalette::Base);
}

bool CSensorListBase::CellTextChanged(int nRow, int nColumn) const {
    // Each changed-check kind has its own test; any other cell type reports unchanged.
    const ECellType eType = CellType(nRow, nColumn);
    if (eType == CELL_DEPTH)
        return DepthTextChanged(nRow, nColumn);
    if (CellTypeIsCount(eType))
        return CountTextChanged(nRow, nColumn);
    if (CellTypeIsEquation(eType))
        return EquationTextChanged(nRow, nColumn);
    if (CellTypeIsTotal(eType))
        return TotalTextChanged(nRow, nColumn);
    return false;
}

bool CSensorListBase::CellLoadedChecked(int nRow, int nColumn) const {
    // The checked state comes from the row's total flag whatever the column.
    static_cast<void>(nColumn);
    const CSensorListItem* pItem = SensorItem(nRow);
    return pItem && pItem->m_sensor.bTotal != 0;
}

bool CSensorListBase::DepthTextChanged(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return false;
    // "30" and "30.0" are the same depth: a committed depth drops the zeros a loaded one shows.
    return CSensorListChangeCheck::DepthKey(ItemText(nRow, nColumn)) !=
           Q(CNumberText::FormatTrimmed(pItem->m_sensor.fDepth, 3));
}

bool CSensorListBase::CountTextChanged(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return false;
    const ECellType eType = CellType(nRow, nColumn);
    // Texts are compared, so a cell counts as unchanged only when it reads exactly as the
    // formatted baseline count.
    return ItemText(nRow, nColumn) != Q(CNumberText::FormatInt(pItem->BaselineCount(eType)));
}

QString CSensorListBase::BaselineEquationText(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return {};
    // The two-number form is used when the cell type asks for it or the driver's setting applies
    // to the sensor type.
    const bool bTwoNumber = CellType(nRow, nColumn) == CELL_EQUATION_TWO_NUMBER ||
                            CEquationText::UsesTwoNumberForm(pItem->m_sensor.bySensorType,
                                                             Driver().TwoNumberTemperatureEquation());
    return Q(CEquationText::Format(pItem->m_sensor, bTwoNumber));
}

bool CSensorListBase::EquationTextChanged(int nRow, int nColumn) const {
    if (!SensorItem(nRow))
        return false;
    return ItemText(nRow, nColumn) != BaselineEquationText(nRow, nColumn);
}

bool CSensorListBase::TotalTextChanged(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return false;
    // Only the exact text "1" counts as checked; "0", an empty cell or any other text counts as
    // unchecked.
    return (ItemText(nRow, nColumn) == QLatin1String("1")) != (pItem->m_sensor.bTotal != 0);
}

// ---- Editing ------------------------------------------------------------------------------------

bool CSensorListBase::EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const {
    const ECellType eType = CellType(nRow, nColumn);
    // The driver gate comes first: a driver that does not edit sensor values leaves every cell
    // read-only.
    if (!Driver().EditsSensorValues())
        return false;
    const CSensorListItem* pItem = SensorItem(nRow);
    if (eType == CELL_DEPTH) {
        // Salinity sensors and items marked not depth-editable get no depth editor; a row without
        // an item still does.
        if (pItem && (pItem->m_sensor.bySensorType == SENSOR_TYPE_SALINITY || pItem->m_byDepthEditable == 0))
            return false;
        setup.eKind = LIST_EDITOR_SPIN_FLOAT;
        setup.nMaxLength = DEPTH_MAX_LENGTH;
        // The depth spinner runs from 5 to 9995 in steps of 10, on a 0.1 grid with decimals and a
        // 1.0 grid without.
        setup.dMin = 5.0;
        setup.dMax = DEPTH_MAX;
        setup.dBase = 10.0;
        setup.dStep = 10.0;
        setup.dGrid = m_nDepthDecimals > 0 ? 0.1 : 1.0;
        setup.nDecimals = m_nDepthDecimals;
        return true;
    }
    if (CellTypeIsCount(eType)) {
        setup.eKind = LIST_EDITOR_SPIN_INT;
        setup.nMaxLength = COUNT_MAX_LENGTH;
        setup.dMin = 0.0;
        // Counts are whole numbers from 0 to 65535.
        setup.dMax = 65535.0;
        setup.dStep = 1.0;
        return true;
    }
    if (CellTypeIsEquation(eType)) {
        setup.eKind = LIST_EDITOR_TEXT;
        setup.nMaxLength = EQUATION_MAX_LENGTH;
        return true;
    }
    return false;
}

QString CSensorListBase::EditorStartText(int nRow, int nColumn, const QString& text) const {
    // If the row above reads "30.5", a zero depth starts at "40"; row 0, or a row above reading
    // below 1, keeps "0".
    if (CellType(nRow, nColumn) == CELL_DEPTH && text == QLatin1String("0") && nRow > 0) {
        // A new sensor without depth is most likely 10 below the one above it.
        double dPrevious = 0.0;
        CNumberText::ScanDouble(Std(ItemText(nRow - 1, nColumn)), dPrevious);
        if (dPrevious >= 1.0)
            return QString::number(static_cast<int>(dPrevious) + 10);
    }
    return text;
}

bool CSensorListBase::NormaliseCommittedText(int nRow, int nColumn, QString& text) const {
    // Only depth cells are rewritten; false leaves other texts as typed.
    if (CellType(nRow, nColumn) != CELL_DEPTH)
        return false;
    text = CommittedDepthText(text, m_nDepthDecimals);
    return true;
}

// With 1 decimal, "12345.6" clamps to 9995 and prints trimmed as "9995"; "-3" becomes 0; a
// non-finite value becomes 9995.
QString CSensorListBase::CommittedDepthText(const QString& text, int nDecimals) {
    double dValue = 0.0;
    CNumberText::ScanDouble(Std(text), dValue);
    if (!std::isfinite(dValue))
        dValue = DEPTH_MAX;
    // Zero and below, negative zero included, is 0.
    dValue = dValue > 0.0 ? std::min(dValue, DEPTH_MAX) : 0.0;
    return Q(CNumberText::FormatTrimmed(dValue, std::max(0, nDecimals), false)).left(DEPTH_MAX_LENGTH);
}

// ---- Live raw reading ---------------------------------------------------------------------------

bool CSensorListBase::CellHasLiveButton(int nRow, int nColumn) const {
    // A live button needs all three: a driver that reads raw counts, a sensor item and a count
    // cell.
    return Driver().ReadsRawCounts() && SensorItem(nRow) && CellTypeIsCount(CellType(nRow, nColumn));
}

bool CSensorListBase::IsRowLive(int nRow) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    return pItem && pItem->AnyLive();
}

bool CSensorListBase::IsCellLive(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    return pItem && pItem->IsLive(CellType(nRow, nColumn));
}

void CSensorListBase::SetCellLive(int nRow, int nColumn, bool bLive) {
    if (CSensorListItem* pItem = SensorItem(nRow))
        pItem->SetLive(CellType(nRow, nColumn), bLive);
}

bool CSensorListBase::LoadedText(int nRow, int nColumn, QString& text) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return false;
    text = Q(CNumberText::FormatInt(pItem->BaselineCount(CellType(nRow, nColumn))));
    return true;
}

void CSensorListBase::ClearLiveFlags() {
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        if (CSensorListItem* pItem = SensorItem(nRow)) {
            // Both air and water live flags of every sensor item are cleared before the base
            // clears its own.
            pItem->m_byAirLive = 0;
            pItem->m_byWaterLive = 0;
        }
    }
    CListBase::ClearLiveFlags();
}

// ---- Change check -------------------------------------------------------------------------------

bool CSensorListBase::RunChangeCheck(bool bValidate, int& nErrorCode) {
    // A checker is built per run; the lambda lets a validating run ask the zero-depth question
    // through the overridable ConfirmZeroDepth.
    return CSensorListChangeCheck(*this).Run(bValidate, nErrorCode, [this] { return ConfirmZeroDepth(); });
}

void CSensorListBase::ForgetRowChanges() {
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        // Clears the row-changed mark that the change check sets on each item.
        if (CSensorListItem* pItem = SensorItem(nRow))
            pItem->m_byRowChanged = 0;
    }
}

bool CSensorListBase::ConfirmZeroDepth() {
    const auto answer = CMessageBox::Show(
        this,
        QStringLiteral(
            "One or more moisture sensors have a depth of zero. Those sensors might not be logged."),
        QStringLiteral("Vendrix"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
        QMessageBox::Warning);
    // Ok is the default button; only Cancel stops the check, any other answer lets it go on.
    return answer != QMessageBox::Cancel;
}
