#pragma once

// The main window's controls and their layout: communication settings, probe information, the
// settings sheet, the command buttons and the status line. Each control keeps its dialog item
// number as its object name ("idc1008"), so that tests and help can find it.

#include <QStringList>

class CMainDlg;

class CMainDlgLayout {
public:
    // The baud box's items; "115200" and "Inherited" are added when they are used.
    static const QStringList kBaudItems;

    // Creates the controls of the window, sets the window's control pointers and lays them out.
    static void Build(CMainDlg& dlg);
};
