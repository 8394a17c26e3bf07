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
    : CRecordPageBase(QStringLiteral("Clock"), kTemplateId,
                      QStringLiteral("The probe's clock and sampling interval."), parent) {
    ShowRecord();
}

void CClockPage::SetSupport(bool bClockSupported, bool bIntervalSupported) {
    m_bClockSupported = bClockSupported;
    m_bIntervalSupported = bIntervalSupported;
    ShowRecord();
}

void CClockPage::LoadRecord(const PROBECONFIGSTRUCT::CLOCKSTRUCT& record) {
    m_record = record;
    m_baseline = record;
    RecordChanged();
}

void CClockPage::SetRecord(const PROBECONFIGSTRUCT::CLOCKSTRUCT& record) {
    m_record = record;
    RecordChanged();
}

bool CClockPage::ClockChanged() const {
    return m_record.bClockRead != m_baseline.bClockRead || !(m_record.dateTime == m_baseline.dateTime);
}

bool CClockPage::IntervalChanged() const {
    return m_record.bIntervalRead != m_baseline.bIntervalRead ||
           m_record.interval.dwInterval != m_baseline.interval.dwInterval;
}

bool CClockPage::RecordDiffers() const {
    return ClockChanged() || IntervalChanged();
}

void CClockPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    request.config.clock = m_record;
    request.config.clock.bPresent = true;
    request.bClockSupported = m_bClockSupported;
    request.bIntervalSupported = m_bIntervalSupported;
    request.bClockChanged = ClockChanged();
    request.bIntervalChanged = IntervalChanged() && m_record.bIntervalRead;
    request.bSynchronise = false;
}

void CClockPage::ShowRecord() {
    std::vector<FIELDSTRUCT> fields;
    if (m_bClockSupported || m_record.bClockRead)
        fields.push_back({QStringLiteral("Probe Clock:"), DateTimeText(m_record), ClockChanged()});
    if (m_bIntervalSupported || m_record.bIntervalRead)
        fields.push_back({QStringLiteral("Sampling Interval:"), IntervalText(m_record), IntervalChanged()});
    ShowFields(fields);
}
