/*
 * An editable port box that reloads its items from CPortList each time its list opens. Refresh
 * keeps the text in the edit field across the reload, so a typed path survives.
 */
#include "window/CPortComboBox.h"

#include <QLineEdit>

#include "window/CPortList.h"

CPortComboBox::CPortComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true); // a typed device path is accepted too
    // Text typed and confirmed is not added to the list; the next refresh would discard it anyway.
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumContentsLength(14);
}

void CPortComboBox::Refresh() {
    // clear() also empties the edit text, so it is saved first and put back after refilling.
    const QString kept = currentText();
    clear();
    for (const CPortList::SPort& port : CPortList::AvailablePorts()) {
        addItem(port.strName);
        if (!port.strDescription.isEmpty())
            setItemData(count() - 1, port.strDescription, Qt::ToolTipRole);
    }
    setEditText(kept);
}

void CPortComboBox::showPopup() {
    Refresh();
    QComboBox::showPopup();
}
