/*
 * Tracks a settings page's registered controls and shows their combined changed state on the
 * enclosing tab. ScheduleDirtyCheck restarts a zero-interval single-shot timer, so CheckDirty runs
 * once the event loop is reached again; it asks every control, and SetDirty then adds the tab
 * marker or strips it. RegisterControl moves a control from any earlier page to this one and takes
 * its baseline. ForgetControl and the destructor clear the control's back pointer. A posted
 * CUpdateControlsEvent runs UpdateControls in the page's thread and then fulfils the poster's
 * promise.
 */
#include "framework/CPropertyPageBase.h"

#include <QMouseEvent>
#include <QTabWidget>
#include <algorithm>

#include "framework/CCheckDirtyBase.h"
#include "framework/CComboBoxCD.h"
#include "framework/CEditCD.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"

CPropertyPageBase::CPropertyPageBase(QString caption, int nTemplateId, QWidget* parent)
    : QWidget(parent), m_strCaption(std::move(caption)), m_nTemplateId(nTemplateId) {
    // For example, template id 5 gives the object name "page5".
    setObjectName(QStringLiteral("page%1").arg(nTemplateId));
    // Restarting a running single-shot timer postpones it, so many changes in a row lead to one
    // check.
    m_dirtyCheck.setSingleShot(true);
    m_dirtyCheck.setInterval(0);
    connect(&m_dirtyCheck, &QTimer::timeout, this, [this] {
        // The error code is dropped; only the tab marker matters here.
        int nErrorCode = 0;
        CheckDirty(false, nErrorCode);
    });
}

CPropertyPageBase::~CPropertyPageBase() {
    // The controls are children and outlive this destructor's body; they must not report back.
    for (CCheckDirtyBase* pTracked : m_controls)
        pTracked->m_pPage = nullptr;
}

bool CPropertyPageBase::OnSetActive() {
    // Logs only while a probe is connected; activation is never refused here.
    if (m_pOwner && m_pOwner->IsProbeConnected())
        m_pOwner->LogDiagnostic(QStringLiteral("[%1 Tab]").arg(m_strCaption));
    return true;
}

bool CPropertyPageBase::OnKillActive() {
    return true;
}

bool CPropertyPageBase::IsClean() {
    int nErrorCode = 0;
    // Checks without validation; clean means no control reported a change.
    return !CheckDirty(false, nErrorCode);
}

bool CPropertyPageBase::CheckDirty(bool bValidate, int& nErrorCode) {
    // Reset first so a disabled page reports 0.
    nErrorCode = 0;
    bool bDirty = false;
    if (m_bEnabled) {
        // Every control is checked, even after a dirty one, so that every label shows its state.
        // The first control that reports an error code decides it: a plain control after a list
        // must not wipe out the list's complaint by reporting its own 0.
        // Index-based: a list's check may ask the user, and a page may register more meanwhile.
        for (std::size_t i = 0; i < m_controls.size(); ++i) {
            int nControlCode = 0;
            if (m_controls[i]->CheckDirty(bValidate, nControlCode))
                bDirty = true;
            if (nErrorCode == 0)
                nErrorCode = nControlCode;
        }
    }
    // A disabled page passes false, which also clears a marker left on its tab.
    SetDirty(bDirty);
    // Returns the stored flag, so an override of SetDirty decides the result.
    return m_bDirty;
}

bool CPropertyPageBase::EndEditing() {
    return true;
}

bool CPropertyPageBase::Validate() {
    return true;
}

void CPropertyPageBase::UpdateControls(bool bTakeBaseline) {
    static_cast<void>(bTakeBaseline);
}

void CPropertyPageBase::EnablePage(CPageOwner* pContext, bool bEnabled) {
    static_cast<void>(pContext);
    // Enabling or disabling always clears the dirty state and the marker; pContext is not used.
    m_bEnabled = bEnabled;
    SetDirty(false);
}

int CPropertyPageBase::GetTemplateId() {
    return m_nTemplateId;
}

void CPropertyPageBase::SetDirty(bool bDirty) {
    m_bDirty = bDirty;
    // The page usually sits inside the tab widget's stacked widget, so the ancestors are searched
    // for the nearest QTabWidget.
    for (QWidget* pParent = parentWidget(); pParent; pParent = pParent->parentWidget()) {
        auto* pTabs = qobject_cast<QTabWidget*>(pParent);
        if (!pTabs)
            continue;
        const int nIndex = pTabs->indexOf(this);
        // Only the nearest tab widget is considered; if it does not hold this page, nothing
        // changes.
        if (nIndex < 0)
            return;
        const QString marker = QString::fromLatin1(CCheckDirtyBase::kMarker);
        const QString text = pTabs->tabText(nIndex);
        if (bDirty && !text.endsWith(marker))
            pTabs->setTabText(nIndex, text + marker);
        else if (!bDirty && text.endsWith(marker))
            pTabs->setTabText(nIndex, text.left(text.size() - 2));
        return;
    }
}

void CPropertyPageBase::RegisterControl(CCheckDirtyBase* pTracked, QWidget* pControl, QWidget* pLabel) {
    if (!pTracked)
        return;
    if (pControl)
        pTracked->SetControl(pControl);
    if (pLabel)
        pTracked->SetLabel(pLabel);
    // A control belongs to one page at a time; taking it over removes it from the old page's list.
    if (pTracked->m_pPage && pTracked->m_pPage != this)
        pTracked->m_pPage->ForgetControl(pTracked);
    // Registering again on the same page adds no duplicate but still takes a fresh baseline.
    if (std::find(m_controls.begin(), m_controls.end(), pTracked) == m_controls.end())
        m_controls.push_back(pTracked);
    pTracked->m_pPage = this;
    pTracked->SaveBaseline();
}

CPropertySheetBase* CPropertyPageBase::Sheet() const {
    for (QWidget* pParent = parentWidget(); pParent; pParent = pParent->parentWidget()) {
        // Only the nearest sheet counts, and only if it lists this page; outer sheets are not
        // searched.
        if (auto* pSheet = qobject_cast<CPropertySheetBase*>(pParent))
            return pSheet->GetPageIndex(const_cast<CPropertyPageBase*>(this)) >= 0 ? pSheet : nullptr;
    }
    return nullptr;
}

void CPropertyPageBase::SetComboSel(CComboBoxCD& combo, int nIndex, bool bTakeBaseline) {
    combo.SetCurSel(nIndex, bTakeBaseline);
}

void CPropertyPageBase::SetEditInt(CEditCD& edit, int nValue, bool bTakeBaseline) {
    edit.SetInt(nValue, bTakeBaseline);
}

bool CPropertyPageBase::event(QEvent* pEvent) {
    if (static_cast<unsigned>(pEvent->type()) == kUpdateControlsMessage) {
        // dynamic_cast guards against another event with the same type id; such an event updates
        // without a baseline and has no promise to fulfil.
        auto* pRequest = dynamic_cast<CUpdateControlsEvent*>(pEvent);
        UpdateControls(pRequest && pRequest->TakeBaseline());
        // The promise is fulfilled only after UpdateControls returns, so a waiting worker resumes
        // once the controls show the record.
        if (pRequest && pRequest->Done())
            pRequest->Done()->set_value();
        return true;
    }
    return QWidget::event(pEvent);
}

void CPropertyPageBase::mousePressEvent(QMouseEvent* pEvent) {
    // A click on the page's background ends an edit in progress, as leaving the editor would.
    if (pEvent->button() == Qt::LeftButton)
        EndEditing();
    // The base handler still receives every click.
    QWidget::mousePressEvent(pEvent);
}

void CPropertyPageBase::ScheduleDirtyCheck() {
    m_dirtyCheck.start();
}

void CPropertyPageBase::ForgetControl(CCheckDirtyBase* pTracked) {
    // Erase-remove drops every occurrence of the control.
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), pTracked), m_controls.end());
    pTracked->m_pPage = nullptr;
}
