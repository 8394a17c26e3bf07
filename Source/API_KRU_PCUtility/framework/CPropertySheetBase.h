#pragma once

// The main window's settings sheet: one tab per page, in the order the pages were added. A tab
// change is refused while an edit on some page cannot end (its text is invalid) or while the
// active page refuses to be left.

#include <QPointer>
#include <QTabWidget>
#include <vector>

class CPageOwner;
class CPropertyPageBase;

class CPropertySheetBase : public QTabWidget {
    Q_OBJECT
public:
    explicit CPropertySheetBase(QWidget* parent = nullptr);

    // Pages added to the sheet get its owner unless they have one. The tab shows the page's caption
    // with the changed marker when the page is dirty.
    void SetOwner(CPageOwner* pOwner) { m_pOwner = pOwner; }
    CPageOwner* Owner() const { return m_pOwner; }

    int AddPage(CPropertyPageBase* pPage);
    // Takes the page out of the sheet; the caller decides whether to delete it.
    void RemovePage(CPropertyPageBase* pPage);
    void RemovePage(int nIndex);

    int GetPageCount() const;
    CPropertyPageBase* GetPage(int nIndex) const;
    int GetPageIndex(CPropertyPageBase* pPage) const;
    CPropertyPageBase* GetActivePage() const;
    int GetActiveIndex() const;
    // False when the page is not in the sheet or the active page refused to be left.
    bool SetActivePage(CPropertyPageBase* pPage);
    bool SetActivePage(int nIndex);

    // Asks every page to finish its edit; false when any of them could not.
    bool EndEditingAll();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void OnCurrentChanged(int nIndex);
    void Prune();

    CPageOwner* m_pOwner = nullptr;
    std::vector<QPointer<CPropertyPageBase>> m_pages;
    QPointer<CPropertyPageBase> m_pActive;
    bool m_bReverting = false;
};
