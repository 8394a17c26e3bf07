/*
 * Shows the network credentials and modem command strings of one record, each row flagged when it
 * differs from the baseline. It builds the network part of a write request and applies APN values
 * to the command strings through CCommandStringApn, which works on both the edited and the loaded
 * strings. Command strings and their expected responses are flagged in pairs for writing but
 * separately on screen.
 */
#include "telemetry/ui/CNetworkPage.h"

#include "controller/WRITEREQUESTSTRUCT.h"

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A command string counts as changed when its command or its response changed.
bool PairChanged(const std::string& strCommand, const std::string& strResponse,
                 const std::string& strBaseCommand, const std::string& strBaseResponse) {
    // Example: changing only the expected connect response still marks the connect pair as
    // changed.
    return strCommand != strBaseCommand || strResponse != strBaseResponse;
}
} // namespace

CNetworkPage::CNetworkPage(QWidget* parent)
    : CRecordPage(QStringLiteral("Network"), kTemplateId,
                  QStringLiteral("Network credentials and modem command strings."), parent) {
    ShowRecord();
}

void CNetworkPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    const NETWORKSETTINGSSTRUCT& a = Record().settings;
    const NETWORKSETTINGSSTRUCT& b = Baseline().settings;
    // The whole record is copied and marked present; the flags tell which parts differ.
    request.config.network = Record();
    request.config.network.bPresent = true;
    request.bUsernameChanged = a.strUsername != b.strUsername;
    request.bPasswordChanged = a.strPassword != b.strPassword;
    request.bInitChanged = PairChanged(a.strInit, a.strInitResponse, b.strInit, b.strInitResponse);
    request.bConnectChanged =
        PairChanged(a.strConnect, a.strConnectResponse, b.strConnect, b.strConnectResponse);
    request.bDisconnectChanged =
        PairChanged(a.strDisconnect, a.strDisconnectResponse, b.strDisconnect, b.strDisconnectResponse);
    request.bDialInEnableChanged =
        PairChanged(a.strTelemEnable, a.strTelemEnableResponse, b.strTelemEnable, b.strTelemEnableResponse);
    request.bDialInDisableChanged = PairChanged(a.strTelemDisable, a.strTelemDisableResponse,
                                                b.strTelemDisable, b.strTelemDisableResponse);
}

void CNetworkPage::ShowRecord() {
    const NETWORKSETTINGSSTRUCT& a = Record().settings;
    const NETWORKSETTINGSSTRUCT& b = Baseline().settings;
    // The password is not shown, only whether there is one.
    const QString password = a.strPassword.empty() ? QString() : QString(8, QLatin1Char('*'));
    ShowFields({
        {QStringLiteral("Username:"), Q(a.strUsername), a.strUsername != b.strUsername},
        {QStringLiteral("Password:"), password, a.strPassword != b.strPassword},
        {QStringLiteral("Initialization:"), Q(a.strInit), a.strInit != b.strInit},
        {QStringLiteral("Response:"), Q(a.strInitResponse), a.strInitResponse != b.strInitResponse},
        {QStringLiteral("Connect:"), Q(a.strConnect), a.strConnect != b.strConnect},
        {QStringLiteral("Response:"), Q(a.strConnectResponse), a.strConnectResponse != b.strConnectResponse},
        {QStringLiteral("Disconnect:"), Q(a.strDisconnect), a.strDisconnect != b.strDisconnect},
        {QStringLiteral("Response:"), Q(a.strDisconnectResponse),
         a.strDisconnectResponse != b.strDisconnectResponse},
        {QStringLiteral("Dial-in Enable:"), Q(a.strTelemEnable), a.strTelemEnable != b.strTelemEnable},
        {QStringLiteral("Response:"), Q(a.strTelemEnableResponse),
         a.strTelemEnableResponse != b.strTelemEnableResponse},
        {QStringLiteral("Dial-in Disable:"), Q(a.strTelemDisable), a.strTelemDisable != b.strTelemDisable},
        {QStringLiteral("Response:"), Q(a.strTelemDisableResponse),
         a.strTelemDisableResponse != b.strTelemDisableResponse},
    });
}

APNSETTINGSSTRUCT CNetworkPage::GetApnSettings() const {
    // The APN settings are judged from the edited command strings against those last loaded.
    return CCommandStringApn::GetApnSettings(CCommandStringApn::CommandsOf(Record().settings),
                                             CCommandStringApn::CommandsOf(Baseline().settings));
}

bool CNetworkPage::WouldApnChange(const APNSETTINGSSTRUCT& values) const {
    return CCommandStringApn::WouldApnChange(CCommandStringApn::CommandsOf(Record().settings),
                                             CCommandStringApn::CommandsOf(Baseline().settings), values);
}

CCommandStringApn::APPLYRESULTSTRUCT CNetworkPage::ApplyApn(const APNSETTINGSSTRUCT& values) {
    // The edited strings are handed to ApplyApn and then written back into a copy of the record.
    CCommandStringApn::Commands current = CCommandStringApn::CommandsOf(Record().settings);
    const CCommandStringApn::APPLYRESULTSTRUCT result =
        CCommandStringApn::ApplyApn(current, CCommandStringApn::CommandsOf(Baseline().settings), values);
    // When any string would be too long, the record stays untouched; the result is returned either
    // way so the caller can report it.
    if (!result.bTooLong) {
        RECORD record = Record();
        CCommandStringApn::StoreCommands(current, record.settings);
        SetRecord(record);
    }
    return result;
}
