#pragma once

// The chain of exchanges of a modem session: port ready, modem ready, "AT", SIM card, a short
// pause, the APN read, and on request the APN write (which reads the APN back). Each link builds
// its successor when it completes and writes one line to the log as it does.

#include "telemetry/CResponseBase.h"

class CResponsePortReady : public CResponseBase {
public:
    explicit CResponsePortReady(CSessionBase& session);
    bool IsDone() const override;
    std::unique_ptr<CResponseBase> CreateNext() override;
};

class CResponseModemReady : public CResponseBase {
public:
    // nFactor stretches the wait when the telemetry had to be powered down first.
    CResponseModemReady(CSessionBase& session, int nFactor);
    std::unique_ptr<CResponseBase> CreateNext() override;
};

class CResponseAT : public CResponseBase {
public:
    CResponseAT(CSessionBase& session, bool bOpenSession);
    std::unique_ptr<CResponseBase> CreateNext() override;
};

class CResponseSIMCard : public CResponseBase {
public:
    explicit CResponseSIMCard(CSessionBase& session);
    std::unique_ptr<CResponseBase> CreateNext() override;
};

class CResponseWaitingOK : public CResponseBase {
public:
    explicit CResponseWaitingOK(CSessionBase& session);
    std::unique_ptr<CResponseBase> CreateNext() override;
};

class CResponseAPNRead : public CResponseBase {
public:
    explicit CResponseAPNRead(CSessionBase& session);
    // The context read, once the state is "APN Retrieved from Modem".
    bool GetApnResult(std::string& strCid, std::string& strPdpType, std::string& strApn) const;

    // The answer line of one context: CID (one digit or 11), PDP type, APN with optional quotes.
    static constexpr const char* CONTEXT_PATTERN =
        "^\\+CGDCONT: ([\\d]|11),\"(\\w*)\",(?:\"?)([\\w\\.-]*)(?:\"?)(?:$|,.*)";

    std::string m_strCid;
    std::string m_strApn;
    std::string m_strPdpType;
};

class CResponseAPNWrite : public CResponseBase {
public:
    CResponseAPNWrite(CSessionBase& session, std::string strCommand);
    std::unique_ptr<CResponseBase> CreateNext() override;
};

// An open session in legacy mode starts ready for commands.
class CResponseLegacy : public CResponseBase {
public:
    explicit CResponseLegacy(CSessionBase& session);
};
