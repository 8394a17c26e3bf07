#pragma once

#include "controller/PROBECONFIGSTRUCT.h"
#include "pages/CRecordPage.h"
#include "telemetry/CCommandStringApn.h"

struct WRITEREQUESTSTRUCT;

// The "Network" page of the settings sheet: network credentials and the modem command strings with
// their expected responses.
class CNetworkPage : public CRecordPage<PROBECONFIGSTRUCT::NETWORKSTRUCT> {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 204;
    explicit CNetworkPage(QWidget* parent = nullptr);

    void Snapshot(WRITEREQUESTSTRUCT& request) const;

    // The APN rules over the command strings as edited and as last loaded.
    APNSETTINGSSTRUCT GetApnSettings() const;
    bool WouldApnChange(const APNSETTINGSSTRUCT& values) const;
    // Rewrites the command strings to these values unless a result would be too long.
    CCommandStringApn::APPLYRESULTSTRUCT ApplyApn(const APNSETTINGSSTRUCT& values);

protected:
    bool SameSettings(const RECORD& a, const RECORD& b) const override { return a.settings == b.settings; }
    void ShowRecord() override;
};
