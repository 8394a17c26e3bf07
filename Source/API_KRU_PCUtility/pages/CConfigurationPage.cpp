/*
 * Runs the configuration page. It owns the sensor list and routes the list's signals (cell
 * validation, changes, live buttons, header clicks, row menus) to its handlers. It loads rows from
 * reads, edited sets and files, keeping each row's baseline apart from its shown texts. Validate
 * checks a page with changes, asks the range questions and builds the write lists that Snapshot
 * later hands to the write request. Raw readings from the owner land in the current count column;
 * the driver decides whether they become the baseline or a user change.
 */
#include "pages/CConfigurationPage.h"

#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "controller/CProbeDriver.h"
#include "controller/QUERYREQUESTSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "model/CEquationText.h"
#include "model/CNormalisationCheck.h"
#include "model/NormalisationMessages.h"
#include "pages/CConfigurationList.h"
#include "pages/CConfigurationMenu.h"
#include "pages/CSensorListChangeCheck.h"
#include "pages/CSensorListItem.h"
#include "shell/CMessageBox.h"
#include "util/CNumberText.h"

namespace {
// Short helper turning the model's std::string results into cell texts.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr int COL_AIR = CConfigurationList::COL_AIR;
constexpr int COL_WATER = CConfigurationList::COL_WATER;
constexpr int COL_EQUATION = CConfigurationList::COL_EQUATION;

bool IsCountColumn(int nColumn) {
    return nColumn == COL_AIR || nColumn == COL_WATER;
}
} // namespace

// The list starts empty, so the closing ShowRecord leaves the hint label visible.
CConfigurationPage::CConfigurationPage(QWidget* parent)
    : CRecordPageBase(QStringLiteral("Configuration"), kTemplateId,
                      QStringLiteral("Connect to a probe to see its sensors."), parent) {
    HintLabel()->setAlignment(Qt::AlignCenter);
    m_pList = new CConfigurationList(this);
    ContentLayout()->addWidget(m_pList, 1);
    RegisterControl(m_pList);

    connect(m_pList, &CListBase::ValidateCell, this, &CConfigurationPage::OnValidateCell);
    connect(m_pList, &CListBase::CellChanged, this, &CConfigurationPage::OnCellChanged);
    connect(m_pList, &CListBase::LiveReadingStarted, this, &CConfigurationPage::OnLiveStarted);
    connect(m_pList, &CListBase::LiveReadingStopped, this, &CConfigurationPage::OnLiveStopped);
    connect(m_pList, &CListBase::HeaderClicked, this, &CConfigurationPage::OnHeaderClicked);
    connect(m_pList, &CConfigurationList::RowMenuRequested, this, &CConfigurationPage::OnRowMenu);
    ShowRecord();
}

CConfigurationPage::~CConfigurationPage() = default;

// ---- Surroundings -------------------------------------------------------------------------------

CNormalisationCheck CConfigurationPage::Check() const {
    // The window gives the page the command line's ranges; without them nothing is checked.
    if (m_pCheck)
        return *m_pCheck;
    // A default-constructed check is returned when no ranges were set.
    return {};
}

void CConfigurationPage::SetNormalisationCheck(const CNormalisationCheck& check) {
    // A copy is kept for later Check calls, and the rows already listed get their flags at once.
    m_pCheck = std::make_unique<CNormalisationCheck>(check);
    m_pList->UpdateAllRangeFlags(*m_pCheck);
}

void CConfigurationPage::Log(const QString& text) const {
    if (CPageOwner* pOwner = Owner())
        pOwner->LogDiagnostic(text);
}

void CConfigurationPage::ShowMessage(const QString& text) const {
    // CMessageBox::Show takes a non-const parent, hence the cast in this const helper.
    CMessageBox::Show(const_cast<CConfigurationPage*>(this), text, QStringLiteral("Vendrix"), QMessageBox::Ok,
                      QMessageBox::Ok, QMessageBox::Warning);
}

void CConfigurationPage::SetDriver(const CProbeDriver& driver) {
    m_pList->SetDriver(driver);
}

// ---- Rows ---------------------------------------------------------------------------------------

void CConfigurationPage::Clear() {
    // An open edit is dropped before the rows go; the live row and column are reset because the
    // rows they named no longer exist.
    m_pList->CancelEditing();
    m_pList->DeleteAllRows();
    m_nLiveRow = -1;
    m_nLiveColumn = -1;
    ShowRecord();
}

// Besides the rows, the write lists are emptied and the page state is recomputed for the empty
// list.
void CConfigurationPage::PrepareForNewRows() {
    Clear();
    ClearWriteLists();
    RecordChanged();
}

void CConfigurationPage::SetEmptyText(const QString& text) {
    HintLabel()->setText(text);
}

QString CConfigurationPage::EmptyText() const {
    return HintLabel()->text();
}

// Only the new row's range flags are computed; any row hides the hint.
void CConfigurationPage::AddSensor(const SENSORINFOSTRUCT& sensor, bool bDepthEditable) {
    const int nRow = m_pList->InsertSensor(sensor, bDepthEditable);
    m_pList->UpdateRangeFlags(nRow, Check());
    HintLabel()->setVisible(false);
}

std::vector<SENSORINFOSTRUCT> CConfigurationPage::Rows() const {
    return m_pList->Records();
}

std::vector<SENSORINFOSTRUCT> CConfigurationPage::BaselineRows() const {
    return m_pList->Baselines();
}

// Only moisture rows whose item has the depth-editable flag set count; other kinds are never
// listed.
std::vector<std::uint8_t> CConfigurationPage::DepthEditableAddresses() const {
    std::vector<std::uint8_t> abyAddresses;
    for (int nRow = 0; nRow < m_pList->RowCount(); ++nRow) {
        const CSensorListItem* pItem = m_pList->SensorItem(nRow);
        if (pItem && pItem->m_sensor.bySensorType == SENSOR_TYPE_MOISTURE && pItem->m_byDepthEditable != 0)
            abyAddresses.push_back(pItem->m_sensor.byAddress);
    }
    return abyAddresses;
}

void CConfigurationPage::SetRows(std::vector<SENSORINFOSTRUCT> rows) {
    // The baselines are taken before Clear deletes the rows. Each new row's item takes the
    // baseline of the old row with the same kind and address, or the row itself when none matches,
    // and its texts then show the new values. For example, loaded air 1200 and new air 1300 at
    // address 3 give an item of 1200 and a cell of 1300, so the row shows as changed.
    const std::vector<SENSORINFOSTRUCT> aLoaded = m_pList->Baselines();
    Clear();
    for (const SENSORINFOSTRUCT& row : rows) {
        const auto it = std::find_if(aLoaded.begin(), aLoaded.end(), [&](const SENSORINFOSTRUCT& loaded) {
            return loaded.bySensorType == row.bySensorType && loaded.byAddress == row.byAddress;
        });
        const int nRow = m_pList->InsertSensor(it != aLoaded.end() ? *it : row);
        m_pList->SetRowTexts(nRow, row);
    }
    m_pList->Sort();
    m_pList->UpdateAllRangeFlags(Check());
    RecordChanged();
}

// Rows with no listed match are skipped; when none matched, nothing is sorted or reported.
void CConfigurationPage::ReapplyRows(const std::vector<SENSORINFOSTRUCT>& rows) {
    bool bChanged = false;
    for (const SENSORINFOSTRUCT& edited : rows) {
        const int nRow = m_pList->FindRow(edited.bySensorType, edited.byAddress);
        if (nRow < 0)
            continue;
        m_pList->SetRowTexts(nRow, edited);
        bChanged = true;
    }
    if (!bChanged)
        return;
    m_pList->Sort();
    m_pList->UpdateAllRangeFlags(Check());
    RecordChanged();
}

void CConfigurationPage::ApplyFileSensors(const std::vector<SENSORINFOSTRUCT>& sensors) {
    m_pList->CancelEditing();
    // Each sensor is taken by value so its D can be replaced before it is shown.
    for (SENSORINFOSTRUCT values : sensors) {
        const int nRow = m_pList->FindRow(values.bySensorType, values.byAddress);
        if (nRow < 0)
            continue;
        // A file without D leaves the row's own D in place.
        if (std::isnan(values.fD) && !m_pList->IsTwoNumberRow(nRow))
            values.fD = m_pList->RowEquation(nRow).fD;
        m_pList->SetRowTexts(nRow, values);
    }
    m_pList->Sort();
    m_pList->UpdateAllRangeFlags(Check());
    RecordChanged();
}

// A NaN moisture D does nothing at all, not even for salinity. Salinity rows are skipped when
// fSalinityD is NaN, other kinds always, and two-number rows too. A row counts only when its shown
// equation text changes, so a D equal to the shown one is not counted.
int CConfigurationPage::ApplyEquationD(float fMoistureD, float fSalinityD) {
    if (std::isnan(fMoistureD))
        return 0;
    int nChanged = 0;
    for (int nRow = 0; nRow < m_pList->RowCount(); ++nRow) {
        const std::uint8_t byType = m_pList->SensorType(nRow);
        float fD = 0.0f;
        if (byType == SENSOR_TYPE_MOISTURE)
            fD = fMoistureD;
        else if (byType == SENSOR_TYPE_SALINITY && !std::isnan(fSalinityD))
            fD = fSalinityD;
        else
            continue;
        if (m_pList->IsTwoNumberRow(nRow))
            continue;
        EQUATIONSTRUCT equation = m_pList->RowEquation(nRow);
        const QString before = m_pList->ItemText(nRow, COL_EQUATION);
        equation.fD = fD;
        m_pList->SetRowEquation(nRow, equation);
        if (m_pList->ItemText(nRow, COL_EQUATION) != before)
            ++nChanged;
    }
    if (nChanged > 0)
        RecordChanged();
    return nChanged;
}

// The check reads the rows from their cell texts; the first offending row shows the message and
// stops, so the user sees it at most once.
bool CConfigurationPage::CheckNormalised() {
    for (const SENSORINFOSTRUCT& row : m_pList->Records()) {
        if (CNormalisationCheck::IsWaterNotBelowAirAfterRead(row.bySensorType, row.wAirCount,
                                                             row.wWaterCount)) {
            CMessageBox::Show(this, QString::fromLatin1(MSG_PROBE_NOT_NORMALISED), QStringLiteral("Vendrix"),
                              QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information);
            return false;
        }
    }
    return true;
}

// ---- Write lists and results --------------------------------------------------------------------

void CConfigurationPage::ClearWriteLists() {
    m_aSensorsToWrite.clear();
    m_abyTotalAddresses.clear();
}

// Total addresses come from every moisture row whose total cell reads exactly "1", changed or not.
// Only rows whose changed flag is set go into the sensors to write, as their cells show them.
void CConfigurationPage::BuildWriteLists() {
    ClearWriteLists();
    RecordDiffers(); // brings every row's changed flag up to date
    for (int nRow = 0; nRow < m_pList->RowCount(); ++nRow) {
        const CSensorListItem* pItem = m_pList->SensorItem(nRow);
        if (!pItem)
            continue;
        const std::uint8_t byType = pItem->m_sensor.bySensorType;
        const SENSORINFOSTRUCT record = m_pList->RowRecord(nRow);
        if (byType == SENSOR_TYPE_MOISTURE &&
            m_pList->ItemText(nRow, CConfigurationList::COL_TOTAL) == QLatin1String("1"))
            m_abyTotalAddresses.push_back(record.byAddress);
        if (pItem->m_byRowChanged == 0)
            continue;
        SENSORINFOSTRUCT toWrite = record;
        if (byType == SENSOR_TYPE_SALINITY)
            toWrite.fDepth = 0.0f; // the probe keeps no depth for salinity
        m_aSensorsToWrite.push_back(toWrite);
    }
}

// The report is shown only while the page is enabled.
void CConfigurationPage::OnTotalNotWritten() {
    if (IsPageEnabled())
        ShowMessage(QStringLiteral("Unable to set the  'Total'  settings in the probe"));
}

// ---- Page virtuals ------------------------------------------------------------------------------

bool CConfigurationPage::AskRangeQuestions() {
    // The flags are refreshed against the current ranges before the question is chosen. A null
    // question means nothing to ask; otherwise only Cancel stops the write.
    const CNormalisationCheck check = Check();
    m_pList->UpdateAllRangeFlags(check);
    std::vector<SENSORRANGEFLAGSSTRUCT> aFlags;
    for (int nRow = 0; nRow < m_pList->RowCount(); ++nRow)
        if (const CSensorListItem* pItem = m_pList->SensorItem(nRow))
            aFlags.push_back(pItem->m_rangeFlags);
    const char* pszQuestion =
        CNormalisationCheck::RangeQuestionText(CNormalisationCheck::FirstRangeQuestion(aFlags));
    if (!pszQuestion)
        return true;
    const auto answer =
        CMessageBox::Show(this, QString::fromLatin1(pszQuestion), QStringLiteral("Vendrix"),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Warning);
    return answer != QMessageBox::Cancel;
}

// A failed edit stops the write. Depth and water/air errors bring this page to the front and
// explain the fault; a cancelled zero-depth prompt stops silently; any other code goes on to the
// range questions. Focus then moves to the tab bar, and the write lists are built even for an
// empty or clean page, so the total addresses are always current.
bool CConfigurationPage::Validate() {
    if (m_pList->RowCount() > 0) {
        if (!m_pList->EndEditing())
            return false;
        // Rows as the probe holds them are the probe's business: only a page with changes is
        // checked, so a write of other pages is never stopped or questioned by the sensors.
        if (!IsClean()) {
            int nCode = 0;
            CheckDirty(true, nCode);
            if (nCode == kErrorDepthsNotUnique || nCode == kErrorWaterNotBelowAir) {
                if (CPropertySheetBase* pSheet = Sheet())
                    pSheet->SetActivePage(this);
                ShowMessage(nCode == kErrorDepthsNotUnique
                                ? QStringLiteral("The moisture sensor depths are not unique. Please assign a "
                                                 "unique depth to each moisture sensor.")
                                : QString::fromLatin1(MSG_WATER_NOT_BELOW_AIR));
                return false;
            }
            if (nCode == kErrorZeroDepthCancelled)
                return false;
            if (!AskRangeQuestions())
                return false;
            m_pList->Sort();
        }
    }
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->tabBar()->setFocus(Qt::OtherFocusReason);
    BuildWriteLists();
    return true;
}

bool CConfigurationPage::EndEditing() {
    return m_pList->EndEditing();
}

// Only an enabled page has to finish its open edit before it is left.
bool CConfigurationPage::OnKillActive() {
    if (IsPageEnabled() && !m_pList->EndEditing())
        return false;
    return CRecordPageBase::OnKillActive();
}

// Disabling empties the rows and the write lists.
void CConfigurationPage::EnablePage(CPageOwner* pContext, bool bEnabled) {
    CRecordPageBase::EnablePage(pContext, bEnabled);
    if (!bEnabled)
        PrepareForNewRows();
}

// Flags and the normalisation check follow only a fresh baseline, i.e. the values the probe holds
// now.
void CConfigurationPage::UpdateControls(bool bTakeBaseline) {
    CRecordPageBase::UpdateControls(bTakeBaseline);
    if (!bTakeBaseline)
        return;
    // What the probe holds now: its counts against the ranges, and whether it is normalised.
    m_pList->UpdateAllRangeFlags(Check());
    CheckNormalised();
}

// The change check runs without reporting, with empty extra arguments; its error code is
// discarded.
bool CConfigurationPage::RecordDiffers() const {
    int nCode = 0;
    return CSensorListChangeCheck(*m_pList).Run(false, nCode, {});
}

// The baseline becomes what the cells show, so a written row matches what was sent, and its
// changed flag is cleared.
void CConfigurationPage::TakeBaseline() {
    for (int nRow = 0; nRow < m_pList->RowCount(); ++nRow) {
        if (CSensorListItem* pItem = m_pList->SensorItem(nRow)) {
            pItem->m_sensor = m_pList->RowRecord(nRow);
            pItem->m_byRowChanged = 0;
        }
    }
}

void CConfigurationPage::ShowRecord() {
    HintLabel()->setVisible(m_pList->RowCount() == 0);
    m_pList->viewport()->update();
}

// ---- List messages ------------------------------------------------------------------------------

void CConfigurationPage::OnValidateCell(LISTCELLEDITSTRUCT* pEdit) {
    // Edits are accepted by default. Count texts are rewritten to their count form; equation texts
    // are checked in the row's form and replaced by their rewritten text, or refused with the
    // check's message, falling back to the generic one. Other columns pass unchanged.
    if (!pEdit)
        return;
    pEdit->nResult = 1;
    if (IsCountColumn(pEdit->nColumn)) {
        pEdit->strText = Q(CNormalisationCheck::CountText(pEdit->strText.toStdString()));
    } else if (pEdit->nColumn == COL_EQUATION) {
        std::string strRewritten;
        const char* pszError = nullptr;
        if (CEquationText::Validate(pEdit->strText.toStdString(), m_pList->IsTwoNumberRow(pEdit->nRow),
                                    strRewritten, pszError)) {
            pEdit->strText = Q(strRewritten);
        } else {
            pEdit->nResult = 0;
            ShowMessage(QString::fromLatin1(pszError ? pszError : MSG_INVALID_EQUATION));
        }
    }
}

void CConfigurationPage::OnCellChanged(int nRow, int nColumn) {
    // Only count edits can change range flags.
    if (IsCountColumn(nColumn))
        m_pList->UpdateRangeFlags(nRow, Check());
    // The page follows the rows both ways: typing the loaded value back makes it clean again.
    RecordChanged();
}

// Readings for a live cell go into that cell's column, and the address comes from the row's shown
// record. Without an owner the reading ends at once, which clears the live flags.
void CConfigurationPage::OnLiveStarted(int nRow, int nColumn) {
    Log(QStringLiteral("[Raw Count]"));
    m_nLiveRow = nRow;
    m_nLiveColumn = nColumn;
    m_nCountColumn = nColumn;
    m_byLiveAddress = m_pList->RowRecord(nRow).byAddress;
    CPageOwner* pOwner = Owner();
    if (!pOwner) {
        OnRawReadingEnded(); // no probe to ask
        return;
    }
    m_bQueryStarted = true;
    pOwner->StartRawReading(m_byLiveAddress, this);
}

void CConfigurationPage::OnLiveStopped(int nParam) {
    static_cast<void>(nParam);
    // The owner is told to stop only when a query was started; the started flag itself stays set
    // until the reading ends.
    if (CPageOwner* pOwner = Owner(); pOwner && m_bQueryStarted)
        pOwner->StopQuery();
    m_nLiveRow = -1;
    m_nLiveColumn = -1;
}

void CConfigurationPage::OnHeaderClicked(int nColumn) {
    StartNormalisation(nColumn);
}

// Returns false for a non-count column, a disabled or empty page, a driver that cannot measure on
// request, no sensor with counts, or no owner. Addresses beyond SELECTION_MAX are left out of the
// request. The count column is set before the owner check, so it changes even when nothing starts.
bool CConfigurationPage::StartNormalisation(int nColumn) {
    if (!IsCountColumn(nColumn) || !IsPageEnabled() || m_pList->RowCount() == 0)
        return false;
    // A Tamlet probe normalises itself when asked over SDI-12 (the window asks the user first);
    // other SDI-12 probes cannot.
    if (!m_pList->Driver().MeasuresCountsOnRequest())
        return false;
    QUERYREQUESTSTRUCT request;
    request.eTarget = EQueryTarget::ConfigurationPage;
    for (int nRow = 0; nRow < m_pList->RowCount(); ++nRow)
        if (SensorKindHasCounts(m_pList->SensorType(nRow)))
            request.abySelection.push_back(m_pList->RowRecord(nRow).byAddress);
    if (request.abySelection.empty())
        return false;
    if (request.abySelection.size() > QUERYREQUESTSTRUCT::SELECTION_MAX)
        request.abySelection.resize(QUERYREQUESTSTRUCT::SELECTION_MAX);
    Log(nColumn == COL_AIR ? QStringLiteral("[High/Air]") : QStringLiteral("[Low/Water]"));
    m_nCountColumn = nColumn;
    CPageOwner* pOwner = Owner();
    if (!pOwner)
        return false;
    m_bQueryStarted = true;
    pOwner->StartQuery(request, this);
    return true;
}

// An empty menu is not shown; exec blocks and returns null when the user picks nothing.
void CConfigurationPage::OnRowMenu(int nRow, const QPoint& globalPos) {
    QMenu menu(this);
    CConfigurationMenu::Populate(menu, *m_pList, nRow);
    if (menu.isEmpty())
        return;
    const QAction* pChosen = menu.exec(globalPos);
    if (pChosen)
        CConfigurationMenu::Apply(*m_pList, nRow, static_cast<EConfigMenuCommand>(pChosen->data().toInt()));
}

// ---- Raw counts ---------------------------------------------------------------------------------

void CConfigurationPage::OnRawReading(int nAddress, int nCount) {
    // The address is cut to 8 bits. Readings are ignored while the page is disabled, when no count
    // column is set, or when no row with counts has the address. The count is clamped before it is
    // shown.
    const auto byAddress = static_cast<std::uint8_t>(nAddress);
    if (!IsPageEnabled() || !IsCountColumn(m_nCountColumn))
        return;
    const int nRow = m_pList->FindCountRow(byAddress);
    if (nRow < 0)
        return;
    const std::uint16_t wCount = CNormalisationCheck::ClampCount(nCount);
    m_pList->SetItemText(nRow, m_nCountColumn, Q(CNumberText::FormatInt(wCount)));
    // When the driver stores the count, the item is updated too, so cell and baseline agree and
    // the row stays clean.
    if (m_pList->Driver().StoresMeasuredCounts()) {
        // The probe recorded the count itself: it is what the probe holds.
        CSensorListItem* pItem = m_pList->SensorItem(nRow);
        if (m_nCountColumn == COL_AIR)
            pItem->m_sensor.wAirCount = wCount;
        else
            pItem->m_sensor.wWaterCount = wCount;
        m_pList->UpdateRangeFlags(nRow, Check());
        m_pList->RedrawRow(nRow);
        RecordChanged();
        return;
    }
    // A count read for the user is the user's change: it reaches the probe with the next write.
    m_pList->ReportChange(nRow, m_nCountColumn);
}

// Ends any reading, whether live or from a header, and clears every live button.
void CConfigurationPage::OnRawReadingEnded() {
    m_bQueryStarted = false;
    m_nLiveRow = -1;
    m_nLiveColumn = -1;
    m_pList->ClearLiveFlags();
}

// The connection's driver pointer is dereferenced, so it must not be null.
void CConfigurationPage::Configure(const PAGECONNECTIONSTRUCT& connection) {
    SetDriver(*connection.pDriver);
}

// Takes the rows from their cell texts.
void CConfigurationPage::PutValues(PROBECONFIGSTRUCT& values) const {
    values.sensors.aSensors = Rows();
    values.sensors.bPresent = true;
}

// Sends the lists Validate built, so Validate must run first; before that they are empty or stale.
void CConfigurationPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.sensors.bPresent = true;
    request.config.sensors.aSensors = SensorsToWrite();
    request.config.sensors.abyTotalAddresses = TotalAddresses();
}
