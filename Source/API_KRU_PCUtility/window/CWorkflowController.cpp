/*
 * Drives the read, write and auto-detect workflows against the connected probe, along with their
 * confirmation dialogs, start-up jobs and the end of unattended runs. Buttons and start-up options
 * call Read, StartWrite or StartAutoDetect. Each asks the session state for a new state and starts
 * a worker through the host's service; the matching finish callback sets Idle again and stops the
 * worker. While the probe is connected, a write is followed by a read-back, and OnReadFinished
 * checks that read against what was sent, keeping refused values as unsaved edits. m_lastRead
 * holds the configuration last read and feeds both the automatic backups and the unsaved-change
 * count.
 */
#include "window/CWorkflowController.h"
#include "controller/CSafeWrite.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/CStartupOptions.h"
#include "controller/CControllerFlags.h"
#include "controller/CFailureText.h"
#include "controller/CProbeConfigPlan.h"
#include "controller/CProbeService.h"
#include "controller/CSessionState.h"
#include "controller/READREQUESTSTRUCT.h"
#include "controller/REJECTEDITEMSSTRUCT.h"
#include "controller/SDI12SENSORRECORDSTRUCT.h"
#include "framework/CConfirmDialog.h"
#include "framework/CPageOwner.h"
#include "framework/CPrintfText.h"
#include "framework/CPropertySheetBase.h"
#include "model/CConfigDiff.h"
#include "model/ConfigFields.h"
#include "pages/CAnalogOPPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CPowerPage.h"
#include "pages/CSensorTestList.h"
#include "pages/CSensorTestPage.h"
#include "resources/CStringTable.h"
#include "shell/CMessageBox.h"
#include "shell/CSettingsStore.h"
#include "window/CAddressField.h"
#include "window/CBackupRestoreController.h"
#include "window/CClockController.h"
#include "window/CNoticePresenter.h"
#include "window/CPageSet.h"
#include "window/CPageTransfer.h"
#include "window/CSdi12Requests.h"
#include "window/CWorkflowHost.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The owner the confirmation dialog reports to: it writes the dialog's lines to the main window's
// log and, right after the question, the items it lists, so that a log shows what was confirmed.
class CConfirmLogOwner : public CPageOwner {
public:
    CConfirmLogOwner(CPageOwner& owner, QStringList items) : m_owner(owner), m_items(std::move(items)) {}
    bool IsProbeConnected() const override { return m_owner.IsProbeConnected(); }
    // The item list is logged once, indented, after the first line the dialog logs, and then
    // cleared, so later lines appear on their own.
    void LogDiagnostic(const QString& text) override {
        m_owner.LogDiagnostic(text);
        for (const QString& item : m_items)
            m_owner.LogDiagnostic(QStringLiteral("  ") + item);
        m_items.clear();
    }
    bool OnApnShowPage() override { return m_owner.OnApnShowPage(); }
    void OnApnPageShown(CPropertyPageBase* pPage) override { m_owner.OnApnPageShown(pPage); }

private:
    CPageOwner& m_owner;
    QStringList m_items;
};
} // namespace

// The query, clock and backup/restore controllers are owned through unique_ptr and destroyed with
// this controller; two of them get a reference back to it.
CWorkflowController::CWorkflowController(CWorkflowHost& host, CPageOwner& pageOwner)
    : m_host(host), m_pageOwner(pageOwner), m_pQueries(std::make_unique<CQueryController>(host, *this)),
      m_pClock(std::make_unique<CClockController>(host)),
      m_pBackupRestore(std::make_unique<CBackupRestoreController>(host, *this)) {}

bool CWorkflowController::MayStartWorkflow() const {
    // A sensor query gives way to any workflow the user starts.
    const ESessionState eState = m_host.State().State();
    return eState == ESessionState::Idle || eState == ESessionState::Querying;
}

// Maps the session state to the workflow in progress; Idle, Querying and any other state give
// WORKFLOW_NONE. The finish handlers use this to ignore reports from a workflow that has already
// ended.
CWorkflowController::EWorkflow CWorkflowController::Running() const {
    switch (m_host.State().State()) {
    case ESessionState::Reading:
        return WORKFLOW_READ;
    case ESessionState::Writing:
        return WORKFLOW_WRITE;
    case ESessionState::Detecting:
        return WORKFLOW_AUTODETECT;
    default:
        return WORKFLOW_NONE;
    }
}

// Defaulted here, where the owned controllers' types are complete, as unique_ptr needs for its
// deleter.
CWorkflowController::~CWorkflowController() = default;

// Keeps the host's page order; Confirm and StartAutoDetect treat the page at index 0 as the
// sensors page.
std::vector<CPropertyPageBase*> CWorkflowController::PageList() const {
    const QList<CPropertyPageBase*> pages = m_host.Pages();
    return {pages.begin(), pages.end()};
}

// A changed address field counts as unsaved even when no page is dirty.
bool CWorkflowController::AnyUnsaved() const {
    if (m_host.AddressField().Changed())
        return true;
    const auto pages = PageList();
    return std::any_of(pages.begin(), pages.end(),
                       [](CPropertyPageBase* pPage) { return pPage->IsPageDirty(); });
}

// Counts the differences between the pages and the configuration last read, plus one for a changed
// address; without a full read, only the address counts. The result is at least 1 whenever
// AnyUnsaved holds: for example, a dirty page whose values equal the read gives 0 differences but
// returns 1.
int CWorkflowController::UnsavedChangeCount() const {
    if (!AnyUnsaved())
        return 0;
    int nChanges = m_host.AddressField().Changed() ? 1 : 0;
    if (m_lastRead.HasRead()) {
        const CONFIGFILESTRUCT pages =
            CProbeConfigPlan::Backup(m_host.State().Profile(), CPageTransfer::PageValues(m_host.PageSet()));
        nChanges += static_cast<int>(CConfigDiff::Compare(m_lastRead.Config(), pages).size());
    }
    return std::max(nChanges, 1);
}

// /exit on its own, with no start-up job, does not make the run unattended here.
bool CWorkflowController::UnattendedRun() const {
    const CStartupOptions& options = m_host.Options();
    // A plain "/connect" is a job too (connect and read every page): with "/exit" nobody is there
    // to end it.
    return options.m_bExitAfterRun && (options.m_bConnectAtStart || options.m_bAutoDetectAtStart ||
                                       options.m_bBackupAtStart || options.m_bRestoreAtStart);
}

// nIcon is a QMessageBox::Icon value passed as an int.
void CWorkflowController::ShowMessage(const QString& text, int nIcon) {
    CMessageBox::Show(m_host.Window(), text, m_host.Window()->windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                      static_cast<QMessageBox::Icon>(nIcon));
}

// ---- confirmation ----

bool CWorkflowController::Confirm(int nMode) {
    // Builds the items the dialog asks about: the address when it matters for this mode, and every
    // page that is not clean. With nothing listed, no dialog opens and the answer is yes.
    std::vector<CConfirmInfo> infos;
    QStringList names;
    auto add = [&](const QString& name, bool* pbInclude, CPropertyPageBase* pPage) {
        infos.push_back({name, pbInclude, pPage});
        names << name;
    };

    // Address rules: when unchanged, it is included only for a probe read; with auto-detect,
    // never; when a file is read for a probe that is not SDI-12, it is left out; in every other
    // case with a changed address, it is listed and included by default.
    if (!m_host.AddressField().Changed()) {
        m_bAddressIncluded = nMode == CConfirmDialog::MODE_READ_PROBE;
    } else if (nMode == CConfirmDialog::MODE_AUTO_DETECT) {
        m_bAddressIncluded = false;
    } else if (nMode != CConfirmDialog::MODE_READ_FILE || m_host.State().Identity().bSdi12) {
        m_bAddressIncluded = true;
        // The dialog gets a pointer to m_bAddressIncluded and may clear it; the write check below
        // depends on what it leaves there.
        add(QStringLiteral("Probe address"), &m_bAddressIncluded, nullptr);
    } else {
        m_bAddressIncluded = false;
    }

    const bool bReading = nMode == CConfirmDialog::MODE_READ_PROBE || nMode == CConfirmDialog::MODE_READ_FILE;
    const auto pages = PageList();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        CPropertyPageBase* pPage = pages[i];
        if (nMode == CConfirmDialog::MODE_AUTO_DETECT) {
            // Only the sensors are detected (and read again afterwards): other pages keep their edits.
            pPage->SetIncluded(i == 0);
            if (i == 0 && !pPage->IsClean())
                add(pPage->Caption(), pPage->IncludeFlag(), pPage);
            continue;
        }
        if (!pPage->IsClean()) {
            pPage->SetIncluded(true);
            add(pPage->Caption(), pPage->IncludeFlag(), pPage);
        } else if (bReading) {
            pPage->SetIncluded(pPage->IsAvailable());
        }
    }

    bool bOk = true;
    if (!infos.empty()) {
        CConfirmLogOwner owner(m_pageOwner, names);
        CConfirmDialog dialog(std::move(infos), nMode, &owner, m_host.Window());
        bOk = dialog.exec() == QDialog::Accepted;
    }
    // A write that leaves the address out also forgets the new address that was typed.
    if (nMode == CConfirmDialog::MODE_WRITE_PROBE && !m_bAddressIncluded)
        m_wNewAddress = 0;
    return bOk;
}

// Returns true at once while still connecting or not connected. An /exit run skips the dialog, but
// exit and disconnect still go through the production check.
bool CWorkflowController::AskUnsavedChanges(EQuestionReason eReason) {
    if (m_host.State().IsConnecting() || !m_host.State().IsConnected())
        return true;
    if (!m_host.Options().m_bExitAfterRun) {
        bool bAgreed = true;
        switch (eReason) {
        case REASON_EXIT:
            bAgreed = Confirm(CConfirmDialog::MODE_CLOSING_UTILITY);
            break;
        case REASON_DISCONNECT:
            bAgreed = Confirm(CConfirmDialog::MODE_DISCONNECTING);
            break;
        case REASON_END_SESSION:
            bAgreed = Confirm(CConfirmDialog::MODE_WINDOWS_CLOSING);
            break;
        default:
            bAgreed = Confirm(CConfirmDialog::MODE_LOSE_CHANGES);
            break;
        }
        if (!bAgreed)
            return false;
    }
    // A production probe about to leave: the group ID is written only after every step was done.
    if (eReason == REASON_EXIT || eReason == REASON_DISCONNECT)
        return m_pBackupRestore->AskProductionComplete();
    return true;
}

// ---- connection ----

void CWorkflowController::OnConnected() {
    // Resets everything tied to the previous probe and marks a page available when it maps to a
    // configuration group. It then configures the pages for this probe and starts the first
    // workflow.
    const CPageSet& pages = m_host.PageSet();
    m_nSensorCount = 0;
    m_strIdText = Q(m_host.State().ConnectRequest().strIdText);
    m_bEquationDApplied = false;
    m_aKeptSensorEdits.clear();
    m_nDeferredSerialMode = -1;
    // A restore requested for after the connect is carried out by RunStartupSteps once the first
    // read has finished.
    m_bConnectRestorePending = m_host.Options().m_bRestoreAfterConnect;
    m_lastRead.Clear();
    m_dwVerifyGroups = PROBECONFIG_NONE;
    m_bFinishAfterVerify = false;

    // Pages that hold a part of the probe's configuration can be read from this probe.
    for (CPropertyPageBase* pPage : PageList()) {
        pPage->SetAvailable(CPageSet::GroupOf(pPage) != PROBECONFIG_NONE);
        pPage->SetIncluded(false);
        // Record pages refresh the Write button whenever their dirty state changes; the window is
        // the context object, so the connection ends when the window is destroyed.
        if (auto* pRecordPage = qobject_cast<CRecordPageBase*>(pPage))
            QObject::connect(pRecordPage, &CRecordPageBase::dirtyChanged, m_host.Window(),
                             [this] { m_host.RefreshWriteButton(); });
    }
    CPageTransfer::ConfigurePages(pages, m_host.State().Identity(), m_host.State().Plan(),
                                  m_host.State().ProbeClass(), m_host.Options().m_bNoBatteryWarning);
    if (CSensorTestPage* pTest = pages.Get<CSensorTestPage>()) {
        pTest->SetAcceptanceRanges(m_host.Options().m_rawRanges, m_host.Options().m_calibratedRanges);
    }

    // A detection asked for at start runs only if the driver speaks ZELP2. Otherwise the probe is
    // just read, and RunStartupSteps then reports the detection as failed in an /exit run.
    if (m_host.Options().m_bAutoDetectAtStart && m_host.Service().Driver().SpeaksZelp2())
        StartAutoDetect();
    else
        Read(READ_ALL);
}

void CWorkflowController::OnConnectFailed() {
    // An unattended run that cannot reach its probe ends at once.
    if (UnattendedRun())
        FinishRun(false, QStringLiteral("the probe could not be connected"));
}

// Clears the per-probe state, ends any query and empties the configuration page, so the next probe
// starts without the old sensors or address.
void CWorkflowController::OnDisconnected() {
    m_bAddressIncluded = false;
    m_wNewAddress = 0;
    m_nSensorCount = 0;
    m_aKeptSensorEdits.clear();
    m_abyWrittenSensors.clear();
    m_nDeferredSerialMode = -1;
    m_lastRead.Clear();
    m_dwVerifyGroups = PROBECONFIG_NONE;
    m_eAfterRead = AFTER_NOTHING;
    m_pBackupRestore->ForgetRevert();
    EndQuery();
    CConfigurationPage* pConfiguration = m_host.PageSet().Get<CConfigurationPage>();
    pConfiguration->PrepareForNewRows();
    pConfiguration->SetAvailable(false);
    pConfiguration->SetIncluded(false);
    m_host.AddressField().Clear();
}

// ---- messages ----

void CWorkflowController::OnSensorRecord(const SENSORINFOSTRUCT& sensor) {
    m_host.PageSet().Get<CConfigurationPage>()->AddSensor(sensor);
}

void CWorkflowController::OnSdi12SensorRecord(const SDI12SENSORRECORDSTRUCT& record) {
    m_host.PageSet().Get<CConfigurationPage>()->AddSensor(record.sensor, record.bDepthEditable);
}

void CWorkflowController::OnOutputRecord(const SENSOROPINFOSTRUCT& output) {
    if (CAnalogOPPage* pOutputs = m_host.PageSet().Get<CAnalogOPPage>())
        pOutputs->AddOutput(output);
}

// A total that was written updates the total flags on the test page; one that was not is left to
// the configuration page.
void CWorkflowController::OnTotalWritten(bool bWritten) {
    if (bWritten)
        TotalWritten();
    else
        m_host.PageSet().Get<CConfigurationPage>()->OnTotalNotWritten();
}

// The address argument is ignored; only the output index goes to the outputs page.
void CWorkflowController::OnOutputWritten(int nOutput, int) {
    if (CAnalogOPPage* pOutputs = m_host.PageSet().Get<CAnalogOPPage>())
        pOutputs->OnOutputWritten(nOutput);
}

void CWorkflowController::OnReadingSensor(int nItem, int nCount) {
    ShowProgressCount(IDS_READING_SENSOR_N_OF, nItem, nCount);
}

void CWorkflowController::OnWritingSensor(int nItem, int nCount) {
    ShowProgressCount(IDS_WRITING_SENSOR_N_OF, nItem, nCount);
}

// Output read progress is shown only when the outputs page exists; output write progress is always
// shown.
void CWorkflowController::OnReadingOutput(int nItem, int nCount) {
    if (m_host.PageSet().Get<CAnalogOPPage>())
        ShowProgressCount(IDS_READING_OUTPUT_N_OF, nItem, nCount);
}

void CWorkflowController::OnWritingOutput(int nItem, int nCount) {
    ShowProgressCount(IDS_WRITING_OUTPUT_N_OF, nItem, nCount);
}

// Nothing is shown once disconnected. For example, nItem 2 and nCount 5 fill the resource string's
// two placeholders with "2" and "5".
void CWorkflowController::ShowProgressCount(unsigned nStringId, int nItem, int nCount) {
    if (!m_host.State().IsConnected())
        return;
    m_host.SetProgress(
        Q(CFailureText::Format(LoadString(nStringId), {std::to_string(nItem), std::to_string(nCount)})));
}

// Loads the group into its pages, then keeps what the workflow needs later: the sensor count, the
// logger ID, a battery warning, and the probe address in the session state and the address field.
void CWorkflowController::OnGroupRead(EProbeConfigGroup eGroup, const PROBECONFIGSTRUCT& values) {
    const PROBECONFIGSTRUCT* pValues = &values;
    const auto dwGroup = static_cast<std::uint32_t>(eGroup);
    CPageTransfer::LoadGroup(m_host.PageSet(), dwGroup, *pValues);
    switch (dwGroup) {
    case PROBECONFIG_SENSORS:
        m_nSensorCount = pValues->sensors.bySensorCount;
        break;
    case PROBECONFIG_LOGGER:
        // The logger ID read is the ID the probe answers to.
        m_strIdText = Q(pValues->logger.settings.strLoggerId);
        break;
    case PROBECONFIG_POWER:
        // The warning is only built here; OnReadFinished shows it, and StartReadWorker clears it
        // at the start of each read.
        if (!m_host.Options().m_bNoBatteryWarning)
            m_strBatteryWarning = Q(CProbeWorkflows::BatteryWarning(
                pValues->power, m_host.State().Plan().bDuon,
                (m_host.State().Identity().dwCapabilities & CAP_VOLTAGE_1) != 0));
        break;
    case PROBECONFIG_ADDRESS:
        m_host.State().SetAddress(static_cast<std::uint16_t>(pValues->address.probe.nAddress));
        m_host.AddressField().SetProbe(m_host.State().Identity().wAddress, m_host.Service().Driver(),
                                       m_host.State().ProbeClass().nInterfaceClass);
        break;
    default:
        break;
    }
}

// A null list does nothing; sensors and outputs each get their own warning box, and only when
// CFailureText produced text for them.
void CWorkflowController::ReportRejected(const REJECTEDITEMSSTRUCT* pRejected, bool bSensors, bool bOutputs,
                                         bool bAfterWrite) {
    if (!pRejected)
        return;
    if (bSensors) {
        const std::string text = CFailureText::RejectedItems(pRejected->abySensors, true, bAfterWrite);
        if (!text.empty())
            ShowMessage(Q(text), QMessageBox::Warning);
    }
    if (bOutputs) {
        const std::string text = CFailureText::RejectedItems(pRejected->abyOutputs, false, bAfterWrite);
        if (!text.empty())
            ShowMessage(Q(text), QMessageBox::Warning);
    }
}

// A different serial reported before a read or a write is held until that same workflow finishes,
// rather than asked about mid-run. Any other combination returns false, so the caller handles it
// at once.
bool CWorkflowController::DeferSerialQuestion(int nMode, const std::string& strSerial) {
    if (!((nMode == IDENTIFY_BEFORE_READ && Running() == WORKFLOW_READ) ||
          (nMode == IDENTIFY_BEFORE_WRITE && Running() == WORKFLOW_WRITE)))
        return false;
    m_nDeferredSerialMode = nMode;
    m_strDeferredSerial = strSerial;
    return true;
}

// The held question is cleared before any check, so it can be taken only once. Returns true only
// when the question was asked, which tells the finish handler to stop there.
bool CWorkflowController::TakeDeferredSerialQuestion() {
    const int nMode = m_nDeferredSerialMode;
    m_nDeferredSerialMode = -1;
    if (nMode < 0 || !m_host.State().IsConnected())
        return false;
    // Nobody is there to reconnect the earlier probe in an unattended run: it fails instead, and
    // says why.
    if (UnattendedRun()) {
        ShowMessage(Q("Another probe answered (serial number " + m_strDeferredSerial + " instead of " +
                      m_host.State().Identity().strSerialNumber + "): nothing more was read or written."),
                    QMessageBox::Warning);
        return false;
    }
    m_host.SetCommandButtons(true);
    m_host.AskAboutNewSerial(nMode, m_strDeferredSerial);
    return true;
}

// Repeats the workflow the serial question interrupted: the read again, or the exact write request
// last sent.
void CWorkflowController::RepeatAfterSerialQuestion(int nMode) {
    if (!MayStartWorkflow())
        return;
    if (nMode == IDENTIFY_BEFORE_READ)
        Read(READ_AGAIN);
    else if (nMode == IDENTIFY_BEFORE_WRITE)
        StartWriteWorker(m_lastWrite);
}

// ---- read ----

void CWorkflowController::OnReadButton() {
    // The click is logged even when no workflow may start.
    m_host.Log(QStringLiteral("[Read From Probe]"));
    if (MayStartWorkflow()) {
        m_eAfterRead = AFTER_NOTHING;
        Read(READ_ASK);
    }
}

// READ_ASK goes through the confirmation dialog, READ_ALL includes every available page and the
// address, and READ_AGAIN keeps the include flags an earlier step set. Nothing starts when neither
// a page nor the address is included.
void CWorkflowController::Read(EReadMode eMode) {
    if (!m_host.State().IsConnected())
        return;
    const auto pages = PageList();
    if (eMode == READ_ASK) {
        if (!Confirm(CConfirmDialog::MODE_READ_PROBE)) {
            m_host.SetCommandButtons(true);
            return;
        }
        m_pBackupRestore->ForgetRevert(); // the pages take the probe's values again
    } else if (eMode == READ_ALL) {
        for (CPropertyPageBase* pPage : pages)
            pPage->SetIncluded(pPage->IsAvailable());
        m_bAddressIncluded = true;
    }
    const bool bAnyPage =
        std::any_of(pages.begin(), pages.end(), [](CPropertyPageBase* p) { return p->IsIncluded(); });
    if (!bAnyPage && !m_bAddressIncluded) {
        m_host.SetCommandButtons(true);
        return;
    }
    const CPageSet& set = m_host.PageSet();
    // Included table pages are emptied first, because the read adds their rows one record at a
    // time.
    if (CConfigurationPage* pConfiguration = set.Get<CConfigurationPage>(); pConfiguration->IsIncluded())
        pConfiguration->PrepareForNewRows();
    if (CAnalogOPPage* pOutputs = set.Get<CAnalogOPPage>(); pOutputs && pOutputs->IsIncluded())
        pOutputs->PrepareForNewRows();
    m_host.SetCommandButtons(false);
    StartReadWorker();
}

void CWorkflowController::StartReadWorker() {
    // The wanted groups are the included pages' groups plus the address group; for example, the
    // sensors page with the address included gives PROBECONFIG_SENSORS | PROBECONFIG_ADDRESS.
    const std::uint32_t dwWanted =
        CPageTransfer::IncludedGroups(m_host.PageSet()) |
        (m_bAddressIncluded ? std::uint32_t{PROBECONFIG_ADDRESS} : std::uint32_t{0});
    const READREQUESTSTRUCT request = CProbeConfigPlan::ReadRequest(m_host.State().Profile(), dwWanted);
    // The state change can be refused; the buttons then follow whether the session is idle.
    if (!m_host.State().Request(ESessionState::Reading)) {
        m_host.SetCommandButtons(m_host.State().IsIdle());
        return;
    }
    // Cleared so that a warning from an earlier read is not shown again.
    m_strBatteryWarning.clear();
    m_host.BeforeJob();
    m_host.Service().StartRead(request);
}

void CWorkflowController::OnReadFinished(bool bSucceeded, bool bSensorsNotRead,
                                         const REJECTEDITEMSSTRUCT& rejected) {
    if (Running() != WORKFLOW_READ)
        return; // a read that was ended by a disconnect
    // Idle is set and the worker stopped before the outcome is handled, so the steps below can
    // start the next workflow.
    m_host.State().Request(ESessionState::Idle);
    m_host.StopWorker(false);

    // Read and reset in one step, so the after-read purpose applies to this read only.
    const EAfterRead eAfterRead = std::exchange(m_eAfterRead, AFTER_NOTHING);
    if (!bSucceeded) {
        m_host.ShowOutcome(eAfterRead == AFTER_WRITE
                               ? QStringLiteral("The probe could not be read back after the write.")
                               : QStringLiteral("The probe could not be read."));
        m_aKeptSensorEdits.clear();
        // A held serial question takes precedence over the disconnect after a failed read.
        if (TakeDeferredSerialQuestion())
            return;
        // Any /exit run ends after a failed read, not only one with a start-up job; the run is
        // finished from the callback given to Disconnect.
        const bool bUnattended = UnattendedRun() || m_host.Options().m_bExitAfterRun;
        m_host.Disconnect([this, bUnattended] {
            if (bUnattended)
                FinishRun(false, QStringLiteral("the probe could not be read"));
        });
        return;
    }
    // An SDI-12 probe whose sensors cannot be read: a backup or restore would miss them.
    if (bSensorsNotRead && UnattendedRun()) {
        FinishRun(false, QStringLiteral("the sensors of this SDI-12 probe could not be read"));
        return;
    }

    const CPageSet& pages = m_host.PageSet();
    std::uint32_t dwGroupsRead = PROBECONFIG_NONE;
    // dwGroupsRead gathers the groups of the included pages; for example, sensors and logger give
    // PROBECONFIG_SENSORS | PROBECONFIG_LOGGER.
    for (CPropertyPageBase* pPage : PageList()) {
        if (pPage->IsIncluded()) {
            pPage->UpdateControls(true);
            dwGroupsRead |= CPageSet::GroupOf(pPage);
        }
    }
    // Right after the read the included pages show what the probe holds.
    m_lastRead.TakeRead(
        CProbeConfigPlan::BackupSource(m_host.State().Profile(), CPageTransfer::PageValues(pages)),
        dwGroupsRead);
    // The check runs after m_lastRead took the fresh read and before the kept edits are put back,
    // so it compares the probe's values, not the user's edits.
    const QStringList notKept = VerifyWrite(dwGroupsRead);
    if (!m_aKeptSensorEdits.empty()) {
        // Sensor rows the probe did not keep are shown again as edits, on top of the values just
        // read.
        pages.Get<CConfigurationPage>()->ReapplyRows(m_aKeptSensorEdits);
        m_aKeptSensorEdits.clear();
    }
    if (CAnalogOPPage* pOutputs = pages.Get<CAnalogOPPage>())
        pOutputs->ReapplyKeptEdits();
    m_host.SetCommandButtons(!m_host.State().IsBaudChanging());

    if (m_host.State().IsConnected()) {
        // Over SDI-12, no logger ID is shown or remembered.
        if (m_host.Service().Driver().OverSdi12())
            m_strIdText.clear();
        m_host.ShowLoggerId(m_strIdText);
        if (!m_strIdText.isEmpty())
            RememberId();
        m_host.FocusControl(CWorkflowHost::CONTROL_READ);
        if (m_bAddressIncluded)
            m_host.AddressField().ShowProbeAddress();
        m_host.Flags().m_bPeriodicCheck = true;
    }

    if (!m_strBatteryWarning.isEmpty())
        ShowMessage(m_strBatteryWarning, QMessageBox::Warning);
    ReportRejected(&rejected, true, true, false);
    if (CSensorTestPage* pTest = pages.Get<CSensorTestPage>()) {
        pTest->SetSensorCount(m_nSensorCount);
        pTest->SetSensors(pages.Get<CConfigurationPage>()->Rows());
    }

    // The status line depends on why this read ran; m_bLastWriteWent comes from the write that
    // came before it.
    switch (eAfterRead) {
    case AFTER_WRITE:
        if (!notKept.isEmpty())
            m_host.ShowOutcome(
                QStringLiteral("Written, but the probe did not keep %1 value(s); they stay unsaved.")
                    .arg(notKept.size()));
        else if (m_bLastWriteWent)
            m_host.ShowOutcome(QStringLiteral("Write verified: the probe holds every value written."));
        else
            m_host.ShowOutcome(
                QStringLiteral("The write did not go through completely; what the probe did not "
                               "take stays unsaved."));
        break;
    case AFTER_DETECT:
        m_host.ShowOutcome(QStringLiteral("Auto-detect finished: %1 sensor(s) found.").arg(m_nSensorCount));
        break;
    case AFTER_NOTHING:
        m_host.ShowOutcome(QStringLiteral("Read from the probe: %1 sensor(s).").arg(m_nSensorCount));
        break;
    }

    if (!notKept.isEmpty()) {
        const QString text =
            QStringLiteral("The probe did not keep every value written; these stay unsaved:\n\n") +
            notKept.join(QLatin1Char('\n'));
        if (m_bFinishAfterVerify)
            CMessageBox::NoteProblem(text); // the run ends with it; the exit code and log tell
        else
            ShowMessage(text, QMessageBox::Warning);
    }
    // Cleared as it is tested, so only the read-back after an unattended restore ends the run
    // here.
    if (std::exchange(m_bFinishAfterVerify, false)) {
        // The unattended restore is through only when the probe holds what was written.
        FinishRun(m_bWriteSucceeded && notKept.isEmpty(),
                  QStringLiteral("the probe did not take every value written"));
        return;
    }

    // An equation D write comes back here through its own read-back; ApplyEquationD then returns
    // false and the start-up steps run.
    if (ApplyEquationD())
        return; // the adjusted equations are being written; the read after that write goes on
    RunStartupSteps();
}

// Only groups that were both written and read back are checked, and m_dwVerifyGroups is cleared
// either way. Each value not kept is logged. A sensor row is kept to be reapplied, and any other
// section is copied into again and loaded back as written.
QStringList CWorkflowController::VerifyWrite(std::uint32_t dwGroupsRead) {
    const std::uint32_t dwGroups = std::exchange(m_dwVerifyGroups, PROBECONFIG_NONE) & dwGroupsRead;
    if (dwGroups == PROBECONFIG_NONE)
        return {};
    const CONFIGFILESTRUCT wrote = CSafeWrite::Expected(m_lastRead.Source(), m_expected, dwGroups);
    PROBEPROFILESTRUCT profile;
    profile.identity = m_host.State().Identity();
    profile.probeClass = m_host.State().ProbeClass();
    // Sensors the probe refused (or the write never reached) were reported as such and stay edits.
    WRITEREFUSEDSTRUCT refused;
    refused.bOutputs = m_bOutputsRejected;
    for (const SENSORINFOSTRUCT& sensor : m_aKeptSensorEdits)
        refused.abySensors.push_back(sensor.byAddress);
    const WRITECHECKSTRUCT check =
        CSafeWrite::Check(wrote, m_lastRead.Config(), m_lastWrite, refused, profile.CharacterAddress());
    const std::vector<CONFIGDIFFSTRUCT>& diffs = check.notKept;
    if (diffs.empty())
        return {};

    QStringList lines;
    CONFIGFILESTRUCT again; // the sections with a value the probe did not keep, as written
    for (std::size_t i = 0; i < diffs.size(); ++i) {
        const CONFIGDIFFSTRUCT& diff = diffs[i];
        lines << Q(check.astrLines[i]);
        m_host.Log(lines.back());
        if (diff.eSection == SECTION_SENSORS) {
            // Every written row with the differing address is kept as an edit.
            for (const SENSORINFOSTRUCT& row : wrote.aSensors)
                if (row.byAddress == diff.nItem)
                    m_aKeptSensorEdits.push_back(row);
        } else {
            CopyConfigSection(diff.eSection, wrote, again);
        }
    }
    // Outputs are reset only when an output section differed; LoadRecords is called with again
    // even when it is empty.
    if (CAnalogOPPage* pOutputs = m_host.PageSet().Get<CAnalogOPPage>(); pOutputs && !again.aOutputs.empty())
        pOutputs->SetOutputs(again.aOutputs);
    m_pBackupRestore->LoadRecords(again);
    return lines;
}

bool CWorkflowController::BackUpBeforeWrite() {
    return m_pBackupRestore->AutomaticBackup(m_lastRead);
}

// Folds the pages' current values for dwGroups into m_lastRead.
void CWorkflowController::TookRead(std::uint32_t dwGroups) {
    if (!m_lastRead.HasRead())
        return; // the rest was never read: a backup of this part alone would not be the probe
    m_lastRead.TakeRead(
        CProbeConfigPlan::BackupSource(m_host.State().Profile(), CPageTransfer::PageValues(m_host.PageSet())),
        dwGroups);
}

// Moves the ID to the front of the stored history, drops its older copy and trims to
// kMaxLoggerIdHistory; for example, history A,B,C with ID B becomes B,A,C.
void CWorkflowController::RememberId() {
    QStringList history = CSettingsStore::LoggerIdHistory();
    history.removeAll(m_strIdText);
    history.prepend(m_strIdText);
    while (history.size() > CSettingsStore::kMaxLoggerIdHistory)
        history.removeLast();
    CSettingsStore::SetLoggerIdHistory(history);
    m_host.ShowLoggerId(m_strIdText, &history);
}

// A NaN moisture D means no value was given. Returns true only when the change left a page dirty
// and a write with the configuration page included, but no address, has started.
bool CWorkflowController::ApplyEquationD() {
    const CStartupOptions& options = m_host.Options();
    // Once per connection: a probe that refuses the new equations must not be written in a loop.
    if (m_bEquationDApplied || std::isnan(options.m_fMoistureD))
        return false;
    m_bEquationDApplied = true;
    CConfigurationPage* pConfiguration = m_host.PageSet().Get<CConfigurationPage>();
    pConfiguration->ApplyEquationD(options.m_fMoistureD, options.m_fSalinityD);
    const auto pages = PageList();
    if (std::none_of(pages.begin(), pages.end(), [](CPropertyPageBase* p) { return p->IsPageDirty(); }))
        return false;
    pConfiguration->SetIncluded(true);
    m_bAddressIncluded = false;
    m_wNewAddress = 0;
    return StartWrite();
}

// Runs the start-up jobs after a successful read: loading a file for the user, a backup, a
// restore, or ending a /connect /exit run. The job flags are cleared as each job is taken, so a
// later read does not repeat it.
void CWorkflowController::RunStartupSteps() {
    CStartupOptions& options = m_host.Options();
    const bool bDetectionAsked = options.m_bAutoDetectAtStart;
    options.m_bAutoDetectAtStart = false;
    if (m_bConnectRestorePending) {
        // Loaded only: the user looks at the values and writes them.
        m_bConnectRestorePending = false;
        m_pBackupRestore->RestoreFromFile(m_pBackupRestore->RestorePathOf(options.m_strConnectRestoreFile));
    }
    if (options.m_bBackupAtStart) {
        options.m_bBackupAtStart = false;
        const bool bSaved = m_pBackupRestore->Backup(options.m_strBackupRestoreFile);
        if (options.m_bExitAfterRun)
            FinishRun(bSaved, QStringLiteral("the configuration was not backed up"));
        // A backup is the whole job: nothing after it runs, and an /exit run ends with its result.
        return;
    }
    if (options.m_bRestoreAtStart) {
        const QString path = m_pBackupRestore->RestorePathOf(options.m_strBackupRestoreFile);
        // When the write starts, m_bRestoreAtStart stays set; OnWriteFinished clears it and
        // decides how the run ends.
        if (!m_pBackupRestore->RestoreFromFile(path) || !WriteRestored()) {
            options.m_bRestoreAtStart = false;
            if (options.m_bExitAfterRun)
                FinishRun(false, QStringLiteral("the configuration was not restored from ") + path);
        }
        return;
    }
    // The detection asked for cannot run over SDI-12; a run that was to end after it has failed.
    if (bDetectionAsked && options.m_bExitAfterRun) {
        CMessageBox::NoteProblem(
            QStringLiteral("Sensors are detected on ZELP2 probes only; the sensors of this "
                           "SDI-12 probe were not detected."));
        FinishRun(false);
        return;
    }
    // "/connect /exit": the read was the job. A file loaded for the user to write is not a job done,
    // and nobody is there to choose Write To Probe: the run ends rather than waits for ever.
    if (options.m_bExitAfterRun && options.m_bConnectAtStart) {
        if (options.m_bRestoreAfterConnect) {
            CMessageBox::NoteProblem(
                QStringLiteral("The file of /connectrestorecfg: waits for Write To Probe, which "
                               "an unattended run does not choose; /restorecfg: writes a file."));
            FinishRun(false);
            return;
        }
        m_host.SetRunResult(QStringLiteral("configuration read"));
        FinishRun(true);
    }
}

// The address is sent only when the restored file changed it to a valid, different address; a file
// that keeps the probe's own address gives m_wNewAddress 0.
bool CWorkflowController::WriteRestored() {
    m_host.Log(QStringLiteral("[Write To Probe]"));
    // The address goes only when the restored file changed it.
    CAddressField& field = m_host.AddressField();
    std::uint16_t wAddress = field.ProbeAddress();
    m_bAddressIncluded = field.Changed() && field.Parse(field.Edit()->text(), wAddress);
    m_wNewAddress = m_bAddressIncluded && wAddress != field.ProbeAddress() ? wAddress : 0;
    return StartWrite();
}

void CWorkflowController::FinishRun(bool bSucceeded, const QString& strFailedStep) {
    m_host.FinishRun(bSucceeded, strFailedStep);
}

// ---- write ----

bool CWorkflowController::PowerRecommendation() {
    // Returns false only when the power page's values fail CheckValues; every skipped case and
    // either answer return true, so the write goes on. m_bRecommendationOpen stops a second
    // question while the box is open.
    const CStartupOptions& options = m_host.Options();
    CPowerPage* pPower = m_host.PageSet().Get<CPowerPage>();
    if (options.m_bRestoreAtStart || options.m_bNoBatteryWarning || m_bRecommendationOpen ||
        !m_host.State().Plan().bDuon || !pPower || !pPower->Options().bThresholds)
        return true;
    if (!pPower->CheckValues())
        return false;
    float fTelemetry = 0.0f;
    if (!pPower->RecommendationNeeded(fTelemetry))
        return true;
    m_bRecommendationOpen = true;
    m_host.Sheet().SetActivePage(pPower);
    QString text =
        QStringLiteral("Operating Thresholds are not set as recommended.\n\nChange now to this recommended "
                       "setting?\n\n        Disable Probe : 8.0 Volts\n        Enable Probe : 8.5 Volts");
    // For example, fTelemetry 7.5 adds the line "Disable Telemetry : 7.5 Volts".
    if (pPower->Options().bTelemetry)
        text += QStringLiteral("\n        Disable Telemetry : ") +
                PrintfText("%.1f", static_cast<double>(fTelemetry)) + QStringLiteral(" Volts\n");
    const auto answer =
        CMessageBox::Show(m_host.Window(), text, m_host.Window()->windowTitle(),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question);
    m_bRecommendationOpen = false;
    if (answer == QMessageBox::Yes)
        pPower->ApplyRecommendation(fTelemetry);
    return true;
}

void CWorkflowController::OnWriteButton() {
    m_host.Log(QStringLiteral("[Write To Probe]"));
    // No write starts while a workflow runs, while timeout prompts are suppressed, or when
    // RefuseReadOnly says so.
    if (!MayStartWorkflow() || m_host.Flags().m_bSuppressTimeoutPrompt || m_pBackupRestore->RefuseReadOnly())
        return;
    if (!PowerRecommendation())
        return;

    CAddressField& field = m_host.AddressField();
    std::uint16_t wAddress = field.ProbeAddress();
    const QString addressText = field.Edit()->text().trimmed();
    // Empty text shows the probe's address again, and the probe's own address text changes
    // nothing. Text that does not parse stops this write. On Cancel, a probe address that itself
    // does not parse is replaced by 0 over SDI-12, or 1 otherwise, and marked as changed.
    if (addressText.isEmpty()) {
        field.ShowProbeAddress();
    } else if (addressText == field.Text(field.ProbeAddress())) {
        // The probe's own address, even one outside the rule for typed addresses: nothing to change.
    } else if (!field.Parse(field.Edit()->text(), wAddress)) {
        m_wNewAddress = 0;
        const auto answer =
            CMessageBox::Show(m_host.Window(),
                              QStringLiteral("Please type in a valid probe address, or click Cancel to use "
                                             "the original or a default address."),
                              m_host.Window()->windowTitle(), QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Ok, QMessageBox::Warning);
        if (answer == QMessageBox::Cancel) {
            std::uint16_t wProbe = 0;
            if (field.Parse(field.Text(field.ProbeAddress()), wProbe)) {
                field.ShowProbeAddress();
            } else {
                field.Edit()->setText(m_host.Service().Driver().OverSdi12() ? QStringLiteral("0")
                                                                            : QStringLiteral("1"));
                field.SetChanged(true);
            }
        }
        field.Edit()->setFocus();
        return;
    }
    // An address equal to the probe's own gives m_wNewAddress 0.
    m_wNewAddress = wAddress == field.ProbeAddress() ? 0 : wAddress;

    // An entry no write could take is told now, not after the user confirmed the write.
    for (CPropertyPageBase* pPage : PageList())
        if (!pPage->CheckEntries())
            return;

    m_host.SetCommandButtons(false);
    // A start-up restore writes without the dialog. The buttons are off while the dialog is open
    // and back on afterwards; StartWriteWorker turns them off again.
    const bool bConfirmed = m_host.Options().m_bRestoreAtStart || Confirm(CConfirmDialog::MODE_WRITE_PROBE);
    m_host.SetCommandButtons(true);
    if (bConfirmed)
        StartWrite();
}

// Returns true once StartWriteWorker is called, even if the session then refuses the Writing
// state. It stops on RefuseReadOnly, a page failing Validate, nothing included or a failed
// automatic backup, and turns the buttons back on each time.
bool CWorkflowController::StartWrite() {
    if (m_pBackupRestore->RefuseReadOnly()) {
        m_host.SetCommandButtons(true);
        return false;
    }
    const auto pages = PageList();
    for (CPropertyPageBase* pPage : pages) {
        if (!pPage->Validate()) {
            m_host.SetCommandButtons(true);
            return false;
        }
    }
    const bool bAnyPage =
        std::any_of(pages.begin(), pages.end(), [](CPropertyPageBase* p) { return p->IsIncluded(); });
    if (!bAnyPage && !m_bAddressIncluded) {
        m_host.SetCommandButtons(true);
        return false;
    }

    // No write without a way back.
    if (!m_pBackupRestore->AutomaticBackup(m_lastRead)) {
        m_host.SetCommandButtons(true);
        return false;
    }
    WRITEREQUESTSTRUCT request =
        CPageTransfer::WriteRequest(m_host.PageSet(), m_host.State().Plan(),
                                    m_bAddressIncluded ? m_wNewAddress : WRITEREQUESTSTRUCT::NO_ADDRESS);
    // m_expected keeps the pages' values at write time; VerifyWrite builds the expected
    // configuration from it.
    m_expected =
        CProbeConfigPlan::BackupSource(m_host.State().Profile(), CPageTransfer::PageValues(m_host.PageSet()));
    // Only this request's groups are checked against the read-back.
    m_dwVerifyGroups = request.dwGroups;
    StartWriteWorker(std::move(request));
    return true;
}

// Kept in m_lastWrite so that a serial question can repeat it and the finish handlers can see what
// was sent.
void CWorkflowController::StartWriteWorker(WRITEREQUESTSTRUCT request) {
    m_lastWrite = std::move(request);
    m_abyWrittenSensors.clear();
    m_bOutputsRejected = false;
    if (!m_host.State().Request(ESessionState::Writing)) {
        m_host.SetCommandButtons(m_host.State().IsIdle());
        return;
    }
    m_host.SetCommandButtons(false);
    // Over SDI-12 the write also takes every configuration row and the depths the probe reported.
    m_host.BeforeJob();
    m_host.Service().StartWrite(
        CSdi12Requests::WriteRequest(m_lastWrite, m_host.PageSet(), m_host.State().Identity()));
}

void CWorkflowController::OnWriteFinished(bool bSensorsOk, bool bAddressOk,
                                          const REJECTEDITEMSSTRUCT& rejected) {
    if (Running() != WORKFLOW_WRITE)
        return;
    m_host.State().Request(ESessionState::Idle);
    m_host.StopWorker(false);
    // A held serial question stops handling before any page is marked saved.
    if (TakeDeferredSerialQuestion())
        return;

    const REJECTEDITEMSSTRUCT* pRejected = &rejected;
    CConfigurationPage* pConfiguration = m_host.PageSet().Get<CConfigurationPage>();
    // When sensors failed, each one without an OnSensorWritten report is kept as an edit; for
    // example, if sensors 1, 2 and 3 were sent and only 1 was reported, 2 and 3 are kept.
    if (m_lastWrite.Includes(PROBECONFIG_SENSORS)) {
        if (bSensorsOk) {
            pConfiguration->SetDirty(false);
        } else {
            // What the probe did not take stays an unsaved edit, also after the read that follows.
            for (const SENSORINFOSTRUCT& sensor : m_lastWrite.config.sensors.aSensors)
                if (std::find(m_abyWrittenSensors.begin(), m_abyWrittenSensors.end(), sensor.byAddress) ==
                    m_abyWrittenSensors.end())
                    m_aKeptSensorEdits.push_back(sensor);
        }
    }
    if (bAddressOk)
        m_host.AddressField().SetChanged(false);
    m_host.SetCommandButtons(true);
    pConfiguration->ClearWriteLists();
    if (pRejected && pRejected->bLoggerIdWritten)
        m_strIdText = Q(pRejected->strLoggerId);
    ReportRejected(pRejected, true, false, true);
    m_host.Flags().m_bPeriodicCheck = true;

    // Decides the outcome text after the read-back; rejected outputs count through
    // m_bOutputsRejected, which OnOutputsWritten sets.
    m_bLastWriteWent =
        bSensorsOk && bAddressOk && !m_bOutputsRejected && !(pRejected && pRejected->bCutShort);
    m_host.ShowOutcome(m_bLastWriteWent ? QStringLiteral("Written; reading the probe back to verify...")
                                        : QStringLiteral("The write did not go through completely."));

    CStartupOptions& options = m_host.Options();
    if (options.m_bRestoreAtStart) {
        options.m_bRestoreAtStart = false;
        // Nobody is there to look at a restore that did not go through: the run ends as failed,
        // once the read after the write has shown what the probe kept.
        if (options.m_bExitAfterRun) {
            m_host.SetRunResult(QStringLiteral("restored from ") +
                                m_pBackupRestore->RestorePathOf(options.m_strBackupRestoreFile));
            const bool bCutShort = pRejected && pRejected->bCutShort;
            m_bWriteSucceeded = bSensorsOk && bAddressOk && !m_bOutputsRejected && !bCutShort;
            m_bFinishAfterVerify = true;
            if (!m_host.State().IsConnected()) {
                m_bFinishAfterVerify = false;
                FinishRun(false, QStringLiteral("the connection ended before the write could be checked"));
                return;
            }
        }
    }
    if (m_host.State().IsConnected()) {
        m_eAfterRead = AFTER_WRITE;
        // If the read could not start, the after-read purpose is dropped so that a later read does
        // not report as a write check.
        Read(READ_AGAIN);
        if (Running() != WORKFLOW_READ)
            m_eAfterRead = AFTER_NOTHING;
    }
    // The flag stays set only while the read-back runs; otherwise the unattended restore ends here
    // as failed, since no OnReadFinished will finish it.
    if (std::exchange(m_bFinishAfterVerify, Running() == WORKFLOW_READ && m_bFinishAfterVerify)) {
        if (Running() != WORKFLOW_READ) {
            CMessageBox::NoteProblem(QStringLiteral("The probe could not be read back after the write."));
            FinishRun(false);
        }
    }
}

// Without an outputs page the report is ignored, and m_bOutputsRejected stays as it was.
void CWorkflowController::OnOutputsWritten(bool bAllAccepted, const REJECTEDITEMSSTRUCT& rejected) {
    CAnalogOPPage* pOutputs = m_host.PageSet().Get<CAnalogOPPage>();
    if (!pOutputs)
        return;
    if (bAllAccepted)
        pOutputs->SetDirty(false);
    else
        m_bOutputsRejected = true;
    pOutputs->ClearWriteList();
    ReportRejected(&rejected, false, true, true);
}

// Each reported address is recorded for OnWriteFinished; the test page gets the row as sent when
// that address was in the request.
void CWorkflowController::OnSensorWritten(int nAddress) {
    const auto byAddress = static_cast<std::uint8_t>(nAddress);
    m_abyWrittenSensors.push_back(byAddress);
    CSensorTestPage* pTest = m_host.PageSet().Get<CSensorTestPage>();
    const auto& aSensors = m_lastWrite.config.sensors.aSensors;
    const auto it = std::find_if(aSensors.begin(), aSensors.end(),
                                 [byAddress](const SENSORINFOSTRUCT& s) { return s.byAddress == byAddress; });
    if (pTest && it != aSensors.end())
        pTest->UpdateSensor(*it);
}

void CWorkflowController::TotalWritten() {
    CSensorTestPage* pTest = m_host.PageSet().Get<CSensorTestPage>();
    if (!pTest || !m_host.PageSet().Get<CConfigurationPage>()->IsPageEnabled())
        return;
    // Only the total flags: a record the probe refused keeps its other values on the test page.
    const CSensorTestList& list = *pTest->List();
    // Rows are matched by address and sensor type, and only the first match for each written
    // record is updated.
    for (const SENSORINFOSTRUCT& record : m_lastWrite.config.sensors.aSensors) {
        for (int nRow = 0; nRow < list.SensorRowCount(); ++nRow) {
            const SENSORINFOSTRUCT* pShown = list.Sensor(nRow);
            if (!pShown || pShown->byAddress != record.byAddress ||
                pShown->bySensorType != record.bySensorType)
                continue;
            SENSORINFOSTRUCT updated = *pShown;
            updated.bTotal = record.bTotal;
            pTest->UpdateSensor(updated);
            break;
        }
    }
}

// ---- auto-detect ----

void CWorkflowController::OnAutoDetectButton() {
    m_host.Log(QStringLiteral("[Auto-detect Sensors]"));
    if (MayStartWorkflow() && m_host.Service().Driver().SpeaksZelp2())
        StartAutoDetect();
}

// Outside start-up it asks twice: the confirmation dialog, then a warning when sensors are already
// listed. A detection at start asks nothing. Cancel in the second box returns without changing the
// buttons.
void CWorkflowController::StartAutoDetect() {
    CConfigurationPage* pConfiguration = m_host.PageSet().Get<CConfigurationPage>();
    if (!m_host.Options().m_bAutoDetectAtStart) {
        if (!Confirm(CConfirmDialog::MODE_AUTO_DETECT)) {
            m_host.SetCommandButtons(true);
            return;
        }
        if (!pConfiguration->Rows().empty()) {
            const auto answer = CMessageBox::Show(
                m_host.Window(),
                QStringLiteral(
                    "If sensors are not detected then their existing configurations will be lost.\n"
                    "Do you wish to proceed to with auto-detection of sensors?"),
                m_host.Window()->windowTitle(), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                QMessageBox::Question);
            if (answer != QMessageBox::Ok)
                return;
        }
    }
    // The detection replaces the probe's own sensor list: no change without a way back.
    if (!m_pBackupRestore->AutomaticBackup(m_lastRead)) {
        m_host.SetCommandButtons(true);
        return;
    }
    // A refused state change returns without touching the buttons.
    if (!m_host.State().Request(ESessionState::Detecting))
        return;
    // The sensor page is marked clean and the first page shown before the worker replaces the
    // sensor list.
    pConfiguration->SetDirty(false);
    m_host.SetCommandButtons(false);
    m_host.Sheet().SetActivePage(0);
    m_host.BeforeJob();
    m_host.Service().StartAutoDetect();
}

void CWorkflowController::OnAutoDetectFinished(bool bDetected) {
    if (Running() != WORKFLOW_AUTODETECT)
        return;
    m_host.State().Request(ESessionState::Idle);
    m_host.StopWorker(false);
    CStartupOptions& options = m_host.Options();
    // In an /exit run without a restore, the detection is the job: the run ends here without
    // reading the sensors.
    if (options.m_bExitAfterRun && !options.m_bRestoreAtStart) {
        if (bDetected)
            m_host.SetRunResult(QStringLiteral("sensors detected"));
        FinishRun(bDetected, QStringLiteral("the sensors were not detected"));
        return;
    }
    const bool bAtStart = options.m_bAutoDetectAtStart;
    m_host.ShowOutcome(bDetected ? QStringLiteral("Sensors detected; reading them...")
                                 : QStringLiteral("Auto-detect did not go through."));
    // After a lost connection or during a baud change the buttons stay off. After a detection, a
    // read follows whose outcome reports the sensors found.
    if (!m_host.State().IsConnected() || m_host.State().IsBaudChanging()) {
        m_host.SetCommandButtons(false);
    } else if (bDetected) {
        m_eAfterRead = AFTER_DETECT;
        Read(bAtStart ? READ_ALL : READ_AGAIN);
    } else {
        m_host.SetCommandButtons(true);
    }
    if (m_host.State().IsConnected())
        m_host.FocusControl(CWorkflowHost::CONTROL_AUTODETECT);
    // Cleared after use, so a later detection goes through the confirmation questions in
    // StartAutoDetect.
    options.m_bAutoDetectAtStart = false;
}
