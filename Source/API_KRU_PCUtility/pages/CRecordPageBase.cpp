/*
 * Builds the shared frame of a record page and keeps its dirty flag in step with its record. The
 * constructor lays out the hint label, FieldTable creates the two-column value table on first use,
 * and ShowFields fills it. CheckDirty asks each tracked control and then RecordDiffers, and hands
 * the result to SetDirty. SetDirty takes the baseline when marking clean, redraws through
 * ShowRecord and emits dirtyChanged only on a real change. RecordChanged and UpdateControls(false)
 * both lead back into an unvalidated CheckDirty, so an edit made by code refreshes the tab marker
 * and the view.
 */
#include "pages/CRecordPageBase.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "framework/CCheckDirtyBase.h"
#include "framework/CPrintfText.h"

CRecordPageBase::CRecordPageBase(QString caption, int nTemplateId, QString hint, QWidget* parent)
    : CPropertyPageBase(std::move(caption), nTemplateId, parent) {
    // The layout is parented to the page, so the hint and any table added later stack under it in
    // order.
    m_pLayout = new QVBoxLayout(this);
    m_pHint = new QLabel(hint);
    m_pHint->setObjectName(QStringLiteral("hint"));
    m_pHint->setWordWrap(true);
    // A disabled label is drawn with the disabled palette colours and takes no input.
    m_pHint->setEnabled(false);
    m_pLayout->addWidget(m_pHint);
}

QTableWidget* CRecordPageBase::FieldTable() {
    // Created on the first call only, so pages with a table of their own never get an empty list;
    // stretch factor 1 gives it the room left under the hint.
    if (!m_pFields) {
        m_pFields = new QTableWidget(0, 2, this);
        m_pFields->setObjectName(QStringLiteral("values"));
        m_pFields->setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
        SetUpTable(m_pFields);
        m_pFields->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        m_pFields->horizontalHeader()->setStretchLastSection(true);
        m_pFields->setSelectionMode(QAbstractItemView::NoSelection);
        m_pFields->setFocusPolicy(Qt::NoFocus);
        m_pLayout->addWidget(m_pFields, 1);
    }
    return m_pFields;
}

void CRecordPageBase::SetUpTable(QTableWidget* pTable) {
    pTable->verticalHeader()->setVisible(false);
    // Each row is one line of the table's font plus 6 pixels.
    pTable->verticalHeader()->setDefaultSectionSize(pTable->fontMetrics().height() + 6);
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void CRecordPageBase::ShowFields(const std::vector<FIELDSTRUCT>& fields) {
    QTableWidget* pTable = FieldTable();
    // The row count is reset to the field count and every item is replaced, so rows left from a
    // longer earlier list disappear.
    pTable->setRowCount(static_cast<int>(fields.size()));
    int nRow = 0;
    for (const FIELDSTRUCT& field : fields) {
        auto* pName = new QTableWidgetItem(
            field.bChanged ? field.strName + QLatin1String(CCheckDirtyBase::kMarker) : field.strName);
        auto* pValue = new QTableWidgetItem(field.strValue);
        if (field.bChanged) {
            pName->setForeground(QColor(255, 0, 0));
            pValue->setForeground(QColor(255, 0, 0));
        }
        pTable->setItem(nRow, 0, pName);
        pTable->setItem(nRow, 1, pValue);
        ++nRow;
    }
}

bool CRecordPageBase::CheckDirty(bool bValidate, int& nErrorCode) {
    nErrorCode = 0;
    bool bDirty = false;
    // A disabled page is never dirty: its controls are not asked and nErrorCode stays 0.
    if (IsPageEnabled()) {
        // Every control is checked so that every label shows its state; the first error code counts.
        for (std::size_t i = 0; i < Controls().size(); ++i) {
            int nControlCode = 0;
            if (Controls()[i]->CheckDirty(bValidate, nControlCode))
                bDirty = true;
            // Only the first nonzero code is kept; controls returning 0, 5, 7 give 5.
            if (nErrorCode == 0)
                nErrorCode = nControlCode;
        }
        if (RecordDiffers())
            bDirty = true;
    }
    // SetDirty may take the baseline and redraws, so the flag is read back rather than returning
    // bDirty.
    SetDirty(bDirty);
    return IsPageDirty();
}

void CRecordPageBase::UpdateControls(bool bTakeBaseline) {
    // With bTakeBaseline the record and each control's value become their baselines and the page
    // is marked clean; without it the page only rechecks.
    if (bTakeBaseline) {
        TakeBaseline();
        for (CCheckDirtyBase* pControl : Controls())
            pControl->SaveBaseline();
        SetDirty(false);
        return;
    }
    RecordChanged();
}

void CRecordPageBase::SetDirty(bool bDirty) {
    // Clean means the probe holds what the page holds.
    if (!bDirty && RecordDiffers())
        TakeBaseline();
    // Read before the base call, so dirtyChanged fires only on a transition, while ShowRecord runs
    // every time so the changed-value marks follow.
    const bool bWasDirty = IsPageDirty();
    CPropertyPageBase::SetDirty(bDirty);
    ShowRecord();
    if (bWasDirty != bDirty)
        emit dirtyChanged(bDirty);
}

void CRecordPageBase::RecordChanged() {
    int nErrorCode = 0;
    // Unvalidated; the error code is dropped because only the dirty state matters here.
    CheckDirty(false, nErrorCode);
}

QString CRecordPageBase::Volts(float fValue) {
    // NaN marks an absent reading; 12.34f gives "12.3 Volts".
    if (std::isnan(fValue))
        return QStringLiteral("Unavail");
    return PrintfText("%.1f Volts", static_cast<double>(fValue));
}

QString CRecordPageBase::YesNo(bool bValue) {
    return bValue ? QStringLiteral("Yes") : QStringLiteral("No");
}
