#pragma once

// The preview shown before a configuration file is loaded into the pages: every value the load
// would change (page, field or sensor, what the pages hold, what the file holds), "Load" and
// "Cancel", and, when the file belongs to another probe, "Include identity" to take its logger ID
// and probe address as well. Ticking it lists the differences again.

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "model/CConfigDiff.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class CRestorePreviewDialog : public QDialog {
    Q_OBJECT
public:
    // The differences the load makes with or without the file's identity.
    using DifferencesFor = std::function<std::vector<CONFIGDIFFSTRUCT>(bool bIncludeIdentity)>;

    enum EColumn { COLUMN_PAGE, COLUMN_FIELD, COLUMN_CURRENT, COLUMN_FILE };

    // strIdentityNote: what keeping the probe's identity means for this file; empty when the file
    // is this probe's own (the box is then not shown).
    CRestorePreviewDialog(const QString& strFile, DifferencesFor differences, const QString& strIdentityNote,
                          bool bIncludeIdentity, QWidget* parent = nullptr);

    // Modal run. A test's answerer, when set, answers instead of a person; without a display the
    // dialog takes "Load" at once (an unattended run has decided about the identity beforehand).
    int exec() override;

    bool IncludeIdentity() const;
    const std::vector<CONFIGDIFFSTRUCT>& Differences() const { return m_differences; }
    // The lines a log gets: one per difference, or the text that says there is none.
    QStringList Lines() const;

    QTreeWidget* List() const { return m_pList; }
    QCheckBox* IdentityBox() const { return m_pIdentity; }
    QLabel* MessageLabel() const { return m_pMessage; }
    QPushButton* LoadButton() const { return m_pLoad; }

    static void SetAnswerer(std::function<void(CRestorePreviewDialog&)> answerer);

private:
    void Fill();

    DifferencesFor m_differencesFor;
    std::vector<CONFIGDIFFSTRUCT> m_differences;
    QString m_strFile;
    QLabel* m_pMessage = nullptr;
    QTreeWidget* m_pList = nullptr;
    QCheckBox* m_pIdentity = nullptr;
    QLabel* m_pIdentityNote = nullptr;
    QPushButton* m_pLoad = nullptr;
};
