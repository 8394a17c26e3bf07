/*
 * Implements the Logger page: the logger ID, sample origin and count, dial-in uptime, destination
 * URL, timeouts and modem port. The controls hold the user's edits. ShowInControls fills them from
 * the record and marks it shown, while Validate checks the changed fields and then reads every
 * control back into a record that it marks shown before setting it. Configure stores the probe's
 * capabilities and family; ApplySupport enables controls from these, and UpdateSummary rebuilds
 * the schedule text from the URL, count, uptime and flags. Snapshot compares the record with its
 * baseline field by field to tell the write which settings changed.
 */
#include "pages/CLoggerPage.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "controller/CProbeWorkflows.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CBuddySpinCtrl.h"
#include "framework/CComboBoxCD.h"
#include "framework/CDateTimeCD.h"
#include "framework/CEditCD.h"
#include "framework/CIntEdit.h"
#include "framework/CKeystrokeValidator.h"
#include "framework/CPageOwner.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CUrlDialog.h"
#include "pages/CUrlParts.h"
#include "shell/CMessageBox.h"
#include "telemetry/CDestinationUrl.h"
#include "telemetry/CLoggerSchedule.h"

namespace {
// The position in this list is the stored baud-rate byte: ShowInControls selects by it and
// Validate stores the index.
constexpr const char* kModemBauds[] = {"300",  "600",   "1200",  "2400",  "4800",
                                       "9600", "19200", "38400", "57600", "115200"};
// Likewise the parity byte is the position in this list.
constexpr const char* kParities[] = {"None", "Odd", "Even"};
constexpr int kNumericChars = 3;
constexpr int kUrlFieldLimit = 1017; // what the probe's "URL" command can carry
// The picker shows no dates before this year; the probe counts samples from 2000 on.
constexpr int kFirstOriginYear = 2000;
// The uptime picker is held on this single date, so only its time of day can change.
const QDate kUptimeDate(2000, 1, 1);

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QDateTime ToDateTime(const ZELP2DATETIMESTRUCT& t) {
    // The fields go straight into QDate and QTime without any check; a zero date gives an invalid
    // QDateTime.
    return QDateTime(QDate(t.wYear, t.byMonth, t.byDay), QTime(t.byHour, t.byMinute, t.bySecond));
}

ZELP2DATETIMESTRUCT FromDateTime(const QDateTime& value) {
    ZELP2DATETIMESTRUCT t;
    t.wYear = static_cast<std::uint16_t>(value.date().year());
    t.byMonth = static_cast<std::uint8_t>(value.date().month());
    t.byDay = static_cast<std::uint8_t>(value.date().day());
    t.byHour = static_cast<std::uint8_t>(value.time().hour());
    t.byMinute = static_cast<std::uint8_t>(value.time().minute());
    t.bySecond = static_cast<std::uint8_t>(value.time().second());
    return t;
}

// How many characters of a logger ID break its rule (letters, digits and underscore only).
qsizetype BadIdCharacters(const QString& text) {
    // For example "ab-c" has one bad character. A non-ASCII letter such as "é" also counts as bad,
    // because only characters below 128 may be letters or digits.
    return std::count_if(text.begin(), text.end(), [](QChar c) {
        return !(c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetterOrNumber()));
    });
}

bool Changed(CCheckDirtyBase* pControl) {
    // The control's own dirty check, run without validation; its error code is dropped.
    int nErrorCode = 0;
    return pControl->CheckDirty(false, nErrorCode);
}

// A whole-number field of up to three digits with up-down arrows that keep to the range.
CEditCD* NumberField(int nId, int nMin, int nMax) {
    auto* pEdit = new CEditCD;
    pEdit->setObjectName(QStringLiteral("idc%1").arg(nId));
    pEdit->setMaxLength(kNumericChars);
    pEdit->SetRange(nMin, nMax);
    // A keystroke is refused when the resulting text is not a whole number within nMax.
    CKeystrokeValidator::Attach(pEdit,
                                [nMax](const QString& text) { return CIntEdit::IsIntegerText(text, nMax); });
    auto* pSpin = new CBuddySpinCtrl(pEdit);
    QObject::connect(pSpin, &CBuddySpinCtrl::DeltaPos, pEdit, [pEdit, nMin, nMax](int nDelta) {
        // The arrows add their delta to the current value and clamp it to the range, so at the top
        // of the range a further up arrow leaves the value where it is. An empty text counts as 0.
        const int nValue = std::clamp(pEdit->text().toInt() + nDelta, nMin, nMax);
        pEdit->setText(QString::number(nValue));
    });
    // The width leaves room for eight average characters plus the spin arrows.
    pEdit->setMaximumWidth(pEdit->fontMetrics().averageCharWidth() * 8 + CBuddySpinCtrl::kWidth);
    return pEdit;
}

CComboBoxCD* Combo(int nId, const char* const* ppszItems, std::size_t nItems) {
    auto* pCombo = new CComboBoxCD;
    pCombo->setObjectName(QStringLiteral("idc%1").arg(nId));
    for (std::size_t i = 0; i < nItems; ++i)
        pCombo->addItem(QString::fromLatin1(ppszItems[i]));
    return pCombo;
}
} // namespace

CLoggerPage::CLoggerPage(QWidget* parent)
    : CControlsRecordPage(QStringLiteral("Logger"), kTemplateId,
                          QStringLiteral("The data logger's identity, schedule and upload destination."),
                          parent) {
    BuildControls();
    // Support flags still hold their defaults here; Configure applies the connected probe's flags
    // later.
    ApplySupport();
    ShowInControls();
    // Saving every control's baseline after the first fill makes the shown values the clean state,
    // so the page does not open dirty.
    for (CCheckDirtyBase* pControl : Controls())
        pControl->SaveBaseline();
}

void CLoggerPage::BuildControls() {
    HintLabel()->hide();
    auto label = [this](const QString& text) { return new QLabel(text, this); };

    m_pLoggerId = new CEditCD;
    m_pLoggerId->setObjectName(QStringLiteral("idc%1").arg(IDC_LOGGER_ID));
    m_pLoggerId->setMaxLength(static_cast<int>(CLoggerSchedule::kMaxLoggerId));
    // A typed character outside letters, digits and underscore is refused with a beep. Characters
    // of the ID the probe holds stay, so such an ID can still be corrected a character at a time.
    CKeystrokeValidator::Attach(m_pLoggerId, [pEdit = m_pLoggerId](const QString& text) {
        return BadIdCharacters(text) <= BadIdCharacters(pEdit->SavedText());
    });

    m_pSampleOrigin = new CDateTimeCD;
    m_pSampleOrigin->setObjectName(QStringLiteral("idc%1").arg(IDC_SAMPLE_ORIGIN));
    // Month names as the probe's text has them, whatever the user's language.
    m_pSampleOrigin->setLocale(QLocale::c());
    m_pSampleOrigin->setDisplayFormat(QStringLiteral("dd-MMM-yyyy HH:mm:ss"));
    m_pSampleOrigin->setCalendarPopup(true);
    // The picker starts at 1 January of the first allowed year, at midnight.
    m_pSampleOrigin->setDateTime(QDateTime(QDate(kFirstOriginYear, 1, 1), QTime(0, 0)));
    connect(m_pSampleOrigin, &QDateTimeEdit::dateTimeChanged, this, &CLoggerPage::OnSampleOriginChanged);

    m_pSampleCount = NumberField(IDC_SAMPLE_COUNT, 0, INTERNET_UPLOAD_COUNT_MAX);

    m_pUptime = new CDateTimeCD;
    m_pUptime->setObjectName(QStringLiteral("idc%1").arg(IDC_UPTIME));
    m_pUptime->setDisplayFormat(QStringLiteral("H:mm:ss"));
    m_pUptime->setDateRange(kUptimeDate, kUptimeDate);
    // Midnight on the fixed date stands for an uptime of zero seconds.
    m_pUptime->setDateTime(QDateTime(kUptimeDate, QTime(0, 0)));

    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName(QStringLiteral("idc%1").arg(IDC_SUMMARY));
    m_pSummary->setWordWrap(true);

    m_pUrl = new CEditCD;
    m_pUrl->setObjectName(QStringLiteral("idc%1").arg(IDC_URL));
    // Room for more than the probe takes: a longer URL (typed with blanks around it, or joined by the
    // URL dialog) must reach the length check whole instead of being cut to a different URL.
    m_pUrl->setMaxLength(kUrlFieldLimit);
    m_pEditUrl = new QPushButton(QStringLiteral("&Edit..."), this);
    m_pEditUrl->setObjectName(QStringLiteral("idc%1").arg(IDC_EDIT_URL));
    connect(m_pEditUrl, &QPushButton::clicked, this, &CLoggerPage::OnEditUrl);

    m_pConnectionTimeout = NumberField(IDC_CONNECTION_TIMEOUT, INTERNET_TIMEOUT_MIN, INTERNET_TIMEOUT_MAX);
    m_pResponseTimeout = NumberField(IDC_RESPONSE_TIMEOUT, INTERNET_TIMEOUT_MIN, INTERNET_TIMEOUT_MAX);
    m_pBaud = Combo(IDC_BAUD, kModemBauds, std::size(kModemBauds));
    m_pParity = Combo(IDC_PARITY, kParities, std::size(kParities));

    m_pLastResponse = new QLineEdit(this);
    m_pLastResponse->setObjectName(QStringLiteral("idc%1").arg(IDC_LAST_RESPONSE));
    m_pLastResponse->setReadOnly(true);

    m_pDeleteReadings = new QPushButton(QStringLiteral("De&lete Readings..."), this);
    m_pDeleteReadings->setObjectName(QStringLiteral("idc%1").arg(IDC_DELETE_READINGS));
    connect(m_pDeleteReadings, &QPushButton::clicked, this, &CLoggerPage::OnDeleteReadings);

    auto* pIdLabel = label(QStringLiteral("Logger ID:"));
    m_pOriginLabel = label(QStringLiteral("Sample Origin:"));
    m_pCountLabel = label(QStringLiteral("Sample Count:"));
    m_pUptimeLabel = label(QStringLiteral("Dial-in Uptime:"));
    m_pUrlLabel = label(QStringLiteral("Destination URL:"));
    m_pConnectionLabel = label(QStringLiteral("Connection Timeout:"));
    m_pResponseLabel = label(QStringLiteral("Response Timeout:"));
    m_pBaudLabel = label(QStringLiteral("Modem Baud Rate:"));
    m_pParityLabel = label(QStringLiteral("Modem Parity:"));

    auto* pGrid = new QGridLayout;
    pGrid->addWidget(pIdLabel, 0, 0);
    pGrid->addWidget(m_pLoggerId, 0, 1);
    pGrid->addWidget(m_pOriginLabel, 0, 2);
    pGrid->addWidget(m_pSampleOrigin, 0, 3);
    pGrid->addWidget(m_pCountLabel, 1, 0);
    pGrid->addWidget(m_pSampleCount, 1, 1);
    pGrid->addWidget(m_pUptimeLabel, 1, 2);
    pGrid->addWidget(m_pUptime, 1, 3);
    pGrid->addWidget(m_pSummary, 2, 0, 1, 4);
    auto* pUrlRow = new QHBoxLayout;
    pUrlRow->addWidget(m_pUrl, 1);
    pUrlRow->addWidget(m_pEditUrl);
    pGrid->addWidget(m_pUrlLabel, 3, 0);
    pGrid->addLayout(pUrlRow, 3, 1, 1, 3);
    pGrid->addWidget(m_pConnectionLabel, 4, 0);
    pGrid->addWidget(m_pConnectionTimeout, 4, 1);
    pGrid->addWidget(m_pResponseLabel, 4, 2);
    pGrid->addWidget(m_pResponseTimeout, 4, 3);
    pGrid->addWidget(m_pBaudLabel, 5, 0);
    pGrid->addWidget(m_pBaud, 5, 1);
    pGrid->addWidget(m_pParityLabel, 5, 2);
    pGrid->addWidget(m_pParity, 5, 3);
    pGrid->setColumnStretch(1, 1);
    pGrid->setColumnStretch(3, 1);

    auto* pResponseGroup = new QGroupBox(QStringLiteral("Last Response"), this);
    auto* pResponseLayout = new QVBoxLayout(pResponseGroup);
    pResponseLayout->addWidget(m_pLastResponse);

    // The server's answer and the deletion share the last row, so the page fits the sheet.
    auto* pBottom = new QHBoxLayout;
    pBottom->addWidget(pResponseGroup, 1);
    pBottom->addWidget(m_pDeleteReadings, 0, Qt::AlignBottom);

    pGrid->setVerticalSpacing(4);
    ContentLayout()->setSpacing(4);
    ContentLayout()->addLayout(pGrid);
    ContentLayout()->addLayout(pBottom);
    ContentLayout()->addStretch(1);

    // Each control is registered together with its label for the page's dirty checks.
    RegisterControl(m_pLoggerId, nullptr, pIdLabel);
    RegisterControl(m_pSampleOrigin, nullptr, m_pOriginLabel);
    RegisterControl(m_pSampleCount, nullptr, m_pCountLabel);
    RegisterControl(m_pUptime, nullptr, m_pUptimeLabel);
    RegisterControl(m_pUrl, nullptr, m_pUrlLabel);
    RegisterControl(m_pConnectionTimeout, nullptr, m_pConnectionLabel);
    RegisterControl(m_pResponseTimeout, nullptr, m_pResponseLabel);
    RegisterControl(m_pBaud, nullptr, m_pBaudLabel);
    RegisterControl(m_pParity, nullptr, m_pParityLabel);

    // The summary depends on the URL, the count and the uptime, so each of them refreshes it as it
    // changes.
    connect(m_pUrl, &QLineEdit::textChanged, this, &CLoggerPage::UpdateSummary);
    connect(m_pSampleCount, &QLineEdit::textChanged, this, &CLoggerPage::UpdateSummary);
    connect(m_pUptime, &QDateTimeEdit::dateTimeChanged, this, &CLoggerPage::UpdateSummary);
}

void CLoggerPage::SetSupport(bool bSampleOriginSupported, bool bDialInSupported) {
    // The summary also depends on these flags, so it is rebuilt after the controls are re-enabled.
    m_bSampleOriginSupported = bSampleOriginSupported;
    m_bDialIn = bDialInSupported;
    ApplySupport();
    UpdateSummary();
}

void CLoggerPage::SetFamily(bool bOvin, bool bVOR) {
    m_bOvin = bOvin;
    m_bVOR = bVOR;
    ApplySupport();
    UpdateSummary();
}

void CLoggerPage::ApplySupport() {
    m_pSampleOrigin->setEnabled(m_bSampleOriginSupported);
    m_pOriginLabel->setEnabled(m_bSampleOriginSupported);
    // An Ovin or a VOR keeps its destination and modem link to itself.
    const bool bModemLink = !m_bOvin && !m_bVOR;
    // For example, an Ovin or a VOR disables the URL, its edit button, both timeouts, the baud
    // rate and the parity together with their labels.
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             m_pUrl, m_pEditUrl, m_pBaud, m_pParity, m_pConnectionTimeout, m_pResponseTimeout, m_pUrlLabel,
             m_pBaudLabel, m_pParityLabel, m_pConnectionLabel, m_pResponseLabel})
        pWidget->setEnabled(bModemLink);
    // An Ovin uploads nothing itself: its count only serves dial-in.
    const bool bCount = !m_bOvin || m_bDialIn;
    // An Ovin without dial-in disables the count; an Ovin with dial-in keeps it, and every other
    // probe always keeps it.
    m_pSampleCount->setEnabled(bCount);
    m_pCountLabel->setEnabled(bCount);
    // Without dial-in there is no uptime to set (the record holds "none").
    m_pUptime->setEnabled(m_bDialIn);
    m_pUptimeLabel->setEnabled(m_bDialIn);
}

bool CLoggerPage::SameSettings(const RECORD& a, const RECORD& b) const {
    // The last server response and the origin's validity flag are left out, so neither of them
    // makes the page dirty.
    return a.settings == b.settings && a.sampleOrigin == b.sampleOrigin &&
           a.bSampleOriginEmpty == b.bSampleOriginEmpty;
}

bool CLoggerPage::SampleOriginChanged() const {
    const RECORD& a = Record();
    const RECORD& b = Baseline();
    // The origin counts as changed when its text, its date fields or its empty flag differ from
    // the baseline.
    return a.settings.strUploadOrigin != b.settings.strUploadOrigin || !(a.sampleOrigin == b.sampleOrigin) ||
           a.bSampleOriginEmpty != b.bSampleOriginEmpty;
}

bool CLoggerPage::PortParamsChanged() const {
    const INTERNETSETTINGSSTRUCT& a = Record().settings;
    const INTERNETSETTINGSSTRUCT& b = Baseline().settings;
    return a.byBaudRate != b.byBaudRate || a.byParity != b.byParity;
}

void CLoggerPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    const INTERNETSETTINGSSTRUCT& a = Record().settings;
    const INTERNETSETTINGSSTRUCT& b = Baseline().settings;
    // The whole record goes into the request; the flags below tell the write which of its fields
    // differ from the baseline.
    request.config.logger = Record();
    request.config.logger.bPresent = true;
    request.bLoggerIdChanged = a.strLoggerId != b.strLoggerId;
    request.bConnectionTimeoutChanged = a.nConnectionTimeout != b.nConnectionTimeout;
    request.bResponseTimeoutChanged = a.nResponseTimeout != b.nResponseTimeout;
    request.bUrlChanged = a.strDestinationUrl != b.strDestinationUrl;
    request.bPortParamsChanged = PortParamsChanged();
    request.bSampleCountChanged = a.nUploadCount != b.nUploadCount;
    request.bUptimeChanged = a.nUptime != b.nUptime;
    request.bSampleOriginChanged = SampleOriginChanged();
    // Passed along so the write can tell that the probe takes a sample origin at all.
    request.bSampleOriginSupported = m_bSampleOriginSupported;
}

bool CLoggerPage::ControlsBuilt() const {
    // m_pLoggerId is the first control BuildControls creates.
    return m_pLoggerId != nullptr;
}

void CLoggerPage::ShowRecord() {
    if (ControlsBuilt())
        m_pLastResponse->setText(Q(Record().strLastResponse));
    CControlsRecordPage::ShowRecord();
}

void CLoggerPage::RecordShownInControls() {
    // Logs the baud rate each time a record set by code has filled the controls.
    if (Owner())
        Owner()->LogDiagnostic(
            QStringLiteral("RestoreConfiguration Baud %1").arg(Record().settings.byBaudRate));
}

void CLoggerPage::ShowInControls() {
    const INTERNETSETTINGSSTRUCT& s = Record().settings;
    m_pLoggerId->setText(Q(s.strLoggerId));
    m_pSampleCount->setText(QString::number(s.nUploadCount));
    m_pUrl->setText(Q(s.strDestinationUrl));
    m_pConnectionTimeout->setText(QString::number(s.nConnectionTimeout));
    m_pResponseTimeout->setText(QString::number(s.nResponseTimeout));
    // A stored byte beyond the list leaves no selection rather than picking another entry.
    m_pBaud->setCurrentIndex(s.byBaudRate < m_pBaud->count() ? s.byBaudRate : -1);
    m_pParity->setCurrentIndex(s.byParity < m_pParity->count() ? s.byParity : -1);
    // A configuration file may hold the origin with a blank for the underscore; the picker keeps its
    // value when the text is no date.
    ZELP2DATETIMESTRUCT origin;
    if (CProbeWorkflows::SampleOriginFromText(s.strUploadOrigin, origin))
        m_pSampleOrigin->setDateTime(ToDateTime(origin));
    // The uptime is shown only with dial-in and when it is not negative, and it wraps within a
    // day. For example, 90000 seconds shows as 1:00:00, and a negative value shows as 0:00:00.
    const int nUptime = m_bDialIn && s.nUptime >= 0 ? s.nUptime % 86400 : 0;
    m_pUptime->setDateTime(QDateTime(kUptimeDate, QTime(0, 0).addSecs(nUptime)));
    m_pLastResponse->setText(Q(Record().strLastResponse));
    // Required after each fill so that SyncControls does not fill the controls again from the same
    // record.
    MarkShown(Record());
    UpdateSummary();
}

void CLoggerPage::UpdateControls(bool bTakeBaseline) {
    // The controls are filled first so the base works on controls that show the current record.
    ShowInControls();
    CControlsRecordPage::UpdateControls(bTakeBaseline);
}

bool CLoggerPage::OnSetActive() {
    // The sampling interval comes from the owner and may have changed while the page was hidden.
    UpdateSummary();
    return CControlsRecordPage::OnSetActive();
}

int CLoggerPage::UptimeSeconds() const {
    // Seconds since midnight of the picker's time, e.g. 1:30:00 gives 5400.
    return QTime(0, 0).secsTo(m_pUptime->time());
}

bool CLoggerPage::WillUpload() const {
    // Uses what the controls hold now, including unvalidated edits, not the stored record.
    return CLoggerSchedule::WillUpload(m_bOvin, m_bVOR, m_pSampleCount->text().toInt(),
                                       m_pUrl->text().isEmpty());
}

QString CLoggerPage::SummaryText() const {
    return m_pSummary->text();
}

void CLoggerPage::UpdateSummary() {
    // Signals and SetSupport can arrive before BuildControls has created these controls.
    if (!m_pUrl || !m_pSampleCount)
        return;
    LOGGERSCHEDULESTRUCT schedule;
    schedule.bUrlEmpty = m_pUrl->text().isEmpty();
    schedule.nSampleCount = m_pSampleCount->text().toInt();
    if (Owner())
        schedule.interval = Owner()->SamplingInterval();
    schedule.bOvin = m_bOvin;
    schedule.bVOR = m_bVOR;
    schedule.bDialIn = m_bDialIn;
    schedule.nUptimeSeconds = UptimeSeconds();
    const QString text = Q(CLoggerSchedule::Summary(schedule));
    // The label is only set when the text has changed.
    if (m_pSummary->text() != text)
        m_pSummary->setText(text);
}

void CLoggerPage::OnSampleOriginChanged(const QDateTime& value) {
    // The probe counts from 2000 on: an earlier pick keeps its month, day and time in 2000.
    if (value.date().isValid() && value.date().year() < kFirstOriginYear) {
        // For example, 15-Mar-1999 10:00 becomes 15-Mar-2000 10:00. Since 2000 is a leap year, 29
        // February also stays valid. The setDateTime call fires this slot again, but the year is
        // now 2000, so it stops.
        QDate date(kFirstOriginYear, value.date().month(), value.date().day());
        m_pSampleOrigin->setDateTime(QDateTime(date, value.time()));
    }
}

void CLoggerPage::Refuse(const QString& text, QWidget* pFocus) {
    // The page is brought forward first so the message appears beside the field it is about.
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->SetActivePage(this);
    CMessageBox::Show(this, text, QStringLiteral("Vendrix"), QMessageBox::Ok, QMessageBox::Ok,
                      QMessageBox::Warning);
    if (pFocus)
        pFocus->setFocus();
}

bool CLoggerPage::Confirm(const QString& text, bool bWarning) {
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->SetActivePage(this);
    // Returns true only when the user picks Ok, which is also the default button.
    return CMessageBox::Show(this, text, QStringLiteral("Vendrix"), QMessageBox::Ok | QMessageBox::Cancel,
                             QMessageBox::Ok,
                             bWarning ? QMessageBox::Warning : QMessageBox::Question) == QMessageBox::Ok;
}

QString CLoggerPage::DestinationUrlText() const {
    return m_pUrl ? m_pUrl->text() : QString();
}

bool CLoggerPage::DestinationUrlClean() const {
    // False when the controls are not built; otherwise true while the URL still reads as its saved
    // text.
    return m_pUrl && m_pUrl->text() == m_pUrl->SavedText();
}

bool CLoggerPage::ValidateDestinationUrl() {
    // Whether the URL field was edited.
    const bool bChanged = Changed(m_pUrl);
    const CDestinationUrl::CHECKSTRUCT check =
        CDestinationUrl::Check(m_pUrl->text().toStdString(), bChanged, [](const std::string& strUrl) {
            return CUrlParts::SplitsAndJoins(QString::fromStdString(strUrl));
        });
    // An empty URL returns the user's answer at once, without rewriting the field or refusing it.
    if (check.eResult == CDestinationUrl::ECheck::AskEmpty)
        return Confirm(QStringLiteral("An empty destination URL will disable all upload processing and may "
                                      "result in a loss of data"),
                       true);
    // What the check trimmed and normalised stays, also when a later step fails.
    if (m_pUrl->text() != Q(check.strUrl))
        m_pUrl->setText(Q(check.strUrl));
    // Any result other than Valid (AskEmpty was handled above) is refused with the check's own
    // message.
    if (check.eResult != CDestinationUrl::ECheck::Valid) {
        Refuse(QString::fromLatin1(CDestinationUrl::Message(check.eResult)), m_pUrl);
        return false;
    }
    return true;
}

bool CLoggerPage::Validate() {
    // Nothing to check while the controls are not built or the page is disabled.
    if (!m_pLoggerId || !IsPageEnabled())
        return true;
    // Each check below looks only at edited fields and stops at the first failure, leaving the
    // record untouched. Values that came from the probe are never refused here.
    const bool bCountChanged = Changed(m_pSampleCount);
    // A text that is not a number gives 0 here, which the zero-count question below then catches
    // if the count was edited.
    const int nCount = m_pSampleCount->text().toInt();
    if (!m_bOvin && bCountChanged && nCount == 0 &&
        !Confirm(QStringLiteral(
            "A sample upload count of zero will disable uploading of accumulated readings."))) {
        m_pSampleCount->setFocus();
        return false;
    }
    // On an Ovin the URL and timeout controls are disabled, so their checks are skipped.
    if (!m_bOvin) {
        if (Changed(m_pUrl) && !ValidateDestinationUrl()) {
            m_pUrl->setFocus();
            return false;
        }
        // The response timeout is checked before the connection timeout, so when both are bad the
        // response timeout is refused first.
        if (Changed(m_pResponseTimeout) && m_pResponseTimeout->text().toInt() <= 0) {
            Refuse(QStringLiteral("A response timeout of zero is an invalid setting"), m_pResponseTimeout);
            return false;
        }
        if (Changed(m_pConnectionTimeout) && m_pConnectionTimeout->text().toInt() <= 0) {
            Refuse(QStringLiteral("A connection timeout of zero is an invalid setting"),
                   m_pConnectionTimeout);
            return false;
        }
    }
    if (!CheckLoggerIdField())
        return false;
    // Only a non-zero uptime on a dial-in probe asks about battery life; setting it back to zero
    // passes without a question.
    if (m_bDialIn && Changed(m_pUptime) && UptimeSeconds() != 0 &&
        !Confirm(QStringLiteral("Use of the Dial-In Uptime feature will reduce battery life. Do you want to "
                                "proceed?"))) {
        m_pUptime->setFocus();
        return false;
    }

    // Every control is read back, edited or not, into a copy of the current record; the last
    // response and other fields without a control are carried over.
    RECORD record = Record();
    INTERNETSETTINGSSTRUCT& s = record.settings;
    s.strLoggerId = m_pLoggerId->text().toStdString();
    s.nUploadCount = nCount;
    s.strDestinationUrl = m_pUrl->text().toStdString();
    s.nConnectionTimeout = m_pConnectionTimeout->text().toInt();
    s.nResponseTimeout = m_pResponseTimeout->text().toInt();
    // With no selection the stored byte is kept rather than replaced.
    if (m_pBaud->currentIndex() >= 0)
        s.byBaudRate = static_cast<std::uint8_t>(m_pBaud->currentIndex());
    if (m_pParity->currentIndex() >= 0)
        s.byParity = static_cast<std::uint8_t>(m_pParity->currentIndex());
    // Without dial-in the record holds INTERNET_NO_DIAL_IN whatever the picker shows.
    s.nUptime = m_bDialIn ? UptimeSeconds() : INTERNET_NO_DIAL_IN;
    if (Changed(m_pSampleOrigin)) {
        record.sampleOrigin = FromDateTime(m_pSampleOrigin->dateTime());
        record.bSampleOriginEmpty = false;
        // The text and its validity flag both come from SampleOriginText.
        record.bSampleOriginValid = CProbeWorkflows::SampleOriginText(record.sampleOrigin, s.strUploadOrigin);
    } else {
        // The picker shows what the probe holds (or a placeholder when it holds none): nothing to send.
        s.strUploadOrigin = Baseline().settings.strUploadOrigin;
        record.sampleOrigin = Baseline().sampleOrigin;
        record.bSampleOriginEmpty = Baseline().bSampleOriginEmpty;
    }
    // The controls show this record already: they are not filled again from it.
    MarkShown(record);
    SetRecord(record);
    return true;
}

bool CLoggerPage::CheckLoggerIdField() {
    // An ID that was not edited passes, even one that breaks the rule, as the probe may hold.
    if (!Changed(m_pLoggerId))
        return true;
    switch (CLoggerSchedule::CheckLoggerId(m_pLoggerId->text().toStdString())) {
    case CLoggerSchedule::EIdCheck::Empty:
        Refuse(QStringLiteral("Please enter a Logger Id"), m_pLoggerId);
        return false;
    case CLoggerSchedule::EIdCheck::BadCharacter:
        Refuse(QStringLiteral("Logger Id can only contain alpha-numeric characters and underscore"),
               m_pLoggerId);
        return false;
    case CLoggerSchedule::EIdCheck::Valid:
        break;
    }
    return true;
}

bool CLoggerPage::CheckEntries() {
    // A shorter check than Validate: only the logger ID, and only when the controls exist and the
    // page is enabled.
    return !m_pLoggerId || !IsPageEnabled() || CheckLoggerIdField();
}

void CLoggerPage::OnEditUrl() {
    CUrlDialog dialog;             // no parent: it opens on its own, as the page's owner may be busy
    dialog.SetUrl(m_pUrl->text()); // a text that is no URL leaves the fields empty, port 21
    // Only an accepted dialog writes its joined URL back; cancelling leaves the field as it was.
    if (RunUrlDialog(dialog))
        m_pUrl->setText(dialog.GetUrl());
}

bool CLoggerPage::RunUrlDialog(CUrlDialog& dialog) {
    // exec blocks until the dialog closes.
    return dialog.exec() == QDialog::Accepted;
}

void CLoggerPage::OnDeleteReadings() {
    // The request is logged before the question, so it is recorded even when the user cancels.
    if (Owner())
        Owner()->LogDiagnostic(QStringLiteral("[Delete Readings]"));
    if (!Confirm(
            QStringLiteral("This command will delete all stored readings on your probe\r\nAre you certain "
                           "you wish to proceed ?")))
        return;
    // The deletion itself is left to the owner; without an owner nothing happens.
    if (Owner())
        Owner()->StartDeleteReadings();
}

void CLoggerPage::OnServerResponse(const std::string& strText) {
    // Only the last response changes. SameSettings ignores it, so the page does not become dirty.
    RECORD record = Record();
    record.strLastResponse = strText;
    SetRecord(record);
}

void CLoggerPage::Configure(const PAGECONNECTIONSTRUCT& connection) {
    // Each capability bit becomes one support flag; these enable the sample-origin picker and the
    // dial-in uptime.
    SetSupport((connection.dwCapabilities & CAP_SAMPLE_ORIGIN) != 0,
               (connection.dwCapabilities & CAP_DIALIN_UPTIME) != 0);
    SetFamily(connection.plan.bOvin, connection.plan.bVOR);
}

void CLoggerPage::OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    // Other groups are ignored; the logger group becomes this page's record.
    if (dwGroup == PROBECONFIG_LOGGER)
        LoadRecord(values.logger);
}

void CLoggerPage::PutValues(PROBECONFIGSTRUCT& values) const {
    values.logger = Record();
    values.logger.bPresent = true;
}

void CLoggerPage::TakeFile(const CONFIGFILESTRUCT& file) {
    // Only the settings part comes from the file; the sample-origin fields and the last response
    // are kept.
    TakeFileValue(file.internet,
                  [](RECORD& record, const INTERNETSETTINGSSTRUCT& value) { record.settings = value; });
}
