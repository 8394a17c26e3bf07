#include "telemetry/CResponseBase.h"

#include "telemetry/CSessionBase.h"
#include "telemetry/ModemState.h"

namespace {

// The manual APN state completes at once; its single empty send only gives the page a turn.
constexpr int MANUAL_APN_SENDS = 1;
constexpr int MANUAL_APN_TIMEOUT = 5;
// Lines kept while undecided. Every answer we judge is a few dozen lines at most; a port that
// chatters for hours before it is ready must not grow the list (and the work per line) without end.
constexpr std::size_t LINES_KEPT = 512;

} // namespace

CResponseBase::CResponseBase(CSessionBase& session, int nWaitingState, int nSuccessState, int nTimeoutState,
                             std::string strCommand, int nSends, int nTimeout)
    : m_pnState(&m_nWaitingState), m_pSession(session), m_nSuccessState(nSuccessState),
      m_strCommand(std::move(strCommand)), m_nTimeout(nTimeout), m_nSendsLeft(nSends),
      m_tDeadline(nSends != 0 ? session.Now() : session.Now() + nTimeout), m_nWaitingState(nWaitingState),
      m_nTimeoutState(nTimeoutState) {}

CResponseBase::~CResponseBase() = default;

void CResponseBase::Reset() {
    m_strCollected.clear();
    m_arrLines.clear();
}

bool CResponseBase::IsDone() const {
    return State() == m_nSuccessState;
}

std::unique_ptr<CResponseBase> CResponseBase::CreateNext() {
    return nullptr;
}

void CResponseBase::Log(const std::string& strLine) const {
    m_pSession.Log(strLine);
}

std::string CResponseBase::TakeCommand() {
    if (m_nSendsLeft == 0) {
        return {};
    }
    m_tDeadline = m_pSession.Now() + m_nTimeout;
    --m_nSendsLeft;
    return m_strCommand;
}

bool CResponseBase::IsSendDue() {
    if (m_nSendsLeft == 0) {
        return false;
    }
    if (m_pSession.Now() >= m_tDeadline) {
        return true;
    }
    Log("Resend Command expired");
    return false;
}

void CResponseBase::CheckTimeout() {
    if (!IsDecided() && m_nSendsLeft == 0 && m_pSession.Now() >= m_tDeadline) {
        m_pnState = &m_nTimeoutState;
        Reset();
    }
}

void CResponseBase::AddLine(const std::string& strLine) {
    if (m_arrLines.size() >= LINES_KEPT) {
        m_arrLines.erase(m_arrLines.begin());
    }
    m_arrLines.push_back(strLine);
    if (!IsDecided()) {
        if (!m_pMatcher || !m_pMatcher->Match(m_arrLines)) {
            return;
        }
        m_pnState = &m_pMatcher->m_nValue;
    }
    // Once decided, pending resends are pointless and the lines are spent.
    m_nSendsLeft = 0;
    Reset();
}

std::unique_ptr<CResponseBase> CResponseBase::NextResponse() {
    if (IsDone()) {
        return CreateNext();
    }
    if (!IsDecided()) {
        return nullptr;
    }
    if (ModemState::IsManualApnState(State())) {
        Log(ModemState::Name(ModemState::EnterApn));
        return std::make_unique<CResponseBase>(m_pSession, ModemState::EnterApn, ModemState::EnterApn,
                                               ModemState::EnterApn, std::string(), MANUAL_APN_SENDS,
                                               MANUAL_APN_TIMEOUT);
    }
    return nullptr;
}
