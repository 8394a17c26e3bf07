/*
 * A dialog that previews what loading a configuration file changes in the pages and asks whether
 * to load it. The differences come from a callback that takes the identity flag, and Fill calls it
 * again each time the identity box is toggled. exec can be answered without showing the dialog: by
 * a static answerer that all instances share, or by accepting when message boxes are headless.
 * Lines gives the same differences as text.
 */
#include "window/CRestorePreviewDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "shell/CMessageBox.h"

namespace {
// A function-local static that every dialog shares; it is empty until SetAnswerer gives it a
// function.
std::function<void(CRestorePreviewDialog&)>& Answerer() {
    static std::function<void(CRestorePreviewDialog&)> answerer;
    return answerer;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

CRestorePreviewDialog::CRestorePreviewDialog(const QString& strFile, DifferencesFor differences,
                                             const QString& strIdentityNote, bool bIncludeIdentity,
                                             QWidget* parent)
    : QDialog(parent), m_differencesFor(std::move(differences)), m_strFile(strFile) {
    setWindowTitle(QStringLiteral("Restore Configuration"));
    auto* pLayout = new QVBoxLayout(this);
    m_pMessage = new QLabel(this);
    m_pMessage->setWordWrap(true);
    pLayout->addWidget(m_pMessage);

    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::NoSelection);
    m_pList->setFocusPolicy(Qt::NoFocus);
    m_pList->setHeaderLabels(
        {QStringLiteral("Page"), QStringLiteral("Field"), QStringLiteral("Current"), QStringLiteral("File")});
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pLayout->addWidget(m_pList, 1);

    // The identity box exists only when there is a note; without it, IncludeIdentity is false.
    if (!strIdentityNote.isEmpty()) {
        m_pIdentity = new QCheckBox(QStringLiteral("Include identity"), this);
        m_pIdentity->setChecked(bIncludeIdentity);
        m_pIdentityNote = new QLabel(strIdentityNote, this);
        m_pIdentityNote->setWordWrap(true);
        pLayout->addWidget(m_pIdentityNote);
        pLayout->addWidget(m_pIdentity);
        // Toggling the box recomputes and redraws the differences.
        connect(m_pIdentity, &QCheckBox::toggled, this, [this] { Fill(); });
    }

    auto* pButtons = new QDialogButtonBox(this);
    m_pLoad = pButtons->addButton(QStringLiteral("Load"), QDialogButtonBox::AcceptRole);
    pButtons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Load is the default button, so Enter loads.
    m_pLoad->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    resize(640, 360);
    // Called last, after every widget Fill touches has been created.
    Fill();
}

bool CRestorePreviewDialog::IncludeIdentity() const {
    return m_pIdentity && m_pIdentity->isChecked();
}

void CRestorePreviewDialog::Fill() {
    // The callback is called on each fill, so the list always matches the box's current state.
    m_differences = m_differencesFor(IncludeIdentity());
    // clear() deletes the previous rows before the new ones are added.
    m_pList->clear();
    for (const CONFIGDIFFSTRUCT& diff : m_differences) {
        auto* pItem = new QTreeWidgetItem(m_pList);
        pItem->setText(COLUMN_PAGE, Q(diff.strPage));
        pItem->setText(COLUMN_FIELD, Q(diff.strField));
        pItem->setText(COLUMN_CURRENT, Q(diff.strCurrent));
        pItem->setText(COLUMN_FILE, Q(diff.strFile));
    }
    const QString name = QFileInfo(m_strFile).fileName();
    // With no differences, the list is hidden and only the message shows.
    if (m_differences.empty()) {
        m_pMessage->setText(QString::fromLatin1(CConfigDiff::NO_DIFFERENCES_TEXT));
        m_pList->hide();
    } else {
        // For example, three differences in a file named a.cfg read "Loading a.cfg changes 3
        // value(s) in the pages.", followed by the note about writing.
        m_pMessage->setText(
            QStringLiteral("Loading %1 changes %2 value(s) in the pages. Nothing is written to "
                           "the probe until you choose Write To Probe.")
                .arg(name)
                .arg(m_differences.size()));
        m_pList->show();
    }
}

QStringList CRestorePreviewDialog::Lines() const {
    QStringList lines;
    for (const CONFIGDIFFSTRUCT& diff : m_differences)
        lines << Q(CConfigDiff::PreviewLine(diff));
    // An empty preview still yields one line, the no-differences text.
    if (lines.isEmpty())
        lines << QString::fromLatin1(CConfigDiff::NO_DIFFERENCES_TEXT);
    return lines;
}

int CRestorePreviewDialog::exec() {
    if (Answerer()) {
        // The result is preset to Rejected, so an answerer that neither accepts nor rejects
        // cancels the load.
        setResult(Rejected);
        Answerer()(*this);
        return result();
    }
    if (CMessageBox::IsHeadless()) {
        // Without a display the dialog accepts, so the load goes ahead.
        accept();
        return result();
    }
    return QDialog::exec();
}

// Replaces the answerer for every dialog opened afterwards; an empty function restores normal
// display.
void CRestorePreviewDialog::SetAnswerer(std::function<void(CRestorePreviewDialog&)> answerer) {
    Answerer() = std::move(answerer);
}
