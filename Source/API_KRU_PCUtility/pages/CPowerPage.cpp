#include "pages/CPowerPage.h"

#include "app/ui/CMessageBox.h"
#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CPropertySheetBase.h"

namespace {
QString Threshold(float fValue, const PROBECONFIGSTRUCT::VOLTAGESTRUCT& range) {
    QString text = QString::asprintf("%.1f", static_cast<double>(fValue));
    if (range.bRead)
        text += QString::asprintf("  (%.1f - %.1f Volts)", static_cast<double>(range.fMinimum),
                                  static_cast<double>(range.fMaximum));
    return text;
}

QString Reading(float fValue, const char* pszFormat) {
    return std::isnan(fValue) ? QStringLiteral("Unavail")
                              : QString::asprintf(pszFormat, static_cast<double>(fValue));
}
} // namespace

CPowerPage::CPowerPage(QWidget* parent)
    : CRecordPageBase(QStringLiteral("Power"), kTemplateId,
                      QStringLiteral("Power thresholds and supply logging."), parent) {
    ShowRecord();
}

void CPowerPage::SetOptions(const OPTIONSSTRUCT& options) {
    m_options = options;
    ShowRecord();
}

void CPowerPage::LoadRecord(const PROBECONFIGSTRUCT::POWERSTRUCT& record) {
    m_record = record;
    m_baseline = record;
    RecordChanged();
}

void CPowerPage::SetRecord(const PROBECONFIGSTRUCT::POWERSTRUCT& record) {
    m_record = record;
    RecordChanged();
}

bool CPowerPage::LogFlagsChanged() const {
    const POWERLOGSETTINGSSTRUCT& a = m_record.logFlags;
    const POWERLOGSETTINGSSTRUCT& b = m_baseline.logFlags;
    return a.bLogBatteryVoltage != b.bLogBatteryVoltage || a.bLogSolarVoltage != b.bLogSolarVoltage ||
           a.bLogSolarCharge != b.bLogSolarCharge;
}

bool CPowerPage::RecordDiffers() const {
    const SUPPLYSETTINGSSTRUCT& a = m_record.supply;
    const SUPPLYSETTINGSSTRUCT& b = m_baseline.supply;
    return !SameFloat(a.fDisableProbe, b.fDisableProbe) || !SameFloat(a.fEnableProbe, b.fEnableProbe) ||
           !SameFloat(a.fDisableTelem, b.fDisableTelem) ||
           (a.bLowerThreshold != 0) != (b.bLowerThreshold != 0) ||
           m_record.logFlags.bLogSupplyVoltage != m_baseline.logFlags.bLogSupplyVoltage || LogFlagsChanged();
}

void CPowerPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    const SUPPLYSETTINGSSTRUCT& a = m_record.supply;
    const SUPPLYSETTINGSSTRUCT& b = m_baseline.supply;
    request.config.power = m_record;
    request.config.power.bPresent = true;
    request.bDisableProbeChanged = m_options.bThresholds && !SameFloat(a.fDisableProbe, b.fDisableProbe);
    request.bEnableProbeChanged = m_options.bThresholds && !SameFloat(a.fEnableProbe, b.fEnableProbe);
    request.bDisableTelemChanged = m_options.bTelemetry && !SameFloat(a.fDisableTelem, b.fDisableTelem);
    request.bTelemetryShown = m_options.bTelemetry;
    request.bLowerThresholdChanged =
        m_options.bLowerThreshold && (a.bLowerThreshold != 0) != (b.bLowerThreshold != 0);
    request.bLogFlagsChanged = LogFlagsChanged();
}

void CPowerPage::Refuse(const QString& text) {
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->SetActivePage(this);
    CMessageBox::Show(this, text, QStringLiteral("Vendrix"), QMessageBox::Ok, QMessageBox::Ok,
                      QMessageBox::Warning);
}

bool CPowerPage::CheckRange(float fValue, const PROBECONFIGSTRUCT::VOLTAGESTRUCT& range,
                            const QString& name) {
    if (!range.bRead)
        return true;
    if (fValue > range.fMaximum) {
        Refuse(QString::asprintf("%s must be less than or equal to %.1f Volts for this probe",
                                 qUtf8Printable(name), static_cast<double>(range.fMaximum)));
        return false;
    }
    if (fValue < range.fMinimum) {
        Refuse(QString::asprintf("%s must be greater than or equal to %.1f Volts for this probe",
                                 qUtf8Printable(name), static_cast<double>(range.fMinimum)));
        return false;
    }
    return true;
}

bool CPowerPage::CheckValues() {
    if (m_options.bNoBatteryWarning)
        return true;
    const SUPPLYSETTINGSSTRUCT& supply = m_record.supply;
    if (m_options.bThresholds) {
        if (!(supply.fDisableProbe < supply.fEnableProbe)) {
            Refuse(QStringLiteral("Probe disable must be less than probe enable"));
            return false;
        }
        if (!std::isnan(m_record.fSupplyVoltage) && supply.fDisableProbe >= m_record.fSupplyVoltage) {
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
        if (!CheckRange(supply.fDisableProbe, m_record.aVoltages[1], QStringLiteral("Probe disable")) ||
            !CheckRange(supply.fEnableProbe, m_record.aVoltages[2], QStringLiteral("Probe enable")))
            return false;
    }
    if (m_options.bTelemetry &&
        !CheckRange(supply.fDisableTelem, m_record.aVoltages[3], QStringLiteral("Telemetry disable")))
        return false;
    return true;
}

bool CPowerPage::Validate() {
    // Values as the probe holds them are not questioned again with every write of another page.
    return IsClean() || CheckValues();
}

bool CPowerPage::RecommendationNeeded(float& fTelemetry) const {
    const SUPPLYSETTINGSSTRUCT& supply = m_record.supply;
    const bool bLower = supply.bLowerThreshold != 0;
    fTelemetry = bLower ? kRecommendedTelemetryLower : kRecommendedTelemetry;
    if (supply.fDisableProbe < kRecommendedDisableProbe || supply.fEnableProbe < kRecommendedEnableProbe)
        return true;
    // A telemetry threshold the probe does not have cannot be off the recommendation.
    if (!m_options.bTelemetry)
        return false;
    if (bLower)
        return supply.fDisableTelem < kRecommendedTelemetryLower ||
               supply.fDisableTelem > kTelemetryLowerCeiling;
    return supply.fDisableTelem < kRecommendedTelemetry;
}

void CPowerPage::ApplyRecommendation(float fTelemetry) {
    m_record.supply.fDisableProbe = kRecommendedDisableProbe;
    m_record.supply.fEnableProbe = kRecommendedEnableProbe;
    if (m_options.bTelemetry)
        m_record.supply.fDisableTelem = fTelemetry;
    RecordChanged();
}

void CPowerPage::ShowRecord() {
    const SUPPLYSETTINGSSTRUCT& a = m_record.supply;
    const SUPPLYSETTINGSSTRUCT& b = m_baseline.supply;
    const POWERLOGSETTINGSSTRUCT& log = m_record.logFlags;
    const POWERLOGSETTINGSSTRUCT& baseLog = m_baseline.logFlags;
    std::vector<FIELDSTRUCT> fields = {
        {QStringLiteral("Probe Supply Voltage:"), Volts(m_record.fSupplyVoltage), false}};
    if (m_options.bThresholds) {
        fields.push_back({QStringLiteral("Disable Probe:"), Threshold(a.fDisableProbe, m_record.aVoltages[1]),
                          !SameFloat(a.fDisableProbe, b.fDisableProbe)});
        fields.push_back({QStringLiteral("Enable Probe:"), Threshold(a.fEnableProbe, m_record.aVoltages[2]),
                          !SameFloat(a.fEnableProbe, b.fEnableProbe)});
    }
    if (m_options.bTelemetry)
        fields.push_back({QStringLiteral("Disable Telemetry:"),
                          Threshold(a.fDisableTelem, m_record.aVoltages[3]),
                          !SameFloat(a.fDisableTelem, b.fDisableTelem)});
    if (m_options.bLowerThreshold)
        fields.push_back({QStringLiteral("Enable Lower Threshold:"), YesNo(a.bLowerThreshold != 0),
                          (a.bLowerThreshold != 0) != (b.bLowerThreshold != 0)});
    if (m_options.bSupplyLogging)
        fields.push_back({QStringLiteral("Supply Voltage Logged:"), YesNo(log.bLogSupplyVoltage != 0),
                          log.bLogSupplyVoltage != baseLog.bLogSupplyVoltage});
    if (m_options.bBatterySolar) {
        fields.push_back({QStringLiteral("Battery Voltage:"), Volts(m_record.fBatteryVoltage), false});
        fields.push_back({QStringLiteral("Battery Voltage Logged:"), YesNo(log.bLogBatteryVoltage != 0),
                          log.bLogBatteryVoltage != baseLog.bLogBatteryVoltage});
        fields.push_back({QStringLiteral("Solar Voltage:"), Volts(m_record.fSolarVoltage), false});
        fields.push_back({QStringLiteral("Solar Voltage Logged:"), YesNo(log.bLogSolarVoltage != 0),
                          log.bLogSolarVoltage != baseLog.bLogSolarVoltage});
        fields.push_back({QStringLiteral("Solar Charge:"), Reading(m_record.fSolarCharge, "%.0f mA"), false});
        fields.push_back({QStringLiteral("Solar Charge Logged:"), YesNo(log.bLogSolarCharge != 0),
                          log.bLogSolarCharge != baseLog.bLogSolarCharge});
    }
    ShowFields(fields);
}
