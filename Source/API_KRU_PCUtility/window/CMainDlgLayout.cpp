/*
 * Builds every control of the main dialog in one pass and hands back raw pointers to them in
 * MAINDLGCONTROLSSTRUCT. The rows are built top to bottom: menu bar, communication group, probe
 * group, settings sheet, command buttons and status line. They are stacked in a QVBoxLayout
 * installed on the dialog, which reparents each widget to the dialog, so the dialog owns them all.
 * Controls that need a connected probe start disabled and are left for the dialog to enable. Every
 * control named through Named carries its dialog item number in its object name.
 */
#include "window/CMainDlgLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/CPropertySheetBase.h"
#include "window/CMainDlg.h"
#include "window/CPortComboBox.h"

namespace {
// Returns the same pointer, so a control can be created, named and stored in one expression; an id
// of 1008 gives the object name "idc1008".
template <typename T> T* Named(T* pWidget, int nId) {
    pWidget->setObjectName(QStringLiteral("idc%1").arg(nId));
    return pWidget;
}

// A read-only field with click focus stays out of the Tab order, yet the user can still click into
// it to select and copy its text.
QLineEdit* InfoField(int nId) {
    auto* pField = Named(new QLineEdit, nId);
    pField->setReadOnly(true);
    pField->setFocusPolicy(Qt::ClickFocus);
    return pField;
}
} // namespace

// The position in this list is the combo's index, so "Auto" sits at index 5 until other items are
// added.
const QStringList CMainDlgLayout::kBaudItems = {"1200", "2400", "9600", "19200", "38400", "Auto"};

MAINDLGCONTROLSSTRUCT CMainDlgLayout::Build(CMainDlg& dlg) {
    MAINDLGCONTROLSSTRUCT c;
    c.pMenuBar = new QMenuBar(&dlg);
    QMenu* pConfigMenu = c.pMenuBar->addMenu(QStringLiteral("&Configuration"));
    c.pRevert = pConfigMenu->addAction(QStringLiteral("&Revert to Last Backup"));
    c.pRevert->setObjectName(QStringLiteral("actionRevert"));
    c.pRevert->setEnabled(false); // it needs a connected probe
    QMenu* pHelpMenu = c.pMenuBar->addMenu(QStringLiteral("&Help"));
    // Tied to the platform's standard help key sequence as well as the menu entry.
    pHelpMenu->addAction(QStringLiteral("&Help Topics"), QKeySequence::HelpContents, &dlg,
                         &CMainDlg::ShowHelp);
    pHelpMenu->addSeparator();
    QAction* pAbout = pHelpMenu->addAction(QStringLiteral("&About Vendrix..."), &dlg, &CMainDlg::ShowAbout);
    pAbout->setObjectName(QStringLiteral("actionAbout"));
    // Linux has no system menu; the window's context menu carries About as well.
    dlg.addAction(pAbout);
    // With ActionsContextMenu, a right click anywhere in the dialog lists the dialog's own
    // actions, here only About.
    dlg.setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* pComm = new QGroupBox(QStringLiteral("Communication"));
    auto* pCommLayout = new QGridLayout(pComm);
    c.pPort = Named(new CPortComboBox, CMainDlg::IDC_PORT);
    c.pBaud = Named(new QComboBox, CMainDlg::IDC_BAUD);
    c.pBaud->addItems(CMainDlgLayout::kBaudItems);
    c.pId = Named(new QComboBox, CMainDlg::IDC_ID);
    // Editable with NoInsert: the user can type an ID, but pressing Enter does not add it to the
    // drop-down list.
    c.pId->setEditable(true);
    c.pId->setInsertPolicy(QComboBox::NoInsert);
    c.pId->setMinimumContentsLength(16);
    c.pConnect = Named(new QPushButton(QStringLiteral("&Connect")), CMainDlg::IDC_CONNECT);
    auto* pPortLabel = new QLabel(QStringLiteral("&Port:"));
    pPortLabel->setBuddy(c.pPort);
    auto* pBaudLabel = new QLabel(QStringLiteral("&Baud Rate:"));
    pBaudLabel->setBuddy(c.pBaud);
    auto* pIdLabel = new QLabel(QStringLiteral("&ID:"));
    pIdLabel->setBuddy(c.pId);
    pCommLayout->addWidget(pPortLabel, 0, 0);
    pCommLayout->addWidget(c.pPort, 0, 1);
    pCommLayout->addWidget(pBaudLabel, 0, 2);
    pCommLayout->addWidget(c.pBaud, 0, 3);
    pCommLayout->addWidget(pIdLabel, 0, 4);
    pCommLayout->addWidget(c.pId, 0, 5);
    pCommLayout->addWidget(c.pConnect, 0, 6);
    // Only the port and ID columns grow, port twice as fast as ID; labels, baud and Connect keep
    // their natural width.
    pCommLayout->setColumnStretch(1, 2);
    pCommLayout->setColumnStretch(5, 1);

    auto* pProbe = new QGroupBox(QStringLiteral("Probe"));
    auto* pProbeLayout = new QGridLayout(pProbe);
    c.pType = InfoField(CMainDlg::IDC_TYPE);
    c.pSerial = InfoField(CMainDlg::IDC_SERIAL);
    c.pAddress = Named(new QLineEdit, CMainDlg::IDC_ADDRESS);
    // Disabled until the dialog enables it.
    c.pAddress->setEnabled(false);
    c.pVersion = Named(new QLabel, CMainDlg::IDC_VERSION);
    c.pVersion->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    c.pVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for two firmware groups, the usual most.
    c.pVersion->setMinimumHeight(2 * c.pVersion->fontMetrics().lineSpacing() + 2 * c.pVersion->frameWidth() +
                                 4);
    c.pVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    c.pAddressLabel = Named(new QLabel(QStringLiteral("Address:")), CMainDlg::IDC_ADDRESS_LABEL);
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Type:")), 0, 0);
    // Type spans columns 1 to 3, so it lines up with Serial Number and Address together on the row
    // below.
    pProbeLayout->addWidget(c.pType, 0, 1, 1, 3);
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Serial Number:")), 1, 0);
    pProbeLayout->addWidget(c.pSerial, 1, 1);
    pProbeLayout->addWidget(c.pAddressLabel, 1, 2);
    pProbeLayout->addWidget(c.pAddress, 1, 3);
    // Top-aligned so the label sits beside the first line of a version text that runs over several
    // lines.
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Version:")), 2, 0, Qt::AlignTop);
    pProbeLayout->addWidget(c.pVersion, 2, 1);
    pProbeLayout->setColumnStretch(1, 2);
    pProbeLayout->setColumnStretch(3, 1);

    c.pSheet = Named(new CPropertySheetBase, CMainDlg::IDC_SHEET);
    // The sheet is given the dialog as its owner.
    c.pSheet->SetOwner(&dlg);
    c.pSheet->setMinimumSize(620, 260);

    auto* pButtons = new QHBoxLayout;
    c.pAutoDetect = Named(new QPushButton(QStringLiteral("Auto-detect Sensors")), CMainDlg::IDC_AUTODETECT);
    c.pBackup = Named(new QPushButton(QStringLiteral("Backup Configuration")), CMainDlg::IDC_BACKUP);
    c.pRestore = Named(new QPushButton(QStringLiteral("Restore Configuration")), CMainDlg::IDC_RESTORE);
    c.pRead = Named(new QPushButton(QStringLiteral("Read From Probe")), CMainDlg::IDC_READ);
    c.pWrite = Named(new QPushButton(QStringLiteral("Write To Probe")), CMainDlg::IDC_WRITE);
    c.pHelp = Named(new QPushButton(QStringLiteral("Help")), CMainDlg::IDC_HELP);
    c.pExit = Named(new QPushButton(QStringLiteral("Exit")), CMainDlg::IDC_EXIT);
    // Auto-detect, Backup, Restore, Read and Write start disabled; Help and Exit, added after the
    // stretch, stay enabled at the right edge.
    for (QPushButton* pButton : {c.pAutoDetect, c.pBackup, c.pRestore, c.pRead, c.pWrite}) {
        pButton->setEnabled(false); // they need a connected probe
        pButtons->addWidget(pButton);
    }
    pButtons->addStretch(1);
    pButtons->addWidget(c.pHelp);
    pButtons->addWidget(c.pExit);
    // Without this, pressing Enter in a field such as the ID box would trigger a button, for
    // example Connect.
    for (QPushButton* pButton :
         {c.pConnect, c.pAutoDetect, c.pBackup, c.pRestore, c.pRead, c.pWrite, c.pHelp, c.pExit})
        pButton->setAutoDefault(false);

    auto* pStatusRow = new QHBoxLayout;
    c.pStatus = Named(new QLabel, CMainDlg::IDC_STATUS);
    c.pProgress = Named(new QLabel, CMainDlg::IDC_PROGRESS);
    c.pStatus2 = Named(new QLabel, CMainDlg::IDC_STATUS2);
    // The three status fields are sunken panels at least 120 pixels wide.
    for (QLabel* pLabel : {c.pStatus, c.pProgress, c.pStatus2}) {
        pLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        pLabel->setMinimumWidth(120);
    }
    // The last field says what finished and how it went; a long word there must not widen the window.
    c.pStatus2->setSizePolicy(QSizePolicy::Ignored, c.pStatus2->sizePolicy().verticalPolicy());
    // Stretch factors of 1:2:2 give the first field a fifth of the extra width and the other two
    // two fifths each.
    pStatusRow->addWidget(c.pStatus, 1);
    pStatusRow->addWidget(c.pProgress, 2);
    pStatusRow->addWidget(c.pStatus2, 2);

    auto* pMain = new QVBoxLayout(&dlg);
    // setMenuBar puts the menu above all rows, outside the layout's margins.
    pMain->setMenuBar(c.pMenuBar);
    pMain->addWidget(pComm);
    pMain->addWidget(pProbe);
    // Stretch 1 makes the sheet the only row that takes extra height when the window grows.
    pMain->addWidget(c.pSheet, 1);
    pMain->addLayout(pButtons);
    pMain->addLayout(pStatusRow);
    // The pointers stay valid as long as the dialog that owns the widgets.
    return c;
}
