#pragma once

// A modem session: owns the current response of the chain, turns the text arriving from the modem
// into lines, keeps time with a one-second tick from outside, asks its host to send commands and
// publishes every change of state. Used on one thread only (the page's); it never blocks.

#include "telemetry/CModemLineSplitter.h"
#include "telemetry/CModemSessionHost.h"
#include "telemetry/CResponseBase.h"

#include <memory>
#include <string>
#include <vector>

class CSessionBase {
public:
    // strReadyText: the lines by which the modem says it is ready, separated by ";".
    CSessionBase(CModemSessionHost& host, const std::string& strReadyText, bool bLegacy);
    virtual ~CSessionBase();
    CSessionBase(const CSessionBase&) = delete;
    CSessionBase& operator=(const CSessionBase&) = delete;

    void OnReceived(const std::string& strText);
    void OnTimer();
    std::string TakeCommand();
    void ResetResponse();
    int GetState() const;
    std::string GetStatusText(int nState) const;
    bool IsBeyondPortWait() const { return m_nState > 2; }
    bool CanSendCommand(const std::string& strCommand) const;

    virtual std::string GetCommandCid() const { return {}; }
    virtual int IsApnSession() const { return 0; }

    // For the responses.
    std::int64_t Now() const { return m_host.NowSeconds(); }
    void Log(const std::string& strLine) const { m_host.WriteLogLine(strLine); }
    const std::vector<std::string>& ReadyLines() const { return m_arrReadyLines; }
    const CResponseBase* Response() const { return m_pResponse.get(); }

    int m_bStarted = 0;

protected:
    virtual void UpdateStatus();
    virtual void OnLineProcessed() {}
    void OnLine(const std::string& strLine);
    // Replaces the current response by its successor, if it has one, and requests a due send.
    void AdvanceAndSend();
    void SetResponse(std::unique_ptr<CResponseBase> pResponse) { m_pResponse = std::move(pResponse); }
    CModemSessionHost& Host() const { return m_host; }

    int m_nState = 0;
    std::unique_ptr<CResponseBase> m_pResponse;

private:
    CModemSessionHost& m_host;
    CModemLineSplitter m_splitter; // the received text not yet split into lines
    std::vector<std::string> m_arrReadyLines;
};

// A session for free AT commands; it ends its chain once the modem answers "AT".
class CSessionOpen : public CSessionBase {
public:
    using CSessionBase::CSessionBase;
};
