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
    : CRecordPageBase(QStringLiteral("Inputs"), kTemplateId,
                      QStringLiteral("The auxiliary temperature and pulse inputs."), parent) {
    ShowRecord();
}

void CKavriPage::LoadRecord(const PROBECONFIGSTRUCT::INPUTSSTRUCT& record) {
    m_record = record;
    m_baseline = record;
    RecordChanged();
}

void CKavriPage::SetRecord(const PROBECONFIGSTRUCT::INPUTSSTRUCT& record) {
    m_record = record;
    RecordChanged();
}

bool CKavriPage::RecordDiffers() const {
    const KAVRISETTINGSSTRUCT& a = m_record.settings;
    const KAVRISETTINGSSTRUCT& b = m_baseline.settings;
    return a.bT1Log != b.bT1Log || a.bT2Log != b.bT2Log || a.bP1Log != b.bP1Log || a.bP2Log != b.bP2Log ||
           !SameFloat(a.fT1Depth, b.fT1Depth) || !SameFloat(a.fT2Depth, b.fT2Depth) ||
           a.byP1Type != b.byP1Type || a.byP2Type != b.byP2Type || !SameFloat(a.fP1Pulse, b.fP1Pulse) ||
           !SameFloat(a.fP2Pulse, b.fP2Pulse);
}

void CKavriPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.inputs = m_record;
    request.config.inputs.bPresent = true;
}

void CKavriPage::ShowRecord() {
    const KAVRISETTINGSSTRUCT& a = m_record.settings;
    const KAVRISETTINGSSTRUCT& b = m_baseline.settings;
    ShowFields({
        {QStringLiteral("Temperature 1 Logged:"), YesNo(a.bT1Log != 0), a.bT1Log != b.bT1Log},
        {QStringLiteral("Temperature 1 Depth:"), Number(a.fT1Depth), !SameFloat(a.fT1Depth, b.fT1Depth)},
        {QStringLiteral("Temperature 2 Logged:"), YesNo(a.bT2Log != 0), a.bT2Log != b.bT2Log},
        {QStringLiteral("Temperature 2 Depth:"), Number(a.fT2Depth), !SameFloat(a.fT2Depth, b.fT2Depth)},
        {QStringLiteral("Pulse 1 Logged:"), YesNo(a.bP1Log != 0), a.bP1Log != b.bP1Log},
        {QStringLiteral("Pulse 1 Type:"), PulseType(a.byP1Type), a.byP1Type != b.byP1Type},
        {QStringLiteral("Pulse 1 Amount per Pulse:"), PerPulse(a.byP1Type, a.fP1Pulse),
         !SameFloat(a.fP1Pulse, b.fP1Pulse)},
        {QStringLiteral("Pulse 2 Logged:"), YesNo(a.bP2Log != 0), a.bP2Log != b.bP2Log},
        {QStringLiteral("Pulse 2 Type:"), PulseType(a.byP2Type), a.byP2Type != b.byP2Type},
        {QStringLiteral("Pulse 2 Amount per Pulse:"), PerPulse(a.byP2Type, a.fP2Pulse),
         !SameFloat(a.fP2Pulse, b.fP2Pulse)},
    });
}
