#pragma once

// Tracked check box: its check state, not its caption, is the value.

#include <QCheckBox>

#include "framework/CCheckDirtyBase.h"

class CCheckboxCD : public QCheckBox, public CCheckDirtyBase {
    Q_OBJECT
public:
    explicit CCheckboxCD(QWidget* parent = nullptr);
    explicit CCheckboxCD(const QString& text, QWidget* parent = nullptr);

    bool CheckDirty(bool bValidate, int& nErrorCode) override;
    void SaveBaseline() override;
    Qt::CheckState SavedState() const { return m_savedState; }

private:
    Qt::CheckState State() const;

    Qt::CheckState m_savedState = Qt::Unchecked;
};
