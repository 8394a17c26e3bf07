/*
 * Shows a probe's automatic backups as a tree with one top-level row per entry, in the order the
 * entries are given, and one child row per change when a write changed more than one value. Only a
 * readable top-level row can be chosen, and the Revert button follows the selection. The backup
 * picked by CBackupHistory::DefaultChoice is preselected when the dialog is built. exec() then
 * gets its answer from a test's answerer, from the preselection when there is no display, or from
 * the person at the modal dialog.
 */
#include "window/CRevertDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/CMessageBox.h"

namespace {
// A function-local static, so the answerer set through SetAnswerer is shared by every dialog and
// stays set after any one dialog is gone; it is empty until a test sets it.
std::function<void(CRevertDialog&)>& Answerer() {
    static std::function<void(CRevertDialog&)> answerer;
    return answerer;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The checks run in order, so an unreadable backup shows its error even when its changes are
// unknown. Example: one change shows that change's own text; three changes show "3 values" and are
// listed as child rows.
QString ChangesText(const BACKUPENTRYSTRUCT& entry) {
    if (!entry.bReadable)
        return QStringLiteral("Cannot be read: ") + Q(entry.strError);
    if (!entry.bChangesKnown)
        return QStringLiteral("Unknown");
    if (entry.changes.empty())
        return QStringLiteral("Nothing");
    if (entry.changes.size() == 1)
        return Q(CBackupHistory::ChangeText(entry.changes.front()));
    return QStringLiteral("%1 values").arg(entry.changes.size());
}
} // namespace

// m_offered is computed from m_entries in the initializer list, which works only because m_entries
// is declared before m_offered in the class; swapping those members would hand DefaultChoice a
// vector that is not yet filled.
CRevertDialog::CRevertDialog(const QString& strSerial, std::vector<BACKUPENTRYSTRUCT> entries,
                             QWidget* parent)
    : QDialog(parent), m_entries(std::move(entries)), m_offered(CBackupHistory::DefaultChoice(m_entries)) {
    setWindowTitle(QStringLiteral("Revert to Last Backup"));
    auto* pLayout = new QVBoxLayout(this);
    m_pMessage = new QLabel(
        QStringLiteral("The automatic backups of probe %1, newest first. Each holds the probe's "
                       "configuration before a write; the list says what that write changed. Choose the "
                       "one to go back to: its values are loaded into the pages after a preview, and "
                       "reach the probe with Write To Probe.")
            .arg(strSerial),
        this);
    m_pMessage->setWordWrap(true);
    pLayout->addWidget(m_pMessage);

    m_pList = new QTreeWidget(this);
    m_pList->setHeaderLabels(
        {QStringLiteral("Backup"), QStringLiteral("Changed after it"), QStringLiteral("Note")});
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Rows are added in entry order, so a top-level row's index is its entry's index; Chosen() and
    // Choose() both rely on this.
    for (const BACKUPENTRYSTRUCT& entry : m_entries) {
        auto* pItem = new QTreeWidgetItem(m_pList);
        pItem->setText(COLUMN_DATE, Q(entry.strWhen));
        pItem->setToolTip(COLUMN_DATE, Q(entry.strPath));
        pItem->setText(COLUMN_CHANGES, ChangesText(entry));
        if (!entry.strRevertOf.empty())
            pItem->setText(COLUMN_NOTE, Q(CBackupHistory::RevertText(entry.strRevertOf)));
        // An unreadable backup cannot be selected, and Chosen() also rejects it by bReadable.
        if (!entry.bReadable)
            pItem->setFlags(pItem->flags() & ~Qt::ItemIsSelectable);
        // Every change, one line each, under its backup.
        if (entry.changes.size() > 1)
            for (const CONFIGDIFFSTRUCT& diff : entry.changes) {
                // Child rows are detail only: they cannot be selected, and Chosen() refuses any
                // item that has a parent.
                auto* pChild = new QTreeWidgetItem(pItem);
                pChild->setText(COLUMN_CHANGES, Q(diff.strPage + ", " + CBackupHistory::ChangeText(diff)));
                pChild->setFlags(pChild->flags() & ~Qt::ItemIsSelectable);
            }
    }
    pLayout->addWidget(m_pList, 1);

    auto* pButtons = new QDialogButtonBox(this);
    m_pRevert = pButtons->addButton(QStringLiteral("Revert"), QDialogButtonBox::AcceptRole);
    pButtons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_pRevert->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CRevertDialog::UpdateButton);
    pLayout->addWidget(pButtons);
    // The preselection comes after the selection signal is connected. The explicit UpdateButton()
    // still covers the case where nothing is offered, so Revert starts disabled.
    if (m_offered)
        Choose(*m_offered);
    UpdateButton();
    resize(720, 380);
}

// Yields an index only for a current item that is selected, top-level, within m_entries and
// readable. Example: a current child row, or a current row that was deselected, gives nullopt.
std::optional<std::size_t> CRevertDialog::Chosen() const {
    const QTreeWidgetItem* pItem = m_pList->currentItem();
    if (!pItem || !pItem->isSelected() || pItem->parent())
        return std::nullopt;
    // indexOfTopLevelItem takes a non-const pointer, hence the cast; the item is not changed.
    const int nIndex = m_pList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(pItem));
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_entries.size() ||
        !m_entries[static_cast<std::size_t>(nIndex)].bReadable)
        return std::nullopt;
    return static_cast<std::size_t>(nIndex);
}

void CRevertDialog::Choose(std::size_t nEntry) {
    // An out-of-range index gives a null item, and nothing is selected.
    if (QTreeWidgetItem* pItem = m_pList->topLevelItem(static_cast<int>(nEntry))) {
        m_pList->setCurrentItem(pItem);
        pItem->setSelected(true);
    }
}

void CRevertDialog::UpdateButton() {
    m_pRevert->setEnabled(Chosen().has_value());
}

// Example: two entries with entry 0 offered give "* " plus its summary, then two spaces plus the
// second summary.
QStringList CRevertDialog::Lines() const {
    QStringList lines;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        lines << (m_offered && *m_offered == i ? QStringLiteral("* ") : QStringLiteral("  ")) +
                     Q(CBackupHistory::Summary(m_entries[i]));
    return lines;
}

int CRevertDialog::exec() {
    if (Answerer()) {
        // The result is reset first, so an answerer that never accepts, or accepts with nothing
        // chosen, gives Rejected.
        setResult(Rejected);
        Answerer()(*this);
        return result() == Accepted && Chosen() ? Accepted : Rejected;
    }
    // With no display, the preselected offered backup is taken if it is readable and selected;
    // otherwise the dialog rejects.
    if (CMessageBox::IsHeadless()) {
        if (Chosen())
            accept();
        else
            reject();
        return result();
    }
    const int nResult = QDialog::exec();
    return nResult == Accepted && Chosen() ? Accepted : Rejected;
}

void CRevertDialog::SetAnswerer(std::function<void(CRevertDialog&)> answerer) {
    Answerer() = std::move(answerer);
}
