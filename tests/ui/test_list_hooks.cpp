// The editable list on its own: a list that defines a cell kind of its own gets editing, committing,
// the live button and the change marks through its hooks alone, whatever the kind's number; the
// base list without hooks edits nothing, goes live nowhere and is never dirty.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "framework/CListBase.h"
#include "framework/CListCellPainter.h"

namespace {

constexpr ECellType CELL_CODE = static_cast<ECellType>(100); // a kind only CCodeList knows

void Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Codes in upper case with a live button; the loaded codes are kept per row.
class CCodeList : public CListBase {
public:
    enum { NAME, CODE, CHECK };

    CCodeList() {
        InsertColumn(NAME, QStringLiteral("Name"), 80);
        InsertColumn(CODE, QStringLiteral("Code"), 90);
        InsertColumn(CHECK, QStringLiteral("On"), 40);
    }

    void AddRow(const QString& name, const QString& code, bool bChecked) {
        const int nRow = InsertRow(RowCount(), std::make_unique<CListItemBase>(
                                                   std::vector<ECellType>{CELL_TEXT, CELL_CODE, CELL_TOTAL}));
        SetItemText(nRow, NAME, name);
        SetItemText(nRow, CODE, code);
        SetItemText(nRow, CHECK, bChecked ? QStringLiteral("1") : QStringLiteral("0"));
        m_loaded[nRow] = {code, bChecked};
    }

    bool CellTextChanged(int nRow, int nColumn) const override {
        if (nColumn == CHECK)
            return (ItemText(nRow, nColumn) == QLatin1String("1")) != m_loaded.at(nRow).second;
        return false;
    }
    bool CellLoadedChecked(int nRow, int nColumn) const override {
        return nColumn == CHECK && m_loaded.at(nRow).second;
    }

    int m_nLiveRow = -1;
    int m_nLiveColumn = -1;
    bool m_bChanged = false;

protected:
    bool EditorFor(int nRow, int nColumn, LISTEDITORSTRUCT& setup) const override {
        if (CellType(nRow, nColumn) != CELL_CODE)
            return false;
        setup.eKind = LIST_EDITOR_TEXT;
        setup.nMaxLength = 8;
        return true;
    }
    QString EditorStartText(int nRow, int nColumn, const QString& text) const override {
        return text.isEmpty() && nRow > 0 ? ItemText(nRow - 1, nColumn) : text;
    }
    bool NormaliseCommittedText(int nRow, int nColumn, QString& text) const override {
        if (CellType(nRow, nColumn) != CELL_CODE)
            return false;
        text = text.toUpper();
        return true;
    }
    bool RunChangeCheck(bool bValidate, int& nErrorCode) override {
        nErrorCode = bValidate ? 7 : 0;
        return m_bChanged;
    }
    bool CellHasLiveButton(int nRow, int nColumn) const override {
        return Item(nRow) && CellType(nRow, nColumn) == CELL_CODE;
    }
    bool IsRowLive(int nRow) const override { return nRow >= 0 && nRow == m_nLiveRow; }
    bool IsCellLive(int nRow, int nColumn) const override {
        return IsRowLive(nRow) && nColumn == m_nLiveColumn;
    }
    void SetCellLive(int nRow, int nColumn, bool bLive) override {
        m_nLiveRow = bLive ? nRow : -1;
        m_nLiveColumn = bLive ? nColumn : -1;
    }
    void ClearLiveFlags() override {
        m_nLiveRow = m_nLiveColumn = -1;
        CListBase::ClearLiveFlags();
    }
    bool LoadedText(int nRow, int nColumn, QString& text) const override {
        if (nColumn != CODE)
            return false;
        text = m_loaded.at(nRow).first;
        return true;
    }

private:
    std::map<int, std::pair<QString, bool>> m_loaded;
};

template <class TList> class CListWindow {
public:
    CListWindow() {
        auto* pLayout = new QVBoxLayout(&window);
        list = new TList;
        pLayout->addWidget(list);
        QObject::connect(list, &CListBase::ValidateCell,
                         [this](LISTCELLEDITSTRUCT* pEdit) { validated.push_back(pEdit->strText); });
        QObject::connect(list, &CListBase::LiveReadingStarted, [this](int nRow, int nColumn) {
            live.push_back({nRow, nColumn});
        });
        QObject::connect(list, &CListBase::LiveReadingStopped, [this](int nParam) {
            live.push_back({-1, nParam});
        });
        window.resize(400, 200);
    }
    bool Show() {
        window.show();
        window.activateWindow();
        const bool bActive = QTest::qWaitForWindowActive(&window);
        Settle();
        return bActive;
    }
    // Selects the row with a first click, then opens the cell with a second.
    void ClickTwice(int nRow, int nColumn) {
        const QRect cell = list->CellRect(nRow, nColumn);
        const QPoint pos(cell.left() + 6, cell.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        Settle();
    }
    void ClickButton(int nRow, int nColumn) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->LiveButtonRect(nRow, nColumn).center());
        Settle();
    }

    QWidget window;
    TList* list = nullptr;
    QStringList validated;
    std::vector<std::pair<int, int>> live;
};

TEST(ListHooks, OwnKindEditsCommitsAndGoesLiveThroughTheHooks) {
    CListWindow<CCodeList> w;
    w.list->AddRow(QStringLiteral("first"), QStringLiteral("AB"), true);
    w.list->AddRow(QStringLiteral("second"), QString(), false);
    ASSERT_TRUE(w.Show());

    // The editor starts with the hook's suggestion; the page and the cell get the normalised text.
    w.ClickTwice(1, CCodeList::CODE);
    auto* pLine = qobject_cast<QLineEdit*>(w.list->Editor());
    ASSERT_NE(pLine, nullptr);
    EXPECT_EQ(pLine->text(), QStringLiteral("AB"));
    pLine->selectAll();
    QTest::keyClicks(pLine, QStringLiteral("xy7"));
    QTest::keyClick(pLine, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(w.list->IsEditing());
    EXPECT_EQ(w.validated, QStringList{QStringLiteral("XY7")});
    EXPECT_EQ(w.list->ItemText(1, CCodeList::CODE), QStringLiteral("XY7"));

    // Plain text cells of the same row open nothing.
    w.ClickTwice(1, CCodeList::NAME);
    EXPECT_FALSE(w.list->IsEditing());

    // The live button of the own kind starts a reading; Escape ends it and puts the loaded text back.
    w.ClickButton(1, CCodeList::CODE);
    EXPECT_EQ(w.live, (std::vector<std::pair<int, int>>{{1, CCodeList::CODE}}));
    EXPECT_EQ(w.list->LiveRow(), 1);
    EXPECT_EQ(w.list->LiveColumn(), static_cast<int>(CCodeList::CODE));
    EXPECT_FALSE(w.list->StartEditing(0, CCodeList::CODE)); // no editing while live
    QTest::keyClick(w.list, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(w.live.back(), (std::pair<int, int>{-1, 1}));
    EXPECT_FALSE(w.list->IsLiveActive());
    EXPECT_EQ(w.list->ItemText(1, CCodeList::CODE), QString());

    // The change check is the list's: its answer and its code pass through CheckDirty.
    int nCode = -1;
    EXPECT_FALSE(w.list->CheckDirty(false, nCode));
    EXPECT_EQ(nCode, 0);
    w.list->m_bChanged = true;
    EXPECT_TRUE(w.list->CheckDirty(true, nCode));
    EXPECT_EQ(nCode, 7);
}

TEST(ListHooks, TotalCellsMarkChangesAndLoadedChecksAsTheListSays) {
    CListWindow<CCodeList> w;
    w.list->AddRow(QStringLiteral("on"), QStringLiteral("A"), true);
    w.list->AddRow(QStringLiteral("off"), QStringLiteral("B"), false);
    ASSERT_TRUE(w.Show());
    const auto redIn = [&](int nRow) {
        const QImage image = w.list->viewport()->grab().toImage();
        const QRect cell = w.list->CellRect(nRow, CCodeList::CHECK).adjusted(2, 2, -2, -2);
        int nRed = 0;
        int nDark = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QRgb rgb = image.pixel(x, y);
                nRed += qRed(rgb) > 200 && qGreen(rgb) < 80 && qBlue(rgb) < 80 ? 1 : 0;
                nDark += qGray(rgb) < 100 ? 1 : 0;
            }
        return std::pair<int, int>{nRed, nDark};
    };
    // Unchanged: a dark check mark on the first row, a dark cross on the second (loaded checked: no).
    EXPECT_EQ(redIn(0).first, 0);
    EXPECT_GT(redIn(0).second, 0);
    EXPECT_EQ(redIn(1), (std::pair<int, int>{0, 0}));

    // Toggled off: the loaded check leaves a red cross; toggled on: a red check mark.
    ASSERT_TRUE(w.list->ToggleTotal(0, CCodeList::CHECK));
    ASSERT_TRUE(w.list->ToggleTotal(1, CCodeList::CHECK));
    Settle();
    EXPECT_GT(redIn(0).first, 0);
    EXPECT_GT(redIn(1).first, 0);
}

TEST(ListHooks, BaseListEditsNothingGoesLiveNowhereAndIsNeverDirty) {
    CListWindow<CListBase> w;
    w.list->InsertColumn(0, QStringLiteral("Code"), 90);
    w.list->InsertRow(0, std::make_unique<CListItemBase>(std::vector<ECellType>{CELL_CODE}));
    w.list->SetItemText(0, 0, QStringLiteral("ab"));
    ASSERT_TRUE(w.Show());
    w.ClickTwice(0, 0);
    EXPECT_FALSE(w.list->IsEditing());
    EXPECT_FALSE(w.list->StartEditing(0, 0));
    w.ClickButton(0, 0);
    EXPECT_FALSE(w.list->ToggleLive(0, 0));
    EXPECT_TRUE(w.live.empty());
    int nCode = -1;
    EXPECT_FALSE(w.list->CheckDirty(true, nCode));
    EXPECT_EQ(nCode, 0);
    EXPECT_EQ(w.list->ItemText(0, 0), QStringLiteral("ab"));
}

} // namespace
