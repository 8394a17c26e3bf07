#pragma once

// The main window's controls and their layout: communication settings, probe information, the
// settings sheet, the command buttons and the status line. Each control keeps its dialog item
// number as its object name ("idc1008"), so that tests and help can find it.

#include <QStringList>

class CMainDlg;
class CPortComboBox;
class CPropertySheetBase;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

// The window's controls, owned by the window through Qt's parent chain.
class QAction;

struct MAINDLGCONTROLSSTRUCT {
    QMenuBar* pMenuBar = nullptr;
    CPortComboBox* pPort = nullptr;
    QComboBox* pBaud = nullptr;
    QComboBox* pId = nullptr;
    QPushButton* pConnect = nullptr;
    QLineEdit* pType = nullptr;
    QLineEdit* pSerial = nullptr;
    QLineEdit* pAddress = nullptr;
    QLabel* pAddressLabel = nullptr;
    QLabel* pVersion = nullptr;
    QPushButton* pAutoDetect = nullptr;
    QPushButton* pBackup = nullptr;
    QPushButton* pRestore = nullptr;
    QAction* pRevert = nullptr; // Configuration > Revert to Last Backup
    QPushButton* pRead = nullptr;
    QPushButton* pWrite = nullptr;
    QPushButton* pHelp = nullptr;
    QPushButton* pExit = nullptr;
    QLabel* pStatus = nullptr;
    QLabel* pProgress = nullptr;
    QLabel* pStatus2 = nullptr;
    CPropertySheetBase* pSheet = nullptr;
};

class CMainDlgLayout {
public:
    // The baud box's items; "115200" and "Inherited" are added when they are used.
    static const QStringList kBaudItems;

    // Creates the controls of the window and lays them out; the window keeps the pointers.
    static MAINDLGCONTROLSSTRUCT Build(CMainDlg& dlg);
};
