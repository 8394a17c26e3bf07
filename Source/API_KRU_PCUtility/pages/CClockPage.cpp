#include "pages/CClockPage.h"

#include "controller/WRITEREQUESTSTRUCT.h"

namespace {
QString DateTimeText(const PROBECONFIGSTRUCT::CLOCKSTRUCT& clock) {
    if (!clock.bClockRead)
        return QStringLiteral("Not read");
    const ZELP2DATETIMESTRUCT& t = clock.dateTime;
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.wYear}, unsigned{t.byMonth},
                             unsigned{t.byDay}, unsigned{t.byHour}, unsigned{t.byMinute},
                             unsigned{t.bySecond});
}

QString IntervalText(const PROBECONFIGSTRUCT::CLOCKSTRUCT& clock) {
    if (!clock.bIntervalRead)
        return QStringLiteral("Not read");
    return QStringLiteral("%1 seconds").arg(clock.interval.dwInterval);
}
} // namespace

CClockPage::CClockPage(QWidget* parent)
    : CRecordPage(QStringLiteral("Clock"), kTemplateId,
                  QStringLiteral("The probe's clock and sampling interval."), parent) {
    ShowRecord();
}

void CClockPage::SetSupport(bool bClockSupported, bool bIntervalSupported) {
    m_bClockSupported = bClockSupported;
    m_bIntervalSupported = bIntervalSupported;
    ShowRecord();
}

bool CClockPage::SameClock(const RECORD& a, const RECORD& b) {
    return a.bClockRead == b.bClockRead && a.dateTime == b.dateTime;
}

bool CClockPage::SameInterval(const RECORD& a, const RECORD& b) {
    return a.bIntervalRead == b.bIntervalRead && a.interval == b.interval;
}

bool CClockPage::SameSettings(const RECORD& a, const RECORD& b) const {
    return SameClock(a, b) && SameInterval(a, b);
}

bool CClockPage::ClockChanged() const {
    return !SameClock(Record(), Baseline());
}

bool CClockPage::IntervalChanged() const {
    return !SameInterval(Record(), Baseline());
}

void CClockPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.clock = Record();
    request.config.clock.bPresent = true;
    request.bClockSupported = m_bClockSupported;
    request.bIntervalSupported = m_bIntervalSupported;
    request.bClockChanged = ClockChanged();
    request.bIntervalChanged = IntervalChanged() && Record().bIntervalRead;
    request.bSynchronise = false;
}

void CClockPage::ShowRecord() {
    std::vector<FIELDSTRUCT> fields;
    if (m_bClockSupported || Record().bClockRead)
        fields.push_back({QStringLiteral("Probe Clock:"), DateTimeText(Record()), ClockChanged()});
    if (m_bIntervalSupported || Record().bIntervalRead)
        fields.push_back({QStringLiteral("Sampling Interval:"), IntervalText(Record()), IntervalChanged()});
    ShowFields(fields);
}
