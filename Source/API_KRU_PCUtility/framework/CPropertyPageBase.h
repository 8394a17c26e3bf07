#pragma once

// A settings page of the sheet: its caption on the tab, the help topic shown for it, the tracked
// controls it registered, and whether it holds changes the probe has not received yet. A changed
// page's tab caption ends in " *".

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <future>
#include <memory>
#include <vector>

class CCheckDirtyBase;
class CComboBoxCD;
class CEditCD;
class CPageOwner;
class CPropertySheetBase;

class CPropertyPageBase : public QWidget {
    Q_OBJECT
public:
    // Posted by a worker that needs the page to show its record (a CUpdateControlsEvent). The worker
    // waits for its CUpdateDone at most kUpdateWaitMs and then goes on regardless.
    static constexpr unsigned kUpdateControlsMessage = 32839;
    static constexpr int kUpdateWaitMs = 2000;
    using CUpdateDone = std::shared_ptr<std::promise<void>>;

    // The request itself: whether the controls take the record as their baseline, and the promise
    // the page fulfils once the controls show the record (may be null).
    class CUpdateControlsEvent : public QEvent {
    public:
        CUpdateControlsEvent(bool bTakeBaseline, CUpdateDone done)
            : QEvent(static_cast<QEvent::Type>(kUpdateControlsMessage)), m_bTakeBaseline(bTakeBaseline),
              m_done(std::move(done)) {}
        bool TakeBaseline() const { return m_bTakeBaseline; }
        const CUpdateDone& Done() const { return m_done; }

    private:
        bool m_bTakeBaseline;
        CUpdateDone m_done;
    };

    CPropertyPageBase(QString caption, int nTemplateId, QWidget* parent = nullptr);
    ~CPropertyPageBase() override;

    const QString& Caption() const { return m_strCaption; }
    int TemplateId() const { return m_nTemplateId; }

    // Activation by the sheet: false refuses it (OnKillActive: the page may not be left).
    virtual bool OnSetActive();
    virtual bool OnKillActive();

    virtual bool IsClean();
    // Checks every registered control in order and shows the result on the tab. Disabled pages
    // report no changes.
    virtual bool CheckDirty(bool bValidate, int& nErrorCode);
    // Finishes an edit in progress; false when it cannot end (its text is invalid).
    virtual bool EndEditing();
    // Takes the control values into the page's settings record and checks them; false aborts the
    // operation (the page has told the user why).
    virtual bool Validate();
    // Refuses an entry no write could carry, before the user is asked to confirm the write: no
    // question, no change to the record. False after telling the user why.
    virtual bool CheckEntries() { return true; }
    // Shows the page's settings record in the controls; with bTakeBaseline every control becomes
    // clean.
    virtual void UpdateControls(bool bTakeBaseline);
    virtual void EnablePage(CPageOwner* pContext, bool bEnabled);
    virtual int GetTemplateId();
    virtual void SetDirty(bool bDirty);

    // Adds a tracked control; pControl and pLabel replace the control's windows when given. The
    // control's current text becomes its baseline.
    void RegisterControl(CCheckDirtyBase* pTracked, QWidget* pControl = nullptr, QWidget* pLabel = nullptr);
    const std::vector<CCheckDirtyBase*>& Controls() const { return m_controls; }

    bool IsPageEnabled() const { return m_bEnabled; }
    bool IsPageDirty() const { return m_bDirty; }

    // Read and write workflow flags: the page holds valid data for the connected probe (available)
    // and takes part in the current workflow (include).
    bool IsAvailable() const { return m_bAvailable; }
    void SetAvailable(bool bAvailable) { m_bAvailable = bAvailable; }
    bool IsIncluded() const { return m_bInclude; }
    void SetIncluded(bool bInclude) { m_bInclude = bInclude; }
    // The include flag itself, for the confirmation dialog to read and write.
    bool* IncludeFlag() { return &m_bInclude; }

    CPageOwner* Owner() const { return m_pOwner; }
    void SetOwner(CPageOwner* pOwner) { m_pOwner = pOwner; }
    // The sheet the page is shown in, or null.
    CPropertySheetBase* Sheet() const;

    // Selects a combo box item, or shows an integer ("%d") in an edit; optionally takes the baseline.
    static void SetComboSel(CComboBoxCD& combo, int nIndex, bool bTakeBaseline);
    static void SetEditInt(CEditCD& edit, int nValue, bool bTakeBaseline);

protected:
    bool event(QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    friend class CCheckDirtyBase;
    // A tracked control changed: check the page once the current batch of changes is done, so a
    // page that loads all its controls and then takes their baselines ends up clean.
    void ScheduleDirtyCheck();
    void ForgetControl(CCheckDirtyBase* pTracked);

    QString m_strCaption;
    int m_nTemplateId;
    CPageOwner* m_pOwner = nullptr;
    std::vector<CCheckDirtyBase*> m_controls;
    bool m_bEnabled = true;
    bool m_bDirty = false;
    bool m_bAvailable = false;
    bool m_bInclude = false;
    QTimer m_dirtyCheck;
};
