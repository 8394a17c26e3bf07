#pragma once

// A record page whose controls hold the values the user edits (combo boxes, pickers, edits) rather
// than showing the record directly. A record set by code (a read, a restored file) must reach the
// controls before they are compared with their baselines, and only a new record may: otherwise the
// user's own edits would be overwritten whenever the page is checked.

#include "framework/CCheckDirtyBase.h"
#include "pages/CRecordPage.h"

template <typename TRecord> class CControlsRecordPage : public CRecordPage<TRecord> {
public:
    // Shows a record that was loaded or restored before the controls are compared.
    bool CheckDirty(bool bValidate, int& nErrorCode) override {
        SyncControls();
        return CRecordPage<TRecord>::CheckDirty(bValidate, nErrorCode);
    }

protected:
    using CRecordPage<TRecord>::CRecordPage;

    // Whether the page's controls exist yet (the record can arrive while the page is being built).
    virtual bool ControlsBuilt() const = 0;
    // Fills the controls from Record(); ends with MarkShown(Record()).
    virtual void ShowInControls() = 0;

    // The record the controls now hold (a page taking its controls into a record marks it before
    // setting it, so that the controls are not filled again from it).
    void MarkShown(const TRecord& record) {
        m_shown = record;
        m_bShown = true;
    }
    // The record the controls were last filled from; null before the first.
    const TRecord* Shown() const { return m_bShown ? &m_shown : nullptr; }

    // Shows a record that was loaded or restored; the user's own edits stay in the controls.
    void ShowRecord() override { SyncControls(); }

    // Whether controls filled from one record already show another: the whole record unless a page
    // narrows it. A value the controls do not hold (a server's answer, a read-status flag) must not
    // fill them again over the user's edits.
    virtual bool ShowsRecord(const TRecord& shown, const TRecord& record) const { return shown == record; }
    // A record set by code (a read, a restored file) has just been put into the controls.
    virtual void RecordShownInControls() {}

    // Fills the controls when the record changed under them; a record the probe holds (one that
    // equals its baseline) leaves them clean.
    void SyncControls() {
        if (!ControlsBuilt())
            return;
        if (m_bShown && ShowsRecord(m_shown, this->Record()))
            return;
        ShowInControls();
        if (!this->RecordDiffers())
            for (CCheckDirtyBase* pControl : this->Controls())
                pControl->SaveBaseline();
        RecordShownInControls();
    }

private:
    TRecord m_shown; // the record the controls were last filled from
    bool m_bShown = false;
};
