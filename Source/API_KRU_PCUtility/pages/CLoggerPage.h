#pragma once

#include <QPointer>
#include <cstdint>

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CControlsRecordPage.h"
#include "pages/CGroupPage.h"

class QDateTime;
class QLabel;
class QLineEdit;
class QPushButton;
class CComboBoxCD;
class CDateTimeCD;
class CEditCD;
class CUrlDialog;
struct WRITEREQUESTSTRUCT;

// The "Logger" page of the settings sheet: the data logger's identity, upload schedule, FTP
// destination and modem link, the server's last response, a one-line summary of the resulting
// schedule, and the deletion of the readings stored on the probe.
//
// The controls hold the user's edits; the record takes them when the page validates. A value is
// checked (and a question about it asked) only when its control changed: what the probe already
// holds must not stop a write of other pages or a backup, and an unattended run must not wait on a
// question about a value nobody touched.
class CLoggerPage : public CControlsRecordPage<PROBECONFIGSTRUCT::LOGGERSTRUCT>, public CGroupPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 154;
    enum EControlId {
        IDC_CONNECTION_TIMEOUT = 1081,
        IDC_LOGGER_ID = 1082,
        IDC_URL = 1085,
        IDC_SAMPLE_COUNT = 1087,
        IDC_RESPONSE_TIMEOUT = 1090,
        IDC_BAUD = 1052,
        IDC_PARITY = 1062,
        IDC_DELETE_READINGS = 1100,
        IDC_LAST_RESPONSE = 1101,
        IDC_SUMMARY = 1110,
        IDC_UPTIME = 1165,
        IDC_SAMPLE_ORIGIN = 1167,
        IDC_EDIT_URL = 1178,
    };

    explicit CLoggerPage(QWidget* parent = nullptr);

    // What the probe supports (capabilities found at connect).
    void SetSupport(bool bSampleOriginSupported, bool bDialInSupported);
    bool SampleOriginSupported() const { return m_bSampleOriginSupported; }
    // The probe family: an Ovin or a VOR keeps its modem link settings to itself.
    void SetFamily(bool bOvin, bool bVOR);

    // The settings group the page holds.
    EProbeConfigGroup Group() const override { return PROBECONFIG_LOGGER; }
    CPropertyPageBase& Page() override { return *this; }
    const CPropertyPageBase& Page() const override { return *this; }
    void Configure(const PAGECONNECTIONSTRUCT& connection) override;
    void OnGroupRead(std::uint32_t dwGroup, const PROBECONFIGSTRUCT& values) override;
    void PutValues(PROBECONFIGSTRUCT& values) const override;
    void TakeFile(const CONFIGFILESTRUCT& file) override;
    void Snapshot(WRITEREQUESTSTRUCT& request) const override;

    // The clock page asks before a short sampling interval when this is true.
    bool WillUpload() const;
    QString SummaryText() const;

    // Checks, normalises and stores the destination URL; false after telling the user why.
    bool ValidateDestinationUrl();
    // The destination URL as shown, and whether it still shows what was last loaded: the modem
    // page's upload goes to the URL the probe holds.
    QString DestinationUrlText() const;
    bool DestinationUrlClean() const;

    bool Validate() override;
    // A changed logger ID that breaks the rule.
    bool CheckEntries() override;
    void UpdateControls(bool bTakeBaseline) override;
    bool OnSetActive() override;
    // The server's last response.
    void OnServerResponse(const std::string& strText);

protected:
    // The upload settings and the sample origin as the user sets it. The server's last response and
    // whether the origin was read (and valid) come from the probe; they are not settings.
    bool SameSettings(const RECORD& a, const RECORD& b) const override;
    // The controls hold the settings; the server's last response shows whenever it comes, and the
    // user's edits stay.
    bool ShowsRecord(const RECORD& shown, const RECORD& record) const override {
        return SameSettings(shown, record);
    }
    void ShowRecord() override;
    void RecordShownInControls() override;

    // An OK/Cancel question; true for OK. Tests answer here.
    virtual bool Confirm(const QString& text, bool bWarning = false);
    // Shows the URL dialog; true when the user pressed OK. Tests fill the dialog here.
    virtual bool RunUrlDialog(CUrlDialog& dialog);

private:
    void BuildControls();
    void ApplySupport();
    bool ControlsBuilt() const override;
    // Puts the record into the controls (their baselines stay) and updates the summary.
    void ShowInControls() override;
    void UpdateSummary();
    void OnEditUrl();
    void OnDeleteReadings();
    void OnSampleOriginChanged(const QDateTime& value);
    // Brings the page forward and shows the message; the field gets the focus.
    void Refuse(const QString& text, QWidget* pFocus);
    int UptimeSeconds() const;
    bool SampleOriginChanged() const;
    // The logger ID's rule, checked when the user changed the ID; false after telling why.
    bool CheckLoggerIdField();
    bool PortParamsChanged() const;

    bool m_bSampleOriginSupported = false;
    bool m_bDialIn = false;
    bool m_bOvin = false;
    bool m_bVOR = false;

    CEditCD* m_pLoggerId = nullptr;
    CDateTimeCD* m_pSampleOrigin = nullptr;
    CEditCD* m_pSampleCount = nullptr;
    CDateTimeCD* m_pUptime = nullptr;
    QLabel* m_pSummary = nullptr;
    CEditCD* m_pUrl = nullptr;
    QPushButton* m_pEditUrl = nullptr;
    CEditCD* m_pConnectionTimeout = nullptr;
    CEditCD* m_pResponseTimeout = nullptr;
    CComboBoxCD* m_pBaud = nullptr;
    CComboBoxCD* m_pParity = nullptr;
    QLineEdit* m_pLastResponse = nullptr; // read-only
    QPushButton* m_pDeleteReadings = nullptr;
    QLabel* m_pOriginLabel = nullptr;
    QLabel* m_pCountLabel = nullptr;
    QLabel* m_pUptimeLabel = nullptr;
    QLabel* m_pUrlLabel = nullptr;
    QLabel* m_pBaudLabel = nullptr;
    QLabel* m_pParityLabel = nullptr;
    QLabel* m_pConnectionLabel = nullptr;
    QLabel* m_pResponseLabel = nullptr;
};
