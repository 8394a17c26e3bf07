#pragma once

// "Revert to Last Backup": the probe's automatic backups, newest first, each with its date, what
// the write after it changed and whether a revert made it; the person picks the one to go back to.
// The one offered first is the newest that no revert made, so a second revert does not put back
// what the first one undid. The chosen file then goes through the restore preview like any file.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "model/CBackupHistory.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class CRevertDialog : public QDialog {
    Q_OBJECT
public:
    enum EColumn { COLUMN_DATE, COLUMN_CHANGES, COLUMN_NOTE };

    CRevertDialog(const QString& strSerial, std::vector<BACKUPENTRYSTRUCT> entries,
                  QWidget* parent = nullptr);

    // Modal run. A test's answerer, when set, answers instead of a person; without a display the
    // dialog takes the backup it offers first.
    int exec() override;

    // The chosen backup (a top-level row); nullopt when none can be taken.
    std::optional<std::size_t> Chosen() const;
    void Choose(std::size_t nEntry);
    const std::vector<BACKUPENTRYSTRUCT>& Entries() const { return m_entries; }
    // One line per backup, as the list shows it, the offered one marked "*".
    QStringList Lines() const;

    QTreeWidget* List() const { return m_pList; }
    QPushButton* RevertButton() const { return m_pRevert; }

    static void SetAnswerer(std::function<void(CRevertDialog&)> answerer);

private:
    void UpdateButton();

    std::vector<BACKUPENTRYSTRUCT> m_entries;
    std::optional<std::size_t> m_offered;
    QLabel* m_pMessage = nullptr;
    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pRevert = nullptr;
};
