/*
 * Table view that edits one cell at a time through a widget laid over the cell, on a CListModel
 * that holds the rows and under a CHeaderBase header. Presses go through OnLeftPress and
 * OnCellClick: a press on a live button toggles live reading, and a press on a selected row, or a
 * double click, toggles a total cell or starts an edit. StartEditing puts the editor on the
 * viewport and filters its events; EndEditing validates through ValidateCell, stores the text and
 * signals CellChanged, while CancelEditing and CloseEditor discard it. The virtual hooks here
 * return neutral answers (no editor, no bands, no live cells, nothing changed) for subclasses to
 * replace.
 */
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
#include "framework/CListDelegate.h"
#include "framework/CListEditorFactory.h"
#include "framework/CListModel.h"

CListBase::CListBase(QWidget* parent)
    : QTableView(parent), CCheckDirtyBase(this), m_pModel(new CListModel(this)),
      m_pHeader(new CHeaderBase(this)) {
    setModel(m_pModel);
    setHorizontalHeader(m_pHeader);
    setItemDelegate(new CListDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Qt's own edit triggers are off; cells are edited only through the editor that StartEditing
    // creates.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves focus through the dialog rather than from cell to cell.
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
        // Only the step from no rows to some rows, or back, changes the header's bottom line, so
        // the header is repainted just then.
        if (RowCount() == 1)
            RepaintHeader();
    });
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (RowCount() == 0)
            RepaintHeader();
    });
    // Sets row and header heights before any column exists; each column gets its width when it is
    // inserted.
    UpdateMetrics();
}

CListBase::~CListBase() {
    // The editor dies with the viewport after this list has stopped being one.
    if (m_pEditor) {
        // Filters come off here, so events the editor gets while it is destroyed later no longer
        // reach this object.
        m_pEditor->removeEventFilter(this);
        for (QWidget* pChild : m_pEditor->findChildren<QWidget*>())
            pChild->removeEventFilter(this);
    }
}

// ---- Columns and rows ---------------------------------------------------------------------------

int CListBase::InsertColumn(int nColumn, const QString& title, int nWidthAt96Dpi, Qt::Alignment eAlignment) {
    // Inserting shifts column indices, so an open edit would point at the wrong cell; it is
    // dropped unsaved first.
    CancelEditing();
    nColumn = m_pModel->InsertColumn(nColumn, title, eAlignment);
    // The 96-dpi width is kept per column, in the index the model actually used, so UpdateMetrics
    // can recompute every width after a font change.
    m_anWidthAt96Dpi.insert(m_anWidthAt96Dpi.begin() + nColumn, nWidthAt96Dpi);
    m_pHeader->resizeSection(nColumn, ColumnWidth(nColumn, nWidthAt96Dpi));
    return nColumn;
}

void CListBase::SetColumnWidthAt96Dpi(int nColumn, int nWidthAt96Dpi) {
    if (nColumn < 0 || nColumn >= ColumnCount())
        return;
    // Out-of-range columns were rejected above, so the index fits the vector.
    m_anWidthAt96Dpi[static_cast<std::size_t>(nColumn)] = nWidthAt96Dpi;
    m_pHeader->resizeSection(nColumn, ColumnWidth(nColumn, nWidthAt96Dpi));
}

int CListBase::ColumnWidth(int nColumn, int nWidthAt96Dpi) const {
    // The widths were laid out for a dialog font with 6-pixel digits at 96 dpi. A wider font gets
    // wider columns, so the texts they were made for still fit; a column never hides its caption.
    const int nDigit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The result is the largest of the dpi-scaled width, the font-scaled width and the caption's
    // width.
    const int nForFont = static_cast<int>(std::lround(nWidthAt96Dpi * nDigit / REFERENCE_DIGIT_WIDTH));
    return std::max({ScaledWidth(nWidthAt96Dpi), nForFont, MinimumColumnWidth(nColumn)});
}

int CListBase::ScaledWidth(int nWidthAt96Dpi) const {
    // Example: 100 at 144 dpi gives 150; at 120 dpi 50 gives 62.5, which lround rounds to 63.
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
    // The margin is the width of two X's in the list's font.
    return fontMetrics().horizontalAdvance(QStringLiteral("XX"));
}

void CListBase::UpdateMetrics() {
    // Rows fit the font and the 16-pixel symbols; the header fits its captions.
    const int nRowHeight = std::max(fontMetrics().height() + 6, 20);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(nRowHeight);
    // The header is fixed in height, so it only follows a new font through this call.
    m_pHeader->setFixedHeight(m_pHeader->sizeHint().height());
    // Each width is rebuilt from its stored 96-dpi value, since the digit and caption widths
    // follow the font.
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
    // rowAt(0) is the top visible row, or -1 when there are no rows. The bottom probe gives -1
    // when the rows end above the viewport's bottom edge, and then the last row is used. Only
    // visible rows are measured.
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

// Extra pixels a subclass needs for what a cell draws besides its text; none here.
int CListBase::AutoSizeExtra(int nColumn) const {
    static_cast<void>(nColumn);
    return 0;
}

// ---- Drawing ------------------------------------------------------------------------------------

void CListBase::DrawCell(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected) const {
    // A new CListCellPainter is made for each cell drawn.
    CListCellPainter(*this).Draw(painter, rect, nRow, nColumn, bSelected);
}

QColor CListBase::HeaderColour(int nColumn) const {
    static_cast<void>(nColumn);
    return palette().color(QPalette::Base);
}

QString CListBase::HeaderBand(int nColumn, int& nFirst, int& nLast) const {
    // By default every column is a band of its own with no caption; HasHeaderBands counts an empty
    // caption as no band.
    nFirst = nLast = nColumn;
    return {};
}

bool CListBase::HasHeaderBands() const {
    for (int nColumn = 0; nColumn < ColumnCount(); ++nColumn) {
        int nFirst = 0;
        int nLast = 0;
        // One column with a band caption is enough, so the scan stops there.
        if (!HeaderBand(nColumn, nFirst, nLast).isEmpty())
            return true;
    }
    return false;
}

void CListBase::UpdateHeaderHeight() {
    // The header's height is fixed, so it only follows a new size hint when this is called.
    m_pHeader->setFixedHeight(m_pHeader->sizeHint().height());
}

// ---- Editing ------------------------------------------------------------------------------------

bool CListBase::EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    static_cast<void>(setup);
    // No cell is editable unless a subclass fills in the setup and returns true.
    return false;
}

QString CListBase::EditorStartText(int nRow, int nColumn, const QString& text) const {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    return text;
}

bool CListBase::NormaliseCommittedText(int nRow, int nColumn, QString& text) const {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    static_cast<void>(text);
    // True means text was changed; EndEditing then shows the changed text in the editor before
    // validating it.
    return false;
}

bool CListBase::CellTextChanged(int nRow, int nColumn) const {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    return false;
}

bool CListBase::CellLoadedChecked(int nRow, int nColumn) const {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    return false;
}

QWidget* CListBase::CreateCellEditor(const LISTEDITORSTRUCT& setup, QWidget* parent) {
    // Subclasses may build their own editor; a null result makes StartEditing give up.
    return CListEditorFactory::Create(setup, parent);
}

bool CListBase::StartEditing(int nRow, int nColumn) {
    // Refused while an edit is open, during a live reading, for a row without an item, or for a
    // column out of range.
    if (m_pEditor || IsLiveActive() || !Item(nRow) || nColumn < 0 || nColumn >= ColumnCount())
        return false;
    LISTEDITORSTRUCT setup;
    if (!EditorFor(nRow, nColumn, setup))
        return false;

    // The text is cut to EDIT_TEXT_MAX before the hook sees it.
    const QString text = EditorStartText(nRow, nColumn, ItemText(nRow, nColumn).left(EDIT_TEXT_MAX));

    const QModelIndex index = m_pModel->index(nRow, nColumn);
    // Scrolling happens before the editor exists: scrollContentsBy cancels any open edit, and
    // visualRect below needs the cell's final position.
    scrollTo(index);
    QWidget* pEditor = CreateCellEditor(setup, viewport());
    if (!pEditor)
        return false;
    // State is set only once an editor really exists, so a failed creation leaves the list not
    // editing.
    m_pEditor = pEditor;
    m_nEditRow = nRow;
    m_nEditColumn = nColumn;
    m_rectEdit = visualRect(index);
    pEditor->setFont(font());
    pEditor->setGeometry(m_rectEdit.adjusted(1, 0, 0, 0));
    SetWindowText(pEditor, text);
    // The editor and each child it has now are filtered, so keys, focus loss and double clicks in
    // compound editors reach eventFilter.
    pEditor->installEventFilter(this);
    for (QWidget* pChild : pEditor->findChildren<QWidget*>())
        pChild->installEventFilter(this);
    pEditor->show();
    pEditor->setFocus(Qt::OtherFocusReason);
    auto* pLine = qobject_cast<QLineEdit*>(pEditor);
    if (!pLine)
        pLine = pEditor->findChild<QLineEdit*>();
    // Selecting everything makes typing replace the old text; a compound editor uses its first
    // QLineEdit child.
    if (pLine)
        pLine->selectAll();
    // eventFilter compares against this to swallow the rest of the double click that opened the
    // editor.
    m_editOpened.start();
    return true;
}

int CListBase::OnValidateCell(LISTCELLEDITSTRUCT& edit) {
    // 1 means accept; slots connected directly run before emit returns and may change nResult or
    // strText. Any other result refuses the text.
    edit.nResult = 1;
    emit ValidateCell(&edit);
    return edit.nResult;
}

bool CListBase::EndEditing() {
    // A live reading ends without restoring the loaded text, so the reading is kept.
    if (IsLiveActive())
        StopLiveReading(false);
    // Nothing to commit counts as success, so callers go on with the click.
    if (!m_pEditor)
        return true;
    // A message box shown while the text is checked takes the focus from the editor; that must
    // not start a second commit.
    if (m_bCommitting)
        return false;
    // The rollback clears the flag again on every return below.
    QScopedValueRollback<bool> committing(m_bCommitting, true);

    QString text = WindowText(m_pEditor);
    if (NormaliseCommittedText(m_nEditRow, m_nEditColumn, text))
        SetWindowText(m_pEditor, text);
    LISTCELLEDITSTRUCT edit{m_nEditRow, m_nEditColumn, text, 1};
    const int nResult = OnValidateCell(edit);
    if (!m_pEditor)
        return true; // the page cleared the list meanwhile: nothing is left to store
    // A refused text stays in the open editor, which gets the focus back; callers such as
    // OnLeftPress then drop the press.
    if (nResult != 1) {
        m_pEditor->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Row and column are copied because CloseEditor resets them to -1 before the signal is
    // emitted.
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
    // The row is read before CloseEditor clears it, then redrawn so the cell shows its text again
    // without the editor.
    const int nRow = m_nEditRow;
    CloseEditor();
    RedrawRow(nRow);
}

void CListBase::CloseEditor() {
    QWidget* pEditor = m_pEditor;
    if (!pEditor)
        return;
    const QWidget* pFocus = QApplication::focusWidget();
    // The list takes the focus back only if the editor had it, so focus already moved elsewhere
    // stays there.
    const bool bHadFocus = pFocus && (pFocus == pEditor || pEditor->isAncestorOf(pFocus));
    // State is cleared before hide(): a FocusOut from hiding the focused editor then finds
    // m_pEditor null and is ignored.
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
    // "1" becomes "0"; any other text, empty too, becomes "1".
    const bool bChecked = ItemText(nRow, nColumn) == QLatin1String("1");
    SetItemText(nRow, nColumn, bChecked ? QStringLiteral("0") : QStringLiteral("1"));
    emit CellChanged(nRow, nColumn);
    NotifyChanged();
    return true;
}

// ---- Live reading -------------------------------------------------------------------------------

bool CListBase::CellHasLiveButton(int nRow, int nColumn) const {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    return false;
}

bool CListBase::IsRowLive(int nRow) const {
    static_cast<void>(nRow);
    return false;
}

bool CListBase::IsCellLive(int nRow, int nColumn) const {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    return false;
}

void CListBase::SetCellLive(int nRow, int nColumn, bool bLive) {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    static_cast<void>(bLive);
}

bool CListBase::LoadedText(int nRow, int nColumn, QString& text) const {
    static_cast<void>(nRow);
    static_cast<void>(nColumn);
    static_cast<void>(text);
    return false;
}

bool CListBase::IsLiveActive() const {
    // Live reading is active as soon as any row reports itself live.
    return LiveRow() >= 0;
}

int CListBase::LiveRow() const {
    // The first live row found is the one used.
    for (int nRow = 0; nRow < RowCount(); ++nRow) {
        if (IsRowLive(nRow))
            return nRow;
    }
    return -1;
}

int CListBase::LiveColumn() const {
    const int nRow = LiveRow();
    // -1 when no row is live or the live row has no live cell.
    for (int nColumn = 0; nRow >= 0 && nColumn < ColumnCount(); ++nColumn) {
        if (IsCellLive(nRow, nColumn))
            return nColumn;
    }
    return -1;
}

bool CListBase::ToggleLive(int nRow, int nColumn) {
    if (!CellHasLiveButton(nRow, nColumn))
        return false;
    // A press on the button of the cell that is already live switches it off; this is not reported
    // as a cell change.
    if (IsCellLive(nRow, nColumn)) {
        SetCellLive(nRow, nColumn, false);
        RedrawRow(nRow);
        emit LiveReadingStopped(1);
        return true;
    }
    // In this class ClearLiveFlags only repaints the viewport.
    ClearLiveFlags();
    SetCellLive(nRow, nColumn, true);
    RedrawRow(nRow);
    emit LiveReadingStarted(nRow, nColumn);
    emit CellChanged(nRow, nColumn);
    // Starting a reading counts as a change of the cell.
    NotifyChanged();
    return true;
}

void CListBase::StopLiveReading(bool bRestoreText) {
    const int nRow = LiveRow();
    const int nColumn = LiveColumn();
    emit LiveReadingStopped(1);
    // Only with bRestoreText, and only when LoadedText supplies a text, does the cell get that
    // text back; Escape passes true, EndEditing passes false.
    if (QString text; bRestoreText && nColumn >= 0 && LoadedText(nRow, nColumn, text)) {
        SetItemText(nRow, nColumn, text);
        NotifyChanged();
    }
    ClearLiveFlags();
}

void CListBase::ClearLiveFlags() {
    viewport()->update();
}

// ---- Change check -------------------------------------------------------------------------------

bool CListBase::CheckDirty(bool bValidate, int& nErrorCode) {
    // The result is stored as the list's dirty state and shown on its label.
    m_bDirty = RunChangeCheck(bValidate, nErrorCode);
    UpdateLabel();
    return m_bDirty;
}

void CListBase::SaveBaseline() {
    // The row items are the baseline; what is left to forget is the last check's result.
    m_bDirty = false;
    ForgetRowChanges();
    UpdateLabel();
    NotifyChanged();
}

bool CListBase::RunChangeCheck(bool bValidate, int& nErrorCode) {
    static_cast<void>(bValidate);
    nErrorCode = 0;
    return false;
}

void CListBase::ForgetRowChanges() {}

// ---- Mouse and keyboard -------------------------------------------------------------------------

bool CListBase::OnHeaderPress() {
    // Reports whether an editor was open before the press, whether its commit went through or was
    // refused.
    const bool bHadEditor = IsEditing();
    EndEditing();
    return bHadEditor;
}

void CListBase::mousePressEvent(QMouseEvent* pEvent) {
    // The flag is reset on each press and set only when a right press has its commit refused.
    m_bRefuseContextMenu = false;
    switch (pEvent->button()) {
    case Qt::LeftButton:
        // Reset on each single press, so a double click skips its second toggle only when this
        // press toggled.
        m_bPressToggledTotal = false;
        OnLeftPress(pEvent, false);
        return;
    case Qt::MiddleButton:
        // A middle press commits if it can and is swallowed, so the selection does not move.
        EndEditing();
        pEvent->accept();
        return;
    case Qt::RightButton:
        // A refused commit keeps the right press from selecting and marks the context menu that
        // follows it for refusal.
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
    // Double clicks with other buttons are swallowed.
    if (pEvent->button() != Qt::LeftButton) {
        pEvent->accept();
        return;
    }
    OnLeftPress(pEvent, true);
}

void CListBase::OnLeftPress(QMouseEvent* pEvent, bool bDoubleClick) {
    const QPoint pos = pEvent->position().toPoint();
    const bool bHadEditor = IsEditing();
    // The live cell is read before EndEditing stops the reading.
    const int nLiveRow = LiveRow();
    const int nLiveColumn = LiveColumn();
    if ((bHadEditor || nLiveRow >= 0) && !EndEditing()) {
        pEvent->accept(); // the refused text stays in its editor; the click goes nowhere
        return;
    }

    const QModelIndex index = indexAt(pos);
    // Read before the base handler moves the selection, so a second click on an already selected
    // row can start an edit.
    const bool bRowWasSelected =
        index.isValid() && selectionModel()->isRowSelected(index.row(), QModelIndex());
    // A double click skips the base handler, so the selection stays and only doubleClicked is
    // emitted.
    if (bDoubleClick) {
        pEvent->accept();
        if (index.isValid())
            emit doubleClicked(index);
    } else {
        QTableView::mousePressEvent(pEvent);
    }
    // Only a plain press on a cell goes on; a press that closed an editor does nothing more.
    if (!index.isValid() || bHadEditor || (pEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        return;
    if (nLiveRow >= 0) {
        // The press stopped a live reading; on another cell's button it starts that one instead.
        const bool bOtherButton = (index.row() != nLiveRow || index.column() != nLiveColumn) &&
                                  CellHasLiveButton(index.row(), index.column()) &&
                                  LiveButtonRect(index.row(), index.column()).contains(pos);
        if (bOtherButton)
            ToggleLive(index.row(), index.column());
        return;
    }
    // Example: a first press selects the row and stops in OnCellClick; a second plain press on
    // that row starts the edit.
    OnCellClick(index.row(), index.column(), pos, bRowWasSelected, bDoubleClick);
}

void CListBase::OnCellClick(int nRow, int nColumn, const QPoint& pos, bool bRowWasSelected,
                            bool bDoubleClick) {
    if (!Item(nRow))
        return;
    const ECellType eType = CellType(nRow, nColumn);
    // The live button is a button: it answers the first click, selected row or not.
    if (CellHasLiveButton(nRow, nColumn) && LiveButtonRect(nRow, nColumn).contains(pos)) {
        ToggleLive(nRow, nColumn);
        return;
    }
    // Other cells react only to a press on a row that was already selected, or to a double click.
    if (!bRowWasSelected && !bDoubleClick)
        return;
    // Example: a first press on a selected row toggles and sets the flag, so the double click that
    // follows does nothing. If the first press only selected the row, the flag is false and the
    // double click toggles once.
    if (eType == CELL_TOTAL) {
        // A double click on a selected row already toggled with its first press.
        if (!(bDoubleClick && m_bPressToggledTotal))
            m_bPressToggledTotal = ToggleTotal(nRow, nColumn);
        return;
    }
    StartEditing(nRow, nColumn);
}

void CListBase::keyPressEvent(QKeyEvent* pEvent) {
    // Escape never reaches the base view, whether or not a reading was stopped.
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
    // Wheel and scrolling move the cell out from under the editor, so the edit ends unsaved.
    CancelEditing();
    QTableView::wheelEvent(pEvent);
}

void CListBase::scrollContentsBy(int nDx, int nDy) {
    CancelEditing();
    QTableView::scrollContentsBy(nDx, nDy);
}

bool CListBase::RefuseContextMenu() {
    // The flag is used once, for the menu that follows the refused right press.
    if (m_bRefuseContextMenu) {
        m_bRefuseContextMenu = false;
        return true;
    }
    // A menu from the keyboard ends an open edit first, like a right click.
    return IsEditing() && !EndEditing();
}

bool CListBase::HandleListMessage(QEvent* pEvent) {
    // Editor messages arrive as events whose type is the message number.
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
    // Events of objects other than the editor and its children pass straight through.
    if (!m_pEditor || !pWidget || (pWidget != m_pEditor && !m_pEditor->isAncestorOf(pWidget)))
        return QTableView::eventFilter(pWatched, pEvent);

    switch (pEvent->type()) {
    // Accepting the override keeps these keys from dialog buttons and shortcuts, so they arrive as
    // the KeyPress handled below.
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
            // Tab commits but does not move to another cell; a refused commit keeps the editor
            // open.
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
        // The focus change still reaches the editor, since the case only breaks.
        OnEditorFocusOut(static_cast<QFocusEvent*>(pEvent));
        break;
    // Presses arriving within the double-click interval of opening are swallowed.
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
    // During FocusOut, focusWidget is already the widget that receives the focus.
    const QWidget* pNext = QApplication::focusWidget();
    if (pNext && (pNext == this || isAncestorOf(pNext)))
        return;
    // Focus moving elsewhere in the dialog commits; a refused text puts the focus back in the
    // editor.
    EndEditing();
}
