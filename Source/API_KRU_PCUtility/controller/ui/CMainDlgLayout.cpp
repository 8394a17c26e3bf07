/*
 * Builds every control of CMainDlg on the dialog it is given, writing straight into its member
 * pointers as a friend: help menu, Communication group, Probe group, property sheet with its page
 * set, command buttons and status row. These are stacked top to bottom in one vertical layout
 * installed on the dialog, which takes ownership of every widget. Each control gets an object name
 * from its dialog item number. Build must run before anything uses those members, since each
 * starts as null.
 */
#include "controller/ui/CMainDlgLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller/ui/CMainDlg.h"
#include "controller/ui/CPageSet.h"
#include "controller/ui/CPortComboBox.h"
#include "framework/CPropertySheetBase.h"

namespace {
// Object names are "idc" plus the item number, e.g. IDC_SERIAL 1021 gives "idc1021".
template <typename T> T* Named(T* pWidget, int nId) {
    pWidget->setObjectName(QStringLiteral("idc%1").arg(nId));
    return pWidget;
}

// Read-only and focused only by a click, so Tab skips the field while its text stays selectable.
QLineEdit* InfoField(int nId) {
    auto* pField = Named(new QLineEdit, nId);
    pField->setReadOnly(true);
    pField->setFocusPolicy(Qt::ClickFocus);
    return pField;
}
} // namespace

// The stored baud index points into this list, so reordering it changes what a saved setting
// selects.
const QStringList CMainDlgLayout::kBaudItems = {"1200", "2400", "9600", "19200", "38400", "Auto"};

void CMainDlgLayout::Build(CMainDlg& dlg) {
    dlg.m_pMenuBar = new QMenuBar(&dlg);
    QMenu* pHelpMenu = dlg.m_pMenuBar->addMenu(QStringLiteral("&Help"));
    pHelpMenu->addAction(QStringLiteral("&Help Topics"), QKeySequence::HelpContents, &dlg,
                         &CMainDlg::ShowHelp);
    pHelpMenu->addSeparator();
    QAction* pAbout = pHelpMenu->addAction(QStringLiteral("&About Vendrix..."), &dlg, &CMainDlg::ShowAbout);
    pAbout->setObjectName(QStringLiteral("actionAbout"));
    // Linux has no system menu; the window's context menu carries About as well.
    dlg.addAction(pAbout);
    dlg.setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* pComm = new QGroupBox(QStringLiteral("Communication"));
    auto* pCommLayout = new QGridLayout(pComm);
    dlg.m_pPort = Named(new CPortComboBox, CMainDlg::IDC_PORT);
    dlg.m_pBaud = Named(new QComboBox, CMainDlg::IDC_BAUD);
    dlg.m_pBaud->addItems(CMainDlgLayout::kBaudItems);
    dlg.m_pId = Named(new QComboBox, CMainDlg::IDC_ID);
    dlg.m_pId->setEditable(true);
    dlg.m_pId->setInsertPolicy(QComboBox::NoInsert);
    dlg.m_pId->setMinimumContentsLength(16);
    dlg.m_pConnect = Named(new QPushButton(QStringLiteral("&Connect")), CMainDlg::IDC_CONNECT);
    auto* pPortLabel = new QLabel(QStringLiteral("&Port:"));
    pPortLabel->setBuddy(dlg.m_pPort);
    auto* pBaudLabel = new QLabel(QStringLiteral("&Baud Rate:"));
    pBaudLabel->setBuddy(dlg.m_pBaud);
    auto* pIdLabel = new QLabel(QStringLiteral("&ID:"));
    pIdLabel->setBuddy(dlg.m_pId);
    pCommLayout->addWidget(pPortLabel, 0, 0);
    // Column stretch 2 for the port and 1 for the ID shares extra width between them two to one.
    pCommLayout->addWidget(dlg.m_pPort, 0, 1);
    pCommLayout->addWidget(pBaudLabel, 0, 2);
    pCommLayout->addWidget(dlg.m_pBaud, 0, 3);
    pCommLayout->addWidget(pIdLabel, 0, 4);
    pCommLayout->addWidget(dlg.m_pId, 0, 5);
    pCommLayout->addWidget(dlg.m_pConnect, 0, 6);
    pCommLayout->setColumnStretch(1, 2);
    pCommLayout->setColumnStretch(5, 1);

    auto* pProbe = new QGroupBox(QStringLiteral("Probe"));
    auto* pProbeLayout = new QGridLayout(pProbe);
    dlg.m_pType = InfoField(CMainDlg::IDC_TYPE);
    dlg.m_pSerial = InfoField(CMainDlg::IDC_SERIAL);
    // The address is an ordinary line edit, not an info field, and starts disabled until something
    // enables it.
    dlg.m_pAddress = Named(new QLineEdit, CMainDlg::IDC_ADDRESS);
    dlg.m_pAddress->setEnabled(false);
    dlg.m_pVersion = Named(new QLabel, CMainDlg::IDC_VERSION);
    dlg.m_pVersion->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    dlg.m_pVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for two firmware groups, the usual most.
    dlg.m_pVersion->setMinimumHeight(2 * dlg.m_pVersion->fontMetrics().lineSpacing() +
                                     2 * dlg.m_pVersion->frameWidth() + 4);
    dlg.m_pVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dlg.m_pAddressLabel = Named(new QLabel(QStringLiteral("Address:")), CMainDlg::IDC_ADDRESS_LABEL);
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Type:")), 0, 0);
    pProbeLayout->addWidget(dlg.m_pType, 0, 1, 1, 3);
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Serial Number:")), 1, 0);
    pProbeLayout->addWidget(dlg.m_pSerial, 1, 1);
    pProbeLayout->addWidget(dlg.m_pAddressLabel, 1, 2);
    pProbeLayout->addWidget(dlg.m_pAddress, 1, 3);
    // The label sits at the top, level with the first line of a version text that may span two
    // lines.
    pProbeLayout->addWidget(new QLabel(QStringLiteral("Version:")), 2, 0, Qt::AlignTop);
    pProbeLayout->addWidget(dlg.m_pVersion, 2, 1);
    pProbeLayout->setColumnStretch(1, 2);
    pProbeLayout->setColumnStretch(3, 1);

    dlg.m_pSheet = Named(new CPropertySheetBase, CMainDlg::IDC_SHEET);
    dlg.m_pSheet->SetOwner(&dlg);
    dlg.m_pSheet->setMinimumSize(620, 260);
    // The page set is owned by the dialog's unique_ptr, while the sheet widget is owned through
    // the dialog's layout.
    dlg.m_pPages = std::make_unique<CPageSet>(dlg.m_pSheet, &dlg);

    auto* pButtons = new QHBoxLayout;
    dlg.m_pAutoDetect =
        Named(new QPushButton(QStringLiteral("Auto-detect Sensors")), CMainDlg::IDC_AUTODETECT);
    dlg.m_pBackup = Named(new QPushButton(QStringLiteral("Backup Configuration")), CMainDlg::IDC_BACKUP);
    dlg.m_pRestore = Named(new QPushButton(QStringLiteral("Restore Configuration")), CMainDlg::IDC_RESTORE);
    dlg.m_pRead = Named(new QPushButton(QStringLiteral("Read From Probe")), CMainDlg::IDC_READ);
    dlg.m_pWrite = Named(new QPushButton(QStringLiteral("Write To Probe")), CMainDlg::IDC_WRITE);
    dlg.m_pHelp = Named(new QPushButton(QStringLiteral("Help")), CMainDlg::IDC_HELP);
    dlg.m_pExit = Named(new QPushButton(QStringLiteral("Exit")), CMainDlg::IDC_EXIT);
    for (QPushButton* pButton :
         {dlg.m_pAutoDetect, dlg.m_pBackup, dlg.m_pRestore, dlg.m_pRead, dlg.m_pWrite}) {
        // The existing Write To Probe rule in RefreshWriteButton decides when it comes back.
        pButton->setEnabled(false); // they need a connected probe
        pButtons->addWidget(pButton);
    }
    pButtons->addStretch(1);
    pButtons->addWidget(dlg.m_pHelp);
    pButtons->addWidget(dlg.m_pExit);
    // With autoDefault off, Enter in a field does not press the focused button.
    for (QPushButton* pButton : {dlg.m_pConnect, dlg.m_pAutoDetect, dlg.m_pBackup, dlg.m_pRestore,
                                 dlg.m_pRead, dlg.m_pWrite, dlg.m_pHelp, dlg.m_pExit})
        pButton->setAutoDefault(false);

    auto* pStatusRow = new QHBoxLayout;
    dlg.m_pStatus = Named(new QLabel, CMainDlg::IDC_STATUS);
    dlg.m_pProgress = Named(new QLabel, CMainDlg::IDC_PROGRESS);
    dlg.m_pStatus2 = Named(new QLabel, CMainDlg::IDC_STATUS2);
    for (QLabel* pLabel : {dlg.m_pStatus, dlg.m_pProgress, dlg.m_pStatus2}) {
        pLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        pLabel->setMinimumWidth(120);
    }
    // Stretch 1:3:1 gives the progress label three fifths of any extra width: 500 extra pixels
    // split as 100, 300 and 100.
    pStatusRow->addWidget(dlg.m_pStatus, 1);
    pStatusRow->addWidget(dlg.m_pProgress, 3);
    pStatusRow->addWidget(dlg.m_pStatus2, 1);

    // Installing the layout on the dialog reparents every widget created above without a parent.
    auto* pMain = new QVBoxLayout(&dlg);
    // setMenuBar keeps the menu bar across the top, outside the layout's margins.
    pMain->setMenuBar(dlg.m_pMenuBar);
    pMain->addWidget(pComm);
    pMain->addWidget(pProbe);
    pMain->addWidget(dlg.m_pSheet, 1);
    pMain->addLayout(pButtons);
    pMain->addLayout(pStatusRow);
}
