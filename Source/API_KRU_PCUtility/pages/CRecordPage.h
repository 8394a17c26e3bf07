#pragma once

// A record page whose record is one value of TRecord. The page holds the record it shows (and a
// write sends) and the baseline the record was loaded with, and is dirty while the two hold
// different settings. A page states only how it shows its record and, where its record carries more
// than settings, which part the user sets.
//
// Not a QObject of its own (moc cannot handle a template): the base carries Q_OBJECT and the
// dirtyChanged signal, and each page may declare Q_OBJECT again.

#include <optional>

#include "pages/CRecordPageBase.h"

template <typename TRecord> class CRecordPage : public CRecordPageBase {
public:
    using RECORD = TRecord;

    // Values read from the probe: record and baseline at once.
    void LoadRecord(const TRecord& record) {
        m_record = record;
        m_baseline = record;
        RecordChanged();
    }
    // An edit: the record changes, the baseline stays.
    void SetRecord(const TRecord& record) {
        m_record = record;
        RecordChanged();
    }
    const TRecord& Record() const { return m_record; }
    // What the probe held when the record was last loaded or written.
    const TRecord& Baseline() const { return m_baseline; }

    bool RecordDiffers() const final { return !SameSettings(m_record, m_baseline); }

protected:
    using CRecordPageBase::CRecordPageBase;

    // A value of a configuration file, taken into the record as an edit; nothing while the page is
    // disabled or the file has no such value.
    template <typename TValue, typename TTake>
    void TakeFileValue(const std::optional<TValue>& value, TTake take) {
        if (!value || !this->IsPageEnabled())
            return;
        TRecord record = m_record;
        take(record, *value);
        SetRecord(record);
    }

    // Whether two records hold the same settings: the whole record unless a page narrows it. Readings
    // and read-status flags that come with a record are not settings: a fresh reading does not give
    // the user anything to write.
    virtual bool SameSettings(const TRecord& a, const TRecord& b) const { return a == b; }

    void TakeBaseline() final { m_baseline = m_record; }

    // Changes the record and its baseline alike: values the probe holds whatever the page showed
    // before (rows arriving one by one from a read, an output the probe took). The caller rechecks.
    template <typename TChange> void ChangeRecordAndBaseline(TChange change) {
        change(m_record);
        change(m_baseline);
    }

private:
    TRecord m_record;
    TRecord m_baseline;
};
