/*
 * Shows a probe's analog outputs as a table with one row per output. Each row's item holds the
 * output's values as last loaded or written (the baseline), while the cells hold the texts the
 * user edits. RowOutput merges the two: a cell whose text differs from the baseline text is
 * parsed, and every other field keeps the baseline value to full precision. Single edits are
 * checked by CellRule through OnValidateCell, and whole rows by RowCheck through CheckDirty.
 * SaveBaseline and MarkRowWritten make the edited values the new baseline. SetOutputKind sets the
 * captions, the level format and the limits, and SetSensors feeds the address rules.
 */
#include "pages/COutputListCtrl.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "framework/CFloatEdit.h"
#include "framework/CIntEdit.h"
#include "framework/CKeystrokeValidator.h"
#include "framework/CListCellPainter.h"
#include "framework/CListModel.h"
#include "framework/CPrintfText.h"
#include "shell/CMessageBox.h"
#include "util/CNumberText.h"

namespace {
// Horizontal inset of cell text on each side; LayoutColumns also counts it twice in its padding.
constexpr int TEXT_MARGIN = 4;

// The result starts at zero and is whatever ScanDouble leaves in it; the scan's success is not
// looked at.
double Number(const QString& text) {
    double dValue = 0.0;
    CNumberText::ScanDouble(text.trimmed().toStdString(), dValue);
    return dValue;
}
} // namespace

// Every column is a plain text cell. The item keeps the baseline output that the cells are
// compared against.
COutputListItem::COutputListItem(const SENSOROPINFOSTRUCT& output)
    : CListItemBase(std::vector<ECellType>(COutputListCtrl::COLUMN_COUNT, CELL_TEXT)), m_output(output) {}

// The two level columns and the error column start untitled until SetOutputKind gives them the
// unit caption. These widths only hold until LayoutColumns first runs.
COutputListCtrl::COutputListCtrl(QWidget* parent) : CListBase(parent) {
    const Qt::Alignment eCentre = Qt::AlignHCenter;
    InsertColumn(COL_OUTPUT, QStringLiteral("Out #"), 40, eCentre);
    InsertColumn(COL_SENSOR, QStringLiteral("Sensor"), 44, eCentre);
    InsertColumn(COL_LOWER_VALUE, QStringLiteral("Value"), 50, eCentre);
    InsertColumn(COL_LOWER_OUTPUT, QString(), 50, eCentre);
    InsertColumn(COL_UPPER_VALUE, QStringLiteral("Value"), 50, eCentre);
    InsertColumn(COL_UPPER_OUTPUT, QString(), 50, eCentre);
    InsertColumn(COL_ERROR, QString(), 50, eCentre);
    InsertColumn(COL_DETAIL, QStringLiteral("Detail"), DETAIL_WIDTH, eCentre);
    setSelectionMode(QAbstractItemView::SingleSelection);
    UpdateHeaderHeight();
}

void COutputListCtrl::SetOutputKind(const OUTPUTKINDSTRUCT& kind) {
    m_kind = kind;
    for (int nColumn : {COL_LOWER_OUTPUT, COL_UPPER_OUTPUT, COL_ERROR})
        ListModel()->SetColumnTitle(nColumn, kind.strUnitCaption);
    // Levels are shown in the kind's format.
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        // RowOutput keeps any edited value, which is then shown again in the new kind's format.
        const SENSOROPINFOSTRUCT output = RowOutput(nRow);
        for (int nColumn : {COL_LOWER_OUTPUT, COL_UPPER_OUTPUT, COL_ERROR})
            SetItemText(nRow, nColumn, CellText(output, nColumn));
    }
    // The unit caption feeds the widths, so a new kind needs a new layout and a repainted header.
    LayoutColumns();
    RepaintHeader();
}

// The addresses are what SensorConfigured accepts beyond 0 and 255. The flag picks SensorKind's
// answer for address 0.
void COutputListCtrl::SetSensors(std::vector<std::uint8_t> abyAddresses, bool bTotalConfigured) {
    m_abyAddresses = std::move(abyAddresses);
    m_bTotalConfigured = bTotalConfigured;
}

// Gives the caption spanning a group of columns and sets the group's first and last column. For
// example, COL_UPPER_OUTPUT yields "Upper Limit" over COL_UPPER_VALUE to COL_UPPER_OUTPUT. Columns
// outside a group get an empty caption and a band of just themselves.
QString COutputListCtrl::HeaderBand(int nColumn, int& nFirst, int& nLast) const {
    switch (nColumn) {
    case COL_LOWER_VALUE:
    case COL_LOWER_OUTPUT:
        nFirst = COL_LOWER_VALUE;
        nLast = COL_LOWER_OUTPUT;
        return QStringLiteral("Lower Limit");
    case COL_UPPER_VALUE:
    case COL_UPPER_OUTPUT:
        nFirst = COL_UPPER_VALUE;
        nLast = COL_UPPER_OUTPUT;
        return QStringLiteral("Upper Limit");
    case COL_ERROR:
        nFirst = nLast = COL_ERROR;
        return QStringLiteral("Error");
    default:
        nFirst = nLast = nColumn;
        return {};
    }
}

void COutputListCtrl::LayoutColumns() {
    const QFontMetrics metrics = fontMetrics();
    // Each measured text gets 2*4+6 = 14 pixels added.
    const int nPad = 2 * TEXT_MARGIN + 6;
    const auto Fit = [&](const QString& text) { return metrics.horizontalAdvance(text) + nPad; };
    // Each limit is split half and half between its value and its level; the error column is as
    // wide as its caption (or its widest level); "Detail" is fixed; "Out #" and "Sensor" share the
    // rest 48 to 52.
    const int nNumber = Fit(QStringLiteral("-0000.00"));
    // Half of the band caption is rounded up, so the two halves always cover it. For example, if
    // "Upper Limit" fits in 75 pixels, each half is at least 38, giving 76.
    const int nHalf = std::max({nNumber, Fit(QStringLiteral("Value")), Fit(m_kind.strUnitCaption),
                                (Fit(QStringLiteral("Upper Limit")) + 1) / 2});
    const int nError = std::max({Fit(QStringLiteral("Error")), Fit(m_kind.strUnitCaption), nNumber});
    const int nDetail = std::max(ScaledWidth(DETAIL_WIDTH), Fit(QStringLiteral("Detail")));
    const int nTotal = viewport()->width();
    // The leftover viewport width, but never less than what the two captions need, so the total
    // can exceed the viewport.
    const int nLeft = std::max(nTotal - 4 * nHalf - nError - nDetail,
                               Fit(QStringLiteral("Out #")) + Fit(QStringLiteral("Sensor")));
    // Integer split. For example, 200 leftover pixels give "Out #" 96 and "Sensor" 104.
    const int nOutput = nLeft * 48 / 100;
    // Indexed by column number, so it follows the order the constructor inserts the columns.
    const int widths[COLUMN_COUNT] = {nOutput, nLeft - nOutput, nHalf, nHalf, nHalf, nHalf, nError, nDetail};
    for (int nColumn = 0; nColumn < COLUMN_COUNT; ++nColumn)
        horizontalHeader()->resizeSection(nColumn, widths[nColumn]);
}

// The first two columns take whatever width the viewport leaves, so every resize recomputes them.
void COutputListCtrl::resizeEvent(QResizeEvent* pEvent) {
    CListBase::resizeEvent(pEvent);
    LayoutColumns();
}

// ---- rows ----

const COutputListItem* COutputListCtrl::OutputItem(int nRow) const {
    // Null for a row whose item is not an output item; every caller checks for it.
    return dynamic_cast<const COutputListItem*>(Item(nRow));
}

// Calibrated values use the fixed Value format; levels use the current kind's Level format, so
// they follow SetOutputKind. The detail column and unknown columns get no text.
QString COutputListCtrl::CellText(const SENSOROPINFOSTRUCT& output, int nColumn) const {
    switch (nColumn) {
    case COL_OUTPUT:
        return QString::number(output.byOutput);
    case COL_SENSOR:
        return QString::number(output.byAddress);
    case COL_LOWER_VALUE:
        return OUTPUTKINDSTRUCT::Value(output.fLowerCalib);
    case COL_LOWER_OUTPUT:
        return m_kind.Level(output.fLowerValue);
    case COL_UPPER_VALUE:
        return OUTPUTKINDSTRUCT::Value(output.fUpperCalib);
    case COL_UPPER_OUTPUT:
        return m_kind.Level(output.fUpperValue);
    case COL_ERROR:
        return m_kind.Level(output.fErrorValue);
    default:
        return {};
    }
}

// The text the row's baseline would show. Comparing a cell with it is how the control tells a
// changed cell, and the comparison is by text, not by number.
QString COutputListCtrl::BaselineText(int nRow, int nColumn) const {
    const COutputListItem* pItem = OutputItem(nRow);
    return pItem ? CellText(pItem->m_output, nColumn) : QString();
}

// Each shown output is matched to a baseline by output number; with duplicates, the first match
// wins. Cells show aOutputs while items hold the baseline, so a difference between the two shows
// up as changed from the start.
void COutputListCtrl::SetRows(const std::vector<SENSOROPINFOSTRUCT>& aOutputs,
                              const std::vector<SENSOROPINFOSTRUCT>& aBaseline) {
    DeleteAllRows();
    for (const SENSOROPINFOSTRUCT& output : aOutputs) {
        const auto it = std::find_if(aBaseline.begin(), aBaseline.end(), [&](const SENSOROPINFOSTRUCT& b) {
            return b.byOutput == output.byOutput;
        });
        // A row the probe has not reported compares with nothing it could hold: it is all changed.
        SENSOROPINFOSTRUCT baseline = it != aBaseline.end() ? *it : SENSOROPINFOSTRUCT{};
        // The zeroed baseline still carries the output number, so RowOfOutput can find the row.
        if (it == aBaseline.end())
            baseline.byOutput = output.byOutput;
        const int nRow = InsertRow(RowCount(), std::make_unique<COutputListItem>(baseline));
        // Fills every column before COL_DETAIL, which is the last column.
        for (int nColumn = 0; nColumn < COL_DETAIL; ++nColumn)
            SetItemText(nRow, nColumn, CellText(output, nColumn));
        SetItemText(nRow, COL_DETAIL, QStringLiteral("..."));
    }
    NotifyChanged();
}

// For numeric columns, RowOutput gives the baseline value when the text is unchanged and the
// parsed text when it is not. Any other column is parsed from its text.
double COutputListCtrl::CellNumber(int nRow, int nColumn) const {
    // The row's value, not its rounded text: a loaded 3.6 shown as "4" is still 3.6.
    const SENSOROPINFOSTRUCT output = RowOutput(nRow);
    switch (nColumn) {
    case COL_LOWER_VALUE:
        return output.fLowerCalib;
    case COL_LOWER_OUTPUT:
        return output.fLowerValue;
    case COL_UPPER_VALUE:
        return output.fUpperCalib;
    case COL_UPPER_OUTPUT:
        return output.fUpperValue;
    case COL_ERROR:
        return output.fErrorValue;
    default:
        return Number(ItemText(nRow, nColumn));
    }
}

// Starts from the baseline, or from a default output for a row without an output item. The output
// number is never overlaid because it is not editable.
SENSOROPINFOSTRUCT COutputListCtrl::RowOutput(int nRow) const {
    SENSOROPINFOSTRUCT output;
    if (const COutputListItem* pItem = OutputItem(nRow))
        output = pItem->m_output;
    // A cell that still shows its loaded text keeps the loaded value to the last digit: the texts
    // are rounded, the probe's values need not be.
    const auto Changed = [&](int nColumn) { return ItemText(nRow, nColumn) != BaselineText(nRow, nColumn); };
    if (Changed(COL_SENSOR)) {
        long long llAddress = 0;
        // The address is clamped into a byte. For example, "300" becomes 255 and "-5" becomes 0.
        CNumberText::ScanInteger(ItemText(nRow, COL_SENSOR).trimmed().toStdString(), llAddress);
        output.byAddress = static_cast<std::uint8_t>(std::clamp(llAddress, 0LL, 255LL));
    }
    // Maps each numeric column to its field, so one loop overlays all five.
    const std::pair<int, float SENSOROPINFOSTRUCT::*> floats[] = {
        {COL_LOWER_VALUE, &SENSOROPINFOSTRUCT::fLowerCalib},
        {COL_LOWER_OUTPUT, &SENSOROPINFOSTRUCT::fLowerValue},
        {COL_UPPER_VALUE, &SENSOROPINFOSTRUCT::fUpperCalib},
        {COL_UPPER_OUTPUT, &SENSOROPINFOSTRUCT::fUpperValue},
        {COL_ERROR, &SENSOROPINFOSTRUCT::fErrorValue}};
    for (const auto& [nColumn, pfField] : floats)
        if (Changed(nColumn))
            output.*pfField = static_cast<float>(Number(ItemText(nRow, nColumn)));
    return output;
}

// One entry per row, in row order.
std::vector<SENSOROPINFOSTRUCT> COutputListCtrl::Outputs() const {
    std::vector<SENSOROPINFOSTRUCT> outputs;
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        outputs.push_back(RowOutput(nRow));
    return outputs;
}

// Searches the baseline output numbers, which editing never changes. Returns -1 when no row
// matches.
int COutputListCtrl::RowOfOutput(int nOutput) const {
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        if (const COutputListItem* pItem = OutputItem(nRow); pItem && pItem->m_output.byOutput == nOutput)
            return nRow;
    return -1;
}

// The row's current values become its baseline, so its cells stop showing as changed. m_bDirty is
// left alone until the next CheckDirty. A row without an output item is ignored.
void COutputListCtrl::MarkRowWritten(int nRow) {
    auto* pItem = dynamic_cast<COutputListItem*>(Item(nRow));
    if (!pItem)
        return;
    pItem->m_output = RowOutput(nRow);
    RedrawRow(nRow);
    NotifyChanged();
}

// ---- rules ----

int COutputListCtrl::SensorKind(std::uint8_t byAddress) const {
    // Sorts an address into a category by range: 0 gives 5 or 6 depending on whether a total is
    // configured, 1 to 63 gives 1, 65 to 127 gives 2, and 129 to 191 gives 3. Everything else
    // gives 4; for example, 100 gives 2 and 128 gives 4.
    if (byAddress == 0)
        return m_bTotalConfigured ? 5 : 6;
    if (byAddress <= 63)
        return 1;
    if (byAddress >= 65 && byAddress <= 127)
        return 2;
    if (byAddress >= 129 && byAddress <= 191)
        return 3;
    return 4;
}

// With an empty address list, only 0 and 255 pass.
bool COutputListCtrl::SensorConfigured(long long llAddress) const {
    if (llAddress == 0 || llAddress == 255)
        return true; // the total, and the address that switches the output off
    return std::find(m_abyAddresses.begin(), m_abyAddresses.end(), llAddress) != m_abyAddresses.end();
}

// Returns the message refusing an entry, or an empty string to accept it. On acceptance, strText
// may be rewritten to its canonical form. The other limit of the pair comes from CellNumber, so it
// reflects the row's current edits.
QString COutputListCtrl::CellRule(int nRow, int nColumn, QString& strText) const {
    const QString name = m_kind.strName.toLower();
    const QString rangeText =
        PrintfText("This %s is outside the range of the probe.\nThe expected range is "
                   "%.2f to %.2f %s.",
                   qPrintable(name), m_kind.dMinimum, m_kind.dMaximum, qPrintable(m_kind.strUnit));
    const QString errorText = PrintfText("The  'error'  %s setting must be below the lower %s, or above "
                                         "the upper %s settings",
                                         qPrintable(name), qPrintable(name), qPrintable(name));
    switch (nColumn) {
    case COL_SENSOR: {
        long long llAddress = 0;
        std::size_t nUsed = 0;
        const std::string strAddress = strText.trimmed().toStdString();
        // The whole trimmed text must scan: for "12a", nUsed is 2 of 3 characters, so it is
        // refused. Accepted text is rewritten as the number scanned.
        if (strAddress.empty() || !CNumberText::ScanInteger(strAddress, llAddress, &nUsed) ||
            nUsed != strAddress.size() || !SensorConfigured(llAddress))
            return QStringLiteral(
                "This sensor address does not exist in the probe. It should be either zero, or "
                "a valid sensor address.");
        strText = QString::number(llAddress);
        return {};
    }
    // Calibrated values must be non-negative, and the lower must be strictly below the upper. For
    // example, a lower of 5 against an upper of 5 is refused.
    case COL_LOWER_VALUE:
    case COL_UPPER_VALUE: {
        const double dValue = Number(strText);
        if (dValue < 0.0)
            return QStringLiteral("This value must not be negative");
        const double dLower = nColumn == COL_LOWER_VALUE ? dValue : CellNumber(nRow, COL_LOWER_VALUE);
        const double dUpper = nColumn == COL_UPPER_VALUE ? dValue : CellNumber(nRow, COL_UPPER_VALUE);
        if (dLower >= dUpper)
            return QStringLiteral(
                "The upper calibrated value must be greater then the lower calibrated value");
        strText = OUTPUTKINDSTRUCT::Value(dValue);
        return {};
    }
    // The range is checked on the entered number, but the order checks use the number after Level
    // rounding, so they compare what the cell will show.
    case COL_LOWER_OUTPUT:
    case COL_UPPER_OUTPUT:
    case COL_ERROR: {
        const double dEntered = Number(strText);
        if (!m_kind.InRange(dEntered))
            return rangeText;
        strText = m_kind.Level(dEntered);
        const double dValue = Number(strText);
        const double dLower = nColumn == COL_LOWER_OUTPUT ? dValue : CellNumber(nRow, COL_LOWER_OUTPUT);
        const double dUpper = nColumn == COL_UPPER_OUTPUT ? dValue : CellNumber(nRow, COL_UPPER_OUTPUT);
        const double dError = nColumn == COL_ERROR ? dValue : CellNumber(nRow, COL_ERROR);
        // Only a lower or upper entry checks the pair's order. Every level entry, the error
        // included, needs the error outside the inclusive band. For example, with lower 4 and
        // upper 20, an error of 3.5 passes but 4 and 12 are refused.
        if (nColumn != COL_ERROR && dUpper <= dLower)
            return PrintfText("The upper %s must be greater than the lower %s.", qPrintable(name),
                              qPrintable(name));
        if (dError >= dLower && dError <= dUpper)
            return errorText;
        return {};
    }
    default:
        return {};
    }
}

// Checks the row in a fixed order and returns the code of the first rule it breaks. The address is
// taken from the cell text as scanned.
int COutputListCtrl::RowCheck(int nRow) const {
    long long llAddress = 0;
    CNumberText::ScanInteger(ItemText(nRow, COL_SENSOR).trimmed().toStdString(), llAddress);
    if (!SensorConfigured(llAddress))
        return OUTPUT_CHECK_SENSOR;
    const double dLower = CellNumber(nRow, COL_LOWER_OUTPUT);
    const double dUpper = CellNumber(nRow, COL_UPPER_OUTPUT);
    const double dError = CellNumber(nRow, COL_ERROR);
    if (!m_kind.InRange(dLower))
        return OUTPUT_CHECK_LOWER_RANGE;
    if (!m_kind.InRange(dUpper))
        return OUTPUT_CHECK_UPPER_RANGE;
    if (dLower >= dUpper)
        return OUTPUT_CHECK_OUTPUT_ORDER;
    if (!m_kind.InRange(dError) || (dError >= dLower && dError <= dUpper))
        return OUTPUT_CHECK_ERROR_LEVEL;
    if (CellNumber(nRow, COL_LOWER_VALUE) >= CellNumber(nRow, COL_UPPER_VALUE))
        return OUTPUT_CHECK_VALUE_ORDER;
    return OUTPUT_CHECK_OK;
}

// Any code not listed, OUTPUT_CHECK_VALUE_ORDER included, gets the calibrated-value message.
QString COutputListCtrl::CheckMessage(int nCode) const {
    const QByteArray name = m_kind.strName.toLower().toLatin1();
    const QByteArray unit = m_kind.strUnit.toLatin1();
    const double dMin = m_kind.dMinimum;
    const double dMax = m_kind.dMaximum;
    switch (nCode) {
    case OUTPUT_CHECK_SENSOR:
        return QStringLiteral(
            "One of the sensor addresses assigned to an analog output\nis not configured in the "
            "probe. ");
    case OUTPUT_CHECK_LOWER_RANGE:
        return PrintfText("A lower %s is outside the range\nof the probe, (which is %.2f to %.2f %s).\n",
                          name.constData(), dMin, dMax, unit.constData());
    case OUTPUT_CHECK_UPPER_RANGE:
        return PrintfText("An upper %s is outside the range\nof the probe, (which is %.2f to %.2f %s).\n",
                          name.constData(), dMin, dMax, unit.constData());
    case OUTPUT_CHECK_OUTPUT_ORDER:
        return PrintfText("A lower %s is higher than it's corresponding upper %s\n", name.constData(),
                          name.constData());
    case OUTPUT_CHECK_ERROR_LEVEL:
        return PrintfText("An error %s is outside the range of the probe (which is %.2f to %.2f %s),\nor is "
                          "not outside the upper and lower %ss. ",
                          name.constData(), dMin, dMax, unit.constData(), name.constData());
    default:
        return QStringLiteral("A lower calibrated value is greater than\nor equal to the corresponding upper "
                              "calibrated value.\n");
    }
}

// ---- change check ----

bool COutputListCtrl::CheckDirty(bool bValidate, int& nErrorCode) {
    // A row is dirty when any cell from the sensor through the error column differs from its
    // baseline text; the output number is never compared. Only the first failing row's code is
    // kept, but every row still counts toward the dirty flag.
    nErrorCode = 0;
    bool bDirty = false;
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        for (int nColumn = COL_SENSOR; nColumn < COL_DETAIL; ++nColumn)
            bDirty |= ItemText(nRow, nColumn) != BaselineText(nRow, nColumn);
        if (bValidate && nErrorCode == 0)
            nErrorCode = RowCheck(nRow);
    }
    m_bDirty = bDirty;
    UpdateLabel();
    return m_bDirty;
}

// Every row's current values become its baseline, and the repaint drops the changed-text colour.
// Rows without an output item are skipped.
void COutputListCtrl::SaveBaseline() {
    for (int nRow = 0; nRow < RowCount(); ++nRow)
        if (auto* pItem = dynamic_cast<COutputListItem*>(Item(nRow)))
            pItem->m_output = RowOutput(nRow);
    m_bDirty = false;
    UpdateLabel();
    viewport()->update();
    NotifyChanged();
}

// ---- editing and drawing ----

bool COutputListCtrl::EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const {
    // Only the sensor through error columns of rows with an output item are editable; the output
    // number and detail columns never get an editor. Three characters fit the largest address,
    // 255.
    if (!OutputItem(nRow) || nColumn < COL_SENSOR || nColumn > COL_ERROR)
        return false;
    setup.eKind = LIST_EDITOR_TEXT;
    setup.nMaxLength = nColumn == COL_SENSOR ? 3 : EDIT_MAX_LENGTH;
    setup.nDecimals = nColumn; // tells CreateCellEditor which rule to attach
    return true;
}

// The address editor refuses keystrokes that would not make an integer text up to 255. The other
// columns take float text.
QWidget* COutputListCtrl::CreateCellEditor(const LISTEDITORSTRUCT& setup, QWidget* parent) {
    auto* pEdit = new QLineEdit(parent);
    pEdit->setMaxLength(setup.nMaxLength);
    pEdit->setAlignment(Qt::AlignHCenter);
    if (setup.nDecimals == COL_SENSOR)
        CKeystrokeValidator::Attach(pEdit,
                                    [](const QString& text) { return CIntEdit::IsIntegerText(text, 255); });
    else
        CKeystrokeValidator::Attach(pEdit, &CFloatEdit::IsFloatText);
    return pEdit;
}

// A refused edit shows the rule's message and sets the result to 0 without reaching the base
// class. An accepted edit passes on with the text CellRule may have rewritten.
int COutputListCtrl::OnValidateCell(LISTCELLEDITSTRUCT& edit) {
    const QString message = CellRule(edit.nRow, edit.nColumn, edit.strText);
    if (!message.isEmpty()) {
        CMessageBox::Show(this, message, window()->windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                          QMessageBox::Warning);
        edit.nResult = 0;
        return 0;
    }
    return CListBase::OnValidateCell(edit);
}

// A left click on the detail column, when no cell is being edited, selects the row and asks for
// its details instead of starting the base handling.
void COutputListCtrl::mousePressEvent(QMouseEvent* pEvent) {
    const QModelIndex index = indexAt(pEvent->position().toPoint());
    if (pEvent->button() == Qt::LeftButton && index.isValid() && index.column() == COL_DETAIL &&
        !IsEditing()) {
        selectRow(index.row());
        emit DetailRequested(index.row());
        pEvent->accept();
        return;
    }
    CListBase::mousePressEvent(pEvent);
}

// The detail column is drawn as a button. Elsewhere, text that differs from the baseline takes the
// changed colour, except in the output number column and on selected rows, which keep the
// highlight colour.
void COutputListCtrl::DrawCell(QPainter& painter, const QRect& rect, int nRow, int nColumn,
                               bool bSelected) const {
    const QPalette& palette = this->palette();
    painter.fillRect(rect, bSelected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    painter.setPen(palette.color(QPalette::Mid));
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (nColumn == COL_DETAIL) {
        // A small push button.
        const QRect button = rect.adjusted(4, 2, -4, -2);
        painter.fillRect(button, palette.color(QPalette::Button));
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        painter.setPen(palette.color(QPalette::ButtonText));
        painter.drawText(button, Qt::AlignCenter, QStringLiteral("..."));
        return;
    }
    const QString text = ItemText(nRow, nColumn);
    QColor colour = bSelected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    if (!bSelected && nColumn != COL_OUTPUT && text != BaselineText(nRow, nColumn))
        colour = QColor(CListCellPainter::RGB_CHANGED);
    painter.setPen(colour);
    painter.drawText(rect.adjusted(TEXT_MARGIN, 0, -TEXT_MARGIN, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     text);
}
