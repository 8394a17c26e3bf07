#include "pages/CKavriPage.h"

#include "controller/WRITEREQUESTSTRUCT.h"
#include "model/CNumberText.h"

namespace {
QString Number(float fValue) {
    return QString::fromStdString(CNumberText::FormatTrimmed(fValue, 2, false));
}

QString PulseType(std::uint8_t byType) {
    switch (byType) {
    case PULSE_TYPE_RAINFALL:
        return QStringLiteral("Rainfall");
    case PULSE_TYPE_IRRIGATION:
        return QStringLiteral("Irrigation");
    case PULSE_TYPE_FLOW:
        return QStringLiteral("Flow");
    default:
        return QStringLiteral("? (%1)").arg(byType);
    }
}

QString PerPulse(std::uint8_t byType, float fPulse) {
    return Number(fPulse) + (byType == PULSE_TYPE_FLOW ? QStringLiteral(" L") : QStringLiteral(" mm"));
}
} // namespace

CKavriPage::CKavriPage(QWidget* parent)
    : CRecordPage(QStringLiteral("Inputs"), kTemplateId,
                  QStringLiteral("The auxiliary temperature and pulse inputs."), parent) {
    ShowRecord();
}

void CKavriPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.inputs = Record();
    request.config.inputs.bPresent = true;
}

void CKavriPage::ShowRecord() {
    const KAVRISETTINGSSTRUCT& a = Record().settings;
    const KAVRISETTINGSSTRUCT& b = Baseline().settings;
    ShowFields({
        {QStringLiteral("Temperature 1 Logged:"), YesNo(a.bT1Log != 0), !FlagsMatch(a.bT1Log, b.bT1Log)},
        {QStringLiteral("Temperature 1 Depth:"), Number(a.fT1Depth), !FloatsMatch(a.fT1Depth, b.fT1Depth)},
        {QStringLiteral("Temperature 2 Logged:"), YesNo(a.bT2Log != 0), !FlagsMatch(a.bT2Log, b.bT2Log)},
        {QStringLiteral("Temperature 2 Depth:"), Number(a.fT2Depth), !FloatsMatch(a.fT2Depth, b.fT2Depth)},
        {QStringLiteral("Pulse 1 Logged:"), YesNo(a.bP1Log != 0), !FlagsMatch(a.bP1Log, b.bP1Log)},
        {QStringLiteral("Pulse 1 Type:"), PulseType(a.byP1Type), a.byP1Type != b.byP1Type},
        {QStringLiteral("Pulse 1 Amount per Pulse:"), PerPulse(a.byP1Type, a.fP1Pulse),
         !FloatsMatch(a.fP1Pulse, b.fP1Pulse)},
        {QStringLiteral("Pulse 2 Logged:"), YesNo(a.bP2Log != 0), !FlagsMatch(a.bP2Log, b.bP2Log)},
        {QStringLiteral("Pulse 2 Type:"), PulseType(a.byP2Type), a.byP2Type != b.byP2Type},
        {QStringLiteral("Pulse 2 Amount per Pulse:"), PerPulse(a.byP2Type, a.fP2Pulse),
         !FloatsMatch(a.fP2Pulse, b.fP2Pulse)},
    });
}
