/*
 * Keeps an editable list's rows as two parallel vectors indexed alike, the cell texts of each row
 * and its owned item, with every row's texts as long as the column titles. InsertColumn,
 * InsertRow, RemoveRow and Clear change the table's shape inside Qt's begin and end notifications.
 * SetText, SetItem, SwapRows and RowChanged report changed content through dataChanged. The view
 * may only enable and select cells; edits reach the model through SetText.
 */
#include "framework/CListModel.h"

#include <algorithm>
#include <utility>

CListModel::CListModel(QObject* parent) : QAbstractTableModel(parent) {}

CListModel::~CListModel() = default;

int CListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the root has children, so any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(m_aTexts.size());
}

int CListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
}

QVariant CListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !IsCell(index.row(), index.column()))
        return {};
    // Display and edit roles both give the stored text, and every cell aligns left, whatever its
    // column's header alignment.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant CListModel::headerData(int nSection, Qt::Orientation eOrientation, int role) const {
    if (eOrientation != Qt::Horizontal || nSection < 0 || nSection >= m_titles.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_titles[nSection];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_aAlignment[static_cast<std::size_t>(nSection)]);
    return {};
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const {
    // Editing is the list's own business (its editors, its commit rules), never the view's.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int CListModel::InsertColumn(int nColumn, const QString& title, Qt::Alignment eAlignment) {
    // Out-of-range positions are clamped: with three columns, -5 inserts at 0 and 99 appends at 3.
    nColumn = std::clamp(nColumn, 0, static_cast<int>(m_titles.size()));
    beginInsertColumns(QModelIndex(), nColumn, nColumn);
    m_titles.insert(nColumn, title);
    m_aAlignment.insert(m_aAlignment.begin() + nColumn, eAlignment);
    // Each existing row gets an empty text at the same index, keeping every row as long as the
    // titles.
    for (QStringList& texts : m_aTexts)
        texts.insert(nColumn, QString());
    endInsertColumns();
    return nColumn;
}

QString CListModel::ColumnTitle(int nColumn) const {
    return nColumn >= 0 && nColumn < m_titles.size() ? m_titles[nColumn] : QString();
}

void CListModel::SetColumnTitle(int nColumn, const QString& title) {
    if (nColumn < 0 || nColumn >= m_titles.size())
        return;
    m_titles[nColumn] = title;
    emit headerDataChanged(Qt::Horizontal, nColumn, nColumn);
}

int CListModel::InsertRow(int nRow, std::unique_ptr<CListItemBase> pItem) {
    nRow = std::clamp(nRow, 0, static_cast<int>(m_aTexts.size()));
    beginInsertRows(QModelIndex(), nRow, nRow);
    QStringList texts;
    for (int i = 0; i < m_titles.size(); ++i)
        texts.append(QString());
    m_aTexts.insert(m_aTexts.begin() + nRow, std::move(texts));
    // The item goes in at the same index as the texts, keeping both vectors parallel.
    m_apItems.insert(m_apItems.begin() + nRow, std::move(pItem));
    endInsertRows();
    return nRow;
}

bool CListModel::RemoveRow(int nRow) {
    if (nRow < 0 || nRow >= static_cast<int>(m_aTexts.size()))
        return false;
    beginRemoveRows(QModelIndex(), nRow, nRow);
    m_aTexts.erase(m_aTexts.begin() + nRow);
    // Erasing the unique_ptr deletes the row's item.
    m_apItems.erase(m_apItems.begin() + nRow);
    endRemoveRows();
    return true;
}

void CListModel::Clear() {
    // Returning here keeps an empty model from announcing the removal of rows 0 to -1.
    if (m_aTexts.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(m_aTexts.size()) - 1);
    m_aTexts.clear();
    m_apItems.clear();
    endRemoveRows();
}

QString CListModel::Text(int nRow, int nColumn) const {
    if (!IsCell(nRow, nColumn))
        return {};
    return m_aTexts[static_cast<std::size_t>(nRow)][nColumn];
}

bool CListModel::SetText(int nRow, int nColumn, const QString& text) {
    if (!IsCell(nRow, nColumn))
        return false;
    QString& cell = m_aTexts[static_cast<std::size_t>(nRow)][nColumn];
    // dataChanged goes out only when the text differs, but the call returns true for any valid
    // cell.
    if (cell != text) {
        cell = text;
        const QModelIndex changed = index(nRow, nColumn);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
    return true;
}

CListItemBase* CListModel::Item(int nRow) const {
    if (nRow < 0 || nRow >= static_cast<int>(m_apItems.size()))
        return nullptr;
    return m_apItems[static_cast<std::size_t>(nRow)].get();
}

void CListModel::SetItem(int nRow, std::unique_ptr<CListItemBase> pItem) {
    if (nRow < 0 || nRow >= static_cast<int>(m_apItems.size()))
        return;
    m_apItems[static_cast<std::size_t>(nRow)] = std::move(pItem);
    RowChanged(nRow);
}

ECellType CListModel::CellType(int nRow, int nColumn) const {
    const CListItemBase* pItem = Item(nRow);
    return pItem ? pItem->CellType(nColumn) : CELL_TEXT;
}

void CListModel::SwapRows(int nRowA, int nRowB) {
    const int nRows = static_cast<int>(m_aTexts.size());
    if (nRowA == nRowB || nRowA < 0 || nRowB < 0 || nRowA >= nRows || nRowB >= nRows)
        return;
    // The rows keep their places and only swap contents, so views learn of it through dataChanged
    // on both rows, not a row move.
    std::swap(m_aTexts[static_cast<std::size_t>(nRowA)], m_aTexts[static_cast<std::size_t>(nRowB)]);
    std::swap(m_apItems[static_cast<std::size_t>(nRowA)], m_apItems[static_cast<std::size_t>(nRowB)]);
    RowChanged(nRowA);
    RowChanged(nRowB);
}

void CListModel::RowChanged(int nRow) {
    // With no columns there is no valid index to span, so nothing is emitted.
    if (nRow < 0 || nRow >= static_cast<int>(m_aTexts.size()) || m_titles.isEmpty())
        return;
    emit dataChanged(index(nRow, 0), index(nRow, static_cast<int>(m_titles.size()) - 1));
}

bool CListModel::IsCell(int nRow, int nColumn) const {
    return nRow >= 0 && nRow < static_cast<int>(m_aTexts.size()) && nColumn >= 0 && nColumn < m_titles.size();
}
