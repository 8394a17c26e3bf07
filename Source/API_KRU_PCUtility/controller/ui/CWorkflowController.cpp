/*
 * Drives the main window's read, write and auto-detect workflows from the window's thread. It
 * starts each worker through the dialog, records in m_eRunning which workflow runs, and handles
 * what the worker posts back: page values, sensor and output records, progress counts, and a
 * finished message that clears m_eRunning, stops the worker and re-enables the commands. A
 * finished write normally leads to a new read, and a successful read may start one write to apply
 * the equation D options. Confirmation dialogs decide which pages and whether the address take
 * part. Messages it does not handle go on to the query controller it owns.
 */
#include "controller/ui/CWorkflowController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "app/ui/CMessageBox.h"
#include "app/ui/CSettingsStore.h"
#include "controller/CFailureText.h"
#include "controller/CProbeSession.h"
#include "controller/CProbeWorkflows.h"
#include "controller/EWindowMessage.h"
#include "controller/READREQUESTSTRUCT.h"
#include "controller/REJECTEDITEMSSTRUCT.h"
#include "controller/ui/CAddressField.h"
#include "controller/ui/CMainDlg.h"
#include "controller/ui/CNoticePresenter.h"
#include "controller/ui/CPageSet.h"
#include "controller/ui/CPageTransfer.h"
#include "controller/ui/CWindowEvent.h"
#include "controller/ui/CWindowPoster.h"
#include "framework/CConfirmDialog.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CAnalogOPPage.h"
#include "pages/CConfigurationPage.h"
#include "pages/CPowerPage.h"
#include "pages/CSensorTestList.h"
#include "pages/CSensorTestPage.h"
#include "resources/CStringTable.h"

namespace {
// Converts std::string text, read as UTF-8, into a QString.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The owner the confirmation dialog reports to: it writes the dialog's lines to the main window's
// log and, right after the question, the items it lists, so that a log shows what was confirmed.
class CConfirmLogOwner : public CPageOwner {
public:
    // The items are the names listed in the confirmation dialog, in the order it shows them.
    CConfirmLogOwner(CMainDlg& dlg, QStringList items) : m_dlg(dlg), m_items(std::move(items)) {}
    bool IsProbeConnected() const override { return m_dlg.IsProbeConnected(); }
    // The items are written only after the first logged line and then cleared, so later lines are
    // not followed by the list again.
    void LogDiagnostic(const QString& text) override {
        m_dlg.Log(text);
        for (const QString& item : m_items)
            m_dlg.Log(QStringLiteral("  ") + item);
        m_items.clear();
    }
    // The virtual call through the base reference still reaches the window's own override; the
    // owner only adds logging.
    void OnApnShowPage() override { static_cast<CPageOwner&>(m_dlg).OnApnShowPage(); }
    void OnApnPageShown(CPropertyPageBase* pPage) override {
        static_cast<CPageOwner&>(m_dlg).OnApnPageShown(pPage);
    }

private:
    CMainDlg& m_dlg;
    QStringList m_items;
};
} // namespace

// The dialog's session must already exist, since the workflows are built on it; the query
// controller gets this controller back to check which workflow runs.
CWorkflowController::CWorkflowController(CMainDlg& dlg)
    : m_dlg(dlg), m_pWorkflows(std::make_unique<CProbeWorkflows>(*dlg.m_pSession)),
      m_pQueries(std::make_unique<CQueryController>(dlg, *this)) {}

CWorkflowController::~CWorkflowController() = default;

// Copies the window's pages in the window's order. Confirm treats index 0 as the page that
// auto-detection refills.
std::vector<CPropertyPageBase*> CWorkflowController::PageList() const {
    const QList<CPropertyPageBase*> pages = m_dlg.Pages();
    return {pages.begin(), pages.end()};
}

// An edited address counts as unsaved like any dirty page; with no pages and an unchanged address
// the answer is false.
bool CWorkflowController::AnyUnsaved() const {
    if (m_dlg.m_pAddressField->Changed())
        return true;
    const auto pages = PageList();
    return std::any_of(pages.begin(), pages.end(),
                       [](CPropertyPageBase* pPage) { return pPage->IsPageDirty(); });
}

// Exit-after-run alone is not enough: one of the start actions must also be asked. Exit with
// backup gives true; exit with nothing else gives false.
bool CWorkflowController::UnattendedRun() const {
    const CStartupOptions& options = m_dlg.m_options;
    return options.m_bExitAfterRun &&
           (options.m_bAutoDetectAtStart || options.m_bBackupAtStart || options.m_bRestoreAtStart);
}

// nIcon is a QMessageBox::Icon value passed as an int.
void CWorkflowController::ShowMessage(const QString& text, int nIcon) {
    CMessageBox::Show(&m_dlg, text, m_dlg.windowTitle(), QMessageBox::Ok, QMessageBox::Ok,
                      static_cast<QMessageBox::Icon>(nIcon));
}

// ---- confirmation ----

bool CWorkflowController::Confirm(int nMode) {
    // infos and names collect the same entries in the same order: the dialog gets infos, the log
    // owner gets the names.
    std::vector<CConfirmInfo> infos;
    QStringList names;
    auto add = [&](const QString& name, bool* pbInclude, CPropertyPageBase* pPage) {
        infos.push_back({name, pbInclude, pPage});
        names << name;
    };

    // Decides the address flag. Unchanged: included only for a probe read, never listed. Changed:
    // excluded for auto-detect and for a file read on a non-SDI-12 probe, otherwise listed and
    // preset to included.
    if (!m_dlg.m_pAddressField->Changed()) {
        m_bAddressIncluded = nMode == CConfirmDialog::MODE_READ_PROBE;
    } else if (nMode == CConfirmDialog::MODE_AUTO_DETECT) {
        m_bAddressIncluded = false;
    } else if (nMode != CConfirmDialog::MODE_READ_FILE || m_dlg.m_identity.bSdi12) {
        m_bAddressIncluded = true;
        // The dialog writes the user's choice through the pointer, so the answer lands directly in
        // m_bAddressIncluded.
        add(QStringLiteral("Probe address"), &m_bAddressIncluded, nullptr);
    } else {
        m_bAddressIncluded = false;
    }

    const bool bReading = nMode == CConfirmDialog::MODE_READ_PROBE || nMode == CConfirmDialog::MODE_READ_FILE;
    const auto pages = PageList();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        CPropertyPageBase* pPage = pages[i];
        // During auto-detection only page 0 is included, and it is listed only if it holds edits.
        if (nMode == CConfirmDialog::MODE_AUTO_DETECT) {
            // Only the sensors are detected (and read again afterwards): other pages keep their edits.
            pPage->SetIncluded(i == 0);
            if (i == 0 && !pPage->IsClean())
                add(pPage->Caption(), pPage->IncludeFlag(), pPage);
            continue;
        }
        // A page with edits is always listed and preset to included. A clean page is included in
        // the read modes when it is available, and in the other modes it keeps its earlier flag.
        if (!pPage->IsClean()) {
            pPage->SetIncluded(true);
            add(pPage->Caption(), pPage->IncludeFlag(), pPage);
        } else if (bReading) {
            pPage->SetIncluded(pPage->IsAvailable());
        }
    }

    bool bOk = true;
    // Nothing listed means nothing to confirm: the answer is yes without a dialog.
    if (!infos.empty()) {
        // The owner lives on the stack only until exec returns, which is as long as the dialog
        // reports to it.
        CConfirmLogOwner owner(m_dlg, names);
        CConfirmDialog dialog(std::move(infos), nMode, &owner, &m_dlg);
        bOk = dialog.exec() == QDialog::Accepted;
    }
    // A write without the address also drops the new address, so no later write picks it up.
    if (nMode == CConfirmDialog::MODE_WRITE_PROBE && !m_bAddressIncluded)
        m_wNewAddress = 0;
    return bOk;
}

bool CWorkflowController::AskUnsavedChanges(EQuestionReason eReason) {
    // Yes without asking while connecting, when not connected, or when the run ends by itself; an
    // unknown reason falls back to the lose-changes dialog.
    if (m_dlg.m_bConnecting || !m_dlg.m_bConnected || m_dlg.m_options.m_bExitAfterRun)
        return true;
    switch (eReason) {
    case REASON_EXIT:
        return Confirm(CConfirmDialog::MODE_CLOSING_UTILITY);
    case REASON_DISCONNECT:
        return Confirm(CConfirmDialog::MODE_DISCONNECTING);
    case REASON_END_SESSION:
        return Confirm(CConfirmDialog::MODE_WINDOWS_CLOSING);
    default:
        return Confirm(CConfirmDialog::MODE_LOSE_CHANGES);
    }
}

// ---- connection ----

void CWorkflowController::OnConnected() {
    // Per-connection state starts over. The equation D flag is cleared so that the options are
    // applied once for this probe.
    const CPageSet& pages = *m_dlg.m_pPages;
    m_eRunning = WORKFLOW_NONE;
    m_nSensorCount = 0;
    m_strIdText = Q(m_dlg.m_request.strIdText);
    m_bEquationDApplied = false;
    m_aKeptSensorEdits.clear();
    // -1 means that no serial question is waiting.
    m_nDeferredSerialMode = -1;

    // Pages that hold a part of the probe's configuration can be read from this probe.
    for (CPropertyPageBase* pPage : PageList()) {
        // A page is available when it maps to a configuration group. UniqueConnection keeps a
        // reconnect from connecting the dirty signal a second time.
        pPage->SetAvailable(CPageTransfer::GroupOf(*m_dlg.m_pPages, pPage) != PROBECONFIG_NONE);
        pPage->SetIncluded(false);
        if (auto* pRecordPage = qobject_cast<CRecordPageBase*>(pPage))
            QObject::connect(pRecordPage, &CRecordPageBase::dirtyChanged, &m_dlg,
                             &CMainDlg::RefreshWriteButton, Qt::UniqueConnection);
    }
    CPageTransfer::ConfigurePages(pages, m_dlg.m_identity, m_dlg.m_plan, m_dlg.m_options.m_bNoBatteryWarning);
    // The test page calls back into this controller to start and stop its queries; its start
    // function always names the test page as the target.
    if (CSensorTestPage* pTest = pages.m_pSensorTestPage) {
        pTest->SetAcceptanceRanges(m_dlg.m_options.m_rawRanges, m_dlg.m_options.m_calibratedRanges);
        pTest->SetSdi12Probe(m_dlg.m_identity.bSdi12);
        // The functions die with the page, so they may hold it.
        pTest->SetQueryFunctions(
            {[this] { return MayStartQuery(); },
             [this, pTest](const QUERYREQUESTSTRUCT& request) { StartQuery(request, pTest); },
             [this] { StopQuery(); }});
    }

    // Auto-detection at start runs only for a non-SDI-12 probe; every other connection begins with
    // a full read.
    if (m_dlg.m_options.m_bAutoDetectAtStart && !m_dlg.m_identity.bSdi12)
        StartAutoDetect();
    else
        Read(READ_ALL);
}

void CWorkflowController::OnConnectFailed() {
    // An unattended run that cannot reach its probe ends at once.
    if (UnattendedRun())
        FinishRun(false);
}

void CWorkflowController::OnDisconnected() {
    // With m_eRunning cleared, a finished message that the ended worker had already posted is
    // ignored by its handler.
    m_eRunning = WORKFLOW_NONE;
    m_bAddressIncluded = false;
    m_wNewAddress = 0;
    m_nSensorCount = 0;
    m_aKeptSensorEdits.clear();
    m_abyWrittenSensors.clear();
    m_nDeferredSerialMode = -1;
    // The query page hears that its query ended before the configuration page is emptied and made
    // unavailable.
    EndQuery();
    CConfigurationPage* pConfiguration = m_dlg.m_pPages->m_pConfigurationPage;
    pConfiguration->PrepareForNewRows();
    pConfiguration->SetAvailable(false);
    pConfiguration->SetIncluded(false);
    m_dlg.m_pAddressField->Clear();
}

// ---- messages ----

bool CWorkflowController::HandleMessage(const CWindowEvent& event) {
    const CPageSet& pages = *m_dlg.m_pPages;
    // True for messages handled here; everything else goes to the query controller, which returns
    // false for non-query messages, so the caller can route them further.
    switch (event.Id()) {
    case WM_READ_FINISHED:
        OnReadFinished(event);
        return true;
    case WM_WRITE_FINISHED:
        OnWriteFinished(event);
        return true;
    case WM_OUTPUTS_WRITTEN:
        OnOutputsWritten(event);
        return true;
    case WM_AUTODETECT_FINISHED:
        OnAutoDetectFinished(event);
        return true;
    case WM_PAGE_VALUES:
        OnPageValues(event);
        return true;
    case WM_SENSOR_RECORD:
        if (const auto* pSensor = event.PayloadAs<SENSORINFOSTRUCT>())
            pages.m_pConfigurationPage->AddSensor(*pSensor);
        return true;
    case WM_OUTPUT_RECORD:
        // Output records are dropped when the window has no analog output page.
        if (const auto* pOutput = event.PayloadAs<SENSOROPINFOSTRUCT>(); pOutput && pages.m_pAnalogOPPage)
            pages.m_pAnalogOPPage->AddOutput(*pOutput);
        return true;
    case WM_CONFIG_SENSOR_WRITTEN:
        // w holds the sensor's address, narrowed to 8 bits.
        OnSensorWritten(static_cast<std::uint8_t>(event.W()));
        return true;
    case WM_CONFIG_TOTAL_NOT_WRITTEN:
        pages.m_pConfigurationPage->OnTotalNotWritten();
        return true;
    case WM_CONFIG_TOTAL_WRITTEN:
        OnTotalWritten();
        return true;
    case WM_OUTPUT_WRITTEN:
    case WM_CLOCK_SET:
    case WM_INTERVAL_SET:
        // The pages learn what the probe holds from the read that follows every write.
        return true;
    case WM_PROGRESS_READING_SENSOR:
        // w is the item and l is the count in every progress message.
        ShowProgressCount(IDS_READING_SENSOR_N_OF, event.W(), event.L());
        return true;
    case WM_PROGRESS_WRITING_SENSOR:
        ShowProgressCount(IDS_WRITING_SENSOR_N_OF, event.W(), event.L());
        return true;
    case WM_PROGRESS_READING_OUTPUT:
        if (pages.m_pAnalogOPPage)
            ShowProgressCount(IDS_READING_OUTPUT_N_OF, event.W(), event.L());
        return true;
    case WM_PROGRESS_WRITING_OUTPUT:
        ShowProgressCount(IDS_WRITING_OUTPUT_N_OF, event.W(), event.L());
        return true;
    case WM_POWER_RECOMMENDATION:
        // The message only raises the question; the result is used by the write button.
        PowerRecommendation();
        return true;
    default:
        return m_pQueries->HandleMessage(event);
    }
}

// Nothing is shown once disconnected. For item 3 of 8 the string resource is formatted with "3"
// and "8" as its arguments.
void CWorkflowController::ShowProgressCount(unsigned nStringId, std::intptr_t nItem, std::intptr_t nCount) {
    if (!m_dlg.m_bConnected)
        return;
    m_dlg.m_pNotices->SetProgress(
        Q(CFailureText::Format(LoadString(nStringId), {std::to_string(nItem), std::to_string(nCount)})));
}

void CWorkflowController::OnPageValues(const CWindowEvent& event) {
    // The group id is in w. The pages load the values first, then the controller keeps what it
    // needs from a few of the groups.
    const auto* pValues = event.PayloadAs<PROBECONFIGSTRUCT>();
    if (!pValues)
        return;
    const auto dwGroup = static_cast<std::uint32_t>(event.W());
    CPageTransfer::LoadGroup(*m_dlg.m_pPages, dwGroup, *pValues);
    switch (dwGroup) {
    case PROBECONFIG_SENSORS:
        // Kept for the test page, which gets it when the read finishes.
        m_nSensorCount = pValues->sensors.bySensorCount;
        break;
    case PROBECONFIG_LOGGER:
        // The logger ID read is the ID the probe answers to.
        m_strIdText = Q(pValues->logger.settings.strLoggerId);
        break;
    case PROBECONFIG_POWER:
        // Collected during the read and shown once, after the read finishes.
        if (!m_dlg.m_options.m_bNoBatteryWarning)
            m_strBatteryWarning = Q(CProbeWorkflows::BatteryWarning(
                pValues->power, m_dlg.m_plan.bDuon, (m_dlg.m_identity.dwCapabilities & CAP_VOLTAGE_1) != 0));
        break;
    case PROBECONFIG_ADDRESS:
        // The address read becomes the probe's identity and is what the address field shows as the
        // probe's own.
        m_dlg.m_identity.wAddress = static_cast<std::uint16_t>(pValues->address.probe.nAddress);
        m_dlg.m_pAddressField->SetProbe(m_dlg.m_identity.wAddress, m_dlg.m_identity.bSdi12,
                                        m_dlg.m_probeClass.nInterfaceClass);
        break;
    default:
        break;
    }
}

// A null payload reports nothing. Sensors and outputs each get their own warning box, and only
// when their text is not empty; bAfterWrite selects the wording for a write.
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

// Defers the question only while the matching workflow runs: identify-before-read during a read,
// identify-before-write during a write. The finished handler asks it later; a second deferral
// overwrites the first.
bool CWorkflowController::DeferSerialQuestion(int nMode, const std::string& strSerial) {
    if (!((nMode == IDENTIFY_BEFORE_READ && m_eRunning == WORKFLOW_READ) ||
          (nMode == IDENTIFY_BEFORE_WRITE && m_eRunning == WORKFLOW_WRITE)))
        return false;
    m_nDeferredSerialMode = nMode;
    m_strDeferredSerial = strSerial;
    return true;
}

// The mode is cleared in every case, so a question is asked at most once. True means the window
// took over the question and the finished handler stops there.
bool CWorkflowController::TakeDeferredSerialQuestion() {
    const int nMode = m_nDeferredSerialMode;
    m_nDeferredSerialMode = -1;
    // Nobody is there to reconnect the earlier probe in an unattended run: it fails instead.
    if (nMode < 0 || !m_dlg.m_bConnected || UnattendedRun())
        return false;
    // Commands are enabled before the question because the finished handler returns without doing
    // so.
    m_dlg.SetCommandButtons(true);
    m_dlg.OnSerialChanged(nMode, m_strDeferredSerial);
    return true;
}

// Only when connected and idle. A read repeats with the earlier included flags; a write resends
// the last request unchanged.
void CWorkflowController::RepeatAfterSerialQuestion(int nMode) {
    if (!m_dlg.m_bConnected || m_eRunning != WORKFLOW_NONE)
        return;
    if (nMode == IDENTIFY_BEFORE_READ)
        Read(READ_AGAIN);
    else if (nMode == IDENTIFY_BEFORE_WRITE)
        StartWriteWorker(m_lastWrite);
}

// ---- read ----

void CWorkflowController::OnReadButton() {
    // The press is logged even when it is ignored.
    m_dlg.Log(QStringLiteral("[Read From Probe]"));
    if (m_dlg.m_bConnected && m_eRunning == WORKFLOW_NONE)
        Read(READ_ASK);
}

// READ_ASK lets the user choose, READ_ALL includes every available page and the address, and any
// other mode keeps the current flags. With nothing included the commands come back and no worker
// starts.
void CWorkflowController::Read(EReadMode eMode) {
    if (!m_dlg.m_bConnected)
        return;
    const auto pages = PageList();
    if (eMode == READ_ASK) {
        if (!Confirm(CConfirmDialog::MODE_READ_PROBE)) {
            m_dlg.SetCommandButtons(true);
            return;
        }
    } else if (eMode == READ_ALL) {
        for (CPropertyPageBase* pPage : pages)
            pPage->SetIncluded(pPage->IsAvailable());
        m_bAddressIncluded = true;
    }
    const bool bAnyPage =
        std::any_of(pages.begin(), pages.end(), [](CPropertyPageBase* p) { return p->IsIncluded(); });
    if (!bAnyPage && !m_bAddressIncluded) {
        m_dlg.SetCommandButtons(true);
        return;
    }
    const CPageSet& set = *m_dlg.m_pPages;
    // Records arrive one message at a time and are added to the page, so its old rows must go
    // first.
    if (set.m_pConfigurationPage->IsIncluded())
        set.m_pConfigurationPage->PrepareForNewRows();
    if (set.m_pAnalogOPPage && set.m_pAnalogOPPage->IsIncluded())
        set.m_pAnalogOPPage->PrepareForNewRows();
    m_dlg.SetCommandButtons(false);
    StartReadWorker();
}

void CWorkflowController::StartReadWorker() {
    // The request is built from the included flags as they are now; the battery warning is cleared
    // so that only this read's warning is shown.
    const READREQUESTSTRUCT request =
        CPageTransfer::ReadRequest(*m_dlg.m_pPages, m_dlg.m_identity, m_dlg.m_plan, m_bAddressIncluded);
    m_eRunning = WORKFLOW_READ;
    m_strBatteryWarning.clear();
    // The posted success with an empty rejected list sends an SDI-12 probe down the normal
    // finished path.
    if (m_dlg.m_identity.bSdi12) {
        // An SDI-12 probe is read by its own workflows; without them nothing is read here.
        m_dlg.m_pPoster->PostMessage(
            WM_READ_FINISHED, 1, 0,
            std::make_unique<CValuePayload<REJECTEDITEMSSTRUCT>>(REJECTEDITEMSSTRUCT{}));
        return;
    }
    m_dlg.StartWorker([this, request] { m_pWorkflows->ReadWorker(request); });
}

// On failure the kept sensor edits are discarded, a deferred serial question gets its chance, and
// otherwise the probe is disconnected, with an unattended run ending as failed.
void CWorkflowController::OnReadFinished(const CWindowEvent& event) {
    if (m_eRunning != WORKFLOW_READ)
        return; // a read that was ended by a disconnect
    m_eRunning = WORKFLOW_NONE;
    const bool bSucceeded = event.W() != 0;
    m_dlg.StopWorker(false);

    if (!bSucceeded) {
        m_aKeptSensorEdits.clear();
        if (TakeDeferredSerialQuestion())
            return;
        const bool bUnattended = UnattendedRun();
        m_dlg.Disconnect(true);
        if (bUnattended)
            FinishRun(false);
        return;
    }

    const CPageSet& pages = *m_dlg.m_pPages;
    // Only the pages that took part in the read refresh their controls.
    for (CPropertyPageBase* pPage : PageList())
        if (pPage->IsIncluded())
            pPage->UpdateControls(true);
    // Sensors that the last write could not store are laid back over the fresh rows, so they stay
    // unsaved edits.
    if (!m_aKeptSensorEdits.empty()) {
        pages.m_pConfigurationPage->ReapplyRows(m_aKeptSensorEdits);
        m_aKeptSensorEdits.clear();
    }
    // Commands stay disabled while a baud change runs.
    m_dlg.SetCommandButtons(!m_dlg.m_bBaudChangeInProgress);

    if (m_dlg.m_bConnected) {
        // An SDI-12 probe has no logger ID to show or remember.
        if (m_dlg.m_identity.bSdi12)
            m_strIdText.clear();
        m_dlg.m_pId->setEditText(m_strIdText);
        if (!m_strIdText.isEmpty())
            RememberId();
        m_dlg.m_pRead->setFocus();
        if (m_bAddressIncluded)
            m_dlg.m_pAddressField->ShowProbeAddress();
        m_dlg.m_flags.m_bPeriodicCheck = true;
    }

    if (!m_strBatteryWarning.isEmpty())
        ShowMessage(m_strBatteryWarning, QMessageBox::Warning);
    ReportRejected(event.PayloadAs<REJECTEDITEMSSTRUCT>(), true, true, false);
    // The test page takes its sensors from the configuration page's rows just loaded.
    if (pages.m_pSensorTestPage) {
        pages.m_pSensorTestPage->SetSensorCount(m_nSensorCount);
        pages.m_pSensorTestPage->SetSensors(pages.m_pConfigurationPage->Rows());
    }

    if (ApplyEquationD())
        return; // the adjusted equations are being written; the read after that write goes on
    RunStartupSteps();
}

// Keeps the ID history most recent first, without duplicates and capped. History B, A, C with ID A
// becomes A, B, C. The blocker keeps the combo's change signals quiet while it is refilled.
void CWorkflowController::RememberId() {
    QStringList history = CSettingsStore::LoggerIdHistory();
    history.removeAll(m_strIdText);
    history.prepend(m_strIdText);
    while (history.size() > CSettingsStore::kMaxLoggerIdHistory)
        history.removeLast();
    CSettingsStore::SetLoggerIdHistory(history);
    QComboBox* pId = m_dlg.m_pId;
    const QSignalBlocker blocker(pId);
    pId->clear();
    pId->addItems(history);
    pId->setCurrentIndex(0);
    pId->setEditText(m_strIdText);
}

bool CWorkflowController::ApplyEquationD() {
    const CStartupOptions& options = m_dlg.m_options;
    // Once per connection: a probe that refuses the new equations must not be written in a loop.
    if (m_bEquationDApplied || std::isnan(options.m_fMoistureD))
        return false;
    m_bEquationDApplied = true;
    CConfigurationPage* pConfiguration = m_dlg.m_pPages->m_pConfigurationPage;
    pConfiguration->ApplyEquationD(options.m_fMoistureD, options.m_fSalinityD);
    const auto pages = PageList();
    // A write starts only if the equations changed something; then the configuration page is
    // included and the address left out. False from StartWrite lets the startup steps run instead.
    if (std::none_of(pages.begin(), pages.end(), [](CPropertyPageBase* p) { return p->IsPageDirty(); }))
        return false;
    pConfiguration->SetIncluded(true);
    m_bAddressIncluded = false;
    m_wNewAddress = 0;
    return StartWrite();
}

void CWorkflowController::RunStartupSteps() {
    // The at-start flag is cleared in every case. A read that followed a detection ends after
    // OnAutoDetectFinished has already cleared it, so only a detection that never started can fail
    // here.
    CStartupOptions& options = m_dlg.m_options;
    const bool bDetectionAsked = options.m_bAutoDetectAtStart;
    options.m_bAutoDetectAtStart = false;
    // The detection asked for cannot run over SDI-12; a run that was to end after it has failed.
    if (bDetectionAsked && options.m_bExitAfterRun && !options.m_bBackupAtStart && !options.m_bRestoreAtStart)
        FinishRun(false);
}

void CWorkflowController::FinishRun(bool bSucceeded) {
    // -1 (command-line errors) keeps its meaning.
    if (!bSucceeded && m_dlg.ExitCode() == 0)
        m_dlg.SetExitCode(1);
    // The window exits whether the run succeeded or not.
    m_dlg.OnExit();
}

// ---- write ----

bool CWorkflowController::PowerRecommendation() {
    // False only when the power page's values fail their check, which stops the write; true means
    // go on, asked or not.
    const CStartupOptions& options = m_dlg.m_options;
    CPowerPage* pPower = m_dlg.m_pPages->m_pPowerPage;
    // m_bRecommendationOpen keeps a second question away while the message box's own event loop
    // runs.
    if (options.m_bRestoreAtStart || options.m_bNoBatteryWarning || m_bRecommendationOpen ||
        !m_dlg.m_plan.bDuon || !pPower || !pPower->Options().bThresholds)
        return true;
    if (!pPower->CheckValues())
        return false;
    float fTelemetry = 0.0f;
    // RecommendationNeeded fills in the telemetry voltage, shown with one decimal only when
    // telemetry is enabled.
    if (!pPower->RecommendationNeeded(fTelemetry))
        return true;
    m_bRecommendationOpen = true;
    m_dlg.m_pSheet->SetActivePage(pPower);
    QString text =
        QStringLiteral("Operating Thresholds are not set as recommended.\n\nChange now to this recommended "
                       "setting?\n\n        Disable Probe : 8.0 Volts\n        Enable Probe : 8.5 Volts");
    if (pPower->Options().bTelemetry)
        text += QStringLiteral("\n        Disable Telemetry : ") +
                QString::asprintf("%.1f", static_cast<double>(fTelemetry)) + QStringLiteral(" Volts\n");
    const auto answer =
        CMessageBox::Show(&m_dlg, text, m_dlg.windowTitle(), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Yes, QMessageBox::Question);
    m_bRecommendationOpen = false;
    if (answer == QMessageBox::Yes)
        pPower->ApplyRecommendation(fTelemetry);
    return true;
}

void CWorkflowController::OnWriteButton() {
    m_dlg.Log(QStringLiteral("[Write To Probe]"));
    // Ignored while disconnected, while a workflow runs, or while the time-out prompt is
    // suppressed.
    if (!m_dlg.m_bConnected || m_eRunning != WORKFLOW_NONE || m_dlg.m_flags.m_bSuppressTimeoutPrompt)
        return;
    if (!PowerRecommendation())
        return;

    CAddressField& field = *m_dlg.m_pAddressField;
    std::uint16_t wAddress = field.ProbeAddress();
    // Empty text restores the display of the probe's own address and writes with that address,
    // which is no change.
    if (field.Edit()->text().trimmed().isEmpty()) {
        field.ShowProbeAddress();
    } else if (!field.Parse(field.Edit()->text(), wAddress)) {
        m_wNewAddress = 0;
        const auto answer =
            CMessageBox::Show(&m_dlg,
                              QStringLiteral("Please type in a valid probe address, or click Cancel to use "
                                             "the original or a default address."),
                              m_dlg.windowTitle(), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                              QMessageBox::Warning);
        // Cancel resets the field to the probe's address when that parses; otherwise it puts in
        // "0" for SDI-12 or "1" and marks it changed. No write follows either way.
        if (answer == QMessageBox::Cancel) {
            std::uint16_t wProbe = 0;
            if (field.Parse(field.Text(field.ProbeAddress()), wProbe)) {
                field.ShowProbeAddress();
            } else {
                field.Edit()->setText(m_dlg.m_identity.bSdi12 ? QStringLiteral("0") : QStringLiteral("1"));
                field.SetChanged(true);
            }
        }
        field.Edit()->setFocus();
        return;
    }
    // 0 means no address change. For probe address 5, typing 5 gives 0 and typing 7 gives 7.
    m_wNewAddress = wAddress == field.ProbeAddress() ? 0 : wAddress;

    // Commands are off while the dialog is open; StartWriteWorker disables them again once the
    // write starts. A restore at start writes without asking.
    m_dlg.SetCommandButtons(false);
    const bool bConfirmed = m_dlg.m_options.m_bRestoreAtStart || Confirm(CConfirmDialog::MODE_WRITE_PROBE);
    m_dlg.SetCommandButtons(true);
    if (bConfirmed)
        StartWrite();
}

// Every page is validated, included or not, and the first failure stops the write. Without the
// address, the request carries NO_ADDRESS.
bool CWorkflowController::StartWrite() {
    const auto pages = PageList();
    for (CPropertyPageBase* pPage : pages) {
        if (!pPage->Validate()) {
            m_dlg.SetCommandButtons(true);
            return false;
        }
    }
    const bool bAnyPage =
        std::any_of(pages.begin(), pages.end(), [](CPropertyPageBase* p) { return p->IsIncluded(); });
    if (!bAnyPage && !m_bAddressIncluded) {
        m_dlg.SetCommandButtons(true);
        return false;
    }

    StartWriteWorker(CPageTransfer::WriteRequest(
        *m_dlg.m_pPages, m_dlg.m_plan, m_bAddressIncluded ? m_wNewAddress : WRITEREQUESTSTRUCT::NO_ADDRESS));
    return true;
}

void CWorkflowController::StartWriteWorker(WRITEREQUESTSTRUCT request) {
    // The request is kept for the finished handler and for a repeat after a serial question. The
    // written list is cleared so that it holds only this write's sensors.
    m_lastWrite = std::move(request);
    m_abyWrittenSensors.clear();
    m_eRunning = WORKFLOW_WRITE;
    m_dlg.SetCommandButtons(false);
    // The posted 0 and 0 report the sensors and the address as not written.
    if (m_dlg.m_identity.bSdi12) {
        // An SDI-12 probe is written by its own workflows; without them nothing is written here.
        m_dlg.m_pPoster->PostMessage(
            WM_WRITE_FINISHED, 0, 0,
            std::make_unique<CValuePayload<REJECTEDITEMSSTRUCT>>(REJECTEDITEMSSTRUCT{}));
        return;
    }
    // The worker gets its own copy of the request.
    m_dlg.StartWorker([this, request = m_lastWrite] { m_pWorkflows->WriteWorker(request); });
}

void CWorkflowController::OnWriteFinished(const CWindowEvent& event) {
    if (m_eRunning != WORKFLOW_WRITE)
        return;
    m_eRunning = WORKFLOW_NONE;
    m_dlg.StopWorker(false);
    if (TakeDeferredSerialQuestion())
        return;

    const bool bSensorsOk = event.W() != 0;
    const bool bAddressOk = event.L() != 0;
    const auto* pRejected = event.PayloadAs<REJECTEDITEMSSTRUCT>();
    CConfigurationPage* pConfiguration = m_dlg.m_pPages->m_pConfigurationPage;
    // On failure each requested sensor not reported written is kept. With sensors 1, 2 and 3
    // requested and 1 and 3 reported, sensor 2 is reapplied after the following read.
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
    // The address field counts as saved only when the probe took the address.
    if (bAddressOk)
        m_dlg.m_pAddressField->SetChanged(false);
    m_dlg.SetCommandButtons(true);
    pConfiguration->ClearWriteLists();
    // A logger ID that was written becomes the ID shown and remembered after the read.
    if (pRejected && pRejected->bLoggerIdWritten)
        m_strIdText = Q(pRejected->strLoggerId);
    ReportRejected(pRejected, true, false, true);
    m_dlg.m_flags.m_bPeriodicCheck = true;

    CStartupOptions& options = m_dlg.m_options;
    // The restore flag is cleared so that the reads that follow cannot end the run.
    if (options.m_bRestoreAtStart) {
        options.m_bRestoreAtStart = false;
        // Nobody is there to look at a restore that did not go through: the run ends as failed.
        if (options.m_bExitAfterRun) {
            FinishRun(bSensorsOk && bAddressOk);
            return;
        }
    }
    // The read shows what the probe now holds, with the pages included as they were for the write.
    if (m_dlg.m_bConnected)
        Read(READ_AGAIN);
}

void CWorkflowController::OnOutputsWritten(const CWindowEvent& event) {
    // Runs without checking m_eRunning. A nonzero w means every output was accepted and the page
    // becomes clean; its write list is cleared in either case.
    CAnalogOPPage* pOutputs = m_dlg.m_pPages->m_pAnalogOPPage;
    if (!pOutputs)
        return;
    if (event.W() != 0)
        pOutputs->SetDirty(false);
    pOutputs->ClearWriteList();
    ReportRejected(event.PayloadAs<REJECTEDITEMSSTRUCT>(), false, true, true);
}

void CWorkflowController::OnSensorWritten(std::uint8_t byAddress) {
    // Collected for OnWriteFinished. The test page gets the first requested record with this
    // address.
    m_abyWrittenSensors.push_back(byAddress);
    CSensorTestPage* pTest = m_dlg.m_pPages->m_pSensorTestPage;
    const auto& aSensors = m_lastWrite.config.sensors.aSensors;
    const auto it = std::find_if(aSensors.begin(), aSensors.end(),
                                 [byAddress](const SENSORINFOSTRUCT& s) { return s.byAddress == byAddress; });
    if (pTest && it != aSensors.end())
        pTest->UpdateSensor(*it);
}

void CWorkflowController::OnTotalWritten() {
    CSensorTestPage* pTest = m_dlg.m_pPages->m_pSensorTestPage;
    // Skipped while the configuration page is disabled. A row matches on address and sensor type,
    // and only its first match per record takes the new total flag.
    if (!pTest || !m_dlg.m_pPages->m_pConfigurationPage->IsPageEnabled())
        return;
    // Only the total flags: a record the probe refused keeps its other values on the test page.
    const CSensorTestList& list = *pTest->List();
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
    m_dlg.Log(QStringLiteral("[Auto-detect Sensors]"));
    // Never for SDI-12 probes, and only while no workflow runs.
    if (m_dlg.m_bConnected && !m_dlg.m_identity.bSdi12 && m_eRunning == WORKFLOW_NONE)
        StartAutoDetect();
}

void CWorkflowController::StartAutoDetect() {
    CConfigurationPage* pConfiguration = m_dlg.m_pPages->m_pConfigurationPage;
    // A detection at start runs without either question.
    if (!m_dlg.m_options.m_bAutoDetectAtStart) {
        if (!Confirm(CConfirmDialog::MODE_AUTO_DETECT)) {
            m_dlg.SetCommandButtons(true);
            return;
        }
        if (!pConfiguration->Rows().empty()) {
            const auto answer = CMessageBox::Show(
                &m_dlg,
                QStringLiteral(
                    "If sensors are not detected then their existing configurations will be lost.\n"
                    "Do you wish to proceed to with auto-detection of sensors?"),
                m_dlg.windowTitle(), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                QMessageBox::Question);
            if (answer != QMessageBox::Ok)
                return;
        }
    }
    // The rows are refilled by the detection, so the page's edits no longer count.
    pConfiguration->SetDirty(false);
    m_dlg.SetCommandButtons(false);
    m_dlg.m_pSheet->SetActivePage(0);
    m_eRunning = WORKFLOW_AUTODETECT;
    m_dlg.StartWorker([this] { m_pWorkflows->AutoDetectWorker(); });
}

void CWorkflowController::OnAutoDetectFinished(const CWindowEvent& event) {
    if (m_eRunning != WORKFLOW_AUTODETECT)
        return;
    m_eRunning = WORKFLOW_NONE;
    const bool bDetected = event.W() != 0;
    m_dlg.StopWorker(false);
    CStartupOptions& options = m_dlg.m_options;
    // An unattended run without a restore ends here with the detection's result.
    if (options.m_bExitAfterRun && !options.m_bRestoreAtStart) {
        FinishRun(bDetected);
        return;
    }
    const bool bAtStart = options.m_bAutoDetectAtStart;
    // Disconnected or in a baud change the commands stay off. A detection at start reads
    // everything; a later one reads again with the flags that Confirm set.
    if (!m_dlg.m_bConnected || m_dlg.m_bBaudChangeInProgress)
        m_dlg.SetCommandButtons(false);
    else if (bDetected)
        Read(bAtStart ? READ_ALL : READ_AGAIN);
    else
        m_dlg.SetCommandButtons(true);
    if (m_dlg.m_bConnected)
        m_dlg.m_pAutoDetect->setFocus();
    // Cleared only after Read has started, since Read uses it to choose READ_ALL; the read ends
    // later, on its own message.
    options.m_bAutoDetectAtStart = false;
}
