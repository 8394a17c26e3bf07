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
    : CRecordPage(QStringLiteral("Power"), kTemplateId,
                  QStringLiteral("Power thresholds and supply logging."), parent) {
    ShowRecord();
}

void CPowerPage::SetOptions(const OPTIONSSTRUCT& options) {
    m_options = options;
    ShowRecord();
}

bool CPowerPage::LogFlagsChanged() const {
    // The supply-voltage flag is not part of the logged-flags command.
    const POWERLOGSETTINGSSTRUCT& a = Record().logFlags;
    const POWERLOGSETTINGSSTRUCT& b = Baseline().logFlags;
    return !FlagsMatch(a.bLogBatteryVoltage, b.bLogBatteryVoltage) ||
           !FlagsMatch(a.bLogSolarVoltage, b.bLogSolarVoltage) ||
           !FlagsMatch(a.bLogSolarCharge, b.bLogSolarCharge);
}

void CPowerPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    const SUPPLYSETTINGSSTRUCT& a = Record().supply;
    const SUPPLYSETTINGSSTRUCT& b = Baseline().supply;
    request.config.power = Record();
    request.config.power.bPresent = true;
    request.bDisableProbeChanged = m_options.bThresholds && !FloatsMatch(a.fDisableProbe, b.fDisableProbe);
    request.bEnableProbeChanged = m_options.bThresholds && !FloatsMatch(a.fEnableProbe, b.fEnableProbe);
    request.bDisableTelemChanged = m_options.bTelemetry && !FloatsMatch(a.fDisableTelem, b.fDisableTelem);
    request.bTelemetryShown = m_options.bTelemetry;
    request.bLowerThresholdChanged =
        m_options.bLowerThreshold && !FlagsMatch(a.bLowerThreshold, b.bLowerThreshold);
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
    const PROBECONFIGSTRUCT::POWERSTRUCT& record = Record();
    const SUPPLYSETTINGSSTRUCT& supply = record.supply;
    if (m_options.bThresholds) {
        if (!(supply.fDisableProbe < supply.fEnableProbe)) {
            Refuse(QStringLiteral("Probe disable must be less than probe enable"));
            return false;
        }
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
    // Values as the probe holds them are not questioned again with every write of another page.
    return IsClean() || CheckValues();
}

bool CPowerPage::RecommendationNeeded(float& fTelemetry) const {
    const SUPPLYSETTINGSSTRUCT& supply = Record().supply;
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
    PROBECONFIGSTRUCT::POWERSTRUCT record = Record();
    record.supply.fDisableProbe = kRecommendedDisableProbe;
    record.supply.fEnableProbe = kRecommendedEnableProbe;
    if (m_options.bTelemetry)
        record.supply.fDisableTelem = fTelemetry;
    SetRecord(record);
}

void CPowerPage::ShowRecord() {
    const PROBECONFIGSTRUCT::POWERSTRUCT& record = Record();
    const SUPPLYSETTINGSSTRUCT& a = record.supply;
    const SUPPLYSETTINGSSTRUCT& b = Baseline().supply;
    const POWERLOGSETTINGSSTRUCT& log = record.logFlags;
    const POWERLOGSETTINGSSTRUCT& baseLog = Baseline().logFlags;
    std::vector<FIELDSTRUCT> fields = {
        {QStringLiteral("Probe Supply Voltage:"), Volts(record.fSupplyVoltage), false}};
    if (m_options.bThresholds) {
        fields.push_back({QStringLiteral("Disable Probe:"), Threshold(a.fDisableProbe, record.aVoltages[1]),
                          !FloatsMatch(a.fDisableProbe, b.fDisableProbe)});
        fields.push_back({QStringLiteral("Enable Probe:"), Threshold(a.fEnableProbe, record.aVoltages[2]),
                          !FloatsMatch(a.fEnableProbe, b.fEnableProbe)});
    }
    if (m_options.bTelemetry)
        fields.push_back({QStringLiteral("Disable Telemetry:"),
                          Threshold(a.fDisableTelem, record.aVoltages[3]),
                          !FloatsMatch(a.fDisableTelem, b.fDisableTelem)});
    if (m_options.bLowerThreshold)
        fields.push_back({QStringLiteral("Enable Lower Threshold:"), YesNo(a.bLowerThreshold != 0),
                          !FlagsMatch(a.bLowerThreshold, b.bLowerThreshold)});
    if (m_options.bSupplyLogging)
        fields.push_back({QStringLiteral("Supply Voltage Logged:"), YesNo(log.bLogSupplyVoltage != 0),
                          !FlagsMatch(log.bLogSupplyVoltage, baseLog.bLogSupplyVoltage)});
    if (m_options.bBatterySolar) {
        fields.push_back({QStringLiteral("Battery Voltage:"), Volts(record.fBatteryVoltage), false});
        fields.push_back({QStringLiteral("Battery Voltage Logged:"), YesNo(log.bLogBatteryVoltage != 0),
                          !FlagsMatch(log.bLogBatteryVoltage, baseLog.bLogBatteryVoltage)});
        fields.push_back({QStringLiteral("Solar Voltage:"), Volts(record.fSolarVoltage), false});
        fields.push_back({QStringLiteral("Solar Voltage Logged:"), YesNo(log.bLogSolarVoltage != 0),
                          !FlagsMatch(log.bLogSolarVoltage, baseLog.bLogSolarVoltage)});
        fields.push_back({QStringLiteral("Solar Charge:"), Reading(record.fSolarCharge, "%.0f mA"), false});
        fields.push_back({QStringLiteral("Solar Charge Logged:"), YesNo(log.bLogSolarCharge != 0),
                          !FlagsMatch(log.bLogSolarCharge, baseLog.bLogSolarCharge)});
    }
    ShowFields(fields);
}
