#pragma once

// Tracked date and time picker: the displayed date and time is the value.

#include <QDateTimeEdit>

#include "framework/CCheckDirtyBase.h"

class CDateTimeCD : public QDateTimeEdit, public CCheckDirtyBase {
    Q_OBJECT
public:
    explicit CDateTimeCD(QWidget* parent = nullptr);

    // Shows the value; with bTakeBaseline it becomes the baseline.
    void SetDateTime(const QDateTime& value, bool bTakeBaseline);
};
