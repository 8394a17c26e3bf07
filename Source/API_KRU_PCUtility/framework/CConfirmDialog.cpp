/*
 * Builds a modal confirmation listing pages or items, with a caption and message chosen by mode, a
 * Show Page button, and OK and Cancel. Each list row stands for the CConfirmInfo at the same
 * index, and on OK the row's check state is written back through that entry's pbInclude. Check
 * boxes appear only in the write-probe, read-probe and read-file modes, and are added on first
 * show, or before OK on a headless run. exec logs the message and the result to the owner;
 * headless, it picks OK if enabled, otherwise Cancel, without showing. Show Page makes the
 * selected entry's page active, and APN modes ask the owner first.
 */
#include "framework/CConfirmDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "framework/CPageOwner.h"
#include "framework/CPropertyPageBase.h"
#include "framework/CPropertySheetBase.h"
#include "shell/CMessageBox.h"

namespace {
// These three modes let the owner allow or refuse Show Page and hear about the page shown.
bool IsApnMode(int nMode) {
    return nMode == CConfirmDialog::MODE_APN_TOO_LONG || nMode == CConfirmDialog::MODE_APN_FROM_MODEM ||
           nMode == CConfirmDialog::MODE_APN_ENTERED;
}
} // namespace

QString CConfirmDialog::CaptionFor(int nMode) {
    // Only MODE_APN_TOO_LONG reads "Warning"; an unknown mode keeps an empty suffix and gives
    // plain "Confirm".
    const char* pszWord = nMode == MODE_APN_TOO_LONG ? "Warning" : "Confirm";
    const char* pszSuffix = "";
    switch (nMode) {
    case MODE_WRITE_PROBE:
        pszSuffix = " - Writing to probe";
        break;
    case MODE_READ_PROBE:
        pszSuffix = " - Reading from probe";
        break;
    case MODE_READ_FILE:
        pszSuffix = " - Reading from file";
        break;
    case MODE_LOSE_CHANGES:
    case MODE_CLOSING_UTILITY:
        pszSuffix = " - Closing Utility";
        break;
    case MODE_WINDOWS_CLOSING:
        pszSuffix = " - Windows closing";
        break;
    case MODE_DISCONNECTING:
        pszSuffix = " - Disconnecting";
        break;
    case MODE_AUTO_DETECT:
        pszSuffix = " - auto detect";
        break;
    case MODE_APN_TOO_LONG:
    case MODE_APN_FROM_MODEM:
    case MODE_APN_ENTERED:
        pszSuffix = " - APN Session";
        break;
    case MODE_SENSOR_TEST:
        pszSuffix = " - Sensor Test";
        break;
    default:
        break;
    }
    return QString::fromLatin1(pszWord) + QString::fromLatin1(pszSuffix);
}

QString CConfirmDialog::MessageFor(int nMode) {
    switch (nMode) {
    case MODE_WRITE_PROBE:
        return QStringLiteral("Are you sure you want to write the following items to the probe?");
    case MODE_READ_PROBE:
        return QStringLiteral(
            "Are you sure you want to overwrite the following items from the probe settings?");
    case MODE_READ_FILE:
        return QStringLiteral(
            "Are you sure you want to overwrite the following items from the configuration file?");
    case MODE_LOSE_CHANGES:
    case MODE_WINDOWS_CLOSING:
    case MODE_DISCONNECTING:
    case MODE_CLOSING_UTILITY:
    case MODE_AUTO_DETECT:
        return QStringLiteral(
            "You will lose changes on the following pages. Are you sure you want to continue?");
    case MODE_APN_TOO_LONG:
        return QStringLiteral(
            "Unable to update APN in the Command Strings to match the modem. Please contact "
            "Torvak technical support for further assistance.");
    case MODE_APN_FROM_MODEM:
        return QStringLiteral(
            "The APN in the Command Strings have been updated to match the APN in the modem. "
            "Click OK to write the updated Command Strings to the probe.");
    case MODE_APN_ENTERED:
        return QStringLiteral(
            "The APN in the Command Strings have been updated. Click OK to write the updated "
            "Command Strings to the probe.");
    case MODE_SENSOR_TEST:
        return QStringLiteral("There are unwritten configuration values. Are you sure you want to continue?");
    default:
        // An unknown mode leaves the message label empty.
        return {};
    }
}

bool CConfirmDialog::HasCheckBoxes(int nMode) {
    return nMode == MODE_WRITE_PROBE || nMode == MODE_READ_PROBE || nMode == MODE_READ_FILE;
}

CConfirmDialog::CConfirmDialog(std::vector<CConfirmInfo> infos, int nMode, CPageOwner* pOwner,
                               QWidget* parent)
    : QDialog(parent), m_infos(std::move(infos)), m_nMode(nMode), m_pOwner(pOwner) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(CaptionFor(nMode));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pMessage = new QLabel(MessageFor(nMode));
    m_pMessage->setObjectName(QStringLiteral("message"));
    m_pMessage->setWordWrap(true);

    m_pTree = new QTreeWidget;
    m_pTree->setObjectName(QStringLiteral("items"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(false);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added in vector order, so a row's index is its entry's index in m_infos.
    for (const CConfirmInfo& info : m_infos)
        m_pTree->addTopLevelItem(new QTreeWidgetItem(QStringList{info.strName}));

    m_pShowPage = new QPushButton(QStringLiteral("Show Page"));
    m_pShowPage->setObjectName(QStringLiteral("showPage"));
    // With autoDefault off, Show Page never turns into the Enter button when it has focus.
    m_pShowPage->setAutoDefault(false);
    // Stays disabled until UpdateButtons finds a current row whose page can be shown.
    m_pShowPage->setEnabled(false);

    auto* pButtons = new QDialogButtonBox;
    m_pOk = pButtons->addButton(QDialogButtonBox::Ok);
    m_pCancel = pButtons->addButton(QDialogButtonBox::Cancel);
    // MODE_APN_TOO_LONG can only be cancelled, and with OK disabled it is not made the default
    // button either.
    m_pOk->setEnabled(nMode != MODE_APN_TOO_LONG);
    m_pOk->setDefault(m_pOk->isEnabled());

    auto* pRow = new QHBoxLayout;
    pRow->addWidget(m_pShowPage);
    pRow->addStretch(1);
    pRow->addWidget(pButtons);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pMessage);
    pLayout->addWidget(m_pTree, 1);
    pLayout->addLayout(pRow);

    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(m_pShowPage, &QPushButton::clicked, this, &CConfirmDialog::OnShowPage);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CConfirmDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CConfirmDialog::reject);
}

void CConfirmDialog::LogText(const QString& text) {
    if (m_pOwner)
        m_pOwner->LogDiagnostic(text);
}

int CConfirmDialog::exec() {
    LogText(m_pMessage->text());
    int nResult = Rejected;
    if (CMessageBox::IsHeadless()) {
        // Headless, the items get their check boxes here, so accept reads them as set.
        OnFirstShow();
        if (m_pOk->isEnabled())
            accept();
        else
            reject();
        nResult = result();
        // Writes one line such as "Confirm - Writing to probe: Are you sure you want to write the
        // following items to the probe? [OK]".
        std::fprintf(stderr, "%s: %s %s\n", qUtf8Printable(windowTitle()), qUtf8Printable(m_pMessage->text()),
                     nResult == Accepted ? "[OK]" : "[Cancel]");
        std::fflush(stderr);
    } else {
        nResult = QDialog::exec();
    }
    LogText(nResult == Accepted ? QStringLiteral("[OK]") : QStringLiteral("[Cancel]"));
    return nResult;
}

void CConfirmDialog::showEvent(QShowEvent* pEvent) {
    QDialog::showEvent(pEvent);
    // The items get their final look once the window is visible.
    if (!m_bFirstShowDone)
        QTimer::singleShot(0, this, [this] { OnFirstShow(); });
}

void CConfirmDialog::OnFirstShow() {
    // Both the first show and accept call this, and the guard keeps a second call from checking
    // every item again.
    if (m_bFirstShowDone)
        return;
    m_bFirstShowDone = true;
    const bool bCheckBoxes = HasCheckBoxes(m_nMode);
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pItem = m_pTree->topLevelItem(i);
        if (bCheckBoxes) {
            pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
            // Every checkable item starts checked.
            pItem->setCheckState(0, Qt::Checked);
        } else {
            pItem->setFlags(pItem->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    // Making the first row current already fires currentItemChanged; an empty list leaves no
    // current row, and Show Page stays disabled.
    if (QTreeWidgetItem* pFirst = m_pTree->topLevelItem(0)) {
        m_pTree->setCurrentItem(pFirst);
        pFirst->setSelected(true);
    }
    m_pTree->setFocus();
    UpdateButtons();
}

const CConfirmInfo* CConfirmDialog::SelectedInfo() const {
    // The item's position, not its name, identifies its entry, so that two entries with the same
    // name still show their own pages.
    const int nIndex = m_pTree->indexOfTopLevelItem(m_pTree->currentItem());
    // No current row gives index -1, which returns null.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_infos.size())
        return nullptr;
    return &m_infos[static_cast<std::size_t>(nIndex)];
}

void CConfirmDialog::UpdateButtons() {
    const CConfirmInfo* pInfo = SelectedInfo();
    bool bEnable = false;
    if (pInfo && pInfo->pPage) {
        CPropertySheetBase* pSheet = pInfo->pPage->Sheet();
        // Enabled only when the entry has a page, that page has a sheet, and it is not already the
        // active page.
        bEnable = pSheet && pSheet->GetActivePage() != pInfo->pPage;
    }
    m_pShowPage->setEnabled(bEnable);
}

void CConfirmDialog::OnShowPage() {
    // The owner can refuse; focus then goes back to the list and the page stays unchanged.
    if (IsApnMode(m_nMode) && m_pOwner && !m_pOwner->OnApnShowPage()) {
        m_pTree->setFocus();
        return;
    }
    if (const CConfirmInfo* pInfo = SelectedInfo(); pInfo && pInfo->pPage) {
        if (CPropertySheetBase* pSheet = pInfo->pPage->Sheet())
            pSheet->SetActivePage(pInfo->pPage);
        if (IsApnMode(m_nMode) && m_pOwner)
            m_pOwner->OnApnPageShown(pInfo->pPage);
    }
    // The page just shown is now active, so this disables Show Page.
    UpdateButtons();
    m_pTree->setFocus();
}

void CConfirmDialog::accept() {
    // OK before the items got their look (a headless run) counts every checkable item as checked.
    OnFirstShow();
    // The loop stops at the shorter of the row count and the entry count.
    for (int i = 0; i < m_pTree->topLevelItemCount() && static_cast<std::size_t>(i) < m_infos.size(); ++i) {
        const QTreeWidgetItem* pItem = m_pTree->topLevelItem(i);
        // An item without a check box cannot be left out: it stays included.
        const QVariant state = pItem->data(0, Qt::CheckStateRole);
        // Unchecked gives false; Checked or PartiallyChecked gives true; a row with no check data
        // gives true.
        const bool bInclude = !state.isValid() || pItem->checkState(0) != Qt::Unchecked;
        // Entries whose pbInclude is null are skipped.
        if (bool* pbInclude = m_infos[static_cast<std::size_t>(i)].pbInclude)
            *pbInclude = bInclude;
    }
    QDialog::accept();
}
