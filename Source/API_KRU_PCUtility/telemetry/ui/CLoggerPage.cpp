/*
 * Shows the logger settings of one record as labelled rows, each flagged when it differs from the
 * baseline, and builds the logger part of a write request with one changed flag per setting. The
 * two support flags decide whether the sample origin and dial-in uptime rows appear. They also
 * feed the request, so SetSupport should be called once the probe is known and before Snapshot.
 */
#include "telemetry/ui/CLoggerPage.h"

#include "controller/WRITEREQUESTSTRUCT.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Turns a stored baud index into its rate; an index past the table shows as, for example, "? (12)"
// rather than failing.
QString ModemBaud(std::uint8_t byIndex) {
    static const char* const kRates[] = {"300",  "600",   "1200",  "2400",  "4800",
                                         "9600", "19200", "38400", "57600", "115200"};
    return byIndex < std::size(kRates) ? QString::fromLatin1(kRates[byIndex])
                                       : QStringLiteral("? (%1)").arg(byIndex);
}

// Same scheme for parity: 0 None, 1 Odd, 2 Even, anything else "? (n)".
QString Parity(std::uint8_t byIndex) {
    static const char* const kParities[] = {"None", "Odd", "Even"};
    return byIndex < std::size(kParities) ? QString::fromLatin1(kParities[byIndex])
                                          : QStringLiteral("? (%1)").arg(byIndex);
}
} // namespace

CLoggerPage::CLoggerPage(QWidget* parent)
    : CRecordPage(QStringLiteral("Logger"), kTemplateId,
                  QStringLiteral("The data logger's identity, schedule and upload destination."), parent) {
    // Renders the record as it stands at construction.
    ShowRecord();
}

void CLoggerPage::SetSupport(bool bSampleOriginSupported, bool bUptimeSupported) {
    m_bSampleOriginSupported = bSampleOriginSupported;
    m_bUptimeSupported = bUptimeSupported;
    // The support flags decide which rows exist, so the page is rebuilt.
    ShowRecord();
}

bool CLoggerPage::SameSettings(const RECORD& a, const RECORD& b) const {
    // Whether the origin was read and valid, and the server's last response, are left out of this
    // comparison.
    return a.settings == b.settings && a.sampleOrigin == b.sampleOrigin &&
           a.bSampleOriginEmpty == b.bSampleOriginEmpty;
}

bool CLoggerPage::SampleOriginChanged() const {
    const RECORD& a = Record();
    const RECORD& b = Baseline();
    // The origin counts as changed when its text in the settings, the stored sample origin or its
    // empty mark differs from the baseline.
    return a.settings.strUploadOrigin != b.settings.strUploadOrigin || !(a.sampleOrigin == b.sampleOrigin) ||
           a.bSampleOriginEmpty != b.bSampleOriginEmpty;
}

bool CLoggerPage::PortParamsChanged() const {
    const INTERNETSETTINGSSTRUCT& a = Record().settings;
    const INTERNETSETTINGSSTRUCT& b = Baseline().settings;
    // Baud rate and parity are flagged together as one port change.
    return a.byBaudRate != b.byBaudRate || a.byParity != b.byParity;
}

void CLoggerPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    const INTERNETSETTINGSSTRUCT& a = Record().settings;
    const INTERNETSETTINGSSTRUCT& b = Baseline().settings;
    // The whole record is copied; the flags below tell which parts of it differ from the baseline.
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
    // The support flag goes with the request so the origin flag can be judged against what the
    // probe supports.
    request.bSampleOriginSupported = m_bSampleOriginSupported;
}

void CLoggerPage::ShowRecord() {
    const INTERNETSETTINGSSTRUCT& a = Record().settings;
    const INTERNETSETTINGSSTRUCT& b = Baseline().settings;
    std::vector<FIELDSTRUCT> fields = {
        {QStringLiteral("Logger ID:"), Q(a.strLoggerId), a.strLoggerId != b.strLoggerId},
        {QStringLiteral("Connection Timeout:"), QStringLiteral("%1 seconds").arg(a.nConnectionTimeout),
         a.nConnectionTimeout != b.nConnectionTimeout},
        {QStringLiteral("Response Timeout:"), QStringLiteral("%1 seconds").arg(a.nResponseTimeout),
         a.nResponseTimeout != b.nResponseTimeout},
        {QStringLiteral("Readings per Upload:"), QString::number(a.nUploadCount),
         a.nUploadCount != b.nUploadCount},
        {QStringLiteral("Modem Baud Rate:"), ModemBaud(a.byBaudRate), a.byBaudRate != b.byBaudRate},
        {QStringLiteral("Modem Parity:"), Parity(a.byParity), a.byParity != b.byParity},
        {QStringLiteral("Destination URL:"), Q(a.strDestinationUrl),
         a.strDestinationUrl != b.strDestinationUrl},
    };
    // The origin row appears only when supported, and shows "Not set" when the probe's origin was
    // not valid.
    if (m_bSampleOriginSupported)
        fields.push_back({QStringLiteral("Sample Origin:"),
                          Record().bSampleOriginValid ? Q(a.strUploadOrigin) : QStringLiteral("Not set"),
                          SampleOriginChanged()});
    if (m_bUptimeSupported)
        fields.push_back({QStringLiteral("Dial-in Uptime:"),
                          a.nUptime == INTERNET_NO_DIAL_IN ? QStringLiteral("None")
                                                           : QStringLiteral("%1 seconds").arg(a.nUptime),
                          a.nUptime != b.nUptime});
    // The server response comes from the probe, so it is never flagged as changed.
    fields.push_back({QStringLiteral("Last Server Response:"), Q(Record().strLastResponse), false});
    ShowFields(fields);
}
