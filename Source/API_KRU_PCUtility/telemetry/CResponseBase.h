#pragma once

// One expected exchange with the modem: the command to send (possibly none), how often and how
// long to wait, and the matcher tree that turns the lines received into a state. It keeps time in
// whole seconds of the session's clock and sends nothing itself: the session asks whether a send
// is due and hands the command over.

#include "telemetry/CMatcherBase.h"

#include <cstdint>
#include <memory>
#include <string>

class CSessionBase;

class CResponseBase {
public:
    CResponseBase(CSessionBase& session, int nWaitingState, int nSuccessState, int nTimeoutState,
                  std::string strCommand, int nSends, int nTimeout);
    virtual ~CResponseBase();
    CResponseBase(const CResponseBase&) = delete;
    CResponseBase& operator=(const CResponseBase&) = delete;

    // Drops the text and lines collected so far.
    virtual void Reset();
    virtual bool IsDone() const;
    // The response that follows a completed one; none by default (the response stays current).
    virtual std::unique_ptr<CResponseBase> CreateNext();

    // The command to send now (counting the send and restarting the wait), or an empty text when
    // no sends are left.
    std::string TakeCommand();
    bool IsSendDue();
    void CheckTimeout();
    void AddLine(const std::string& strLine);
    // The response that replaces this one, or none.
    std::unique_ptr<CResponseBase> NextResponse();

    int State() const { return *m_pnState; }
    const std::string& Command() const { return m_strCommand; }
    int SendsLeft() const { return m_nSendsLeft; }
    std::size_t LineCount() const { return m_arrLines.size(); }

protected:
    void SetMatcher(std::unique_ptr<CMatcherBase> pMatcher) { m_pMatcher = std::move(pMatcher); }
    bool IsDecided() const { return m_pnState != &m_nWaitingState; }
    void Log(const std::string& strLine) const;

    int* m_pnState;
    std::unique_ptr<CMatcherBase> m_pMatcher;
    CSessionBase& m_pSession;
    int m_nSuccessState;
    std::string m_strCommand;
    std::string m_strCollected;
    ModemLines m_arrLines;
    int m_nTimeout;
    int m_nSendsLeft;
    std::int64_t m_tDeadline;
    int m_nWaitingState;
    int m_nTimeoutState;
};
