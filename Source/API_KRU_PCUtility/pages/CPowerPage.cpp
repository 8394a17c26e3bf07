/*
 * Builds and runs the Power settings page. It has rows for the three supply thresholds and a
 * lower-threshold box, plus four reading rows, each with a "Logged" box. Edits and toggles copy
 * the controls into a fresh copy of Record() and pass it to SetRecord. ShowRecord draws Record()
 * against Baseline(), marks each difference and then applies the enabled states from m_options.
 * Configure sets those options from the probe's capabilities and plan. Validate, Snapshot,
 * PutValues and TakeFile move the record into checks, write requests and configuration files.
 */
#include "pages/CPowerPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "controller/LIVEVALUESSTRUCT.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CFloatEdit.h"
#include "framework/CPageOwner.h"
#include "framework/CPrintfText.h"
#include "framework/CPropertySheetBase.h"
#include "pages/CPageFields.h"
#include "shell/CMessageBox.h"

namespace {
// Indexes m_readings, kReadingCaptions and kReadingNames alike.
enum EReading { READING_SUPPLY, READING_BATTERY, READING_SOLAR_VOLTAGE, READING_SOLAR_CHARGE };

const QString kLogged = QStringLiteral("Logged");
// Index 0 stays empty because threshold index i matches record.aVoltages[i]; index 0 is the
// supply, which is only read.
const char* const kThresholdCaptions[] = {"", "Disable Probe:", "Enable Probe:", "Disable Telemetry:"};
const char* const kThresholdNames[] = {"", "disableProbe", "enableProbe", "disableTelemetry"};
const char* const kReadingCaptions[] = {
    "Probe Supply Voltage:", "Battery Voltage:", "Solar Voltage:", "Solar Charge:"};
const char* const kReadingNames[] = {"supply", "battery", "solarVoltage", "solarCharge"};
} // namespace

// ShowRecord runs after BuildControls, so the controls start out showing the initial record.
CPowerPage::CPowerPage(QWidget* parent)
    : CRecordPage(QStringLiteral("Power"), kTemplateId,
                  QStringLiteral("Power thresholds and supply logging."), parent) {
    BuildControls();
    ShowRecord();
}

// Grid columns: 0 captions, 1–2 value or edit plus range, 3 the "Logged" box, 4 a stretch. Rows,
// top to bottom: supply reading, the three thresholds, the lower threshold, then battery, solar
// voltage and solar charge.
void CPowerPage::BuildControls() {
    HintLabel()->hide();
    auto* pGrid = new QGridLayout;
    pGrid->setColumnStretch(4, 1);
    int nRow = 0;
    const auto addReading = [&](std::size_t nIndex) {
        READINGROWSTRUCT& row = m_readings[nIndex];
        row.pCaption = new QLabel(QString::fromLatin1(kReadingCaptions[nIndex]));
        row.pValue = new QLineEdit;
        row.pValue->setObjectName(QString::fromLatin1(kReadingNames[nIndex]));
        row.pValue->setReadOnly(true);
        row.pValue->setFocusPolicy(Qt::NoFocus);
        // Wide enough for the longest expected reading text.
        row.pValue->setMinimumWidth(
            row.pValue->fontMetrics().horizontalAdvance(QStringLiteral("00000.0 Volts")));
        row.pLogged = new QCheckBox(kLogged);
        row.pLogged->setObjectName(QString::fromLatin1(kReadingNames[nIndex]) + QStringLiteral("Logged"));
        // Each box toggle rereads every box, so one handler serves all of them.
        connect(row.pLogged, &QCheckBox::toggled, this, [this] { OnBoxToggled(); });
        pGrid->addWidget(row.pCaption, nRow, 0);
        pGrid->addWidget(row.pValue, nRow, 1, 1, 2);
        pGrid->addWidget(row.pLogged, nRow, 3);
        ++nRow;
    };
    addReading(READING_SUPPLY);
    for (std::size_t i = 1; i < m_thresholds.size(); ++i) {
        THRESHOLDROWSTRUCT& row = m_thresholds[i];
        row.pCaption = new QLabel(QString::fromLatin1(kThresholdCaptions[i]));
        row.pEdit = new CFloatEdit;
        row.pEdit->setObjectName(QString::fromLatin1(kThresholdNames[i]));
        row.pEdit->setMaxLength(kThresholdChars);
        // Width of five digits plus 12 pixels. kThresholdChars limits the text to four characters,
        // for example "12.5".
        row.pEdit->setFixedWidth(row.pEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        row.pCaption->setBuddy(row.pEdit);
        row.pRange = new QLabel;
        row.pRange->setObjectName(QString::fromLatin1(kThresholdNames[i]) + QStringLiteral("Range"));
        // textEdited fires only on user typing, so ShowValue's setText never loops back into the
        // record.
        connect(row.pEdit, &QLineEdit::textEdited, this, [this, i] { OnThresholdEdited(i); });
        pGrid->addWidget(row.pCaption, nRow, 0);
        pGrid->addWidget(row.pEdit, nRow, 1);
        pGrid->addWidget(row.pRange, nRow, 2, 1, 2);
        ++nRow;
    }
    m_pLowerCaption = new QLabel(QStringLiteral("Enable Lower Threshold:"));
    m_pLowerThreshold = new QCheckBox;
    m_pLowerThreshold->setObjectName(QStringLiteral("lowerThreshold"));
    connect(m_pLowerThreshold, &QCheckBox::toggled, this, [this] { OnBoxToggled(); });
    pGrid->addWidget(m_pLowerCaption, nRow, 0);
    pGrid->addWidget(m_pLowerThreshold, nRow, 1);
    ++nRow;
    // Battery, solar voltage and solar charge are indices 1 to 3.
    for (std::size_t i = READING_BATTERY; i <= READING_SOLAR_CHARGE; ++i)
        addReading(i);
    ContentLayout()->addLayout(pGrid);
    ContentLayout()->addStretch(1);
}

void CPowerPage::SetOptions(const OPTIONSSTRUCT& options) {
    m_options = options;
    ShowRecord();
}

void CPowerPage::LoadRecord(const RECORD& record) {
    // The base loads the record first. The queued call then runs only after the events already
    // waiting have been handled.
    CRecordPage::LoadRecord(record);
    // Once the record has settled (the load's own updates come first).
    QMetaObject::invokeMethod(
        this,
        [this] {
            LogLowerThreshold("initialize");
            RecommendLowerThreshold();
        },
        Qt::QueuedConnection);
}

void CPowerPage::LogLowerThreshold(const char* pszWhen) {
    // Without an owner, nothing is logged.
    if (CPageOwner* pOwner = Owner())
        pOwner->LogDiagnostic(QStringLiteral("CPowerPage %1 value m_bLowerThreshold: %2")
                                  .arg(QLatin1String(pszWhen))
                                  .arg(Record().supply.bLowerThreshold));
}

void CPowerPage::OnThresholdEdited(std::size_t nIndex) {
    // The edit's value is stored as it stands, NaN included, while the user types. CheckValues
    // refuses NaN later.
    RECORD record = Record();
    const float fValue = PageFields::EditValue(m_thresholds[nIndex].pEdit);
    switch (nIndex) {
    case 1:
        record.supply.fDisableProbe = fValue;
        break;
    case 2:
        record.supply.fEnableProbe = fValue;
        break;
    // Index 3, disable telemetry.
    default:
        record.supply.fDisableTelem = fValue;
        break;
    }
    SetRecord(record);
}

void CPowerPage::OnBoxToggled() {
    // All five boxes are read together, so the record always matches every box at once.
    RECORD record = Record();
    record.supply.bLowerThreshold = m_pLowerThreshold->isChecked() ? 1 : 0;
    record.logFlags.bLogSupplyVoltage = m_readings[READING_SUPPLY].pLogged->isChecked() ? 1 : 0;
    record.logFlags.bLogBatteryVoltage = m_readings[READING_BATTERY].pLogged->isChecked() ? 1 : 0;
    record.logFlags.bLogSolarVoltage = m_readings[READING_SOLAR_VOLTAGE].pLogged->isChecked() ? 1 : 0;
    record.logFlags.bLogSolarCharge = m_readings[READING_SOLAR_CHARGE].pLogged->isChecked() ? 1 : 0;
    SetRecord(record);
}

void CPowerPage::OnPowerValues(const POWERLIVESTRUCT& values) {
    // Battery and solar values are taken only when the probe measures them. Otherwise the previous
    // values stay.
    const POWERLIVESTRUCT* pValues = &values;
    // Readings, not settings: the page stays as clean or as changed as it was.
    RECORD record = Record();
    record.fSupplyVoltage = pValues->fSupplyVoltage;
    if (m_options.bBatterySolar) {
        record.fBatteryVoltage = pValues->fBatteryVoltage;
        record.fSolarVoltage = pValues->fSolarVoltage;
        record.fSolarCharge = pValues->fSolarCharge;
    }
    SetRecord(record);
}

bool CPowerPage::LogFlagsChanged() const {
    // The supply-voltage flag is not part of the logged-flags command.
    const POWERLOGSETTINGSSTRUCT& a = Record().logFlags;
    const POWERLOGSETTINGSSTRUCT& b = Baseline().logFlags;
    // Only the battery and solar flags count. The supply flag is left out.
    return !FlagsMatch(a.bLogBatteryVoltage, b.bLogBatteryVoltage) ||
           !FlagsMatch(a.bLogSolarVoltage, b.bLogSolarVoltage) ||
           !FlagsMatch(a.bLogSolarCharge, b.bLogSolarCharge);
}

void CPowerPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    const SUPPLYSETTINGSSTRUCT& a = Record().supply;
    const SUPPLYSETTINGSSTRUCT& b = Baseline().supply;
    // The whole record goes into the request. The flags below say which parts have changed.
    request.config.power = Record();
    request.config.power.bPresent = true;
    // A threshold the probe lacks is never reported as changed, even if its value differs from the
    // baseline.
    request.bDisableProbeChanged = m_options.bThresholds && !FloatsMatch(a.fDisableProbe, b.fDisableProbe);
    request.bEnableProbeChanged = m_options.bThresholds && !FloatsMatch(a.fEnableProbe, b.fEnableProbe);
    request.bDisableTelemChanged = m_options.bTelemetry && !FloatsMatch(a.fDisableTelem, b.fDisableTelem);
    request.bTelemetryShown = m_options.bTelemetry;
    request.bLowerThresholdChanged =
        m_options.bLowerThreshold && !FlagsMatch(a.bLowerThreshold, b.bLowerThreshold);
    request.bLogFlagsChanged = LogFlagsChanged();
}

// The page comes to the front first, so the warning appears next to the offending field.
void CPowerPage::Refuse(const QString& text) {
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->SetActivePage(this);
    CMessageBox::Show(this, text, QStringLiteral("Vendrix"), QMessageBox::Ok, QMessageBox::Ok,
                      QMessageBox::Warning);
}

// With a range of 7.0–15.0, the value 16 gets the maximum message, and 6.5 or NaN gets the minimum
// message. NaN fails both comparisons, so it falls through to the isnan test.
bool CPowerPage::CheckRange(float fValue, const PROBECONFIGSTRUCT::VOLTAGESTRUCT& range,
                            const QString& name) {
    // A range that was never read is not checked.
    if (!range.bRead)
        return true;
    if (fValue > range.fMaximum) {
        Refuse(PrintfText("%s must be less than or equal to %.1f Volts for this probe", qUtf8Printable(name),
                          static_cast<double>(range.fMaximum)));
        return false;
    }
    // An empty edit is no voltage at all: it is refused like one below the range, never sent.
    if (std::isnan(fValue) || fValue < range.fMinimum) {
        Refuse(PrintfText("%s must be greater than or equal to %.1f Volts for this probe",
                          qUtf8Printable(name), static_cast<double>(range.fMinimum)));
        return false;
    }
    return true;
}

// Order of checks: disable below enable, then a confirmation against the present supply, then each
// permitted range. The telemetry range is checked on its own, whether or not the probe has the
// other thresholds.
bool CPowerPage::CheckValues() {
    if (m_options.bNoBatteryWarning)
        return true;
    const PROBECONFIGSTRUCT::POWERSTRUCT& record = Record();
    const SUPPLYSETTINGSSTRUCT& supply = record.supply;
    if (m_options.bThresholds) {
        // Written as !(a < b) so NaN and equal values are refused too. For example, 8.5 with 8.5
        // fails.
        if (!(supply.fDisableProbe < supply.fEnableProbe)) {
            Refuse(QStringLiteral("Probe disable must be less than probe enable"));
            return false;
        }
        // With the supply at 12.0 V, a disable value of 12.5 asks for confirmation, and Cancel
        // stops validation. An unknown (NaN) supply skips the question.
        if (!std::isnan(record.fSupplyVoltage) && supply.fDisableProbe >= record.fSupplyVoltage) {
            if (CPropertySheetBase* pSheet = Sheet())
                pSheet->SetActivePage(this);
            const auto answer = CMessageBox::Show(
                this,
                QStringLiteral(
                    "Are you sure you want to set probe disable voltage greater than the current voltage?"),
                QStringLiteral("Vendrix"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                QMessageBox::Question);
            if (answer != QMessageBox::Ok)
                return false;
        }
        // The range checks run only after the order and supply checks have passed.
        if (!CheckRange(supply.fDisableProbe, record.aVoltages[1], QStringLiteral("Probe disable")) ||
            !CheckRange(supply.fEnableProbe, record.aVoltages[2], QStringLiteral("Probe enable")))
            return false;
    }
    if (m_options.bTelemetry &&
        !CheckRange(supply.fDisableTelem, record.aVoltages[3], QStringLiteral("Telemetry disable")))
        return false;
    return true;
}

bool CPowerPage::Validate() {
    LogLowerThreshold("validate");
    // Values as the probe holds them are not questioned again with every write of another page.
    return IsClean() || CheckValues();
}

// fTelemetry is set before any return, so the caller always gets the value that fits the
// lower-threshold setting.
bool CPowerPage::RecommendationNeeded(float& fTelemetry) const {
    const SUPPLYSETTINGSSTRUCT& supply = Record().supply;
    const bool bLower = supply.bLowerThreshold != 0;
    fTelemetry = bLower ? kRecommendedTelemetryLower : kRecommendedTelemetry;
    if (supply.fDisableProbe < kRecommendedDisableProbe || supply.fEnableProbe < kRecommendedEnableProbe)
        return true;
    // A telemetry threshold the probe does not have cannot be off the recommendation.
    if (!m_options.bTelemetry)
        return false;
    // With the lower threshold on, telemetry must lie between 9.0 and 10.9. 8.5 and 10.95 both
    // need the recommendation, while 9.5 does not. Without it, anything below 11.0 needs it.
    if (bLower)
        return supply.fDisableTelem < kRecommendedTelemetryLower ||
               supply.fDisableTelem > kTelemetryLowerCeiling;
    return supply.fDisableTelem < kRecommendedTelemetry;
}

// The telemetry value is written only if the probe has that threshold.
void CPowerPage::ApplyRecommendation(float fTelemetry) {
    PROBECONFIGSTRUCT::POWERSTRUCT record = Record();
    record.supply.fDisableProbe = kRecommendedDisableProbe;
    record.supply.fEnableProbe = kRecommendedEnableProbe;
    if (m_options.bTelemetry)
        record.supply.fDisableTelem = fTelemetry;
    SetRecord(record);
}

void CPowerPage::RecommendLowerThreshold() {
    const RECORD& record = Record();
    // No question is asked with "/nobatterywarning", on a probe without the option, with the box
    // clear, or at 12.8 V or below. A supply of 13.1 V with the box checked asks. NaN fails the >
    // test and is skipped.
    if (m_options.bNoBatteryWarning || !m_options.bLowerThreshold || record.supply.bLowerThreshold == 0 ||
        !(record.fSupplyVoltage > kLowerThresholdSupplyLimit))
        return;
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->SetActivePage(this);
    const auto answer = CMessageBox::Show(
        this,
        QStringLiteral(
            "Enable Lower Threshold should not be selected when the Probe Supply Voltage is greater "
            "than 12.8V.\n\nChange now to this recommended setting?\n\n        Disable Low Threshold"),
        QStringLiteral("Vendrix"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
        QMessageBox::Question);
    // Any answer other than No clears the flag.
    if (answer == QMessageBox::No)
        return;
    // A fresh copy is taken after the modal question.
    RECORD changed = Record();
    changed.supply.bLowerThreshold = 0;
    SetRecord(changed);
}

// 123.4 shows as "123 mA"; NaN shows as "Unavail".
QString CPowerPage::ChargeText(float fValue) {
    return std::isnan(fValue) ? QStringLiteral("Unavail")
                              : PrintfText("%.0f mA", static_cast<double>(fValue));
}

// An unread range gives an empty text. 7.0 and 15.0 give "(7.0 - 15.0 Volts)".
QString CPowerPage::RangeText(const PROBECONFIGSTRUCT::VOLTAGESTRUCT& range) {
    if (!range.bRead)
        return {};
    return PrintfText("(%.1f - %.1f Volts)", static_cast<double>(range.fMinimum),
                      static_cast<double>(range.fMaximum));
}

// The supply has its own logging option. The other three readings all depend on battery and solar
// support.
bool CPowerPage::LoggedSupported(std::size_t nReading) const {
    return nReading == READING_SUPPLY ? m_options.bSupplyLogging : m_options.bBatterySolar;
}

void CPowerPage::ApplyEnabledStates() {
    // Index 0 is only a placeholder, so the loop starts at 1.
    const std::array<bool, 4> abThreshold = {false, m_options.bThresholds, m_options.bThresholds,
                                             m_options.bTelemetry};
    for (std::size_t i = 1; i < m_thresholds.size(); ++i) {
        m_thresholds[i].pCaption->setEnabled(abThreshold[i]);
        m_thresholds[i].pEdit->setEnabled(abThreshold[i]);
        m_thresholds[i].pRange->setEnabled(abThreshold[i]);
    }
    m_pLowerCaption->setEnabled(m_options.bLowerThreshold);
    m_pLowerThreshold->setEnabled(m_options.bLowerThreshold);
    // What the probe cannot measure or log is shown disabled, its "Logged" caption hidden.
    const std::array<bool, 4> abReading = {true, m_options.bBatterySolar, m_options.bBatterySolar,
                                           m_options.bBatterySolar};
    for (std::size_t i = 0; i < m_readings.size(); ++i) {
        m_readings[i].pCaption->setEnabled(abReading[i]);
        m_readings[i].pValue->setEnabled(abReading[i]);
        // The box is enabled by logging support, while the caption and value are enabled by
        // measurement support.
        m_readings[i].pLogged->setEnabled(LoggedSupported(i));
    }
}

void CPowerPage::ShowRecord() {
    if (!m_pLowerThreshold)
        return; // the base shows the record before the controls exist
    const RECORD& record = Record();
    const RECORD& baseline = Baseline();
    const SUPPLYSETTINGSSTRUCT& a = record.supply;
    const SUPPLYSETTINGSSTRUCT& b = baseline.supply;
    // Pairs of shown value and baseline value, indexed like m_thresholds.
    const std::array<std::pair<float, float>, 4> thresholds = {{{0.0f, 0.0f},
                                                                {a.fDisableProbe, b.fDisableProbe},
                                                                {a.fEnableProbe, b.fEnableProbe},
                                                                {a.fDisableTelem, b.fDisableTelem}}};
    for (std::size_t i = 1; i < m_thresholds.size(); ++i) {
        THRESHOLDROWSTRUCT& row = m_thresholds[i];
        // The value is written only when it differs, so an edit being typed keeps its text.
        PageFields::ShowValue(row.pEdit, thresholds[i].first, "%.1f");
        PageFields::ShowText(row.pRange, RangeText(record.aVoltages[i]));
        PageFields::MarkLabel(row.pCaption, QString::fromLatin1(kThresholdCaptions[i]),
                              !FloatsMatch(thresholds[i].first, thresholds[i].second));
    }
    {
        // Blocked, so setting the box does not call OnBoxToggled and write back into the record.
        const QSignalBlocker block(m_pLowerThreshold);
        m_pLowerThreshold->setChecked(a.bLowerThreshold != 0);
    }
    // The caption is marked when the flag differs from the baseline.
    PageFields::MarkLabel(m_pLowerCaption, QStringLiteral("Enable Lower Threshold:"),
                          !FlagsMatch(a.bLowerThreshold, b.bLowerThreshold));

    const POWERLOGSETTINGSSTRUCT& log = record.logFlags;
    const POWERLOGSETTINGSSTRUCT& baseLog = baseline.logFlags;
    const std::array<std::pair<std::int32_t, std::int32_t>, 4> flags = {
        {{log.bLogSupplyVoltage, baseLog.bLogSupplyVoltage},
         {log.bLogBatteryVoltage, baseLog.bLogBatteryVoltage},
         {log.bLogSolarVoltage, baseLog.bLogSolarVoltage},
         {log.bLogSolarCharge, baseLog.bLogSolarCharge}}};
    const std::array<QString, 4> values = {Volts(record.fSupplyVoltage), Volts(record.fBatteryVoltage),
                                           Volts(record.fSolarVoltage), ChargeText(record.fSolarCharge)};
    for (std::size_t i = 0; i < m_readings.size(); ++i) {
        READINGROWSTRUCT& row = m_readings[i];
        PageFields::ShowText(row.pValue, values[i]);
        {
            const QSignalBlocker block(row.pLogged);
            row.pLogged->setChecked(flags[i].first != 0);
        }
        // An unsupported reading gets an empty caption on its box. The changed mark still follows
        // the flag.
        PageFields::MarkButton(row.pLogged, LoggedSupported(i) ? kLogged : QString(),
                               !FlagsMatch(flags[i].first, flags[i].second));
    }
    // Applied last, after every control has its value.
    ApplyEnabledStates();
}

void CPowerPage::Configure(const PAGECONNECTIONSTRUCT& connection) {
    const PAGESETPLANSTRUCT& plan = connection.plan;
    OPTIONSSTRUCT options;
    // Thresholds and telemetry follow capability bits. Battery, solar, supply logging and the
    // lower threshold follow the probe plan.
    options.bThresholds = (connection.dwCapabilities & CAP_VOLTAGE_1) != 0;
    options.bTelemetry = (connection.dwCapabilities & CAP_VOLTAGE_3) != 0;
    options.bBatterySolar = plan.bKavri;
    options.bSupplyLogging = plan.bDuon || plan.bOvin || plan.bVOR || plan.bKavri;
    options.bLowerThreshold = plan.bDuon || plan.bKavri;
    options.bNoBatteryWarning = connection.bNoBatteryWarning;
    // SetOptions also calls ShowRecord, so the enabled states follow at once.
    SetOptions(options);
}

void CPowerPage::OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    // Reads of any other group are ignored.
    if (dwGroup == PROBECONFIG_POWER)
        LoadRecord(values.power);
}

void CPowerPage::PutValues(PROBECONFIGSTRUCT& values) const {
    values.power = Record();
    // Marked present so the power group counts as filled in.
    values.power.bPresent = true;
}

void CPowerPage::TakeFile(const CONFIGFILESTRUCT& file) {
    // A probe without the lower threshold keeps its own flag whatever the file says.
    const bool bLowerThreshold = m_options.bLowerThreshold;
    TakeFileValue(file.supply, [bLowerThreshold](RECORD& record, const SUPPLYSETTINGSSTRUCT& value) {
        // Saved before the file's supply settings overwrite the record.
        const bool bKeep = record.supply.bLowerThreshold;
        record.supply = value;
        if (!bLowerThreshold)
            record.supply.bLowerThreshold = bKeep;
    });
    TakeFileValue(file.powerLog,
                  [](RECORD& record, const POWERLOGSETTINGSSTRUCT& value) { record.logFlags = value; });
}
