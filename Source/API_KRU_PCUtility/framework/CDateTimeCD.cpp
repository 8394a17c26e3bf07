/*
 * Reports every change of the shown date and time to the change tracking, and SetDateTime can also
 * make the new value the baseline.
 */
#include "framework/CDateTimeCD.h"

CDateTimeCD::CDateTimeCD(QWidget* parent) : QDateTimeEdit(parent), CCheckDirtyBase(this) {
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { NotifyChanged(); });
}

void CDateTimeCD::SetDateTime(const QDateTime& value, bool bTakeBaseline) {
    setDateTime(value);
    if (bTakeBaseline)
        SaveBaseline();
}
