#pragma once

// A settings page that holds a record read from the probe: the record the page shows (and a write
// sends) and a baseline copy taken when the record was last loaded or written. The page is dirty
// while its record differs from the baseline or one of its tracked controls changed; marking it
// clean makes the record its own baseline, because the probe now holds what the page holds.
//
// The page shows its record read-only: either as a two-column list of named values (ShowFields)
// or in a table of its own. A value that differs from its baseline is marked like a changed
// control: " *" after its name, drawn in red.
//
// A page that holds one record value derives from CRecordPage<TRecord>, which keeps the record and
// its baseline and compares them.

#include <QString>
#include <vector>

#include "framework/CPropertyPageBase.h"
#include "model/RecordCompare.h"

class QLabel;
class QTableWidget;
class QVBoxLayout;

class CRecordPageBase : public CPropertyPageBase {
    Q_OBJECT
public:
    // One named value of the record.
    struct FIELDSTRUCT {
        QString strName;
        QString strValue;
        bool bChanged = false; // differs from the baseline
    };

    CRecordPageBase(QString caption, int nTemplateId, QString hint, QWidget* parent = nullptr);

    bool CheckDirty(bool bValidate, int& nErrorCode) override;
    void UpdateControls(bool bTakeBaseline) override;
    void SetDirty(bool bDirty) override;

    // True while the record differs from its baseline.
    virtual bool RecordDiffers() const = 0;

    // Float fields compare equal when both are absent (NaN).
    static bool SameFloat(float fA, float fB) { return FloatsMatch(fA, fB); }
    static QString Volts(float fValue); // "%.1f Volts", or "Unavail" when absent
    static QString YesNo(bool bValue);
    // A read-only table with rows one text line high.
    static void SetUpTable(QTableWidget* pTable);

signals:
    // The page's dirty flag changed (the window refreshes its command buttons).
    void dirtyChanged(bool bDirty);

protected:
    // The record becomes its baseline.
    virtual void TakeBaseline() = 0;
    // Shows the record (and which values differ from the baseline).
    virtual void ShowRecord() = 0;

    // Rechecks after the record was changed by code, so that the tab marker and the view follow.
    void RecordChanged();

    // The default view: a list of named values under the page's hint.
    void ShowFields(const std::vector<FIELDSTRUCT>& fields);
    // Pages with a table of their own put it here instead of the list of values.
    QVBoxLayout* ContentLayout() const { return m_pLayout; }
    QLabel* HintLabel() const { return m_pHint; }
    QTableWidget* FieldTable();

private:
    QVBoxLayout* m_pLayout = nullptr;
    QLabel* m_pHint = nullptr;
    QTableWidget* m_pFields = nullptr;
};
