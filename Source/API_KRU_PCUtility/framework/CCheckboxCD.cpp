/*
 * Tracks a check box by its check state. CheckDirty compares State with the state that
 * SaveBaseline stored, and SaveBaseline then lets the base class retake its text baseline and
 * refresh the label.
 */
#include "framework/CCheckboxCD.h"

CCheckboxCD::CCheckboxCD(QWidget* parent) : CCheckboxCD(QString(), parent) {}

CCheckboxCD::CCheckboxCD(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), CCheckDirtyBase(this) {
    connect(this, &QCheckBox::stateChanged, this, [this] { NotifyChanged(); });
}

Qt::CheckState CCheckboxCD::State() const {
    auto* pBox = qobject_cast<const QCheckBox*>(m_pControl);
    // If SetControl pointed m_pControl at another QCheckBox, that box's state is read; otherwise
    // this box's state is used.
    return pBox ? pBox->checkState() : checkState();
}

bool CCheckboxCD::CheckDirty(bool bValidate, int& nErrorCode) {
    static_cast<void>(bValidate);
    nErrorCode = 0;
    m_bDirty = State() != m_savedState;
    UpdateLabel();
    return m_bDirty;
}

void CCheckboxCD::SaveBaseline() {
    m_savedState = State();
    CCheckDirtyBase::SaveBaseline();
}
