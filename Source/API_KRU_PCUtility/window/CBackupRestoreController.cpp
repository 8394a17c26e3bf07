/*
 * Runs the window's backup, restore, revert and production steps around the probe session. The
 * host supplies state, pages, log and dialogs, and the workflow controller gates commands and
 * stops queries. A backup gathers the current page values into a file written by Save. A restore
 * reads a file over the page values, plans what to take, previews and checks it, and only then
 * pushes it into the pages. File choosers come from replaceable callbacks, falling back to Qt
 * dialogs unless headless. Production mode asks for a serial before connecting and checks results,
 * backs up and writes a group ID before disconnecting.
 */
#include "window/CBackupRestoreController.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>
#include <utility>

#include "app/CStartupOptions.h"
#include "controller/CBackupRestore.h"
#include "controller/CControllerFlags.h"
#include "controller/CFailureText.h"
#include "controller/CLastReadConfig.h"
#include "controller/CONNECTREQUESTSTRUCT.h"
#include "controller/CProbeConfigPlan.h"
#include "controller/CProbeDriver.h"
#include "controller/CProbeService.h"
#include "controller/CProbeSession.h"
#include "controller/CRestoreFileCheck.h"
#include "controller/CRestoreWrite.h"
#include "controller/CSafeWrite.h"
#include "controller/CSessionState.h"
#include "controller/ProbeConfigGroups.h"
#include "framework/CConfirmDialog.h"
#include "model/CBackupHistory.h"
#include "model/CBackupStore.h"
#include "model/CConfigurationReader.h"
#include "model/CConfigurationWriter.h"
#include "model/CForeignFile.h"
#include "model/CNormalisationCheck.h"
#include "pages/CAnalogOPPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CSensorTestList.h"
#include "pages/CSensorTestPage.h"
#include "sdi12/CSdi12Link.h"
#include "shell/CMessageBox.h"
#include "shell/CSettingsStore.h"
#include "window/CAddressField.h"
#include "window/CPageSet.h"
#include "window/CPageTransfer.h"
#include "window/CRestorePreviewDialog.h"
#include "window/CRevertDialog.h"
#include "window/CTmlProdDialog.h"
#include "window/CWorkflowController.h"
#include "window/CWorkflowHost.h"

namespace {
// One process-wide set of chooser callbacks, shared by every controller. An empty callback means
// the Qt dialog is used, or nothing at all when headless.
CBackupRestoreController::CHOOSERSSTRUCT& Choosers() {
    static CBackupRestoreController::CHOOSERSSTRUCT choosers;
    return choosers;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

CBackupRestoreController::CBackupRestoreController(CWorkflowHost& host, CWorkflowController& workflow)
    : m_host(host), m_workflow(workflow) {
    // The service gets a pointer to this controller's production steps; the destructor sets it
    // back to null so the service is not left pointing at them after destruction.
    m_host.Service().SetProductionHooks(&m_productionSteps);
}

CBackupRestoreController::~CBackupRestoreController() {
    m_host.Service().SetProductionHooks(nullptr);
}

bool CBackupRestoreController::ProductionAccepted() const {
    // The answer kept here and the identity's own production flag must both be true.
    return m_bAccepted && m_host.State().Identity().bProductionAccepted;
}

void CBackupRestoreController::SetChoosers(const CHOOSERSSTRUCT& choosers) {
    Choosers() = choosers;
}

void CBackupRestoreController::Message(const QString& text, int nIcon) {
    CMessageBox::Show(m_host.Window(), text, m_host.Window()->windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                      static_cast<QMessageBox::Icon>(nIcon));
}

QString CBackupRestoreController::BackupFolder() const {
    const std::string& strOnce = m_host.Options().m_strBackupDir;
    // A folder given once in the options wins over the stored setting. It is cleared after a
    // chosen folder or a successful save, so later actions use the stored path.
    return strOnce.empty() ? CSettingsStore::BackupPath() : Q(strOnce);
}

QString CBackupRestoreController::RestoreFolder() const {
    const std::string& strOnce = m_host.Options().m_strRestoreDir;
    return strOnce.empty() ? CSettingsStore::RestorePath() : Q(strOnce);
}

QString CBackupRestoreController::RestorePathOf(const std::string& strFile) const {
    return Q(CBackupRestore::InFolder(RestoreFolder().toStdString(), strFile));
}

QString CBackupRestoreController::DefaultName() const {
    const PROBEIDENTITYSTRUCT& identity = m_host.State().Identity();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's tm instead of a shared buffer; that local time goes into the
    // default name.
    localtime_r(&now, &local);
    return Q(CBackupRestore::DefaultName(identity.strIdentification, identity.strSerialNumber,
                                         m_host.Options().m_bProductionMode, identity.strQaString, local));
}

bool CBackupRestoreController::ValidatePages() {
    // Stops at the first page that refuses, so the pages after it are not validated.
    for (CPropertyPageBase* pPage : m_host.Pages())
        if (!pPage->Validate())
            return false;
    return true;
}

void CBackupRestoreController::OnBackupButton() {
    m_host.Log(QStringLiteral("[Backup Configuration]"));
    // The command logs itself either way but backs up only when a workflow may start.
    if (m_workflow.MayStartWorkflow())
        Backup();
}

bool CBackupRestoreController::ProductionBackup() {
    return Backup((DefaultName() + QStringLiteral(".cfg")).toStdString());
}

QString CBackupRestoreController::SaveUnsavedChanges() {
    const QString folder = BackupFolder();
    const QString name = DefaultName() + QStringLiteral("-unsaved");
    QString path;
    // Tries the chooser callback first, then a Qt dialog; headless with no callback leaves the
    // path empty, and nothing is saved.
    if (Choosers().saveFile)
        path = Choosers().saveFile(folder, name);
    else if (!CMessageBox::IsHeadless())
        path = QFileDialog::getSaveFileName(
            m_host.Window(), QStringLiteral("Save the Unsaved Changes"), QDir(folder).filePath(name),
            QString::fromLatin1(BACKUP_FILE_FILTER), nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) {
        m_host.Log(QStringLiteral("The unsaved changes were not saved."));
        return {};
    }
    // Only a name with no suffix at all gets the backup extension; "probe.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".") + QString::fromLatin1(BACKUP_FILE_EXTENSION);
    if (!Save(path))
        return {};
    // The caller gets the absolute path of the written file, or an empty string when nothing was
    // saved.
    return QFileInfo(path).absoluteFilePath();
}

bool CBackupRestoreController::Backup(const std::string& strFile) {
    if (!ValidatePages())
        return false;
    const QString folder = BackupFolder();
    // Makes the backup folder the working directory; an empty or missing folder leaves the working
    // directory as it was.
    if (!folder.isEmpty() && QDir(folder).exists())
        QDir::setCurrent(folder);

    QString path;
    if (!strFile.empty()) {
        // A given file name goes straight into the backup folder with no dialog, as
        // ProductionBackup uses it.
        path = Q(CBackupRestore::InFolder(folder.toStdString(), strFile));
    } else if (ProductionAccepted()) {
        // A production line saves every probe under its own name, without a question.
        path = Q(CBackupRestore::InFolder(folder.toStdString(),
                                          (DefaultName() + QStringLiteral(".cfg")).toStdString()));
    } else {
        const QString name = DefaultName();
        if (Choosers().saveFile) {
            path = Choosers().saveFile(folder, name);
        } else if (!CMessageBox::IsHeadless()) {
            path = QFileDialog::getSaveFileName(
                m_host.Window(), QStringLiteral("Backup Configuration"), QDir(folder).filePath(name),
                QString::fromLatin1(BACKUP_FILE_FILTER), nullptr, QFileDialog::DontUseNativeDialog);
        }
        if (path.isEmpty())
            return false;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".") + QString::fromLatin1(BACKUP_FILE_EXTENSION);
        // The chosen folder becomes the stored backup path, and the one-time folder from the
        // options is dropped.
        CSettingsStore::SetBackupPath(QFileInfo(path).absolutePath());
        m_host.Options().m_strBackupDir.clear();
    }

    // Periodic checks, the query and the command buttons are held off during the write. The
    // periodic flag is put back and the buttons re-enabled whatever Save returns.
    const bool bPeriodic = m_host.Flags().m_bPeriodicCheck;
    m_host.Flags().m_bPeriodicCheck = false;
    m_workflow.StopQuery();
    m_host.SetCommandButtons(false);
    const bool bSaved = Save(path);
    m_host.Flags().m_bPeriodicCheck = bPeriodic;
    m_host.SetCommandButtons(true);
    return bSaved;
}

bool CBackupRestoreController::Save(QString strPath) {
    // The file is built from the probe profile and the values the pages hold now, not from what
    // was last read from the probe.
    const CONFIGFILESTRUCT config =
        CProbeConfigPlan::Backup(m_host.State().Profile(), CPageTransfer::PageValues(m_host.PageSet()));

    // Loops until the folder can be written or the user gives up. Each refused folder leads to
    // another choice, and the same file name is tried there.
    for (;;) {
        const QFileInfo info(strPath);
        const QString folder = info.absolutePath();
        // The temporary goes beside the target, so the folder itself must take new files.
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0 &&
            (errno == EACCES || errno == EPERM)) {
            const QString title = Q(CFailureText::Format(BACKUP_ACCESS_DENIED_TEXT, {folder.toStdString()}));
            m_host.Log(title);
            QString chosen;
            if (Choosers().folder)
                chosen = Choosers().folder(title, folder);
            else if (!CMessageBox::IsHeadless())
                chosen = QFileDialog::getExistingDirectory(m_host.Window(), title, folder,
                                                           QFileDialog::ShowDirsOnly |
                                                               QFileDialog::DontUseNativeDialog);
            if (chosen.isEmpty()) {
                CMessageBox::NoteProblem(
                    QStringLiteral("The configuration was not backed up: %1 may not be written and no other "
                                   "folder was chosen.")
                        .arg(folder));
                return false;
            }
            QDir::setCurrent(chosen);
            strPath = QDir(chosen).filePath(info.fileName());
            continue;
        }
        CConfigurationWriter writer;
        // The path is turned into the file system's encoding before the std::string-based writer
        // gets it.
        if (!writer.Save(QFile::encodeName(info.absoluteFilePath()).toStdString(), config)) {
            const QString reason = Q(writer.ErrorText());
            m_host.Log(QStringLiteral("Backup to %1 failed: %2").arg(info.absoluteFilePath(), reason));
            Message(reason, QMessageBox::Warning);
            return false;
        }
        // Stores the folder actually written to, which may be one chosen inside the loop.
        CSettingsStore::SetBackupPath(folder);
        m_host.Options().m_strBackupDir.clear();
        m_host.Log(QStringLiteral("Configuration backed up to ") + info.absoluteFilePath());
        m_host.SetRunResult(QStringLiteral("backup written to ") + info.absoluteFilePath());
        m_host.ShowOutcome(QStringLiteral("Backed up to ") + info.fileName());
        return true;
    }
}

bool CBackupRestoreController::RefuseReadOnly() {
    // Refuses only when a probe is connected whose driver takes no settings; with no probe
    // connected, restore and revert go on.
    if (!m_host.State().IsConnected() || CProbeDriver::For(m_host.State().Identity()).TakesSettings())
        return false;
    const QString text = QString::fromLatin1(PROBEIDENTITYSTRUCT::READ_ONLY_TEXT);
    if (m_host.Options().m_bExitAfterRun)
        CMessageBox::NoteProblem(text); // the run ends with it; the exit code and log tell
    else
        Message(text, QMessageBox::Information);
    m_host.ShowOutcome(text);
    return true;
}

void CBackupRestoreController::OnRestoreButton() {
    m_host.Log(QStringLiteral("[Restore Configuration]"));
    if (!m_workflow.MayStartWorkflow() || RefuseReadOnly())
        return;
    // A refused confirmation ends the command with the command buttons enabled.
    if (!m_workflow.Confirm(CConfirmDialog::MODE_READ_FILE)) {
        m_host.SetCommandButtons(true);
        return;
    }
    const QString folder = RestoreFolder();
    if (!folder.isEmpty() && QDir(folder).exists())
        QDir::setCurrent(folder);
    QString path;
    if (Choosers().openFile)
        path = Choosers().openFile(folder);
    else if (!CMessageBox::IsHeadless())
        path = QFileDialog::getOpenFileName(m_host.Window(), QStringLiteral("Restore Configuration"), folder,
                                            QString::fromLatin1(BACKUP_FILE_FILTER), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    // Cancelling the file dialog leaves the stored restore path alone; the buttons are enabled
    // either way.
    if (!path.isEmpty()) {
        CSettingsStore::SetRestorePath(QFileInfo(path).absolutePath());
        m_host.Options().m_strRestoreDir.clear();
        LoadChosenFile(path);
    }
    m_host.SetCommandButtons(true);
}

bool CBackupRestoreController::LoadChosenFile(const QString& strPath) {
    // Uses the same hold-off and restore of the periodic flag and buttons as Backup, around the
    // whole restore.
    const bool bPeriodic = m_host.Flags().m_bPeriodicCheck;
    m_host.Flags().m_bPeriodicCheck = false;
    m_workflow.StopQuery();
    m_host.SetCommandButtons(false);
    const bool bLoaded = RestoreFromFile(strPath);
    m_host.Flags().m_bPeriodicCheck = bPeriodic;
    m_host.SetCommandButtons(true);
    return bLoaded;
}

void CBackupRestoreController::OnRevertCommand() {
    m_host.Log(QStringLiteral("[Revert to Last Backup]"));
    if (!m_workflow.MayStartWorkflow() || RefuseReadOnly())
        return;
    const std::string& strSerial = m_host.State().Identity().strSerialNumber;
    const CLastReadConfig& lastRead = m_workflow.LastRead();
    const CONFIGFILESTRUCT now = lastRead.Config();
    std::vector<BACKUPENTRYSTRUCT> entries =
        CBackupHistory::List(CBackupStore(), strSerial, lastRead.HasRead() ? &now : nullptr);
    if (entries.empty()) {
        const QString text =
            QStringLiteral("There is no automatic backup of probe %1 to revert to.").arg(Q(strSerial));
        m_host.Log(text);
        Message(text, QMessageBox::Information);
        return;
    }
    // entries is moved into the dialog, so from here on it is read through dialog.Entries().
    CRevertDialog dialog(Q(strSerial), std::move(entries), m_host.Window());
    const bool bChosen = dialog.exec() == QDialog::Accepted;
    m_host.Log(QStringLiteral("Automatic backups of probe %1:").arg(Q(strSerial)));
    for (const QString& line : dialog.Lines())
        m_host.Log(line);
    if (!bChosen) {
        m_host.Log(QStringLiteral("[Cancel]"));
        return;
    }
    // An accepted dialog is taken to have a chosen row, and that row's path is what gets loaded.
    const std::string strPath = dialog.Entries()[*dialog.Chosen()].strPath;
    m_host.Log(QStringLiteral("Reverting to the backup ") + Q(strPath));
    if (!m_workflow.Confirm(CConfirmDialog::MODE_READ_FILE)) {
        m_host.SetCommandButtons(true);
        return;
    }
    // The path is kept only when the file loaded. AutomaticBackup uses it to mark the next backup
    // as the revert's own, then clears it.
    if (LoadChosenFile(Q(strPath)))
        m_strRevertTo = strPath;
}

bool CBackupRestoreController::AutomaticBackup(const CLastReadConfig& lastRead) {
    if (!lastRead.HasRead())
        return true; // nothing was read from this probe yet, so there is nothing to keep
    CBackupStore store;
    // The revert's own backup says so, and the next revert passes over it.
    const SAFEBACKUPSTRUCT backup = CSafeWrite::BackUp(store, m_host.State().Identity().strSerialNumber,
                                                       lastRead.Config(), m_strRevertTo, std::time(nullptr));
    const std::string& strError = backup.strError;
    if (backup.bSaved) {
        // A saved backup uses up the revert mark. A failed mark is only logged and never stops the
        // write.
        m_strRevertTo.clear();
        const QString path = Q(backup.strPath);
        m_host.Log(QStringLiteral("Automatic backup saved to ") + path);
        if (backup.bRevertMarked)
            m_host.Log(
                QStringLiteral("The automatic backup %1 is the revert's own. %2")
                    .arg(path, Q(CBackupHistory::RevertText(CBackupHistory::RevertOf(backup.strPath)))));
        else if (!backup.strMarkError.empty())
            m_host.Log(Q(backup.strMarkError));
        return true;
    }
    const QString text = QStringLiteral("The automatic backup before the write failed: ") + Q(strError);
    m_host.Log(text);
    // Without a backup, the write goes on only when someone answers Yes; a run with
    // m_bExitAfterRun set never asks, so it never writes.
    const bool bWrite =
        !m_host.Options().m_bExitAfterRun &&
        CMessageBox::Show(m_host.Window(), text + QStringLiteral("\n\nWrite to the probe without a backup?"),
                          m_host.Window()->windowTitle(), QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                          QMessageBox::Warning) == QMessageBox::Yes;
    if (!bWrite)
        m_host.Log(QStringLiteral("The probe was not written: its automatic backup failed."));
    return bWrite;
}

bool CBackupRestoreController::Preview(const QString& strPath, const CONFIGFILESTRUCT& file, bool bOutputs,
                                       bool& bIncludeIdentity) {
    const PROBEPROFILESTRUCT profile = m_host.State().Profile();
    const PROBECONFIGSTRUCT now = CPageTransfer::PageValues(m_host.PageSet());
    const std::vector<std::uint8_t> abyDepth =
        m_host.PageSet().Get<CConfigurationPage>()->DepthEditableAddresses();
    // Recomputes the change list for either identity setting, so the dialog can ask for both the
    // ticked and unticked lists.
    auto differences = [&](bool bInclude) {
        return CRestoreWrite::Prepare(profile, now, file, bInclude, bOutputs, abyDepth).changes;
    };

    const QString kept = Q(CRestoreWrite::IdentityNote(profile.identity, file));
    // kept is empty when IdentityNote has nothing to say; then no tick hint is added and nothing
    // about identity is logged.
    const QString note =
        kept.isEmpty() ? kept : kept + QStringLiteral(" Tick the box to take the file's as well.");
    CRestorePreviewDialog dialog(strPath, differences, note, bIncludeIdentity, m_host.Window());
    // A scripted restore ("/restorecfg:", any "/exit" run) has nobody to answer, even with a display:
    // it loads, and the log holds what the preview would have shown.
    const CStartupOptions& options = m_host.Options();
    const bool bAsk = !options.m_bRestoreAtStart && !options.m_bExitAfterRun;
    const bool bLoad = !bAsk || dialog.exec() == QDialog::Accepted;
    // Read back from the dialog whether or not it was shown.
    bIncludeIdentity = dialog.IncludeIdentity();
    m_host.Log(QStringLiteral("Restore preview of ") + strPath + QStringLiteral(":"));
    for (const QString& line : dialog.Lines())
        m_host.Log(line);
    if (!kept.isEmpty())
        m_host.Log(bIncludeIdentity
                       ? QStringLiteral("Include identity: the file's logger ID and probe address are "
                                        "taken.")
                       : kept);
    m_host.Log(bLoad ? QStringLiteral("[Load]") : QStringLiteral("[Cancel]"));
    return bLoad;
}

bool CBackupRestoreController::RestoreFromFile(const QString& strPath) {
    const CPageSet& pages = m_host.PageSet();
    const PAGESETPLANSTRUCT& plan = m_host.State().Plan();
    const PROBEIDENTITYSTRUCT& identity = m_host.State().Identity();
    m_strRevertTo.clear(); // a revert marks itself once this file is in
    if (RefuseReadOnly())
        return false;
    m_host.Log(QStringLiteral("Restoring the configuration from ") + strPath);

    // The file is read over what the pages hold: a value the file lacks keeps the page's.
    const PROBECONFIGSTRUCT held = CPageTransfer::PageValues(pages);
    // plan.bOvin and plan.bVOR are passed unchanged to the reader along with the page values as a
    // file image.
    CConfigurationReader reader(ProbeSettingsAsFile(held), plan.bOvin, plan.bVOR);
    const bool bLoaded = reader.Load(QFile::encodeName(strPath).toStdString());
    // The reader's log lines are copied out whether or not the load succeeded.
    for (const std::string& line : reader.LogLines())
        m_host.Log(Q(line));
    if (!bLoaded) {
        const QString reason = Q(reader.ErrorText());
        m_host.Log(QStringLiteral("The configuration was not restored: ") + reason);
        Message(reason, QMessageBox::Warning);
        // Each early return after a failed or refused restore refreshes the configuration page's
        // controls with false first.
        pages.Get<CConfigurationPage>()->UpdateControls(false);
        return false;
    }
    CONFIGFILESTRUCT file = reader.Configuration();
    // A foreign file only warns; the restore still goes on.
    if (const std::string strForeign = CForeignFile::Warning(QFile::encodeName(strPath).toStdString());
        !strForeign.empty()) {
        m_host.Log(Q(strForeign));
        // A scripted restore is told on standard error; nobody would close a box.
        if (m_host.Options().m_bRestoreAtStart || m_host.Options().m_bExitAfterRun)
            std::fprintf(stderr, "%s\n", strForeign.c_str());
        else
            CMessageBox::Show(m_host.Window(), Q(strForeign), m_host.Window()->windowTitle(), QMessageBox::Ok,
                              QMessageBox::Ok, QMessageBox::Warning);
    }

    RESTORETARGETSTRUCT target;
    const CAnalogOPPage* pOutputs = pages.Get<CAnalogOPPage>();
    // The outputs page counts only when it exists and is enabled.
    target.bOutputsPage = pOutputs && pOutputs->IsPageEnabled();
    target.dwOutputType = m_host.State().ProbeClass().dwOutputType;
    target.nProbeSensorCount = m_workflow.SensorCount();
    target.bTakesBackupAddress = m_host.State().Profile().TakesBackupAddress();
    target.nProbeAddress = identity.wAddress;
    target.strProbeSerial = identity.strSerialNumber;
    // PlanRestore decides, from the file and this probe, which parts to load and which notices to
    // show.
    RESTOREPLANSTRUCT restore = CBackupRestore::PlanRestore(file, target);

    bool bOutputs = restore.bLoadOutputs;
    // Asked only when the plan leaves the output type open. No, the default, skips the outputs.
    if (restore.bAskOutputType)
        bOutputs = CMessageBox::Show(m_host.Window(), QString::fromLatin1(RESTORE_OUTPUT_TYPE_TEXT),
                                     m_host.Window()->windowTitle(), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes;

    // Starts from the command-line option; Preview may change it.
    bool bIncludeIdentity = m_host.Options().m_bWithIdentity;
    if (!Preview(strPath, file, bOutputs, bIncludeIdentity)) {
        m_host.Log(QStringLiteral("The configuration was not restored: the preview was cancelled."));
        pages.Get<CConfigurationPage>()->UpdateControls(false);
        return false;
    }
    // Another probe's logger ID and address stay with that probe unless the user took them.
    const PROBEPROFILESTRUCT profile = m_host.State().Profile();
    const PROBECONFIGSTRUCT now = CPageTransfer::PageValues(pages);
    // KeepIdentity gets the file by reference. When it returns true, the plan is rebuilt so the
    // address decisions match the file as it will be taken.
    if (CRestoreWrite::KeepIdentity(profile, now, file, bIncludeIdentity))
        restore = CBackupRestore::PlanRestore(file, target);

    // The same rules as the command line's restore, on the file as it will be taken (identity
    // included): what a page would refuse, or this probe cannot take, stops the file before any of
    // it reaches the pages.
    std::array<int, SECTION_COUNT> anDataLines{};
    // The reader's data line for each of the SECTION_COUNT sections goes to the checker together
    // with the file.
    for (int i = 0; i < SECTION_COUNT; ++i)
        anDataLines[static_cast<std::size_t>(i)] = reader.DataLine(static_cast<ESection>(i));
    const std::vector<std::string> astrProblems = CRestoreFileCheck::Problems(
        file, anDataLines, profile, now, pages.Get<CConfigurationPage>()->DepthEditableAddresses());
    if (!astrProblems.empty()) {
        QStringList problems;
        for (const std::string& strProblem : astrProblems) {
            problems << Q(strProblem);
            m_host.Log(QStringLiteral("The configuration was not restored: ") + problems.back());
        }
        // All problems go into one warning, one per line; each was also logged on its own.
        Message(problems.join(QLatin1Char('\n')), QMessageBox::Warning);
        pages.Get<CConfigurationPage>()->UpdateControls(false);
        return false;
    }

    // The pages change only from here on, after every check has passed.
    if (bOutputs)
        pages.Get<CAnalogOPPage>()->SetOutputs(file.aOutputs);

    if (!file.aSensors.empty())
        pages.Get<CConfigurationPage>()->ApplyFileSensors(file.aSensors);
    if (restore.bSensorCountNotice)
        Message(QString::asprintf(RESTORE_SENSOR_COUNT_TEXT, restore.nFileSensors, restore.nProbeSensors),
                QMessageBox::Information);
    LoadRecords(file);

    if (restore.bTakeAddress) {
        CAddressField& field = m_host.AddressField();
        // The address text follows the probe's own writing rule. The changed mark comes from the
        // plan rather than from comparing the text with the probe's address.
        field.Edit()->setText(field.Text(static_cast<std::uint16_t>(restore.nAddress)));
        field.SetChanged(restore.bAddressChanged);
    }
    if (restore.bSerialWarning)
        Message(QString::fromLatin1(RESTORE_SERIAL_TEXT), QMessageBox::Warning);

    // The configuration page is checked for normalisation before its controls are refreshed, and
    // then the write button is updated.
    pages.Get<CConfigurationPage>()->CheckNormalised();
    pages.Get<CConfigurationPage>()->UpdateControls(false);
    m_host.RefreshWriteButton();
    return true;
}

void CBackupRestoreController::LoadRecords(const CONFIGFILESTRUCT& file) {
    CPageTransfer::TakeFile(m_host.PageSet(), file);
}

// ---- production ----

bool CBackupRestoreController::PrepareProductionConnect(CONNECTREQUESTSTRUCT& request) {
    // The checks flag is reset on every connect, so a group ID can be written only after this
    // connection's checks have passed.
    m_bChecksPassed = false;
    if (!m_host.Options().m_bProductionMode)
        return true;
    // The previous Halomet answer starts the dialog, and an accepted dialog replaces it.
    CTmlProdDialog dialog(m_bHalomet, m_host.Window());
    m_bAccepted = dialog.Run();
    if (m_bAccepted) {
        m_bHalomet = dialog.Halomet();
        m_strProductionSerial = CBackupRestore::ProductionSerial(dialog.Serial().toStdString());
        m_host.Log(QStringLiteral("Production serial number: ") + Q(m_strProductionSerial));
    }
    request.bProductionAccepted = m_bAccepted;
    // A declined dialog sends an empty serial; the Halomet flag is sent either way.
    request.strProductionSerial = m_bAccepted ? m_strProductionSerial : std::string();
    request.bHalomet = m_bHalomet;
    return true;
}

bool CBackupRestoreController::AskProductionComplete() {
    m_bChecksPassed = false;
    const CStartupOptions& options = m_host.Options();
    // An all-ones group ID is handled like a non-Tamlet probe: the checks are skipped and the
    // disconnect may go on.
    if (!options.m_bProductionMode || !m_host.State().IsConnected() ||
        !CProbeDriver::For(m_host.State().Identity()).IsTamlet() ||
        options.m_qwProductionGroupId == ~std::uint64_t{0})
        return true;
    const CPageSet& pages = m_host.PageSet();
    CBackupRestore::PRODUCTIONSTATESTRUCT state;
    const CSensorTestPage* pTest = pages.Get<CSensorTestPage>();
    state.bSensorTestPage = pTest != nullptr;
    state.strIdentification = m_host.State().Identity().strIdentification;
    state.aRows = pages.Get<CConfigurationPage>()->Rows();
    if (pTest) {
        const CSensorTestList& list = *pTest->List();
        for (int nRow = 0; nRow < list.SensorRowCount(); ++nRow) {
            if (const SENSORINFOSTRUCT* pSensor = list.Sensor(nRow)) {
                state.aTestedSensors.push_back(*pSensor);
                bool bOk = false;
                const float fValue = list.ItemText(nRow, CSensorTestList::COLUMN_CALIBRATED).toFloat(&bOk);
                // A calibrated cell that does not read as a number is stored as NaN, so
                // afCalibrated stays the same length as aTestedSensors.
                state.afCalibrated.push_back(bOk ? fValue : std::nanf(""));
            }
        }
    }
    const CNormalisationCheck check(options.m_normalRanges, options.m_normalSpans, options.m_sfRanges);
    m_bChecksPassed = CBackupRestore::ProductionChecksPass(state, check, options.m_calibratedRanges);
    if (m_bChecksPassed)
        return true;
    // Failed checks still let the user go on: Ok, the default, returns true.
    return CMessageBox::Show(m_host.Window(), QString::fromLatin1(PRODUCTION_NOT_COMPLETED_TEXT),
                             m_host.Window()->windowTitle(), QMessageBox::Ok | QMessageBox::Cancel,
                             QMessageBox::Ok, QMessageBox::Question) == QMessageBox::Ok;
}

void CBackupRestoreController::BeforeDisconnect(bool bAborting, std::function<void()> fnThen) {
    const CStartupOptions& options = m_host.Options();
    // Outside production mode, or when disconnected, the next step runs at once.
    if (!options.m_bProductionMode || !m_host.State().IsConnected()) {
        fnThen();
        return;
    }
    m_workflow.StopQuery();
    // The query is stopped and the worker joined before the production backup, so no job is
    // running while the file is written.
    m_host.JoinWorker();
    if (ProductionAccepted())
        ProductionBackup();
    const std::uint64_t qwGroupId = options.m_qwProductionGroupId;
    const bool bTamlet = m_host.Service().Driver().IsTamlet();
    // The group ID is written only for a Tamlet probe, with a group ID set, passed checks and no
    // abort. The skip is logged only when a Tamlet probe had a group ID to write.
    if (!bTamlet || qwGroupId == ~std::uint64_t{0} || !m_bChecksPassed || bAborting) {
        if (qwGroupId != ~std::uint64_t{0} && bTamlet)
            m_host.Log(QStringLiteral("Group ID not written: the production steps were not completed."));
        fnThen();
        return;
    }
    m_host.SetProgress(QStringLiteral("Setting Group ID"));
    // The worker writes it; the window keeps repainting and logging until the job's end arrives.
    // The result is read only after the worker has been joined.
    CProbeService& service = m_host.Service();
    // fnThen is moved into the completion lambda and runs after the result is reported. service is
    // captured by reference, so it has to outlive the job.
    m_host.FollowJob(service.StartSetGroupId(qwGroupId), 0,
                     [this, &service, qwGroupId, fnThen = std::move(fnThen)] {
                         m_host.JoinWorker();
                         m_host.SetProgress(QString());
                         // Any result other than SDI12_OK is reported as an error, both in the log
                         // and in a warning box.
                         if (service.GroupIdResult() != SDI12_OK) {
                             m_host.Log(QStringLiteral("Error setting Group ID"));
                             Message(QStringLiteral("Error setting Group ID"), QMessageBox::Warning);
                         } else {
                             m_host.Log(QStringLiteral("Group ID set: ") + QString::number(qwGroupId));
                         }
                         fnThen();
                     });
}
