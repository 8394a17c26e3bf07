/*
 * Shows the probe's clock in a date picker and a time picker, and its sampling interval in a
 * duration box. The clock mode decides what drives the pickers. OnClockReading, fed by the running
 * clock that OnSetActive starts and OnKillActive stops, writes the probe's reading in probe mode,
 * writes the computer's time in synchronise mode, and leaves a user's entry alone. ShowClock
 * raises m_bSettingPickers around its own picker changes so that OnPickerEdited does not switch to
 * edited mode. Validate moves the box and, for an edited clock, the pickers into the record;
 * Snapshot fills the write request, and OnClockSet and OnIntervalSet move the baselines once a
 * write succeeds.
 */
#include "pages/CClockPage.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller/CProbeWorkflows.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CCheckDirtyBase.h"
#include "framework/CDateTimeCD.h"
#include "framework/CDurationCombo.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "resources/CStringTable.h"
#include "shell/CMessageBox.h"

namespace {
// The preset entries of the interval box; what the box accepts is bounded separately by SetRange
// in the constructor.
const char* const kIntervals[] = {"30 seconds", "1 minute", "10 minutes", "30 minutes", "1 hour",
                                  "2 hours",    "4 hours",  "6 hours",    "1 day",      "6 days"};

// A picker of the clock: it counts as changed while the page shows anything but the probe's clock,
// so a clock that moves on its own never makes the page dirty.
class CClockPickerCD : public CDateTimeCD {
public:
    // The picker keeps the page, not copies of its flags, so each dirty check reads the support
    // and mode current at that moment.
    CClockPickerCD(const CClockPage& page, QWidget* parent = nullptr) : CDateTimeCD(parent), m_page(page) {}

    // The picker's own value is never compared. In probe mode a ticking clock stays clean; after
    // Synchronise the picker is dirty even though it shows the computer's time. bValidate is
    // ignored and the error code is always 0.
    bool CheckDirty(bool /*bValidate*/, int& nErrorCode) override {
        nErrorCode = 0;
        m_bDirty = m_page.ClockSupported() && m_page.Mode() != CClockPage::CLOCK_PROBE;
        UpdateLabel();
        return m_bDirty;
    }

private:
    const CClockPage& m_page;
};

// Below any date a probe's clock holds (it counts from 2000).
const QDate kNoClockDate(1900, 1, 1);
// The date the time picker carries with its time.
const QDate kTimePickerDate(2000, 1, 1);

// No range check is made here: a field out of range gives an invalid QDate, which ShowClock then
// skips.
QDate DateOf(const ZELP2DATETIMESTRUCT& t) {
    return QDate(t.wYear, t.byMonth, t.byDay);
}

QTime TimeOf(const ZELP2DATETIMESTRUCT& t) {
    return QTime(t.byHour, t.byMinute, t.bySecond);
}
} // namespace

// The local time source defaults to CProbeWorkflows::LocalNow until SetLocalTimeSource replaces
// it.
CClockPage::CClockPage(QWidget* parent)
    : CControlsRecordPage(
          QStringLiteral("Clock"), kTemplateId,
          QStringLiteral("The probe's clock and the interval at which it samples its sensors."), parent),
      m_localTime(&CProbeWorkflows::LocalNow) {
    auto* pGrid = new QGridLayout;
    // Each picker holds a reference to this page, so both are built inside the page's constructor
    // and live in its layout.
    m_pDate = new CClockPickerCD(*this);
    m_pDate->setObjectName(QStringLiteral("date"));
    m_pDate->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    m_pDate->setCalendarPopup(true);
    m_pTime = new CClockPickerCD(*this);
    m_pTime->setObjectName(QStringLiteral("time"));
    m_pTime->setDisplayFormat(QStringLiteral("H:mm:ss"));
    // A probe without a clock has no date to show: the pickers say so instead of showing a made-up
    // date. The text stands for the pickers' lowest value, which no probe clock reaches.
    for (CDateTimeCD* pPicker : {m_pDate, m_pTime}) {
        pPicker->setMinimumDateTime(QDateTime(kNoClockDate, QTime(0, 0)));
        pPicker->setSpecialValueText(QStringLiteral("No clock"));
    }
    m_pDateLabel = new QLabel(QStringLiteral("Date:"));
    m_pTimeLabel = new QLabel(QStringLiteral("Time:"));
    m_pDateLabel->setBuddy(m_pDate);
    m_pTimeLabel->setBuddy(m_pTime);
    // The ampersand gives the button its Alt+S mnemonic.
    m_pSync = new QPushButton(QStringLiteral("&Synchronize with Computer"));
    m_pSync->setObjectName(QStringLiteral("synchronise"));
    pGrid->addWidget(m_pDateLabel, 0, 0);
    pGrid->addWidget(m_pDate, 0, 1);
    pGrid->addWidget(m_pTimeLabel, 1, 0);
    pGrid->addWidget(m_pTime, 1, 1);
    pGrid->addWidget(m_pSync, 2, 1);

    m_pInterval = new CDurationCombo;
    m_pInterval->setObjectName(QStringLiteral("interval"));
    m_pInterval->SetRange(CLOCK_INTERVAL_MIN, CLOCK_INTERVAL_MAX);
    for (const char* szItem : kIntervals)
        m_pInterval->addItem(QLatin1String(szItem));
    // The box shows this text until a record with a read interval is shown, because ShowInControls
    // sets a value only then.
    m_pInterval->setEditText(QStringLiteral("0 seconds"));
    m_pInterval->setMinimumContentsLength(12);
    m_pIntervalLabel = new QLabel(QStringLiteral("Sampling Interval:"));
    m_pIntervalLabel->setBuddy(m_pInterval);
    auto* pHint = new QLabel(QStringLiteral("Maximum 7 days minus 1 hour, suggested minimum 1 minute"));
    pHint->setObjectName(QStringLiteral("intervalHint"));
    auto* pNote = new QLabel(QStringLiteral("The probe takes up to\n1 second to read each sensor"));
    pNote->setObjectName(QStringLiteral("intervalNote"));
    pGrid->addWidget(m_pIntervalLabel, 3, 0);
    pGrid->addWidget(m_pInterval, 3, 1);
    pGrid->addWidget(pHint, 4, 1, 1, 2);
    pGrid->addWidget(pNote, 5, 1, 1, 2);
    pGrid->setColumnStretch(2, 1);
    pGrid->setRowMinimumHeight(3, m_pInterval->sizeHint().height() + 12);
    ContentLayout()->addLayout(pGrid);
    ContentLayout()->addStretch(1);

    RegisterControl(m_pDate, nullptr, m_pDateLabel);
    RegisterControl(m_pTime, nullptr, m_pTimeLabel);
    RegisterControl(m_pInterval, nullptr, m_pIntervalLabel);

    // Both pickers report every change, including changes made by the program; OnPickerEdited
    // drops those made while m_bSettingPickers is raised.
    connect(m_pDate, &QDateTimeEdit::dateTimeChanged, this, [this] { OnPickerEdited(); });
    connect(m_pTime, &QDateTimeEdit::dateTimeChanged, this, [this] { OnPickerEdited(); });
    connect(m_pSync, &QPushButton::clicked, this, [this] { Synchronise(); });
    // Both supports start false, so the pickers begin at their minimum, showing "No clock", and
    // disabled.
    EnableControls();
}

void CClockPage::SetSupport(bool bClockSupported, bool bIntervalSupported) {
    m_bClockSupported = bClockSupported;
    m_bIntervalSupported = bIntervalSupported;
    EnableControls();
    // ClockChanged depends on m_bClockSupported, so the record's change state is refreshed after
    // the support changes.
    RecordChanged();
}

// Without a clock, both pickers are pinned at their minimum. With a clock, pickers still at that
// minimum move to 2000-01-01 00:00 so they leave the "No clock" text. The flag keeps these changes
// from counting as the user's edit.
void CClockPage::EnableControls() {
    m_bSettingPickers = true;
    if (!m_bClockSupported) {
        m_pDate->setDateTime(m_pDate->minimumDateTime());
        m_pTime->setDateTime(m_pTime->minimumDateTime());
    } else if (m_pDate->dateTime() == m_pDate->minimumDateTime()) {
        m_pDate->setDateTime(QDateTime(kTimePickerDate, QTime(0, 0)));
        m_pTime->setDateTime(QDateTime(kTimePickerDate, QTime(0, 0)));
    }
    m_bSettingPickers = false;
    for (QWidget* pWidget :
         {static_cast<QWidget*>(m_pDate), static_cast<QWidget*>(m_pTime), static_cast<QWidget*>(m_pDateLabel),
          static_cast<QWidget*>(m_pTimeLabel), static_cast<QWidget*>(m_pSync)})
        pWidget->setEnabled(m_bClockSupported);
    // A box for an interval never read stays disabled even when the probe supports intervals.
    m_pInterval->setEnabled(m_bIntervalSupported && Record().bIntervalRead);
    m_pIntervalLabel->setEnabled(m_bIntervalSupported && Record().bIntervalRead);
}

// The pickers' date and time are left out, so a running clock never makes the record differ from
// its baseline.
bool CClockPage::SameSettings(const RECORD& a, const RECORD& b) const {
    return a.bIntervalRead == b.bIntervalRead && a.interval == b.interval;
}

bool CClockPage::ClockChanged() const {
    return m_bClockSupported && m_eMode != CLOCK_PROBE;
}

bool CClockPage::IntervalChanged() const {
    return !SameSettings(Record(), Baseline());
}

// Three cases: interval unread gives nothing; supported gives the box's value; read but
// unsupported gives the record's stored interval.
std::optional<std::uint32_t> CClockPage::EditedInterval() const {
    if (!Record().bIntervalRead)
        return std::nullopt;
    return m_bIntervalSupported ? m_pInterval->GetValue() : Record().interval.dwInterval;
}

// With "No clock" shown, this returns 1900-01-01 00:00:00, the pickers' minimum. The year fits the
// 16-bit field from that minimum upwards.
ZELP2DATETIMESTRUCT CClockPage::ShownClock() const {
    const QDate date = m_pDate->date();
    const QTime time = m_pTime->time();
    ZELP2DATETIMESTRUCT clock;
    clock.wYear = static_cast<std::uint16_t>(date.year());
    clock.byMonth = static_cast<std::uint8_t>(date.month());
    clock.byDay = static_cast<std::uint8_t>(date.day());
    clock.byHour = static_cast<std::uint8_t>(time.hour());
    clock.byMinute = static_cast<std::uint8_t>(time.minute());
    clock.bySecond = static_cast<std::uint8_t>(time.second());
    return clock;
}

// Each half is checked on its own. For example, byMonth 13 gives an invalid date, so the date
// picker is left as it was while a valid time is still set.
void CClockPage::ShowClock(const ZELP2DATETIMESTRUCT& clock) {
    const QDate date = DateOf(clock);
    const QTime time = TimeOf(clock);
    m_bSettingPickers = true;
    // Only what changed is set, so a picker the user has open is not disturbed every tick.
    if (date.isValid() && m_pDate->date() != date)
        m_pDate->setDate(date);
    // The whole value is compared, so the time picker's date also stays at kTimePickerDate.
    if (time.isValid() && m_pTime->dateTime() != QDateTime(kTimePickerDate, time))
        m_pTime->setDateTime(QDateTime(kTimePickerDate, time));
    m_bSettingPickers = false;
}

void CClockPage::OnPickerEdited() {
    if (m_bSettingPickers)
        return;
    // The user's own entry: the running clock no longer overwrites it.
    m_eMode = CLOCK_EDITED;
}

// The computer's time is shown at once. Later readings keep replacing it through OnClockReading,
// and Snapshot reports the mode as bSynchronise.
void CClockPage::Synchronise() {
    if (!m_bClockSupported)
        return;
    m_eMode = CLOCK_SYNCHRONISE;
    ShowClock(m_localTime());
    RecordChanged();
}

void CClockPage::OnClockReading(const ZELP2DATETIMESTRUCT& probeClock) {
    switch (m_eMode) {
    case CLOCK_PROBE:
        ShowClock(probeClock);
        break;
    case CLOCK_SYNCHRONISE:
        ShowClock(m_localTime());
        break;
    case CLOCK_EDITED:
        break;
    }
}

// A failed write keeps the mode and the picker baselines, so the clock still counts as changed. A
// successful one returns to following the probe.
void CClockPage::OnClockSet(bool bSet) {
    if (!bSet)
        return;
    m_eMode = CLOCK_PROBE;
    m_pDate->SaveBaseline();
    m_pTime->SaveBaseline();
    RecordChanged();
}

// Taking the baseline makes Baseline equal Record, so IntervalChanged turns false and the interval
// is not written again.
void CClockPage::OnIntervalSet(bool bSet) {
    if (!bSet)
        return;
    // What was sent is what the probe holds now.
    TakeBaseline();
    m_pInterval->SaveBaseline();
    RecordChanged();
}

void CClockPage::ShowInControls() {
    const RECORD& record = Record();
    const RECORD* pShown = Shown();
    // A read counts as fresh when nothing was shown yet, the shown record had no clock, or its
    // time differs. After Validate has marked an edited record as shown, showing it again keeps
    // the user's entry.
    if (record.bClockRead && !(pShown && pShown->dateTime == record.dateTime && pShown->bClockRead)) {
        // A fresh read of the probe's clock: the pickers follow the probe again.
        m_eMode = CLOCK_PROBE;
        ShowClock(record.dateTime);
    }
    if (record.bIntervalRead)
        m_pInterval->SetValue(record.interval.dwInterval, false);
    // An interval the probe would not tell cannot be set either.
    m_pInterval->setEnabled(m_bIntervalSupported && record.bIntervalRead);
    m_pIntervalLabel->setEnabled(m_bIntervalSupported && record.bIntervalRead);
    MarkShown(record);
}

bool CClockPage::ControlsBuilt() const {
    return m_pIntervalLabel != nullptr;
}

// Taking a new baseline from a record with a read clock forces probe mode, even when that record
// matches the one shown.
void CClockPage::UpdateControls(bool bTakeBaseline) {
    ShowInControls();
    if (bTakeBaseline && Record().bClockRead)
        m_eMode = CLOCK_PROBE;
    CRecordPage::UpdateControls(bTakeBaseline);
}

// The record is worked on as a copy and stored only at the end, so a refused short interval leaves
// the stored record untouched.
bool CClockPage::Validate() {
    RECORD record = Record();
    if (m_bIntervalSupported && record.bIntervalRead) {
        // The box's text is committed before its value is read.
        m_pInterval->Commit();
        record.interval.dwInterval = m_pInterval->GetValue();
        // A logger that uploads between samples may lose readings when a connection outlasts a short
        // interval. Asked only about an interval the user set: the probe's own may be written back
        // (a backup restored onto its probe) without a question nobody can answer.
        const bool bChanged = record.interval.dwInterval != Baseline().interval.dwInterval;
        if (bChanged && record.interval.dwInterval < kShortIntervalSeconds && Owner() &&
            Owner()->LoggerWillUpload() && !ConfirmShortInterval()) {
            m_pInterval->setFocus();
            return false;
        }
    }
    // Only a user's entry goes into the record. In synchronise mode the record keeps the probe's
    // reading, and Snapshot sends the shown time.
    if (m_bClockSupported && m_eMode == CLOCK_EDITED)
        record.dateTime = ShownClock();
    // Marked as shown first, so a later ShowInControls sees this clock as already shown and does
    // not reset an edited mode.
    MarkShown(record);
    SetRecord(record);
    return true;
}

// The page is brought forward first, because validation can be asked for while another page of the
// sheet is showing.
bool CClockPage::ConfirmShortInterval() {
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->SetActivePage(this);
    return CMessageBox::Show(this, QString::fromUtf8(LoadString(IDS_SHORT_SAMPLE_INTERVAL)),
                             QStringLiteral("Vendrix"), QMessageBox::Ok | QMessageBox::Cancel,
                             QMessageBox::Ok, QMessageBox::Warning) == QMessageBox::Ok;
}

// The clock is always marked present and always carries the pickers' date and time. The change
// flags decide what is written, and the interval flag also needs an interval that was read.
void CClockPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.clock = Record();
    request.config.clock.bPresent = true;
    request.config.clock.dateTime = ShownClock();
    request.bClockSupported = m_bClockSupported;
    request.bIntervalSupported = m_bIntervalSupported;
    request.bClockChanged = ClockChanged();
    request.bIntervalChanged = IntervalChanged() && Record().bIntervalRead;
    request.bSynchronise = m_eMode == CLOCK_SYNCHRONISE;
}

bool CClockPage::OnSetActive() {
    const bool bResult = CRecordPage::OnSetActive();
    // The running clock starts only for a probe with a clock, and only when an owner exists to run
    // it.
    if (m_bClockSupported && Owner())
        Owner()->StartClockRefresh(this);
    return bResult;
}

bool CClockPage::OnKillActive() {
    // If the base refuses to leave the page, the page stays active and its running clock keeps
    // going.
    if (!CRecordPage::OnKillActive())
        return false;
    if (Owner())
        Owner()->StopClockRefresh();
    return true;
}

void CClockPage::Configure(const PAGECONNECTIONSTRUCT& connection) {
    // Each support is one capability bit of the connection.
    SetSupport((connection.dwCapabilities & CAP_CLOCK) != 0, (connection.dwCapabilities & CAP_INTERVAL) != 0);
}

void CClockPage::OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    if (dwGroup == PROBECONFIG_CLOCK)
        LoadRecord(values.clock);
}

// Values come from the record, not the controls, so edits count only once Validate has taken them
// in.
void CClockPage::PutValues(PROBECONFIGSTRUCT& values) const {
    values.clock = Record();
    values.clock.bPresent = true;
}

void CClockPage::TakeFile(const CONFIGFILESTRUCT& file) {
    // Only the sampling interval is taken from a file; the clock never comes from one.
    TakeFileValue(file.clockInterval,
                  [](RECORD& record, const CLOCKINTERVALSTRUCT& value) { record.interval = value; });
}
