/*
 * Keeps the sheet's page list beside the QTabWidget's tabs and guards tab changes. m_pages holds
 * QPointers, so a deleted page turns null; counting and indexing skip it, and Prune drops it
 * before a page is added. Page indexes therefore count live pages in adding order. Tab-bar clicks,
 * wheel and key presses, and Ctrl-key switches, first call EndEditingAll. OnCurrentChanged then
 * asks the previously active page, remembered in m_pActive, whether it may be left, switches back
 * if it refuses, and otherwise activates the new page.
 */
#include "framework/CPropertySheetBase.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>

#include "framework/CPropertyPageBase.h"

CPropertySheetBase::CPropertySheetBase(QWidget* parent) : QTabWidget(parent) {
    // The filter lets tab-bar input reach eventFilter before the bar switches tabs.
    tabBar()->installEventFilter(this);
    // currentChanged arrives after the switch, so a refused change must be undone there.
    connect(this, &QTabWidget::currentChanged, this, &CPropertySheetBase::OnCurrentChanged);
}

void CPropertySheetBase::Prune() {
    m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(), [](const auto& p) { return p.isNull(); }),
                  m_pages.end());
}

int CPropertySheetBase::AddPage(CPropertyPageBase* pPage) {
    if (!pPage)
        return -1;
    Prune();
    // Adding a page twice returns its index and adds no second tab.
    if (const int nIndex = GetPageIndex(pPage); nIndex >= 0)
        return nIndex;
    // A page that already has an owner keeps it.
    if (!pPage->Owner())
        pPage->SetOwner(m_pOwner);
    m_pages.emplace_back(pPage);
    // The value returned is the tab index from addTab.
    const int nIndex = addTab(pPage, pPage->Caption());
    // Repeated now that a tab holds the page, so the marker appears on the new tab.
    if (pPage->IsPageDirty())
        pPage->SetDirty(true);
    return nIndex;
}

void CPropertySheetBase::RemovePage(CPropertyPageBase* pPage) {
    // Only a page shown as a tab is removed.
    const int nIndex = indexOf(pPage);
    if (nIndex < 0)
        return;
    // A page being taken away is not asked whether it may be left.
    if (m_pActive == pPage)
        m_pActive = nullptr;
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), pPage), m_pages.end());
    removeTab(nIndex);
}

void CPropertySheetBase::RemovePage(int nIndex) {
    // An out-of-range index gives null, which indexOf reports as -1, so nothing happens.
    RemovePage(GetPage(nIndex));
}

int CPropertySheetBase::GetPageCount() const {
    return static_cast<int>(
        std::count_if(m_pages.begin(), m_pages.end(), [](const auto& p) { return !p.isNull(); }));
}

CPropertyPageBase* CPropertySheetBase::GetPage(int nIndex) const {
    // For example, with pages A, deleted B and C, GetPage(1) returns C.
    int n = 0;
    for (const auto& pPage : m_pages) {
        if (pPage.isNull())
            continue;
        if (n++ == nIndex)
            return pPage;
    }
    return nullptr;
}

int CPropertySheetBase::GetPageIndex(CPropertyPageBase* pPage) const {
    int n = 0;
    for (const auto& p : m_pages) {
        if (p.isNull())
            continue;
        if (p == pPage)
            return n;
        ++n;
    }
    return -1;
}

CPropertyPageBase* CPropertySheetBase::GetActivePage() const {
    // Null when there is no tab or the current tab is not a page.
    return qobject_cast<CPropertyPageBase*>(currentWidget());
}

int CPropertySheetBase::GetActiveIndex() const {
    return GetPageIndex(GetActivePage());
}

bool CPropertySheetBase::SetActivePage(CPropertyPageBase* pPage) {
    const int nTab = indexOf(pPage);
    if (!pPage || nTab < 0 || GetPageIndex(pPage) < 0)
        return false;
    setCurrentIndex(nTab);
    // setCurrentIndex calls OnCurrentChanged at once, which may switch back; comparing the current
    // widget tells whether the change held.
    return currentWidget() == pPage;
}

bool CPropertySheetBase::SetActivePage(int nIndex) {
    return SetActivePage(GetPage(nIndex));
}

bool CPropertySheetBase::EndEditingAll() {
    bool bEnded = true;
    // Iterates a copy, so pages added or removed during an EndEditing call do not disturb the
    // loop; every page is asked even after one fails.
    for (const auto& pPage : std::vector<QPointer<CPropertyPageBase>>(m_pages)) {
        if (pPage && !pPage->EndEditing())
            bEnded = false;
    }
    return bEnded;
}

bool CPropertySheetBase::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == tabBar()) {
        switch (pEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // Every way of switching tabs on the tab bar first ends the edits; an edit that cannot
            // end keeps the user where the invalid text is.
            if (!EndEditingAll())
                return true;
            break;
        default:
            break;
        }
    }
    return QTabWidget::eventFilter(pWatched, pEvent);
}

void CPropertySheetBase::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton || pEvent->button() == Qt::RightButton)
        EndEditingAll();
    QTabWidget::mousePressEvent(pEvent);
}

void CPropertySheetBase::keyPressEvent(QKeyEvent* pEvent) {
    // Ctrl+Tab and Ctrl+PgUp/PgDn switch tabs from anywhere in the sheet.
    const bool bCtrl = pEvent->modifiers() & Qt::ControlModifier;
    const int nKey = pEvent->key();
    const bool bSwitch = bCtrl && (nKey == Qt::Key_Tab || nKey == Qt::Key_Backtab || nKey == Qt::Key_PageUp ||
                                   nKey == Qt::Key_PageDown);
    if (bSwitch && !EndEditingAll()) {
        // Accepted so the key is not passed on to the parent.
        pEvent->accept();
        return;
    }
    QTabWidget::keyPressEvent(pEvent);
}

void CPropertySheetBase::OnCurrentChanged(int nIndex) {
    // Ignores the change caused by the switch back below, so the old page is not asked or
    // activated again.
    if (m_bReverting)
        return;
    auto* pNew = qobject_cast<CPropertyPageBase*>(widget(nIndex));
    CPropertyPageBase* pOld = m_pActive;
    // An old page that is no longer a tab is not asked.
    if (pOld && pOld != pNew && indexOf(pOld) >= 0 && !pOld->OnKillActive()) {
        // The page may not be left: go back to it without activating it a second time.
        m_bReverting = true;
        setCurrentIndex(indexOf(pOld));
        m_bReverting = false;
        return;
    }
    m_pActive = pNew;
    // OnSetActive's result is not checked here.
    if (pNew && pNew != pOld)
        pNew->OnSetActive();
}
