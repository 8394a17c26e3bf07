#pragma once

// Rows of an editable list: the text of every cell and the row's item data, which the model owns
// and deletes with its row. The column titles and their alignment live here too, so the header
// reads them like any other header data.

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

#include "framework/CListItemBase.h"

class CListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CListModel(QObject* parent = nullptr);
    ~CListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation eOrientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Inserts a column (clamped to 0..column count) and returns its index.
    int InsertColumn(int nColumn, const QString& title, Qt::Alignment eAlignment = Qt::AlignLeft);
    QString ColumnTitle(int nColumn) const;
    void SetColumnTitle(int nColumn, const QString& title);

    // Inserts a row with empty texts (clamped to 0..row count) and returns its index. The item may
    // be null.
    int InsertRow(int nRow, std::unique_ptr<CListItemBase> pItem);
    bool RemoveRow(int nRow);
    void Clear();

    QString Text(int nRow, int nColumn) const;
    bool SetText(int nRow, int nColumn, const QString& text);

    CListItemBase* Item(int nRow) const;
    void SetItem(int nRow, std::unique_ptr<CListItemBase> pItem);
    // A row without item, or a column past its kinds, is plain text.
    ECellType CellType(int nRow, int nColumn) const;

    // Exchanges the items and all cell texts of two rows.
    void SwapRows(int nRowA, int nRowB);

    // Asks the views to draw a whole row again (its item changed).
    void RowChanged(int nRow);

private:
    bool IsCell(int nRow, int nColumn) const;

    QStringList m_titles;
    std::vector<Qt::Alignment> m_aAlignment;
    std::vector<QStringList> m_aTexts;
    std::vector<std::unique_ptr<CListItemBase>> m_apItems;
};
