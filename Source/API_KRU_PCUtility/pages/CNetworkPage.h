#pragma once

#include <array>

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CControlsRecordPage.h"
#include "pages/CGroupPage.h"
#include "telemetry/CCommandStringApn.h"

class QLabel;
class CEditCD;
struct WRITEREQUESTSTRUCT;

// The "Network" page of the settings sheet: the network credentials and the modem command strings
// with the responses the logger expects. It also owns the rules by which the modem's context (CID,
// PDP type, APN) is found in the command strings and rewritten, so that they can follow the APN an
// APN session reads from or writes to the modem.
//
// The controls hold the user's edits; the record takes them when the page validates (or when an
// APN is applied). The APN rules compare the edited texts with the texts as last loaded.
class CNetworkPage : public CControlsRecordPage<PROBECONFIGSTRUCT::NETWORKSTRUCT>, public CGroupPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 204;
    enum EControlId {
        IDC_USERNAME = 1125,
        IDC_PASSWORD = 1126,
        IDC_INIT = 1127,
        IDC_CONNECT = 1128,
        IDC_CONNECT_RESPONSE = 1129,
        IDC_DISCONNECT = 1130,
        IDC_DISCONNECT_RESPONSE = 1131,
        IDC_TELEM_ENABLE = 1139,
        IDC_TELEM_ENABLE_RESPONSE = 1140,
        IDC_TELEM_DISABLE = 1143,
        IDC_TELEM_DISABLE_RESPONSE = 1170,
        IDC_INIT_RESPONSE = 1174,
    };

    explicit CNetworkPage(QWidget* parent = nullptr);

    // What the probe supports (capability bits found at connect) and whether it is an Ovin, which
    // keeps its credentials and connect strings to itself.
    void SetSupport(bool bNetwork, bool bDialIn, bool bOvin);

    // The settings group the page holds.
    EProbeConfigGroup Group() const override { return PROBECONFIG_NETWORK; }
    CPropertyPageBase& Page() override { return *this; }
    const CPropertyPageBase& Page() const override { return *this; }
    void Configure(const PAGECONNECTIONSTRUCT& connection) override;
    void OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) override;
    void PutValues(PROBECONFIGSTRUCT& values) const override;
    void TakeFile(const CONFIGFILESTRUCT& file) override;
    void Snapshot(WRITEREQUESTSTRUCT& request) const override;

    // The controller hands twelve strings in record order; the page shows them as edits.
    void SetValues(const std::array<std::string, CNetworkFieldRules::FIELD_COUNT>& values);

    // The APN rules over the command strings as edited and as last loaded.
    APNSETTINGSSTRUCT GetApnSettings() const;
    bool WouldApnChange(const APNSETTINGSSTRUCT& values) const;
    // Rewrites the command strings to these values unless a result would be too long, then takes the
    // controls into the record.
    CCommandStringApn::APPLYRESULTSTRUCT ApplyApn(const APNSETTINGSSTRUCT& values);

    bool Validate() override;
    void UpdateControls(bool bTakeBaseline) override;

    // The edit of a field in record order (tests and the validation focus).
    CEditCD* Field(std::size_t nField) const { return m_fields[nField]; }

protected:
    bool SameSettings(const RECORD& a, const RECORD& b) const override { return a.settings == b.settings; }
    // The controls hold the settings alone.
    bool ShowsRecord(const RECORD& shown, const RECORD& record) const override {
        return SameSettings(shown, record);
    }

    // Brings the page forward, shows the message and focuses the field. Tests answer here.
    virtual void Refuse(const QString& text, QWidget* pFocus);

private:
    void BuildControls();
    void ApplySupport();
    bool ControlsBuilt() const override;
    void ShowInControls() override;
    NETWORKSETTINGSSTRUCT ControlValues() const;
    void TakeControls();
    // The command strings in search order, as edited and as last marked clean.
    CCommandStringApn::Commands CurrentCommands() const;
    CCommandStringApn::Commands CleanCommands() const;

    bool m_bNetwork = false;
    bool m_bDialIn = false;
    bool m_bOvin = false;

    std::array<CEditCD*, CNetworkFieldRules::FIELD_COUNT> m_fields{};
    std::array<QLabel*, CNetworkFieldRules::FIELD_COUNT> m_labels{};
};
