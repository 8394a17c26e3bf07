#include "framework/CListBase.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

#include "framework/CHeaderBase.h"
#include "framework/CListCellPainter.h"
#include "framework/CListChangeCheck.h"
#include "framework/CListDelegate.h"
#include "framework/CListEditorFactory.h"
#include "framework/CListModel.h"
#include "framework/CSensorListItem.h"
#include "model/CEquationText.h"
#include "shell/CMessageBox.h"
#include "util/CNumberText.h"

namespace {
std::string Std(const QString& text) {
    return text.toStdString();
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

CListBase::CListBase(QWidget* parent)
    : QTableView(parent), CCheckDirtyBase(this), m_pModel(new CListModel(this)),
      m_pHeader(new CHeaderBase(this)) {
    setModel(m_pModel);
    setHorizontalHeader(m_pHeader);
    setItemDelegate(new CListDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    connect(m_pHeader, &QHeaderView::sectionClicked, this, &CListBase::HeaderClicked);
    // Rows going away or moving take the edited cell with them: the edit ends unsaved.
    connect(m_pModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { CancelEditing(); });
    connect(m_pModel, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { CancelEditing(); });
    connect(m_pModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { CancelEditing(); });
    // The header draws its bottom line only while there are rows.
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, [this] {
        if (RowCount() == 1)
            RepaintHeader();
    });
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (RowCount() == 0)
            RepaintHeader();
    });
    UpdateMetrics();
}

CListBase::~CListBase() {
    // The editor dies with the viewport after this list has stopped being one.
    if (m_pEditor) {
        m_pEditor->removeEventFilter(this);
        for (QWidget* pChild : m_pEditor->findChildren<QWidget*>())
            pChild->removeEventFilter(this);
    }
}

// ---- Columns and rows ---------------------------------------------------------------------------

int CListBase::InsertColumn(int nColumn, const QString& title, int nWidthAt96Dpi, Qt::Alignment eAlignment) {
    CancelEditing();
    nColumn = m_pModel->InsertColumn(nColumn, title, eAlignment);
    m_anWidthAt96Dpi.insert(m_anWidthAt96Dpi.begin() + nColumn, nWidthAt96Dpi);
    m_pHeader->resizeSection(nColumn, ColumnWidth(nColumn, nWidthAt96Dpi));
    return nColumn;
}

void CListBase::SetColumnWidthAt96Dpi(int nColumn, int nWidthAt96Dpi) {
    if (nColumn < 0 || nColumn >= ColumnCount())
        return;
    m_anWidthAt96Dpi[static_cast<std::size_t>(nColumn)] = nWidthAt96Dpi;
    m_pHeader->resizeSection(nColumn, ColumnWidth(nColumn, nWidthAt96Dpi));
}

int CListBase::ColumnWidth(int nColumn, int nWidthAt96Dpi) const {
    // The widths were laid out for a dialog font with 6-pixel digits at 96 dpi. A wider font gets
    // wider columns, so the texts they were made for still fit; a column never hides its caption.
    const int nDigit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int nForFont = static_cast<int>(std::lround(nWidthAt96Dpi * nDigit / REFERENCE_DIGIT_WIDTH));
    return std::max({ScaledWidth(nWidthAt96Dpi), nForFont, MinimumColumnWidth(nColumn)});
}

int CListBase::ScaledWidth(int nWidthAt96Dpi) const {
    return static_cast<int>(std::lround(nWidthAt96Dpi * logicalDpiX() / 96.0));
}

int CListBase::MinimumColumnWidth(int nColumn) const {
    return m_pHeader->CaptionWidth(nColumn);
}

int CListBase::ColumnCount() const {
    return m_pModel->columnCount();
}

QString CListBase::ColumnTitle(int nColumn) const {
    return m_pModel->ColumnTitle(nColumn);
}

int CListBase::InsertRow(int nRow, std::unique_ptr<CListItemBase> pItem) {
    return m_pModel->InsertRow(nRow, std::move(pItem));
}

bool CListBase::DeleteRow(int nRow) {
    return m_pModel->RemoveRow(nRow);
}

void CListBase::DeleteAllRows() {
    m_pModel->Clear();
}

int CListBase::RowCount() const {
    return m_pModel->rowCount();
}

QString CListBase::ItemText(int nRow, int nColumn) const {
    return m_pModel->Text(nRow, nColumn);
}

void CListBase::SetItemText(int nRow, int nColumn, const QString& text) {
    m_pModel->SetText(nRow, nColumn, text);
}

CListItemBase* CListBase::Item(int nRow) const {
    return m_pModel->Item(nRow);
}

CSensorListItem* CListBase::SensorItem(int nRow) const {
    return dynamic_cast<CSensorListItem*>(m_pModel->Item(nRow));
}

ECellType CListBase::CellType(int nRow, int nColumn) const {
    return m_pModel->CellType(nRow, nColumn);
}

void CListBase::SwapRows(int nRowA, int nRowB) {
    CancelEditing();
    m_pModel->SwapRows(nRowA, nRowB);
}

void CListBase::RedrawRow(int nRow) {
    m_pModel->RowChanged(nRow);
}

void CListBase::RepaintHeader() {
    m_pHeader->viewport()->update();
}

void CListBase::SetSdi12Probe(bool bSdi12) {
    m_bSdi12 = bSdi12;
    viewport()->update();
}

void CListBase::SetTamletProbe(bool bTamlet) {
    m_bTamlet = bTamlet;
    viewport()->update();
}

void CListBase::SetDepthDecimals(int nDecimals) {
    m_nDepthDecimals = std::max(0, nDecimals);
}

void CListBase::SetSensorColumns(int nDepth, int nAir, int nWater, int nEquation, int nTotal) {
    m_nDepthColumn = nDepth;
    m_nAirColumn = nAir;
    m_nWaterColumn = nWater;
    m_nEquationColumn = nEquation;
    m_nTotalColumn = nTotal;
}

// ---- Geometry -----------------------------------------------------------------------------------

QRect CListBase::CellRect(int nRow, int nColumn) const {
    return visualRect(m_pModel->index(nRow, nColumn));
}

QRect CListBase::LiveButtonRect(const QRect& cell) const {
    return QRect(cell.right() - LIVE_BUTTON_WIDTH + 1, cell.top() + 1, LIVE_BUTTON_WIDTH, cell.height() - 2);
}

QRect CListBase::LiveButtonRect(int nRow, int nColumn) const {
    return LiveButtonRect(CellRect(nRow, nColumn));
}

int CListBase::TextMargin() const {
    return fontMetrics().horizontalAdvance(QStringLiteral("XX"));
}

void CListBase::UpdateMetrics() {
    // Rows fit the font and the 16-pixel symbols; the header fits its captions.
    const int nRowHeight = std::max(fontMetrics().height() + 6, 20);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(nRowHeight);
    m_pHeader->setFixedHeight(m_pHeader->sizeHint().height());
    for (int nColumn = 0; nColumn < ColumnCount(); ++nColumn)
        SetColumnWidthAt96Dpi(nColumn, m_anWidthAt96Dpi[static_cast<std::size_t>(nColumn)]);
}

void CListBase::changeEvent(QEvent* pEvent) {
    QTableView::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange)
        UpdateMetrics();
}

void CListBase::AutoSizeColumn(int nColumn) {
    if (nColumn < 0 || nColumn >= ColumnCount())
        return;
    int nWidest = 0;
    const int nFirst = rowAt(0);
    if (nFirst >= 0) {
        int nLast = rowAt(viewport()->height() - 1);
        if (nLast < 0)
            nLast = RowCount() - 1;
        for (int nRow = nFirst; nRow <= nLast; ++nRow)
            nWidest = std::max(nWidest, fontMetrics().horizontalAdvance(ItemText(nRow, nColumn)));
    }
    // The caption stays readable whatever the rows hold.
    const int nWidth = std::max(nWidest + TextMargin() + AutoSizeExtra(nColumn), MinimumColumnWidth(nColumn));
    m_pHeader->resizeSection(nColumn, nWidth);
}

int CListBase::AutoSizeExtra(int nColumn) const {
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        const ECellType eType = CellType(nRow, nColumn);
        if (CellTypeIsAddress(eType) || CellTypeIsCount(eType))
            return LIVE_BUTTON_WIDTH;
    }
    return 0;
}

// ---- Drawing ------------------------------------------------------------------------------------

void CListBase::DrawCell(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected) const {
    CListCellPainter(*this).Draw(painter, rect, nRow, nColumn, bSelected);
}

QColor CListBase::HeaderColour(int nColumn) const {
    static_cast<void>(nColumn);
    return palette().color(QPalette::Base);
}

QString CListBase::HeaderBand(int nColumn, int& nFirst, int& nLast) const {
    nFirst = nLast = nColumn;
    return {};
}

bool CListBase::HasHeaderBands() const {
    for (int nColumn = 0; nColumn < ColumnCount(); ++nColumn) {
        int nFirst = 0;
        int nLast = 0;
        if (!HeaderBand(nColumn, nFirst, nLast).isEmpty())
            return true;
    }
    return false;
}

void CListBase::UpdateHeaderHeight() {
    m_pHeader->setFixedHeight(m_pHeader->sizeHint().height());
}

QColor CListBase::CountHeaderColour(int nColumn) const {
    const bool bAir = nColumn >= 0 && nColumn == m_nAirColumn;
    const bool bWater = nColumn >= 0 && nColumn == m_nWaterColumn;
    if (!bAir && !bWater)
        return palette().color(QPalette::Base);
    bool bRange = false;
    bool bSpan = false;
    bool bSF = false;
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        const CSensorListItem* pItem = SensorItem(nRow);
        if (!pItem)
            continue;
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

bool CListBase::DepthTextChanged(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return false;
    // "30" and "30.0" are the same depth: a committed depth drops the zeros a loaded one shows.
    return CListChangeCheck::DepthKey(ItemText(nRow, nColumn)) !=
           Q(CNumberText::FormatTrimmed(pItem->m_sensor.fDepth, 3));
}

bool CListBase::CountTextChanged(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return false;
    const ECellType eType = CellType(nRow, nColumn);
    return ItemText(nRow, nColumn) != Q(CNumberText::FormatInt(pItem->BaselineCount(eType)));
}

QString CListBase::BaselineEquationText(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return {};
    const bool bTwoNumber = CellType(nRow, nColumn) == CELL_EQUATION_TWO_NUMBER ||
                            CEquationText::UsesTwoNumberForm(pItem->m_sensor.bySensorType, m_bTamlet);
    return Q(CEquationText::Format(pItem->m_sensor, bTwoNumber));
}

bool CListBase::EquationTextChanged(int nRow, int nColumn) const {
    if (!SensorItem(nRow))
        return false;
    return ItemText(nRow, nColumn) != BaselineEquationText(nRow, nColumn);
}

bool CListBase::TotalTextChanged(int nRow, int nColumn) const {
    const CSensorListItem* pItem = SensorItem(nRow);
    if (!pItem)
        return false;
    return (ItemText(nRow, nColumn) == QLatin1String("1")) != (pItem->m_sensor.bTotal != 0);
}

// ---- Editing ------------------------------------------------------------------------------------

bool CListBase::EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const {
    const ECellType eType = CellType(nRow, nColumn);
    if (!IsEditableProbe())
        return false;
    const CSensorListItem* pItem = SensorItem(nRow);
    switch (eType) {
    case CELL_DEPTH:
        if (pItem && (pItem->m_sensor.bySensorType == SENSOR_TYPE_SALINITY || pItem->m_byDepthEditable == 0))
            return false;
        setup.eKind = LIST_EDITOR_SPIN_FLOAT;
        setup.nMaxLength = DEPTH_MAX_LENGTH;
        setup.dMin = 5.0;
        setup.dMax = DEPTH_MAX;
        setup.dBase = 10.0;
        setup.dStep = 10.0;
        setup.dGrid = m_nDepthDecimals > 0 ? 0.1 : 1.0;
        setup.nDecimals = m_nDepthDecimals;
        return true;
    case CELL_AIR_COUNT:
    case CELL_WATER_COUNT:
        setup.eKind = LIST_EDITOR_SPIN_INT;
        setup.nMaxLength = COUNT_MAX_LENGTH;
        setup.dMin = 0.0;
        setup.dMax = 65535.0;
        setup.dStep = 1.0;
        return true;
    case CELL_EQUATION:
    case CELL_EQUATION_TWO_NUMBER:
        setup.eKind = LIST_EDITOR_TEXT;
        setup.nMaxLength = EQUATION_MAX_LENGTH;
        return true;
    default:
        return false;
    }
}

QWidget* CListBase::CreateCellEditor(const LISTEDITORSTRUCT& setup, QWidget* parent) {
    return CListEditorFactory::Create(setup, parent);
}

bool CListBase::StartEditing(int nRow, int nColumn) {
    if (m_pEditor || IsLiveActive() || !Item(nRow) || nColumn < 0 || nColumn >= ColumnCount())
        return false;
    LISTEDITORSTRUCT setup;
    if (!EditorFor(nRow, nColumn, setup))
        return false;

    QString text = ItemText(nRow, nColumn).left(EDIT_TEXT_MAX);
    if (CellType(nRow, nColumn) == CELL_DEPTH && text == QLatin1String("0") && nRow > 0) {
        // A new sensor without depth is most likely 10 below the one above it.
        double dPrevious = 0.0;
        CNumberText::ScanDouble(Std(ItemText(nRow - 1, nColumn)), dPrevious);
        if (dPrevious >= 1.0)
            text = QString::number(static_cast<int>(dPrevious) + 10);
    }

    const QModelIndex index = m_pModel->index(nRow, nColumn);
    scrollTo(index);
    QWidget* pEditor = CreateCellEditor(setup, viewport());
    if (!pEditor)
        return false;
    m_pEditor = pEditor;
    m_nEditRow = nRow;
    m_nEditColumn = nColumn;
    m_rectEdit = visualRect(index);
    pEditor->setFont(font());
    pEditor->setGeometry(m_rectEdit.adjusted(1, 0, 0, 0));
    SetWindowText(pEditor, text);
    pEditor->installEventFilter(this);
    for (QWidget* pChild : pEditor->findChildren<QWidget*>())
        pChild->installEventFilter(this);
    pEditor->show();
    pEditor->setFocus(Qt::OtherFocusReason);
    auto* pLine = qobject_cast<QLineEdit*>(pEditor);
    if (!pLine)
        pLine = pEditor->findChild<QLineEdit*>();
    if (pLine)
        pLine->selectAll();
    m_editOpened.start();
    return true;
}

QString CListBase::CommittedDepthText(const QString& text, int nDecimals) {
    double dValue = 0.0;
    CNumberText::ScanDouble(Std(text), dValue);
    if (!std::isfinite(dValue))
        dValue = DEPTH_MAX;
    // Zero and below, negative zero included, is 0.
    dValue = dValue > 0.0 ? std::min(dValue, DEPTH_MAX) : 0.0;
    return Q(CNumberText::FormatTrimmed(dValue, std::max(0, nDecimals), false)).left(DEPTH_MAX_LENGTH);
}

int CListBase::OnValidateCell(LISTCELLEDITSTRUCT& edit) {
    edit.nResult = 1;
    emit ValidateCell(&edit);
    return edit.nResult;
}

bool CListBase::EndEditing() {
    if (IsLiveActive())
        StopLiveReading(false);
    if (!m_pEditor)
        return true;
    // A message box shown while the text is checked takes the focus from the editor; that must
    // not start a second commit.
    if (m_bCommitting)
        return false;
    QScopedValueRollback<bool> committing(m_bCommitting, true);

    QString text = WindowText(m_pEditor);
    if (CellType(m_nEditRow, m_nEditColumn) == CELL_DEPTH) {
        text = CommittedDepthText(text, m_nDepthDecimals);
        SetWindowText(m_pEditor, text);
    }
    LISTCELLEDITSTRUCT edit{m_nEditRow, m_nEditColumn, text, 1};
    const int nResult = OnValidateCell(edit);
    if (!m_pEditor)
        return true; // the page cleared the list meanwhile: nothing is left to store
    if (nResult != 1) {
        m_pEditor->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const int nRow = m_nEditRow;
    const int nColumn = m_nEditColumn;
    SetItemText(nRow, nColumn, edit.strText);
    CloseEditor();
    emit CellChanged(nRow, nColumn);
    NotifyChanged();
    return true;
}

void CListBase::CancelEditing() {
    if (!m_pEditor)
        return;
    const int nRow = m_nEditRow;
    CloseEditor();
    RedrawRow(nRow);
}

void CListBase::CloseEditor() {
    QWidget* pEditor = m_pEditor;
    if (!pEditor)
        return;
    const QWidget* pFocus = QApplication::focusWidget();
    const bool bHadFocus = pFocus && (pFocus == pEditor || pEditor->isAncestorOf(pFocus));
    m_pEditor = nullptr;
    m_nEditRow = -1;
    m_nEditColumn = -1;
    m_rectEdit = QRect();
    pEditor->removeEventFilter(this);
    for (QWidget* pChild : pEditor->findChildren<QWidget*>())
        pChild->removeEventFilter(this);
    pEditor->hide();
    // The editor may be closing from inside one of its own event handlers.
    pEditor->deleteLater();
    if (bHadFocus)
        setFocus(Qt::OtherFocusReason);
}

bool CListBase::ToggleTotal(int nRow, int nColumn) {
    if (CellType(nRow, nColumn) != CELL_TOTAL || !Item(nRow))
        return false;
    const bool bChecked = ItemText(nRow, nColumn) == QLatin1String("1");
    SetItemText(nRow, nColumn, bChecked ? QStringLiteral("0") : QStringLiteral("1"));
    emit CellChanged(nRow, nColumn);
    NotifyChanged();
    return true;
}

// ---- Live raw reading ---------------------------------------------------------------------------

bool CListBase::IsLiveActive() const {
    return LiveRow() >= 0;
}

int CListBase::LiveRow() const {
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        if (const CSensorListItem* pItem = SensorItem(nRow); pItem && pItem->AnyLive())
            return nRow;
    }
    return -1;
}

int CListBase::LiveColumn() const {
    const int nRow = LiveRow();
    const CSensorListItem* pItem = SensorItem(nRow);
    for (int nColumn = 0; pItem && nColumn < ColumnCount(); ++nColumn) {
        if (pItem->IsLive(CellType(nRow, nColumn)))
            return nColumn;
    }
    return -1;
}

bool CListBase::ToggleLive(int nRow, int nColumn) {
    CSensorListItem* pItem = SensorItem(nRow);
    const ECellType eType = CellType(nRow, nColumn);
    if (m_bSdi12 || !pItem || !CellTypeIsCount(eType))
        return false;
    if (pItem->IsLive(eType)) {
        pItem->SetLive(eType, false);
        RedrawRow(nRow);
        emit LiveReadingStopped(1);
        return true;
    }
    ClearLiveFlags();
    pItem->SetLive(eType, true);
    RedrawRow(nRow);
    emit LiveReadingStarted(nRow, nColumn);
    emit CellChanged(nRow, nColumn);
    NotifyChanged();
    return true;
}

void CListBase::StopLiveReading(bool bRestoreText) {
    const int nRow = LiveRow();
    const int nColumn = LiveColumn();
    emit LiveReadingStopped(1);
    if (bRestoreText) {
        if (const CSensorListItem* pItem = SensorItem(nRow); pItem && nColumn >= 0) {
            SetItemText(nRow, nColumn,
                        Q(CNumberText::FormatInt(pItem->BaselineCount(CellType(nRow, nColumn)))));
            NotifyChanged();
        }
    }
    ClearLiveFlags();
}

void CListBase::ClearLiveFlags() {
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        if (CSensorListItem* pItem = SensorItem(nRow)) {
            pItem->m_byAirLive = 0;
            pItem->m_byWaterLive = 0;
        }
    }
    viewport()->update();
}

// ---- Change check -------------------------------------------------------------------------------

bool CListBase::CheckDirty(bool bValidate, int& nErrorCode) {
    m_bDirty = CListChangeCheck(*this).Run(bValidate, nErrorCode, [this] { return ConfirmZeroDepth(); });
    UpdateLabel();
    return m_bDirty;
}

void CListBase::SaveBaseline() {
    // The row items are the baseline; what is left to forget is the last check's result.
    m_bDirty = false;
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        if (CSensorListItem* pItem = SensorItem(nRow))
            pItem->m_byRowChanged = 0;
    }
    UpdateLabel();
    NotifyChanged();
}

bool CListBase::ConfirmZeroDepth() {
    const auto answer = CMessageBox::Show(
        this,
        QStringLiteral(
            "One or more moisture sensors have a depth of zero. Those sensors might not be logged."),
        QStringLiteral("Vendrix"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
        QMessageBox::Warning);
    return answer != QMessageBox::Cancel;
}

// ---- Mouse and keyboard -------------------------------------------------------------------------

bool CListBase::OnHeaderPress() {
    const bool bHadEditor = IsEditing();
    EndEditing();
    return bHadEditor;
}

void CListBase::mousePressEvent(QMouseEvent* pEvent) {
    m_bRefuseContextMenu = false;
    switch (pEvent->button()) {
    case Qt::LeftButton:
        m_bPressToggledTotal = false;
        OnLeftPress(pEvent, false);
        return;
    case Qt::MiddleButton:
        EndEditing();
        pEvent->accept();
        return;
    case Qt::RightButton:
        if (!EndEditing()) {
            m_bRefuseContextMenu = true;
            pEvent->accept();
            return;
        }
        QTableView::mousePressEvent(pEvent);
        return;
    default:
        QTableView::mousePressEvent(pEvent);
        return;
    }
}

void CListBase::mouseDoubleClickEvent(QMouseEvent* pEvent) {
    if (pEvent->button() != Qt::LeftButton) {
        pEvent->accept();
        return;
    }
    OnLeftPress(pEvent, true);
}

void CListBase::OnLeftPress(QMouseEvent* pEvent, bool bDoubleClick) {
    const QPoint pos = pEvent->position().toPoint();
    const bool bHadEditor = IsEditing();
    const int nLiveRow = LiveRow();
    const int nLiveColumn = LiveColumn();
    if ((bHadEditor || nLiveRow >= 0) && !EndEditing()) {
        pEvent->accept(); // the refused text stays in its editor; the click goes nowhere
        return;
    }

    const QModelIndex index = indexAt(pos);
    const bool bRowWasSelected =
        index.isValid() && selectionModel()->isRowSelected(index.row(), QModelIndex());
    if (bDoubleClick) {
        pEvent->accept();
        if (index.isValid())
            emit doubleClicked(index);
    } else {
        QTableView::mousePressEvent(pEvent);
    }
    if (!index.isValid() || bHadEditor || (pEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        return;
    if (nLiveRow >= 0) {
        // The press stopped a live reading; on another cell's button it starts that one instead.
        const bool bOtherButton = (index.row() != nLiveRow || index.column() != nLiveColumn) &&
                                  CellTypeIsCount(CellType(index.row(), index.column())) &&
                                  LiveButtonRect(index.row(), index.column()).contains(pos);
        if (bOtherButton)
            ToggleLive(index.row(), index.column());
        return;
    }
    OnCellClick(index.row(), index.column(), pos, bRowWasSelected, bDoubleClick);
}

void CListBase::OnCellClick(int nRow, int nColumn, const QPoint& pos, bool bRowWasSelected,
                            bool bDoubleClick) {
    if (!Item(nRow))
        return;
    const ECellType eType = CellType(nRow, nColumn);
    // The live button is a button: it answers the first click, selected row or not.
    if (CellTypeIsCount(eType) && !m_bSdi12 && SensorItem(nRow) &&
        LiveButtonRect(nRow, nColumn).contains(pos)) {
        ToggleLive(nRow, nColumn);
        return;
    }
    if (!bRowWasSelected && !bDoubleClick)
        return;
    if (eType == CELL_TOTAL) {
        // A double click on a selected row already toggled with its first press.
        if (!(bDoubleClick && m_bPressToggledTotal))
            m_bPressToggledTotal = ToggleTotal(nRow, nColumn);
        return;
    }
    StartEditing(nRow, nColumn);
}

void CListBase::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Escape) {
        // Escape stops a live reading; otherwise it is kept from the dialog, which would close.
        if (IsLiveActive())
            StopLiveReading(true);
        pEvent->accept();
        return;
    }
    QTableView::keyPressEvent(pEvent);
}

void CListBase::wheelEvent(QWheelEvent* pEvent) {
    CancelEditing();
    QTableView::wheelEvent(pEvent);
}

void CListBase::scrollContentsBy(int nDx, int nDy) {
    CancelEditing();
    QTableView::scrollContentsBy(nDx, nDy);
}

bool CListBase::RefuseContextMenu() {
    if (m_bRefuseContextMenu) {
        m_bRefuseContextMenu = false;
        return true;
    }
    // A menu from the keyboard ends an open edit first, like a right click.
    return IsEditing() && !EndEditing();
}

bool CListBase::HandleListMessage(QEvent* pEvent) {
    const auto nId = static_cast<unsigned>(pEvent->type());
    if (nId == LM_COMMIT_EDIT) {
        EndEditing();
        return true;
    }
    if (nId == LM_CANCEL_EDIT) {
        CancelEditing();
        return true;
    }
    if (pEvent->type() == QEvent::ContextMenu && RefuseContextMenu()) {
        pEvent->accept();
        return true;
    }
    return false;
}

bool CListBase::event(QEvent* pEvent) {
    if (HandleListMessage(pEvent))
        return true;
    return QTableView::event(pEvent);
}

bool CListBase::viewportEvent(QEvent* pEvent) {
    // Editors are children of the viewport, so what they post to their parent arrives here.
    if (HandleListMessage(pEvent))
        return true;
    return QTableView::viewportEvent(pEvent);
}

bool CListBase::eventFilter(QObject* pWatched, QEvent* pEvent) {
    auto* pWidget = qobject_cast<QWidget*>(pWatched);
    if (!m_pEditor || !pWidget || (pWidget != m_pEditor && !m_pEditor->isAncestorOf(pWidget)))
        return QTableView::eventFilter(pWatched, pEvent);

    switch (pEvent->type()) {
    case QEvent::ShortcutOverride: {
        // These keys belong to the editor, not to a dialog's buttons or shortcuts.
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        if (nKey == Qt::Key_Escape || nKey == Qt::Key_Return || nKey == Qt::Key_Enter ||
            nKey == Qt::Key_Tab || nKey == Qt::Key_Backtab) {
            pEvent->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter || nKey == Qt::Key_Tab ||
            nKey == Qt::Key_Backtab) {
            EndEditing();
            return true;
        }
        if (nKey == Qt::Key_Escape) {
            CancelEditing();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        OnEditorFocusOut(static_cast<QFocusEvent*>(pEvent));
        break;
    case QEvent::MouseButtonDblClick:
        // The second half of the double click that opened the editor would select a word.
        if (m_editOpened.isValid() && m_editOpened.elapsed() < QApplication::doubleClickInterval())
            return true;
        break;
    default:
        break;
    }
    return QTableView::eventFilter(pWatched, pEvent);
}

void CListBase::OnEditorFocusOut(QFocusEvent* pEvent) {
    // Another window (a message box, a menu) taking the focus does not end the edit, nor does the
    // list itself: a press in the list ends it by the list's own rules.
    const Qt::FocusReason eReason = pEvent->reason();
    if (m_bCommitting || !m_pEditor || eReason == Qt::ActiveWindowFocusReason ||
        eReason == Qt::PopupFocusReason)
        return;
    const QWidget* pNext = QApplication::focusWidget();
    if (pNext && (pNext == this || isAncestorOf(pNext)))
        return;
    EndEditing();
}
