#pragma once

// Backup Configuration and Restore Configuration on the window's side, and the production line's
// steps that need the window: the folders and stored paths, the file dialogs, the questions a
// restored file raises, the production dialog at connect and the backup and group ID at
// disconnect. It reaches the window only through CWorkflowHost; the rules live in CBackupRestore.

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "controller/CProductionSteps.h"

class CLastReadConfig;
class CWorkflowHost;
class CWorkflowController;
struct CONFIGFILESTRUCT;
struct CONNECTREQUESTSTRUCT;

class CBackupRestoreController {
public:
    // The file and folder choosers (a test puts its own in place). An empty answer is Cancel.
    struct CHOOSERSSTRUCT {
        std::function<QString(const QString& strFolder, const QString& strDefaultName)> saveFile;
        std::function<QString(const QString& strFolder)> openFile;
        std::function<QString(const QString& strTitle, const QString& strStart)> folder;
    };

    CBackupRestoreController(CWorkflowHost& host, CWorkflowController& workflow);
    ~CBackupRestoreController();
    CBackupRestoreController(const CBackupRestoreController&) = delete;
    CBackupRestoreController& operator=(const CBackupRestoreController&) = delete;

    // The buttons.
    void OnBackupButton();
    void OnRestoreButton();
    // "Revert to Last Backup": the person picks one of the connected probe's automatic backups
    // (newest first, with what followed each); it is loaded through the preview like any file, and
    // the backup the write after it takes is marked as that revert's.
    void OnRevertCommand();
    // The pages no longer hold a revert (they were read again, or the probe went).
    void ForgetRevert() { m_strRevertTo.clear(); }

    // A probe that takes no settings gets no file and no write: says so (the command line's words)
    // and answers true. False for any other probe.
    bool RefuseReadOnly();

    // Backs up the pages' values. strFile: the file of an unattended backup or of the production
    // backup (relative names land in the backup folder); empty asks with the save dialog. True when
    // a file was written.
    bool Backup(const std::string& strFile = {});
    // The production backup: default name in the backup folder, no dialog.
    bool ProductionBackup();
    // The pages' values, edits included, to a file the user chooses (a configuration file that
    // Restore Configuration loads later); before the pages go with a lost connection. The file
    // written; empty when none was.
    QString SaveUnsavedChanges();
    // Loads a configuration file into the pages (their unsaved changes); false when it could not be
    // read. The reason is shown and logged.
    bool RestoreFromFile(const QString& strPath);
    // Before a write sends anything: the probe's configuration as last read, saved in the probe's
    // folder of automatic backups. False when the write must not go on (the save failed and the
    // user did not choose to write without it; an unattended run never does).
    bool AutomaticBackup(const CLastReadConfig& lastRead);
    // Loads the records of a file's sections into their pages as edits (sensors and outputs apart).
    void LoadRecords(const CONFIGFILESTRUCT& file);
    // A relative file name of the command line, in the restore folder.
    QString RestorePathOf(const std::string& strFile) const;

    // Production: the dialog before a connect fills the request; the completeness check before a
    // disconnect (false: the user stopped it); the group ID after the backup at disconnect.
    bool PrepareProductionConnect(CONNECTREQUESTSTRUCT& request);
    // The dialog was answered with OK and the probe took the serial number.
    bool ProductionAccepted() const;
    bool AskProductionComplete();
    bool ProductionChecksPassed() const { return m_bChecksPassed; }
    // Before a disconnect of a connected, idle probe: the production backup and, for a Tamlet probe
    // that passed the checks, the group ID. bAborting: an abort is already under way (no group ID).
    // The group ID is written by a job on the worker; fnThen follows once it has ended (at once
    // when there is nothing to write).
    void BeforeDisconnect(bool bAborting, std::function<void()> fnThen);

    static void SetChoosers(const CHOOSERSSTRUCT& choosers);

private:
    QString BackupFolder() const;
    QString RestoreFolder() const;
    bool ValidatePages();
    // The chosen file into the pages, with the commands off meanwhile.
    bool LoadChosenFile(const QString& strPath);
    // Shows what loading the file changes; false on Cancel. bIncludeIdentity: in, the start value of
    // "Include identity"; out, the user's choice.
    bool Preview(const QString& strPath, const CONFIGFILESTRUCT& file, bool bOutputs, bool& bIncludeIdentity);
    // Saves to strPath; on an access-denied folder asks for another. False with the reason shown.
    bool Save(QString strPath);
    QString DefaultName() const;
    void Message(const QString& text, int nIcon);

    CWorkflowHost& m_host;
    CWorkflowController& m_workflow;
    CProductionSteps m_productionSteps;
    bool m_bAccepted = false;
    bool m_bHalomet = false;
    bool m_bChecksPassed = false;
    std::string m_strProductionSerial;
    std::string m_strRevertTo; // the backup the pages were reverted to, until the write's backup
};
