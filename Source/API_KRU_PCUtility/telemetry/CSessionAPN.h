#pragma once

// A session that checks the modem and its SIM card, reads the APN of the modem's packet data
// context and lets the user write a new one. The APN it settles on is carried into the network
// command strings by the host when OnApnChanged arrives.

#include "telemetry/CSessionBase.h"

class CSessionAPN : public CSessionBase {
public:
    // strCmdCid, strCmdPdpType: what the network command strings hold (either may be empty).
    CSessionAPN(CModemSessionHost& host, const std::string& strReadyText, std::string strCmdCid,
                std::string strCmdPdpType);

    std::string GetCommandCid() const override { return m_strCmdCid; }
    int IsApnSession() const override { return 1; }

    void WriteApn(const std::string& strApn);
    std::string GetApnForDisplay(const std::string& strDefaultApn) const;
    std::string GetApnToApply() const;
    std::string GetCid() const;
    std::string GetPdpType() const;
    bool IsApnUnread() const { return !HasReadApn(); }
    bool DiffersFromModemApn(const std::string& strApn) const;
    bool IsIdle() const;

    const std::string& ModemApn() const { return m_strModemApn; }
    bool IsSimReached() const { return m_bSimReached != 0; }

protected:
    void UpdateStatus() override;
    void OnLineProcessed() override;

private:
    // A context has been read from the modem (only a successful read sets its CID).
    bool HasReadApn() const { return m_bSimReached != 0 && !m_strModemCid.empty(); }

    std::string m_strCmdCid;
    std::string m_strCmdPdpType;
    std::string m_strModemPdpType;
    std::string m_strModemCid;
    int m_bSimReached = 0;
    std::string m_strModemApn;
    std::string m_strUserApn;
};
