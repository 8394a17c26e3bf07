/*
 * Builds the Network page: a username, a password and five command/response pairs of line edits,
 * labelled and identified from kFieldInfo, kept in step with a record holding a
 * NETWORKSETTINGSSTRUCT. CNetworkFieldRules::Fields maps the settings' strings to field positions,
 * so one index addresses a control, its label, its length limit and its string. Validate checks
 * lengths, then the rules' printable and blank-partner checks, writes the trimmed texts back, and
 * takes the controls into the record. Snapshot compares the record with the baseline to flag what
 * changed. The APN methods hand the command fields' current and saved texts to CCommandStringApn
 * and write any rewritten commands back.
 */
#include "pages/CNetworkPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "controller/WRITEREQUESTSTRUCT.h"
#include "framework/CEditCD.h"
#include "framework/CKeystrokeValidator.h"
#include "framework/CPropertySheetBase.h"
#include "shell/CMessageBox.h"

namespace {
// Record order: username, password, then each command with its response.
enum EField : std::size_t {
    F_USERNAME,
    F_PASSWORD,
    F_TELEM_ENABLE,
    F_TELEM_ENABLE_RESPONSE,
    F_TELEM_DISABLE,
    F_TELEM_DISABLE_RESPONSE,
    F_INIT,
    F_INIT_RESPONSE,
    F_CONNECT,
    F_CONNECT_RESPONSE,
    F_DISCONNECT,
    F_DISCONNECT_RESPONSE,
};

// A field's control id and its label text, which is read as Latin-1.
struct FIELDINFOSTRUCT {
    int nId;
    const char* pszLabel;
};

// The entries must follow EField order, because BuildControls uses one index for this table,
// m_fields, m_labels and CNetworkFieldRules::MaxLength.
constexpr FIELDINFOSTRUCT kFieldInfo[CNetworkFieldRules::FIELD_COUNT] = {
    {CNetworkPage::IDC_USERNAME, "Username:"},
    {CNetworkPage::IDC_PASSWORD, "Password:"},
    {CNetworkPage::IDC_TELEM_ENABLE, "Dial-in Enable:"},
    {CNetworkPage::IDC_TELEM_ENABLE_RESPONSE, "Response:"},
    {CNetworkPage::IDC_TELEM_DISABLE, "Dial-in Disable:"},
    {CNetworkPage::IDC_TELEM_DISABLE_RESPONSE, "Response:"},
    {CNetworkPage::IDC_INIT, "Initialization:"},
    {CNetworkPage::IDC_INIT_RESPONSE, "Response:"},
    {CNetworkPage::IDC_CONNECT, "Connect:"},
    {CNetworkPage::IDC_CONNECT_RESPONSE, "Response:"},
    {CNetworkPage::IDC_DISCONNECT, "Disconnect:"},
    {CNetworkPage::IDC_DISCONNECT_RESPONSE, "Response:"},
};

// The command strings in the order in which they are searched and rewritten.
constexpr EField kCommandFields[CCommandStringApn::COMMAND_COUNT] = {F_DISCONNECT, F_CONNECT, F_INIT,
                                                                     F_TELEM_DISABLE, F_TELEM_ENABLE};

// Pairs shown side by side on the page, top to bottom.
constexpr EField kPairRows[] = {F_TELEM_ENABLE, F_TELEM_DISABLE, F_INIT, F_CONNECT, F_DISCONNECT};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// Controls come first, then enabling from the support flags, then the record is shown. Last, each
// field's text is saved as its baseline, which CleanCommands later reads through SavedText.
CNetworkPage::CNetworkPage(QWidget* parent)
    : CControlsRecordPage(QStringLiteral("Network"), kTemplateId,
                          QStringLiteral("Network credentials and modem command strings."), parent) {
    BuildControls();
    ApplySupport();
    ShowInControls();
    for (CEditCD* pField : m_fields)
        pField->SaveBaseline();
}

void CNetworkPage::BuildControls() {
    HintLabel()->hide();
    for (std::size_t i = 0; i < CNetworkFieldRules::FIELD_COUNT; ++i) {
        // The edits are made without a parent; adding them to a grid layout reparents them.
        auto* pEdit = new CEditCD;
        pEdit->setObjectName(QStringLiteral("idc%1").arg(kFieldInfo[i].nId));
        // Typing stops at the field's limit; a longer value from the probe or a file is shown whole
        // and refused when the page validates, instead of being cut to another value unseen.
        const int nMax = static_cast<int>(CNetworkFieldRules::MaxLength(i));
        // The limit is captured by value, so each edit keeps its own field's limit.
        CKeystrokeValidator::Attach(pEdit, [nMax](const QString& text) { return text.size() <= nMax; });
        m_fields[i] = pEdit;
        m_labels[i] = new QLabel(QString::fromLatin1(kFieldInfo[i].pszLabel), this);
        m_labels[i]->setBuddy(pEdit);
    }
    m_fields[F_PASSWORD]->setEchoMode(QLineEdit::Password);

    auto* pCredentials = new QGroupBox(QStringLiteral("Network"), this);
    auto* pCredentialGrid = new QGridLayout(pCredentials);
    pCredentialGrid->addWidget(m_labels[F_USERNAME], 0, 0);
    pCredentialGrid->addWidget(m_fields[F_USERNAME], 0, 1);
    pCredentialGrid->addWidget(m_labels[F_PASSWORD], 0, 2);
    pCredentialGrid->addWidget(m_fields[F_PASSWORD], 0, 3);
    // The 3:2 stretch gives the username column the larger share of spare width.
    pCredentialGrid->setColumnStretch(1, 3);
    pCredentialGrid->setColumnStretch(3, 2);

    auto* pStrings = new QGroupBox(QStringLiteral("Modem Command Strings"), this);
    auto* pGrid = new QGridLayout(pStrings);
    int nRow = 0;
    for (EField eCommand : kPairRows) {
        // Each response directly follows its command in EField, so F_INIT + 1 is F_INIT_RESPONSE.
        const auto eResponse = static_cast<EField>(eCommand + 1);
        pGrid->addWidget(m_labels[eCommand], nRow, 0);
        pGrid->addWidget(m_fields[eCommand], nRow, 1);
        pGrid->addWidget(m_labels[eResponse], nRow, 2);
        pGrid->addWidget(m_fields[eResponse], nRow, 3);
        ++nRow;
    }
    // A command is up to 80 characters, its response up to 40.
    pGrid->setColumnStretch(1, 2);
    pGrid->setColumnStretch(3, 1);
    pGrid->setVerticalSpacing(4);

    ContentLayout()->setSpacing(6);
    ContentLayout()->addWidget(pCredentials);
    ContentLayout()->addWidget(pStrings);
    ContentLayout()->addStretch(1);

    for (std::size_t i = 0; i < CNetworkFieldRules::FIELD_COUNT; ++i)
        RegisterControl(m_fields[i], nullptr, m_labels[i]);
}

// The flags are stored and applied at once; a later call with other flags re-enables or disables
// the fields to match.
void CNetworkPage::SetSupport(bool bNetwork, bool bDialIn, bool bOvin) {
    m_bNetwork = bNetwork;
    m_bDialIn = bDialIn;
    m_bOvin = bOvin;
    ApplySupport();
}

// Example: with network support, no dial-in support and bOvin false, the credentials and the init,
// connect and disconnect pairs are enabled and the dial-in pairs disabled. With bOvin true as
// well, only the init pair stays enabled.
void CNetworkPage::ApplySupport() {
    const bool bCredentials = m_bNetwork && !m_bOvin;
    for (std::size_t i = 0; i < CNetworkFieldRules::FIELD_COUNT; ++i) {
        bool bEnabled = false;
        switch (static_cast<EField>(i)) {
        case F_TELEM_ENABLE:
        case F_TELEM_ENABLE_RESPONSE:
        case F_TELEM_DISABLE:
        case F_TELEM_DISABLE_RESPONSE:
            bEnabled = m_bDialIn;
            break;
        case F_INIT:
        case F_INIT_RESPONSE:
            bEnabled = m_bNetwork;
            break;
        default: // credentials, connect and disconnect
            bEnabled = bCredentials;
            break;
        }
        m_fields[i]->setEnabled(bEnabled);
        m_labels[i]->setEnabled(bEnabled);
    }
}

// The request always carries the whole record, marked present; the flags tell which parts differ
// from the baseline. A command and its response form one unit, so editing only a response flags
// its pair.
void CNetworkPage::Snapshot(WRITEREQUESTSTRUCT& request) const {
    const NETWORKSETTINGSSTRUCT& a = Record().settings;
    const NETWORKSETTINGSSTRUCT& b = Baseline().settings;
    auto pairChanged = [](const std::string& c1, const std::string& r1, const std::string& c2,
                          const std::string& r2) { return c1 != c2 || r1 != r2; };
    request.config.network = Record();
    request.config.network.bPresent = true;
    request.bUsernameChanged = a.strUsername != b.strUsername;
    request.bPasswordChanged = a.strPassword != b.strPassword;
    request.bInitChanged = pairChanged(a.strInit, a.strInitResponse, b.strInit, b.strInitResponse);
    request.bConnectChanged =
        pairChanged(a.strConnect, a.strConnectResponse, b.strConnect, b.strConnectResponse);
    request.bDisconnectChanged =
        pairChanged(a.strDisconnect, a.strDisconnectResponse, b.strDisconnect, b.strDisconnectResponse);
    request.bDialInEnableChanged =
        pairChanged(a.strTelemEnable, a.strTelemEnableResponse, b.strTelemEnable, b.strTelemEnableResponse);
    request.bDialInDisableChanged = pairChanged(a.strTelemDisable, a.strTelemDisableResponse,
                                                b.strTelemDisable, b.strTelemDisableResponse);
}

// values follows the order of Fields. The rest of the record is kept, and the new record goes
// through SetRecord.
void CNetworkPage::SetValues(const std::array<std::string, CNetworkFieldRules::FIELD_COUNT>& values) {
    RECORD record = Record();
    const auto fields = CNetworkFieldRules::Fields(record.settings);
    for (std::size_t i = 0; i < values.size(); ++i)
        *fields[i] = values[i];
    SetRecord(record);
}

bool CNetworkPage::ControlsBuilt() const {
    // The first field stands for all of them, since BuildControls creates every field in one loop.
    return m_fields[0] != nullptr;
}

void CNetworkPage::ShowInControls() {
    // A copy is taken because Fields hands out pointers into the settings it is given. setText
    // runs only where the text differs, since it resets a QLineEdit's cursor and undo history.
    NETWORKSETTINGSSTRUCT settings = Record().settings;
    const auto values = CNetworkFieldRules::Fields(settings);
    for (std::size_t i = 0; i < CNetworkFieldRules::FIELD_COUNT; ++i)
        if (m_fields[i]->text() != Q(*values[i]))
            m_fields[i]->setText(Q(*values[i]));
    MarkShown(Record());
}

void CNetworkPage::UpdateControls(bool bTakeBaseline) {
    ShowInControls();
    CControlsRecordPage::UpdateControls(bTakeBaseline);
}

// Raw, untrimmed field texts; CNetworkFieldRules::Validate trims them when Validate passes them
// in.
NETWORKSETTINGSSTRUCT CNetworkPage::ControlValues() const {
    NETWORKSETTINGSSTRUCT settings;
    const auto fields = CNetworkFieldRules::Fields(settings);
    for (std::size_t i = 0; i < CNetworkFieldRules::FIELD_COUNT; ++i)
        *fields[i] = m_fields[i]->text().toStdString();
    return settings;
}

void CNetworkPage::TakeControls() {
    RECORD record = Record();
    record.settings = ControlValues();
    // The controls show this record already: they are not filled again from it.
    MarkShown(record);
    SetRecord(record);
}

// The page is brought forward before the message so the refused field is in view, and focus goes
// to that field afterwards.
void CNetworkPage::Refuse(const QString& text, QWidget* pFocus) {
    if (CPropertySheetBase* pSheet = Sheet())
        pSheet->SetActivePage(this);
    CMessageBox::Show(this, text, QStringLiteral("Vendrix"), QMessageBox::Ok, QMessageBox::Ok,
                      QMessageBox::Warning);
    if (pFocus)
        pFocus->setFocus();
}

// Returns true before the controls exist. The length check runs on the untrimmed text and returns
// before anything is written back. Example: with a limit of 40, a 41-character response fails here
// with "Enter no more than 40 characters."
bool CNetworkPage::Validate() {
    if (!m_fields[0])
        return true;
    NETWORKSETTINGSSTRUCT settings = ControlValues();
    const CNetworkFieldRules::PROBLEMSTRUCT length = CNetworkFieldRules::CheckLengths(settings);
    if (length.eProblem == CNetworkFieldRules::EProblem::TooLong) {
        Refuse(QStringLiteral("Enter no more than %1 characters.").arg(length.nMaximum),
               m_fields[length.nField]);
        return false;
    }
    const CNetworkFieldRules::PROBLEMSTRUCT problem = CNetworkFieldRules::Validate(settings);
    // The trimmed texts go back into the fields, also when a later check fails.
    const auto trimmed = CNetworkFieldRules::Fields(settings);
    for (std::size_t i = 0; i < CNetworkFieldRules::FIELD_COUNT; ++i)
        if (m_fields[i]->text() != Q(*trimmed[i]))
            m_fields[i]->setText(Q(*trimmed[i]));
    switch (problem.eProblem) {
    case CNetworkFieldRules::EProblem::NotPrintable:
        Refuse(QStringLiteral("Only printable, non-extended ASCII characters may be entered"),
               m_fields[problem.nField]);
        return false;
    case CNetworkFieldRules::EProblem::BlankPartner:
        Refuse(QStringLiteral("This field cannot be blank when its corresponding field contains information"),
               m_fields[problem.nField]);
        return false;
    // TooLong was handled above, so here it is treated like None.
    case CNetworkFieldRules::EProblem::TooLong:
    case CNetworkFieldRules::EProblem::None:
        break;
    }
    // Only a page that passes every check takes its controls into the record.
    TakeControls();
    return true;
}

// The array follows kCommandFields, so index 0 is the Disconnect text and index 4 the Dial-in
// Enable text.
CCommandStringApn::Commands CNetworkPage::CurrentCommands() const {
    CCommandStringApn::Commands commands;
    for (std::size_t i = 0; i < commands.size(); ++i)
        commands[i] = m_fields[kCommandFields[i]]->text().toStdString();
    return commands;
}

// Same order as CurrentCommands, but taken from each field's saved baseline text rather than its
// current text.
CCommandStringApn::Commands CNetworkPage::CleanCommands() const {
    CCommandStringApn::Commands commands;
    for (std::size_t i = 0; i < commands.size(); ++i)
        commands[i] = m_fields[kCommandFields[i]]->SavedText().toStdString();
    return commands;
}

APNSETTINGSSTRUCT CNetworkPage::GetApnSettings() const {
    return CCommandStringApn::GetApnSettings(CurrentCommands(), CleanCommands());
}

bool CNetworkPage::WouldApnChange(const APNSETTINGSSTRUCT& values) const {
    return CCommandStringApn::WouldApnChange(CurrentCommands(), CleanCommands(), values);
}

// On a too-long result, neither the fields nor the record change. Otherwise only fields whose text
// differs are rewritten, and all controls are then taken into the record without validation.
CCommandStringApn::APPLYRESULTSTRUCT CNetworkPage::ApplyApn(const APNSETTINGSSTRUCT& values) {
    CCommandStringApn::Commands current = CurrentCommands();
    const CCommandStringApn::APPLYRESULTSTRUCT result =
        CCommandStringApn::ApplyApn(current, CleanCommands(), values);
    if (result.bTooLong)
        return result;
    for (std::size_t i = 0; i < current.size(); ++i) {
        CEditCD* pField = m_fields[kCommandFields[i]];
        if (pField->text() != Q(current[i]))
            pField->setText(Q(current[i]));
    }
    TakeControls();
    return result;
}

// Each support flag comes from its own test, a capability bit or the plan's flag, so any
// combination can occur.
void CNetworkPage::Configure(const PAGECONNECTIONSTRUCT& connection) {
    SetSupport((connection.dwCapabilities & CAP_NETWORK_USERNAME) != 0,
               (connection.dwCapabilities & CAP_DIALIN_UPTIME) != 0, connection.plan.bOvin);
}

void CNetworkPage::OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) {
    // A read of any other group leaves the record untouched.
    if (dwGroup == PROBECONFIG_NETWORK)
        LoadRecord(values.network);
}

// The record is written as present whether or not the probe reported it.
void CNetworkPage::PutValues(PROBECONFIGSTRUCT& values) const {
    values.network = Record();
    values.network.bPresent = true;
}

void CNetworkPage::TakeFile(const CONFIGFILESTRUCT& file) {
    // The lambda replaces only the settings, leaving the rest of the record as it was.
    TakeFileValue(file.network,
                  [](RECORD& record, const NETWORKSETTINGSSTRUCT& value) { record.settings = value; });
}
