#include "pages/CModbusPage.h"

#include "controller/WRITEREQUESTSTRUCT.h"

namespace {
QString ListText(std::uint8_t byIndex, std::initializer_list<const char*> items) {
    if (byIndex < items.size())
        return QString::fromLatin1(*(items.begin() + byIndex));
    return QStringLiteral("? (%1)").arg(byIndex);
}
} // namespace

CModbusPage::CModbusPage(QWidget* parent)
    : CRecordPage(QStringLiteral("Modbus"), kTemplateId, QStringLiteral("The probe's Modbus port."), parent) {
    ShowRecord();
}

void CModbusPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.modbus = Record();
    request.config.modbus.bPresent = true;
}

void CModbusPage::ShowRecord() {
    const MODBUSSETTINGSSTRUCT& a = Record().settings;
    const MODBUSSETTINGSSTRUCT& b = Baseline().settings;
    std::vector<FIELDSTRUCT> fields = {
        {QStringLiteral("Mode:"), ListText(a.byMode, {"ASCII", "RTU"}), a.byMode != b.byMode},
        {QStringLiteral("Baud Rate:"),
         ListText(a.byBaudRate, {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"}),
         a.byBaudRate != b.byBaudRate},
        {QStringLiteral("Parity:"), ListText(a.byParity, {"None", "Odd", "Even"}), a.byParity != b.byParity},
    };
    if (Record().bTurnaroundPresent)
        fields.push_back({QStringLiteral("Turn-around Time:"), QStringLiteral("%1 ms").arg(a.wTurnaroundMs),
                          a.wTurnaroundMs != b.wTurnaroundMs});
    if (Record().bSampleDelayPresent)
        fields.push_back({QStringLiteral("Sample Delay:"), QStringLiteral("%1 seconds").arg(a.dwSampleDelay),
                          a.dwSampleDelay != b.dwSampleDelay});
    ShowFields(fields);
}
