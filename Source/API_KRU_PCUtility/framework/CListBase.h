#pragma once

// The editable list: a report list in which every cell has a kind (ECellType) that decides how it
// is drawn and which in-place editor it opens. It keeps one item per row, runs the in-place editors
// with their keys and mouse rules, the live button of the cells that have one and the total check
// cells, and paints its header in colours its subclasses choose.
//
// What a row's values mean belongs to the subclass: it draws and edits its own cell kinds, tells
// which cells have a live button and what they show when loaded, and runs the change check that
// decides, as a tracked control, whether the list is dirty.
//
// The list talks to its page through signals named after its private messages (EListMessage): the
// page validates committed texts, starts and stops live readings and hears of user changes.

#include <QElapsedTimer>
#include <QTableView>
#include <memory>
#include <vector>

#include "framework/CCheckDirtyBase.h"
#include "framework/CListItemBase.h"
#include "framework/ECellType.h"
#include "framework/EListMessage.h"
#include "framework/LISTCELLEDITSTRUCT.h"
#include "framework/LISTEDITORSTRUCT.h"

class CHeaderBase;
class CListModel;

class CListBase : public QTableView, public CCheckDirtyBase {
    Q_OBJECT
public:
    static constexpr int LIVE_BUTTON_WIDTH = 16;
    static constexpr int EDIT_TEXT_MAX = 260;
    // Digit width, in pixels at 96 dpi, of the font the column widths are given for.
    static constexpr double REFERENCE_DIGIT_WIDTH = 6.0;

    explicit CListBase(QWidget* parent = nullptr);
    ~CListBase() override;

    // Columns. Widths are given at 96 dots per inch and scaled with the screen, and with the font
    // where it is wider than the one they were given for; a column is never narrower than its
    // caption.
    int InsertColumn(int nColumn, const QString& title, int nWidthAt96Dpi,
                     Qt::Alignment eAlignment = Qt::AlignLeft);
    void SetColumnWidthAt96Dpi(int nColumn, int nWidthAt96Dpi);
    int ScaledWidth(int nWidthAt96Dpi) const;
    // The width a column given nWidthAt96Dpi gets on this screen with this font.
    int ColumnWidth(int nColumn, int nWidthAt96Dpi) const;
    int ColumnCount() const;
    QString ColumnTitle(int nColumn) const;

    // Rows. The list owns the items and deletes them with their rows.
    int InsertRow(int nRow, std::unique_ptr<CListItemBase> pItem);
    bool DeleteRow(int nRow);
    void DeleteAllRows();
    int RowCount() const;
    QString ItemText(int nRow, int nColumn) const;
    void SetItemText(int nRow, int nColumn, const QString& text);
    CListItemBase* Item(int nRow) const;
    ECellType CellType(int nRow, int nColumn) const;
    // Exchanges two rows' items and texts (sorting).
    void SwapRows(int nRowA, int nRowB);
    void RedrawRow(int nRow);
    void RepaintHeader();
    CListModel* ListModel() const { return m_pModel; }

    // In-place editing. StartEditing opens the cell's editor when EditorFor gives one. EndEditing commits: it
    // first stops a live reading, then hands the text to the page; false when the page refused it (the editor
    // stays open with the focus).
    bool StartEditing(int nRow, int nColumn);
    virtual bool EndEditing();
    // Closes the editor without storing anything.
    void CancelEditing();
    bool IsEditing() const { return m_pEditor != nullptr; }
    int EditRow() const { return m_nEditRow; }
    int EditColumn() const { return m_nEditColumn; }
    QRect EditRect() const { return m_rectEdit; }
    QWidget* Editor() const { return m_pEditor; }

    // The total cell's click: "1" becomes "0" and anything else "1"; reported as a user change.
    bool ToggleTotal(int nRow, int nColumn);

    // Live reading of one cell with a live button at a time.
    bool ToggleLive(int nRow, int nColumn);
    // Stops the live reading as Escape does: the page hears LiveReadingStopped(1) and, with
    // bRestoreText, the cell shows its loaded text again.
    void StopLiveReading(bool bRestoreText);
    // Forgets every row's live state.
    virtual void ClearLiveFlags();
    bool IsLiveActive() const;
    int LiveRow() const;
    int LiveColumn() const;

    // Tracked control: dirty as the subclass's change check finds it.
    bool CheckDirty(bool bValidate, int& nErrorCode) override;
    void SaveBaseline() override;

    // Whether a cell's text differs from what its row had when loaded, as the drawing marks it.
    // The list knows no loaded values: false unless a subclass compares.
    virtual bool CellTextChanged(int nRow, int nColumn) const;
    // Whether a total cell was checked when its row was loaded (an unchecked one then shows a cross).
    virtual bool CellLoadedChecked(int nRow, int nColumn) const;

    // The fill of a column's header; the window colour unless a subclass tints it.
    virtual QColor HeaderColour(int nColumn) const;
    // A caption over a group of columns, drawn in a second header row above the columns' own
    // captions: the group's text, and its first and last column. None by default; a list with
    // groups calls UpdateHeaderHeight once it has its columns.
    virtual QString HeaderBand(int nColumn, int& nFirst, int& nLast) const;
    bool HasHeaderBands() const;
    void UpdateHeaderHeight();
    // Width of the widest text among the visible rows plus the text margin and the column's extra.
    void AutoSizeColumn(int nColumn);

    // Geometry used by the drawing and by the mouse rules.
    QRect CellRect(int nRow, int nColumn) const;
    QRect LiveButtonRect(int nRow, int nColumn) const;
    QRect LiveButtonRect(const QRect& cell) const;
    // Text starts this far into a cell: the width of "XX".
    int TextMargin() const;

signals:
    // LM_VALIDATE_CELL: the page may rewrite pEdit->strText and refuses with nResult != 1.
    void ValidateCell(LISTCELLEDITSTRUCT* pEdit);
    // LM_START_LIVE, LM_STOP_LIVE (nParam 1: give the main window its controls back).
    void LiveReadingStarted(int nRow, int nColumn);
    void LiveReadingStopped(int nParam);
    // LM_CELL_CHANGED.
    void CellChanged(int nRow, int nColumn);
    void HeaderClicked(int nColumn);

protected:
    // Draws one cell with its row's background; subclasses may draw their own kinds.
    virtual void DrawCell(QPainter& painter, const QRect& rect, int nRow, int nColumn, bool bSelected) const;
    // Which editor a cell opens; false when it opens none (the list's own kinds never edit).
    virtual bool EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const;
    virtual QWidget* CreateCellEditor(const LISTEDITORSTRUCT& setup, QWidget* parent);
    // The text an opening editor starts with; the cell's text unless the subclass suggests another.
    virtual QString EditorStartText(int nRow, int nColumn, const QString& text) const;
    // Puts a committed text in its cell kind's form before the page sees it; true when the kind has
    // a form (the editor then shows the text as it will be stored).
    virtual bool NormaliseCommittedText(int nRow, int nColumn, QString& text) const;
    // Asks the page about a committed text; returns 1 to accept.
    virtual int OnValidateCell(LISTCELLEDITSTRUCT& edit);
    // Pixels added to a column's auto-size width: the symbol or the live button of its cells.
    virtual int AutoSizeExtra(int nColumn) const;

    // The change check of CheckDirty: whether any row differs from its item, or true with a code
    // when validation found a problem. The list alone never reports a change.
    virtual bool RunChangeCheck(bool bValidate, int& nErrorCode);
    // The rows' changed marks are forgotten: the items are the baseline again.
    virtual void ForgetRowChanges();

    // The live button: which cells have one, whether a row or a cell is live, and what a cell shows
    // again when a live reading is stopped with Escape (false: it keeps its text).
    virtual bool CellHasLiveButton(int nRow, int nColumn) const;
    virtual bool IsRowLive(int nRow) const;
    virtual bool IsCellLive(int nRow, int nColumn) const;
    virtual void SetCellLive(int nRow, int nColumn, bool bLive);
    virtual bool LoadedText(int nRow, int nColumn, QString& text) const;

    bool event(QEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void scrollContentsBy(int nDx, int nDy) override;
    void changeEvent(QEvent* pEvent) override;

private:
    friend class CHeaderBase;
    friend class CListDelegate;

    // A left press on the header: ends an edit; true swallows the press.
    bool OnHeaderPress();
    void OnLeftPress(QMouseEvent* pEvent, bool bDoubleClick);
    void OnCellClick(int nRow, int nColumn, const QPoint& pos, bool bRowWasSelected, bool bDoubleClick);
    // Handles the list's own message ids; true when the event was one of them.
    bool HandleListMessage(QEvent* pEvent);
    bool RefuseContextMenu();
    void OnEditorFocusOut(QFocusEvent* pEvent);
    void CloseEditor();
    void UpdateMetrics();
    int MinimumColumnWidth(int nColumn) const;

    CListModel* m_pModel;
    CHeaderBase* m_pHeader;
    QWidget* m_pEditor = nullptr;
    QElapsedTimer m_editOpened;
    QRect m_rectEdit;
    int m_nEditRow = -1;
    int m_nEditColumn = -1;
    bool m_bCommitting = false;
    bool m_bPressToggledTotal = false;
    bool m_bRefuseContextMenu = false;
    std::vector<int> m_anWidthAt96Dpi;
};
